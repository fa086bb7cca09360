/*
 * Drives a TextSystem from font registration through face choice, shaping, wrapping and tabs to
 * rasterising, painting and the layout cache. The fixture registers three DejaVu faces; most tests
 * then describe text as runs of byte lengths and fonts, shape it, and read glyphs or positions
 * back from the layout. Expected positions are mostly multiples of an advance measured from the
 * same face, so they do not hang on pixel values. Tests that need a further font file skip
 * themselves when it is absent.
 */
#include "ui/text/text_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>

#include "ui/gpu/scene.h"
#include "ui/gpu/text_paint.h"
#include "ui/text/font_files.h"

namespace ui {
namespace {

// Registers DejaVu Sans Mono in regular only, and DejaVu Sans in regular and bold. The weight
// tests depend on exactly this set.
class TextSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto mono = test::read_font(test::kDejaVuMono);
        auto sans = test::read_font(test::kDejaVuSans);
        auto bold = test::read_font(test::kDejaVuSansBold);
        if (!mono || !sans || !bold) GTEST_SKIP() << "DejaVu fonts are not installed";
        std::vector<AssetBytes> blobs{*mono, *sans, *bold};
        ASSERT_TRUE(text.add_fonts(blobs));
    }

    Font mono_font() const { return Font{.family = "DejaVu Sans Mono"}; }
    // The length is in bytes, not characters; the runs of a text must add up to its size.
    TextRun run(size_t len, Font font, Rgba color = Rgba::black()) const {
        return TextRun{.len = len, .font = std::move(font), .color = color};
    }
    // The width of one cell at 16 px. Every letter of a monospace face has this advance, so "M"
    // stands for all of them.
    float mono_advance() { return text.advance(text.resolve_font(mono_font()), 16, U'M').value().width; }

    TextSystem text;
};

TEST_F(TextSystemTest, RegisteredFamiliesAreListedAndResolved) {
    auto names = text.all_font_names();
    EXPECT_TRUE(std::ranges::is_sorted(names));
    EXPECT_NE(std::ranges::find(names, "DejaVu Sans Mono"), names.end());

    FontId regular = text.resolve_font(Font{.family = "DejaVu Sans"});
    FontId bold = text.resolve_font(Font{.family = "DejaVu Sans", .weight = FontWeight::bold()});
    // Guards against a resolver that ignores the weight and hands out one face for both requests.
    EXPECT_NE(regular, bold);
    EXPECT_EQ(text.font(bold)->family, "DejaVu Sans");
    EXPECT_EQ(text.font(bold)->weight.value, 700);
    // Names match without regard to case, as users type them.
    EXPECT_EQ(text.resolve_font(Font{.family = "dejavu sans"}), regular);
}

TEST_F(TextSystemTest, UnknownFamilyFallsBackButFontIdFails) {
    Font unknown{.family = "No Such Family 42"};
    // resolve_font ends at some usable face even for an unknown name, while font_id below reports
    // that the family is absent.
    FontId id = text.resolve_font(unknown);
    ASSERT_TRUE(text.font(id).has_value());
    EXPECT_NE(text.font(id)->family, "No Such Family 42");
    EXPECT_FALSE(text.font_id(unknown).has_value());

    // The font's own fallback list is tried before the general substitute.
    Font with_fallback{.family = "No Such Family 42", .fallbacks = {"DejaVu Sans Mono"}};
    EXPECT_EQ(text.font(text.resolve_font(with_fallback))->family, "DejaVu Sans Mono");
}

TEST_F(TextSystemTest, RejectsBlobsThatAreNotFonts) {
    std::vector<AssetBytes> junk{AssetBytes::owned(std::string_view("not a font at all"))};
    auto r = text.add_fonts(junk);
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().message().find("is not a font"), std::string::npos);
}

