/*
 * Checks the colour arithmetic and the built-in palettes that rest on it. The first tests cover
 * blending and the conversion from hex to HSL and back; the later ones compare palettes with known
 * hex values, with their high-contrast forms and with blends of two palettes. Where a result must
 * be the very same value, colours are compared bit for bit; elsewhere the rounded hex form or
 * plain equality is enough. Tables of field names and member pointers let the palette tests walk
 * over the fields without naming each one.
 */
#include "components/theme/palette.h"
#include "components/theme/color.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace nuvo_component::theme::palette {
namespace {

// Stricter than ==: 0.0 and -0.0 count as different here, so a result that was recomputed, not
// passed through, is more likely to show.
bool same_bits(Hsla a, Hsla b) {
    return std::bit_cast<uint32_t>(a.h) == std::bit_cast<uint32_t>(b.h) &&
           std::bit_cast<uint32_t>(a.s) == std::bit_cast<uint32_t>(b.s) &&
           std::bit_cast<uint32_t>(a.l) == std::bit_cast<uint32_t>(b.l) &&
           std::bit_cast<uint32_t>(a.a) == std::bit_cast<uint32_t>(b.a);
}

// The colour as #rrggbbaa, each channel rounded to 8 bits.
std::string hex_of(Hsla c) {
    const Rgba r = to_rgba(c);
    // Nothing is clamped, so channels are expected within 0..1; a larger one would print more than
    // two digits.
    auto byte = [](float v) { return static_cast<unsigned>(std::lround(v * 255.0f)); };
    return fmt::format("#{:02x}{:02x}{:02x}{:02x}", byte(r.r), byte(r.g), byte(r.b), byte(r.a));
}

TEST(ColourMix, EndsReturnTheOperandsBitForBit) {
    const Hsla a = hex_rgba(0x69a1e84du);
    const Hsla b = hex_rgb(0x181613);
    // Zero, negative zero and values below zero all return the first operand, without a trip
    // through RGB that could change its last bits.
    for (float t : {0.0f, -1.0f, -0.0f}) EXPECT_TRUE(same_bits(mix(a, b, t), a)) << t;
    for (float t : {1.0f, 2.0f}) EXPECT_TRUE(same_bits(mix(a, b, t), b)) << t;
}

TEST(ColourMix, BetweenTheEndsGoesThroughRgbEvenForEqualColours) {
    // A hue that does not survive the round trip exactly shows that the blend converted.
    const Hsla odd{0.7f, 0.33f, 0.41f, 1.0f};
    const Hsla blended = mix(odd, odd, 0.5f);
    // The expected value makes the same round trip, so a shortcut that returned equal operands
    // unchanged would fail here.
    EXPECT_EQ(blended, to_hsla(to_rgba(odd)));
}

TEST(ColourMix, WhiteAndBlackGiveMidGrey) {
    // Each channel becomes 0.5 exactly. With all three equal there is no saturation, and the hue
    // is set to 0.
    const Hsla grey = mix(hex_rgb(0xffffff), hex_rgb(0x000000), 0.5f);
    EXPECT_EQ(grey.l, 0.5f);
    EXPECT_EQ(grey.s, 0.0f);
    EXPECT_EQ(grey.h, 0.0f);
    EXPECT_EQ(grey.a, 1.0f);
}

TEST(ColourMix, AlphaBlendsLinearly) {
    const Palette dark = Palette::dark(false);
    const Hsla mixed = mix(dark.accent_soft, dark.background, 0.5f);
    // 0x4d is 77, so the soft alpha is about 0.302. The background is opaque, and halfway from
    // 0.302 to 1 is about 0.651.
    const float soft = static_cast<float>(0x4d) / 255.0f;
    EXPECT_FLOAT_EQ(mixed.a, soft + 0.5f * (1.0f - soft));
}

TEST(ColourMix, HuesEitherSideOfRedStayNearRed) {
    // Magenta-red and orange-red: a blend in hue would pass through green and blue.
    const Hsla mixed = mix(hex_rgb(0xff0040), hex_rgb(0xff4000), 0.5f);
    // Channel by channel, red stays ff, while green and blue each average 00 and 40 to 20. The
    // hues are about 345 and 15 degrees; their plain average of 180 would be cyan.
    EXPECT_EQ(hex_of(mixed), "#ff2020ff");
}

TEST(Hex, ConvertsByTheFixedSteps) {
    struct Case {
        uint32_t hex;
        Hsla want;
    };
    // The hues are written as the divisions that the conversion performs, because the results are
    // compared bit for bit and a rounded decimal might differ in the last bit. For magenta red is
    // the largest channel, so the hue starts as (0 - 1) / 1 = -1, becomes 5 after adding 6, and
    // ends as 5/6.
    const Case cases[] = {
        {0xff0000, {0.0f, 1.0f, 0.5f, 1.0f}},
        {0x00ff00, {1.0f / 3.0f, 1.0f, 0.5f, 1.0f}},
        {0x0000ff, {(0.0f + 4.0f) / 6.0f, 1.0f, 0.5f, 1.0f}},
        {0xff00ff, {5.0f / 6.0f, 1.0f, 0.5f, 1.0f}},  // the negative remainder wraps by 6
        {0xffffff, {0.0f, 0.0f, 1.0f, 1.0f}},
        {0x000000, {0.0f, 0.0f, 0.0f, 1.0f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("#{:06x}", c.hex));
        EXPECT_TRUE(same_bits(hex_rgb(c.hex), c.want));
    }
    // The eight-digit form keeps alpha in its lowest byte: 0x80 is 128.
    EXPECT_EQ(hex_rgba(0x00000080u).a, 128.0f / 255.0f);
}

// The hue is not wrapped into 0..1 first. For 1.1, h6 is 6.6 and x = 1 - |0.6 - 1| = 0.6, which is
// 0x99. For 1.2, h6 is 7.2 and x is 0.8, or 0xcc; a wrapped hue of 0.2 would give #ccff00 instead.
TEST(Hex, SectorSixAndOutOfRangeHuesFollowTheFixedShapes) {
    EXPECT_EQ(hex_of(Hsla{1.0f, 1.0f, 0.5f, 1.0f}), "#ff0000ff");  // h6 = 6
    EXPECT_EQ(hex_of(Hsla{1.1f, 1.0f, 0.5f, 1.0f}), "#ff9900ff");  // sector 6 takes (c, x, 0)
    EXPECT_EQ(hex_of(Hsla{1.2f, 1.0f, 0.5f, 1.0f}), "#ff00ccff");  // sector 7 takes (c, 0, x)
}

TEST(BuiltInPalettes, GoldenColours) {
    const Palette dark = Palette::dark(false);
    const Palette dark_hc = Palette::dark(true);
    const Palette light = Palette::light(false);
    const Palette light_hc = Palette::light(true);
    // Samples from all four palettes. The last two digits are alpha, so the translucent fields are
    // pinned as well: the dark background_translucent has b8, and its high-contrast form is
    // opaque.
    const struct {
        const char* name;
        Hsla got;
        const char* want;
    } cases[] = {
        {"dark ansi 0", dark.ansi[0], "#3f3f3fff"},
        {"dark ansi 15", dark.ansi[15], "#f3f1f0ff"},
        {"light ansi 3", light.ansi[3], "#8c5f00ff"},
        {"dark series 7", dark.series[7], "#56b2d4ff"},
        {"light series 1", light.series[1], "#009589ff"},
        {"dark background", dark.background, "#252525ff"},
        {"light background", light.background, "#fcfaf7ff"},
        {"dark accent_soft", dark.accent_soft, "#69a1e84d"},
        {"light accent_soft", light.accent_soft, "#3772bb33"},
        {"dark scrim", dark.scrim, "#00000080"},
        {"light overlay", light.overlay, "#0e0d0bf8"},
        {"light sheen", light.sheen, "#ffffffb3"},
        {"dark background_translucent", dark.background_translucent, "#252525b8"},
        {"dark hc background_translucent", dark_hc.background_translucent, "#252525ff"},
        {"light hc border_strong", light_hc.border_strong, "#82807dff"},
        {"light hc text_muted", light_hc.text_muted, "#44423fff"},
        {"dark hc text_subtle", dark_hc.text_subtle, "#afadabff"},
        {"dark on_bright", dark.on_bright, "#181613ff"},
        {"light on_fill", light.on_fill, "#ffffffff"},
        {"dark syntax keyword", dark.syntax.keyword, "#bba3e8ff"},
        {"light syntax operator", light.syntax.operator_, "#605d5aff"},
        {"light syntax plain", light.syntax.plain, "#181613ff"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hex_of(c.got), c.want);
    }
}

// Every built-in colour survives the trip back to 8-bit channels unchanged, so
// no constant lost precision in the conversion.
TEST(BuiltInPalettes, EveryColourRoundTripsThroughEightBits) {
    for (bool dark : {false, true}) {
        for (bool hc : {false, true}) {
            const Palette p = dark ? Palette::dark(hc) : Palette::light(hc);
            auto check = [](const char* what, Hsla c) {
                SCOPED_TRACE(what);
                const std::string h = hex_of(c);
                // Skips the '#' and reads eight hex digits, which fit in 32 bits. This needs
                // hex_of to pad each channel to two digits.
                const uint32_t v = static_cast<uint32_t>(std::stoul(h.substr(1), nullptr, 16));
                EXPECT_TRUE(same_bits(hex_rgba(v), c)) << h;
            };
            for (const auto& col : p.ansi) check("ansi", col);
            for (const auto& col : p.series) check("series", col);
            // The member pointers in the table reach the field in this palette, so a field added
            // to the table is checked here with no further change.
            for (const auto& f : kInterfaceFields) check(f.name.data(), p.*f.member);
            for (const auto& f : kSyntaxFields) check(f.name.data(), p.syntax.*f.member);
        }
    }
}

TEST(BuiltInPalettes, HighContrastChangesExactlyFiveFields) {
    const std::set<std::string_view> want = {"border", "border_strong", "text_muted", "text_subtle",
                                             "background_translucent"};
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        const Palette normal = dark ? Palette::dark(false) : Palette::light(false);
        const Palette contrast = dark ? Palette::dark(true) : Palette::light(true);
        // The ansi, series and syntax colours must not react to high contrast at all; only
        // interface fields may.
        EXPECT_EQ(normal.ansi, contrast.ansi);
        EXPECT_EQ(normal.series, contrast.series);
        EXPECT_EQ(normal.syntax, contrast.syntax);
        std::set<std::string_view> changed;
        for (const auto& f : kInterfaceFields) {
            // Collects the names that differ and compares the whole set, so a field that changed
            // by mistake fails just as one that failed to change.
            if (!(normal.*f.member == contrast.*f.member)) changed.insert(f.name);
        }
        EXPECT_EQ(changed, want);
        EXPECT_EQ(contrast.background_translucent, contrast.background);
    }
}

// Samples the replacement series in both modes, which have separate colours for the same index.
TEST(AlternateSeries, ReplacementColoursPerMode) {
    EXPECT_EQ(hex_of(alternate_series(Mode::Dark)[0]), "#3471e3ff");
    EXPECT_EQ(hex_of(alternate_series(Mode::Dark)[7]), "#52dafeff");
    EXPECT_EQ(hex_of(alternate_series(Mode::Light)[0]), "#0240b1ff");
    EXPECT_EQ(hex_of(alternate_series(Mode::Light)[5]), "#184606ff");
}

TEST(PaletteMix, BlendsEveryFieldSyntaxIncluded) {
    const Palette dark = Palette::dark(false);
    const Palette light = Palette::light(false);
    // Each field of the blend must equal the blend of the two fields on their own, so a field left
    // out of the palette's mix shows up by name.
    const Palette half = mix(dark, light, 0.5f);
    EXPECT_EQ(half.ansi[1], mix(dark.ansi[1], light.ansi[1], 0.5f));
    EXPECT_EQ(half.series[4], mix(dark.series[4], light.series[4], 0.5f));
    for (const auto& f : kInterfaceFields) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(half.*f.member, mix(dark.*f.member, light.*f.member, 0.5f));
    }
    for (const auto& f : kSyntaxFields) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(half.syntax.*f.member, mix(dark.syntax.*f.member, light.syntax.*f.member, 0.5f));
        // Guards against a blend that merely kept the dark syntax colours. It needs every syntax
        // colour to differ between the dark and light palettes.
        EXPECT_NE(half.syntax.*f.member, dark.syntax.*f.member);
    }
    EXPECT_EQ(mix(dark, light, 0.0f), dark);
    EXPECT_EQ(mix(dark, light, 1.0f), light);
    // Checked when the test is compiled: all three types must satisfy the Mix concept.
    static_assert(Mix<Palette> && Mix<Syntax> && Mix<Hsla>);
}

}  // namespace
}  // namespace nuvo_component::theme::palette