TEST_F(TextSystemTest, MetricsAndMissingGlyphs) {
    FontId id = text.resolve_font(mono_font());
    EXPECT_GT(text.ascent(id, 16), 10);
    EXPECT_LT(text.descent(id, 16), 0);
    auto m = text.advance(id, 16, U'M');
    ASSERT_TRUE(m);
    // Font units scale by size over units per em: 16 * 1233 / 2048 is about 9.63 px.
    EXPECT_NEAR(m->width, 16 * 1233.0 / 2048, 0.01);  // DejaVu Sans Mono: 1233 of 2048 units
    // A private use character that the face does not map; the error has to name it so that a log
    // is of use.
    auto missing = text.advance(id, 16, U'\U0010FFFD');
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().message().find("U+10FFFD"), std::string::npos);
    EXPECT_FALSE(text.glyph_for_char(id, U'\U0010FFFD'));
}

TEST_F(TextSystemTest, ShapesWithByteIndicesAndForcedCells) {
    float adv = mono_advance();
    std::string s = "aé→b";  // 1 + 2 + 3 + 1 bytes
    TextRun r = run(s.size(), mono_font());
    ShapedLine line = text.shape_line(s, 16, std::span(&r, 1));
    EXPECT_NEAR(line.width(), 4 * adv, 0.01);
    std::vector<size_t> indices;
    for (const auto& sr : line.layout().runs)
        for (const auto& g : sr.glyphs) indices.push_back(g.index);
    // Each glyph carries the byte where its character starts: "a" at 0, "é" at 1, the arrow at 3
    // and "b" at 6.
    EXPECT_EQ(indices, (std::vector<size_t>{0, 1, 3, 6}));
    EXPECT_NEAR(line.x_for_index(3), 2 * adv, 0.01);
    // The nearest boundary to 2.4 cells is the one after two characters, which is byte 3. A
    // position far past the end gives the text's length.
    EXPECT_EQ(line.closest_index_for_x(2.4f * adv), 3u);
    EXPECT_EQ(line.closest_index_for_x(100 * adv), s.size());
    // index_for_x names the character under the position instead of the nearest boundary: 1.5
    // cells lies inside "é", which starts at byte 1.
    EXPECT_EQ(line.index_for_x(1.5f * adv), 1u);

    // A forced cell width replaces the font's advances, so four characters take exactly 4 * 10.
    ShapedLine forced = text.shape_line(s, 16, std::span(&r, 1), 10.0f);
    EXPECT_FLOAT_EQ(forced.width(), 40);
    std::vector<float> xs;
    for (const auto& sr : forced.layout().runs)
        for (const auto& g : sr.glyphs) xs.push_back(g.position.x);
    EXPECT_EQ(xs, (std::vector<float>{0, 10, 20, 30}));
}

TEST_F(TextSystemTest, RunsPickFontsAndColours) {
    std::string s = "ab cd";
    Rgba red = Rgba::hex(0xff0000ff);
    // The first run takes "ab " with its space, the second "cd": 3 + 2 bytes cover the text.
    std::vector<TextRun> runs{run(3, mono_font()),
                              run(2, Font{.family = "DejaVu Sans", .weight = FontWeight::bold()}, red)};
    ShapedLine line = text.shape_line(s, 16, runs);
    ASSERT_EQ(line.layout().runs.size(), 2u);
    EXPECT_NE(line.layout().runs[0].font_id, line.layout().runs[1].font_id);

    Scene scene({200, 50}, 1);
    ASSERT_TRUE(ui::paint_text(scene, line, {0, 0}, 20));
    ASSERT_EQ(scene.size(), 5u);  // the space has a glyph too
    auto entries = scene.entries();
    // Glyphs are painted in run order, so the last entry is the "d" of the red run.
    const auto& last = std::get<GlyphSprite>(entries.back().primitive);
    EXPECT_EQ(last.color, red);
}

TEST_F(TextSystemTest, RunBackgroundsSitUnderTheirBytes) {
    // Every other run of a long line has a background; a right-to-left line
    // (glyphs not in byte order) too.
    for (std::string s : {std::string(400, 'x'), std::string("abc \u05D0\u05D1\u05D2 def")}) {
        SCOPED_TRACE(s.size());
        std::vector<TextRun> runs;
        std::vector<std::pair<size_t, size_t>> marked;
        for (size_t at = 0; at < s.size();) {
            // Run lengths cycle through 1, 2 and 3 bytes, cut to what is left of the text.
            size_t len = std::min<size_t>(runs.size() % 3 + 1, s.size() - at);
            while (at + len < s.size() && (static_cast<unsigned char>(s[at + len]) & 0xC0) == 0x80) ++len;
            TextRun r = run(len, Font{.family = "DejaVu Sans"});
            // Marks every second run and remembers its byte range, to be compared with the painted
            // quads.
            if (runs.size() % 2 == 1) {
                r.background = Rgba::hex(0x00ff00ff);
                marked.push_back({at, at + len});
            }
            runs.push_back(r);
            at += len;
        }
        ShapedLine line = text.shape_line(s, 16, runs);
        Scene scene({10000, 50}, 1);
        ui::paint_text_background(scene, line, {0, 0}, 20);
        std::vector<float> xs;
        for (const auto& e : scene.entries()) xs.push_back(std::get<Quad>(e.primitive).bounds.origin.x);
        // Checked before the loop, which indexes both lists: one quad per marked run, in run
        // order, with nothing merged or dropped.
        ASSERT_EQ(xs.size(), marked.size());
        for (size_t i = 0; i < marked.size(); ++i) EXPECT_FLOAT_EQ(xs[i], line.layout().x_for_index(marked[i].first));
    }
}

TEST_F(TextSystemTest, MissingCharactersComeFromFallbackFaces) {
    // The file is read only to learn whether the font is installed. It is not added to the text
    // system, so the emoji face has to come from the system's fonts.
    auto emoji = test::read_font(test::kNotoEmoji);
    if (!emoji) GTEST_SKIP() << "Noto Color Emoji is not installed";
    std::string s = "a😀";
    TextRun r = run(s.size(), mono_font());
    ShapedLine line = text.shape_line(s, 16, std::span(&r, 1));
    ASSERT_EQ(line.layout().runs.size(), 2u);
    const auto& e = line.layout().runs[1];
    EXPECT_TRUE(text.is_emoji(e.font_id));
    EXPECT_TRUE(e.glyphs[0].is_emoji);
    // The emoji follows the one-byte "a", so its glyph carries byte 1 of the line, not 0 of its
    // own run.
    EXPECT_EQ(e.glyphs[0].index, 1u);

    auto raster = text.rasterize_glyph({e.font_id, e.glyphs[0].id, 16, 1, 0, true});
    ASSERT_TRUE(raster) << raster.error().message();
    EXPECT_TRUE(raster->color);
    EXPECT_NEAR(raster->height, 19, 4);  // the 109 px strike scaled down to 16 px
    // Colour bitmaps hold four bytes per pixel; the greyscale masks tested below hold one.
    EXPECT_EQ(raster->pixels.size(), size_t(raster->width) * raster->height * 4);
}

// A glyph together with the face that draws it, which the layout keeps on the run and not on the
// glyph.
struct Placed {
    size_t index;
    FontId font;
    GlyphId id;
    float x;
};

std::vector<Placed> placed(const ShapedLine& line) {
    std::vector<Placed> out;
    for (const auto& r : line.layout().runs)
        for (const auto& g : r.glyphs) out.push_back({g.index, r.font_id, g.id, g.position.x});
    return out;
}

// A face that lacks the combining marks below (JetBrains Mono) with no
// fallbacks of its own: the faces come from the registered DejaVu and the system.
TEST_F(TextSystemTest, EachClusterIsShapedInOneFaceThatHasAllOfIt) {
    auto jetbrains = test::read_font(std::string(NUVO_SOURCE_DIR) + "/assets/fonts/JetBrainsMono-Regular.ttf");
    auto emoji = test::read_font(test::kNotoEmoji);
    if (!jetbrains || !emoji) GTEST_SKIP() << "JetBrains Mono or Noto Color Emoji is missing";
    std::vector<AssetBytes> blobs{*jetbrains};
    ASSERT_TRUE(text.add_fonts(blobs));
    const Font terminal{.family = "JetBrains Mono"};
    const FontId primary = text.resolve_font(terminal);
    // The cases depend on the primary face lacking this mark. If it had it, no fallback would take
    // place and the test would prove nothing.
    ASSERT_FALSE(text.glyph_for_char(primary, U'\u0335')) << "JetBrains Mono has the mark after all";

    // Asks the chosen face itself for each character, so a cluster spread over two faces cannot
    // pass.
    auto has_all = [&](FontId id, std::u32string_view chars) {
        return std::ranges::all_of(chars, [&](char32_t c) { return text.glyph_for_char(id, c).has_value(); });
    };
    struct Case {
        const char* name;
        std::string text;
        size_t cluster;         // byte where the cluster under test starts
        std::u32string chars;   // what its face must have
        bool colour;            // drawn from a colour face
        size_t cluster_glyphs;  // glyphs it is drawn with
    };
    // The cluster offsets are bytes: a thumb takes four and the space one, so the lone tone starts
    // at 5. The glyph counts show whether shaping joined the characters: a letter and its marks
    // stay separate glyphs, while thumb and tone melt into one.
    const Case cases[] = {
        {"a short stroke overlay", "x\u0335y", 0, U"x\u0335", false, 2},
        {"two hooks below", "ax\u0321\u0322", 1, U"x\u0321\u0322", false, 3},
        {"a toned thumb is one emoji", "a\U0001F44D\U0001F3FDb", 1, U"\U0001F44D\U0001F3FD", true, 1},
        {"a tone after padding is an emoji of its own", "\U0001F44D \U0001F3FD", 5, U"\U0001F3FD", true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TextRun r = run(c.text.size(), terminal);
        auto glyphs = placed(text.shape_line(c.text, 16, std::span(&r, 1)));
        std::vector<Placed> in_cluster;
        for (const auto& g : glyphs) {
            EXPECT_NE(g.id.value, 0u) << "a box at byte " << g.index;
            // All glyphs of a cluster carry the byte where it starts, so the marks are found under
            // their base letter's index.
            if (g.index == c.cluster) in_cluster.push_back(g);
            // Letters outside the cluster stay in the terminal's own face.
            if (g.index != c.cluster && std::isalpha(static_cast<unsigned char>(c.text[g.index]))) {
                EXPECT_EQ(g.font, primary);
            }
        }
        // The expected counts are at least one, so past this line in_cluster[0] exists.
        ASSERT_EQ(in_cluster.size(), c.cluster_glyphs);
        for (const auto& g : in_cluster) {
            EXPECT_EQ(g.font, in_cluster[0].font);
            EXPECT_TRUE(has_all(g.font, c.chars));
            EXPECT_EQ(text.is_emoji(g.font), c.colour);
        }
    }
}

// When no face has a mark, its base is drawn without it: no box, and what
// follows stands where it would without the mark.
TEST_F(TextSystemTest, AMarkNoFaceHasIsLeftOut) {
    const std::string marked = "x\U0001E8D0y";  // a Mende Kikakui combining mark
    TextRun m = run(marked.size(), mono_font());
    TextRun p = run(2, mono_font());
    auto with = placed(text.shape_line(marked, 16, std::span(&m, 1)));
    auto plain = placed(text.shape_line("xy", 16, std::span(&p, 1)));
    // Two glyphs, not three: the mark leaves neither a box nor an empty glyph behind. The loop
    // below indexes both lists up to this count.
    ASSERT_EQ(with.size(), 2u);
    ASSERT_EQ(plain.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(with[i].id, plain[i].id);
        EXPECT_FLOAT_EQ(with[i].x, plain[i].x);
    }
    EXPECT_FLOAT_EQ(text.shape_line(marked, 16, std::span(&m, 1)).width(),
                    text.shape_line("xy", 16, std::span(&p, 1)).width());

    // A character no face has at all still shows as a box, once.
    const std::string missing = "a\U0010FFFD\u0335b";
    // The unknown character and the mark after it form one cluster, which must give one box and
    // not one for each character.
    TextRun r = run(missing.size(), mono_font());
    auto boxed = placed(text.shape_line(missing, 16, std::span(&r, 1)));
    EXPECT_EQ(std::ranges::count_if(boxed, [](const Placed& g) { return g.id.value == 0; }), 1);
}

TEST_F(TextSystemTest, RasterisesGreyscaleMasks) {
    FontId id = text.resolve_font(mono_font());
    GlyphId g = *text.glyph_for_char(id, U'A');
    auto a = text.rasterize_glyph({id, g, 16, 1, 0, false});
    ASSERT_TRUE(a);
    EXPECT_FALSE(a->color);
    EXPECT_GT(a->width, 5u);
    // The offset is measured downwards from the baseline, so a bitmap that rises above it has a
    // negative top.
    EXPECT_LT(a->top, -8);  // the bitmap rises above the baseline
    EXPECT_EQ(a->pixels.size(), size_t(a->width) * a->height);
    // At 16 px some pixel of the "A" is fully covered, which shows that the mask uses its whole
    // range.
    EXPECT_EQ(*std::ranges::max_element(a->pixels), 255);
    // The fourth field scales the same 16 px glyph for a denser display. Both bitmaps are rounded
    // to whole pixels, hence the slack of 2.
    auto twice = text.rasterize_glyph({id, g, 16, 2, 0, false});
    ASSERT_TRUE(twice);
    EXPECT_NEAR(float(twice->height), 2.0f * float(a->height), 2);
    // An absurd size has to come back as an error, not as an attempt to allocate the bitmap.
    EXPECT_FALSE(text.rasterize_glyph({id, g, 1e9f, 1, 0, false}));
}

// A weight the family lacks by two steps or more is made from its closest
// face: heavier outlines and advances, one face per weight.
TEST_F(TextSystemTest, AMissingHeavierWeightIsMadeFromTheClosestFace) {
    auto face = [&](const char* family, FontWeight weight) {
        return text.resolve_font(Font{.family = family, .weight = weight});
    };
    const FontId regular = face("DejaVu Sans Mono", FontWeight::normal());
    const FontId semibold = face("DejaVu Sans Mono", FontWeight::semibold());
    // Semibold is 600 and the only registered face 400, two steps of 100 away, so a new face is
    // made. Medium, at 500, is one step away and gets the regular face itself.
    ASSERT_NE(semibold, regular);
    // Asking again must return the same id; otherwise each request would add another face.
    EXPECT_EQ(face("DejaVu Sans Mono", FontWeight::semibold()), semibold);
    EXPECT_EQ(text.font(semibold)->family, "DejaVu Sans Mono");
    EXPECT_EQ(text.font(semibold)->weight.value, 600);
    EXPECT_EQ(face("DejaVu Sans Mono", FontWeight::medium()), regular);

    // The made face is wider as well as bolder, but by less than a pixel at this size, so text
    // keeps its proportions.
    const float grown = text.advance(semibold, 16, U'M')->width - text.advance(regular, 16, U'M')->width;
    EXPECT_GT(grown, 0.2f);
    EXPECT_LT(grown, 1.0f);
    // Adds up the coverage of the "M" as a measure of how heavy it looks.
    auto ink = [&](FontId id) {
        auto g = text.rasterize_glyph({id, *text.glyph_for_char(id, U'M'), 16, 1, 0, false});
        EXPECT_TRUE(g);
        long sum = 0;
        for (uint8_t v : g->pixels) sum += v;
        return sum;
    };
    // At least a tenth more ink, so a face that only changed its label or its advance would fail.
    EXPECT_GT(ink(semibold), ink(regular) * 11 / 10);

    // A family that has a face close enough draws with it.
    const FontId bold = face("DejaVu Sans", FontWeight::bold());
    // Semibold is one step below the bold at 700, close enough to draw with it as it is.
    EXPECT_EQ(face("DejaVu Sans", FontWeight::semibold()), bold);
    // Black is two steps past its bold: made from the bold.
    const FontId black = face("DejaVu Sans", FontWeight::black());
    // Black is 900, so the face made from the bold has to be a new one.
    EXPECT_NE(black, bold);
    EXPECT_GT(text.advance(black, 16, U'M')->width, text.advance(bold, 16, U'M')->width);
}

TEST_F(TextSystemTest, WrapsAtSpacesAndCutsLongWords) {
    float adv = mono_advance();
    struct Case {
        const char* name;
        std::string text;
        float width_in_chars;
        std::vector<size_t> row_starts;
    };
    // Row starts are the bytes where the second and later rows begin. In "aa bb cc dd" at 3.5
    // columns, "aa " ends at 3 and "bb" would reach 5, so rows start at 3, 6 and 9. At 5.5 columns
    // "aa bb" fits and the space after it hangs, leaving one break at 6. In the last case the tab
    // reaches column 8 and "cd" would end at 10, past 9, so the break falls after the tab, at byte
    // 4.
    const Case cases[] = {
        {"fits", "hello world", 20, {}},
        {"at the space", "hello world foo", 12, {12}},
        {"a break per word", "aa bb cc dd", 3.5f, {3, 6, 9}},
        {"two words a row", "aa bb cc dd", 5.5f, {6}},
        {"word longer than the row", "abcdefghij", 4, {4, 8}},
        {"trailing space hangs", "abcd efgh", 4, {5}},
        {"at a tab, which reaches column 8", "ab\tcd", 6, {3}},
        {"a tab hangs past the edge like a space", "abcd\tefgh", 6, {5}},
        {"a tab after a space", "ab \tcd ef", 9, {4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TextRun r = run(c.text.size(), mono_font());
        // The extra 0.01 keeps rounding from pushing out a row that fills the width exactly, such
        // as four letters in 4 columns.
        auto lines = text.shape_text(c.text, 16, std::span(&r, 1), c.width_in_chars * adv + 0.01f);
        ASSERT_TRUE(lines);
        // Wrapping adds rows to a line; only a newline would start another entry.
        ASSERT_EQ(lines->size(), 1u);
        EXPECT_EQ((*lines)[0].layout().row_starts(), c.row_starts);
        // The first row is not listed in row_starts, so the height is one row more than the
        // breaks.
        EXPECT_EQ((*lines)[0].size(20).height, 20.0f * float(c.row_starts.size() + 1));
    }
}

// A tab draws nothing and advances to the next stop, every 8 widths of a
// space of its font from the line's start; one already at a stop goes on to
// the next.
TEST_F(TextSystemTest, ATabAdvancesToTheNextStop) {
    struct Case {
        const char* name;
        Font font;
        std::string before;  // the text before the tab
        float stop;          // where the text after it starts, in spaces of the font
    };
    const Font sans{.family = "DejaVu Sans"};
    // A tab goes to the first multiple of 8 that lies past where it stands: from 7 to 8, from 8 to
    // 16, from 9 to 16 and from 39 to 40.
    const Case cases[] = {
        {"at the line's start", mono_font(), "", 8},
        {"just before a stop", mono_font(), "1234567", 8},
        {"at a stop", mono_font(), "12345678", 16},
        {"just after a stop", mono_font(), "123456789", 16},
        {"far along", mono_font(), std::string(39, 'x'), 40},
        {"proportional, just before a stop", sans, "       ", 8},
        {"proportional, at a stop", sans, "        ", 16},
        {"proportional, a word just short of a stop", sans, "Wide", 8},
        {"proportional, a short word before", sans, "Wi", 8},
        {"proportional, past two stops", sans, "Wide words", 24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Stops are measured in the space of the run's own font, so the proportional cases must
        // not use the monospace cell.
        const float space = text.advance(text.resolve_font(c.font), 16, U' ')->width;
        const std::string s = c.before + "\tz";
        TextRun r = run(s.size(), c.font);
        const ShapedLine line = text.shape_line(s, 16, std::span(&r, 1));
        const size_t tab = c.before.size();
        // In a proportional font the width of a word cannot be read off its length, so the cases
        // first prove that it lies in the span they name.
        if (c.font == sans) {
            // The words end short of the stop the case names, at or past the one before.
            ASSERT_LT(line.x_for_index(tab), c.stop * space - 0.1f);
            ASSERT_GE(line.x_for_index(tab), (c.stop - 8) * space - 0.01f);
        }
        // Byte tab + 1 is the "z", the first character after the tab.
        EXPECT_NEAR(line.x_for_index(tab + 1), c.stop * space, 0.01);
        EXPECT_EQ(line.closest_index_for_x(c.stop * space), tab + 1);

        // A line that ends in a tab is measured to the stop.
        TextRun ending = run(tab + 1, c.font);
        // The run is one byte shorter than before, since it has to cover the tab but not the "z".
        EXPECT_NEAR(text.shape_line(s.substr(0, tab + 1), 16, std::span(&ending, 1)).width(), c.stop * space, 0.01);
    }
}

// Tab-separated columns of different lengths line up in a monospace font, an
// empty column too.
TEST_F(TextSystemTest, TabSeparatedColumnsLineUp) {
    // The last line has two tabs in a row; its empty column still takes a full stop, which puts
    // "gone" at 16 like the others.
    const std::string s = "id\tname\tsize\n12345\tnuvo\t7\nx\t\tgone";
    // One run may cross newlines; shape_text splits the text into lines and shares the run out
    // among them.
    TextRun r = run(s.size(), mono_font());
    auto lines = text.shape_text(s, 16, std::span(&r, 1));
    ASSERT_TRUE(lines);
    ASSERT_EQ(lines->size(), 3u);
    // Where column `n` (from 0) of a line starts.
    auto column = [](const WrappedLine& l, size_t n) {
        size_t at = 0;
        // Steps past one tab per column. In the last line column 1 starts at byte 2 and column 2
        // at byte 3.
        for (size_t i = 0; i < n; ++i) at = l.text().find('\t', at) + 1;
        return l.position_for_index(at, 20)->x;
    };
    const float adv = mono_advance();
    for (const WrappedLine& l : *lines) {
        SCOPED_TRACE(l.text());
        // The first column of each line is shorter than 8 cells and the second ends before 16, so
        // the stops are the same for all three.
        EXPECT_NEAR(column(l, 1), 8 * adv, 0.01);
        EXPECT_NEAR(column(l, 2), 16 * adv, 0.01);
    }
}

// A tab is a blank glyph: nothing is painted for it, no box either, and the
// glyphs around it are painted where they stand. A joiner before it does not
// pull it into a cluster that a face would draw.
TEST_F(TextSystemTest, ATabPaintsNothing) {
    for (const Font& font : {mono_font(), Font{.family = "DejaVu Sans"}}) {
        // In the second text a zero-width joiner stands before the tab, and a joiner would
        // normally take the next character into its cluster.
        for (const std::string s : {"a\tb\t", "a\u200D\tb\t"}) {
            SCOPED_TRACE(font.family + ": " + s);
            TextRun r = run(s.size(), font);
            const ShapedLine line = text.shape_line(s, 16, std::span(&r, 1));
            Scene scene({400, 50}, 1);
            ASSERT_TRUE(ui::paint_text(scene, line, {0, 0}, 20));
            // Searched for because the joiner's three bytes move the "b" from byte 2 to byte 5.
            const size_t b = s.find('b');
            std::vector<float> xs;
            for (const auto& e : scene.entries()) {
                const auto& g = std::get<GlyphSprite>(e.primitive);
                EXPECT_NE(g.glyph_id.value, 0u) << "a box at x " << g.origin.x;
                // Finds the letters by glyph id, looked up in the sprite's own face, as that face
                // may differ from the one asked for.
                if (g.glyph_id == text.glyph_for_char(g.font_id, U'a') ||
                    g.glyph_id == text.glyph_for_char(g.font_id, U'b'))
                    xs.push_back(g.origin.x);
            }
            ASSERT_EQ(xs.size(), 2u);
            EXPECT_FLOAT_EQ(xs[0], line.x_for_index(0));
            EXPECT_FLOAT_EQ(xs[1], line.x_for_index(b));
            const FontId face = text.resolve_font(font);
            // "a" is narrower than 8 spaces in both fonts, so the first tab ends at the first
            // stop.
            EXPECT_NEAR(xs[1], 8 * text.advance(face, 16, U' ')->width, 0.01);
        }
    }
}

TEST_F(TextSystemTest, WrappedPositionsRoundTrip) {
    float adv = mono_advance();
    std::string s = "one two\nthree";
    TextRun r = run(s.size(), mono_font());
    // At 4.5 cells "one " fits but "one two" does not, so the first line gets a second row that
    // starts at byte 4. The newline is in neither line's text.
    auto lines = text.shape_text(s, 16, std::span(&r, 1), 4.5f * adv);
    ASSERT_TRUE(lines);
    ASSERT_EQ(lines->size(), 2u);
    const WrappedLine& first = (*lines)[0];
    EXPECT_EQ(first.text(), "one two");
    EXPECT_EQ(first.layout().row_starts(), (std::vector<size_t>{4}));
    auto p = first.position_for_index(5, 20);  // the "w" of "two"
    ASSERT_TRUE(p);
    // Byte 5 is one character into the second row: one cell across and one line height of 20 down.
    EXPECT_NEAR(p->x, adv, 0.01);
    EXPECT_FLOAT_EQ(p->y, 20);
    // A y of 25 lies in the second row, which spans 20 to 40, and one pixel past the cell's edge
    // is still nearest to byte 5.
    auto back = first.closest_index_for_position({adv + 1, 25}, 20);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, 5u);
    auto below = first.closest_index_for_position({0, 100}, 20);
    ASSERT_FALSE(below);
    // Below the last row the result is a failure, but its error carries the closest index, here
    // the end of the line.
    EXPECT_EQ(below.error(), first.len());
    EXPECT_EQ((*lines)[1].text(), "three");

    // No runs at all for a text that has bytes: the lengths do not add up, so shaping is refused.
    auto bad = text.shape_text(s, 16, std::span(&r, 1).first(0), std::nullopt);
    EXPECT_FALSE(bad);
}

TEST_F(TextSystemTest, LayoutsAreCachedAcrossOneFrame) {
    TextRun r = run(5, mono_font());
    auto a = text.layout_line("hello", 16, std::span(&r, 1));
    auto b = text.layout_line("hello", 16, std::span(&r, 1));
    // The comparison is by identity, not content: further down, the same text shaped afresh counts
    // as different.
    EXPECT_EQ(a, b);
    text.finish_frame();
    // This lookup also counts as a use, which is why it takes two more finished frames to drop the
    // layout.
    EXPECT_EQ(text.layout_line("hello", 16, std::span(&r, 1)), a);  // used in the previous frame
    text.finish_frame();
    text.finish_frame();
    EXPECT_NE(text.layout_line("hello", 16, std::span(&r, 1)), a);  // evicted after a frame unused
    // The font size is part of the cache key.
    EXPECT_NE(text.layout_line("hello", 17, std::span(&r, 1)), a);
}

TEST_F(TextSystemTest, LigaturesFollowFeatures) {
    Font sans{.family = "DejaVu Sans"};
    TextRun on = run(2, sans);
    TextRun off = run(2, Font{.family = "DejaVu Sans", .features = FontFeatures::disable_ligatures()});
    // DejaVu Sans draws "fi" as a single glyph, so here the ligature shows in the glyph count.
    // Both texts are one run in one face, so runs[0] holds the whole line.
    size_t with = text.shape_line("fi", 16, std::span(&on, 1)).layout().runs[0].glyphs.size();
    size_t without = text.shape_line("fi", 16, std::span(&off, 1)).layout().runs[0].glyphs.size();
    EXPECT_EQ(with, 1u);
    EXPECT_EQ(without, 2u);
}

}  // namespace
}  // namespace ui
