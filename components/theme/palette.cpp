/*
 * Keeps the theme's colours as hex tables and turns them into Palette values for a mode and a
 * contrast setting. build copies the ANSI and series colours by index and the interface and syntax
 * colours through pointers to members, so each of those rows says which field it fills. Blending
 * does not use the hex rows: it walks the public field tables, kInterfaceFields and kSyntaxFields.
 * A new colour field therefore needs a row in both the hex table and the field table, or it is
 * left unset by build or unblended by mix.
 */
#include "components/theme/palette.h"

#include <cstdint>

namespace nuvo_component::theme::palette {

namespace {

// Every constant as 0xRRGGBBAA; an opaque #rrggbb is written with alpha ff,
// which converts to exactly 1.
struct InterfaceRow {
    // The field this row fills. Because the row carries its own target, the order of the rows does
    // not affect the result.
    Hsla Palette::*member;
    uint32_t dark;
    // A complete colour, not an adjustment to the normal one, so a row that contrast leaves alone
    // repeats its value. An edit to such a colour has to be made in both columns.
    uint32_t dark_high_contrast;
    uint32_t light;
    uint32_t light_high_contrast;
};

// There is no contrast column here: ANSI and series colours are the same in normal and high
// contrast.
struct PairRow {
    uint32_t dark;
    uint32_t light;
};

// Terminal colours 0-15: black, red, green, yellow, blue, magenta, cyan, white, then the bright eight.
constexpr PairRow kAnsi[16] = {
    {0x3f3f3fffu, 0x181613ffu}, {0xe1897fffu, 0xa34942ffu}, {0x6fb880ffu, 0x287c42ffu}, {0xc99d4effu, 0x8c5f00ffu},
    {0x74a7e8ffu, 0x346aacffu}, {0xc38ecfffu, 0x875093ffu}, {0x35b9c0ffu, 0x007c84ffu}, {0xafadabffu, 0xacaaa8ffu},
    {0x5c5a58ffu, 0x605d5affu}, {0xfda297ffu, 0xbd6158ffu}, {0x89d298ffu, 0x439458ffu}, {0xe3b667ffu, 0xa57710ffu},
    {0x8dc1ffffu, 0x4c82c6ffu}, {0xdda7eaffu, 0xa067acffu}, {0x56d3daffu, 0x00959cffu}, {0xf3f1f0ffu, 0xcccac8ffu},
};

// Row i fills series[i], so moving a row changes which colour that index yields.
constexpr PairRow kSeries[8] = {
    {0x79a7e2ffu, 0x5182c1ffu}, {0x4eb9adffu, 0x009589ffu}, {0xcd995cffu, 0xaa732bffu}, {0xdc8a90ffu, 0xb8636bffu},
    {0xa998ddffu, 0x8572bbffu}, {0x7cb57dffu, 0x539156ffu}, {0xd9906fffu, 0xb66946ffu}, {0x56b2d4ffu, 0x138db1ffu},
};

// High contrast changes exactly border, border_strong, text_muted, text_subtle
// and background_translucent (which turns opaque).
constexpr InterfaceRow kInterface[36] = {
    {&Palette::background, 0x252525ffu, 0x252525ffu, 0xfcfaf7ffu, 0xfcfaf7ffu},
    {&Palette::surface, 0x2c2c2cffu, 0x2c2c2cffu, 0xffffffffu, 0xffffffffu},
    {&Palette::surface_sunken, 0x202020ffu, 0x202020ffu, 0xf6f4f1ffu, 0xf6f4f1ffu},
    {&Palette::surface_raised, 0x323232ffu, 0x323232ffu, 0xffffffffu, 0xffffffffu},
    {&Palette::hover, 0x383838ffu, 0x383838ffu, 0xf2f0edffu, 0xf2f0edffu},
    {&Palette::active, 0x3f3f3fffu, 0x3f3f3fffu, 0xe9e7e5ffu, 0xe9e7e5ffu},
    {&Palette::border, 0x3f3f3fffu, 0x6a6966ffu, 0xe1dfddffu, 0xa6a4a2ffu},
    {&Palette::border_strong, 0x555555ffu, 0x858380ffu, 0xcccac8ffu, 0x82807dffu},
    {&Palette::text, 0xf3f1f0ffu, 0xf3f1f0ffu, 0x181613ffu, 0x181613ffu},
    {&Palette::text_muted, 0xc4c2c0ffu, 0xcfcdcbffu, 0x605d5affu, 0x44423fffu},
    {&Palette::text_subtle, 0xacaaa8ffu, 0xafadabffu, 0x696764ffu, 0x575552ffu},
    {&Palette::text_disabled, 0x5c5a58ffu, 0x5c5a58ffu, 0xacaaa8ffu, 0xacaaa8ffu},
    {&Palette::inverse, 0xf3f1f0ffu, 0xf3f1f0ffu, 0x181613ffu, 0x181613ffu},
    {&Palette::inverse_hover, 0xd9d7d5ffu, 0xd9d7d5ffu, 0x302d2bffu, 0x302d2bffu},
    {&Palette::on_accent, 0x252525ffu, 0x252525ffu, 0xfcfaf7ffu, 0xfcfaf7ffu},
    {&Palette::on_status, 0xffffffffu, 0xffffffffu, 0xffffffffu, 0xffffffffu},
    {&Palette::accent, 0x69a1e8ffu, 0x69a1e8ffu, 0x3772bbffu, 0x3772bbffu},
    {&Palette::accent_hover, 0x7eb1f3ffu, 0x7eb1f3ffu, 0x2863abffu, 0x2863abffu},
    {&Palette::accent_soft, 0x69a1e84du, 0x69a1e84du, 0x3772bb33u, 0x3772bb33u},
    {&Palette::success, 0x6bbc89ffu, 0x6bbc89ffu, 0x267b4cffu, 0x267b4cffu},
    {&Palette::warning, 0xe8b45effu, 0xe8b45effu, 0xa25f12ffu, 0xa25f12ffu},
    {&Palette::danger, 0xe5756effu, 0xe5756effu, 0xba3e38ffu, 0xba3e38ffu},
    {&Palette::info, 0x77abecffu, 0x77abecffu, 0x2e69b2ffu, 0x2e69b2ffu},
    {&Palette::success_soft, 0x182c1fffu, 0x182c1fffu, 0xe7f9ecffu, 0xe7f9ecffu},
    {&Palette::warning_soft, 0x342611ffu, 0x342611ffu, 0xfef2ddffu, 0xfef2ddffu},
    {&Palette::danger_soft, 0x3a1d1bffu, 0x3a1d1bffu, 0xffefecffu, 0xffefecffu},
    {&Palette::info_soft, 0x19273affu, 0x19273affu, 0xebf4ffffu, 0xebf4ffffu},
    {&Palette::scrim, 0x00000080u, 0x00000080u, 0x18161352u, 0x18161352u},
    {&Palette::overlay, 0x000000f8u, 0x000000f8u, 0x0e0d0bf8u, 0x0e0d0bf8u},
    {&Palette::sheen, 0xffffff10u, 0xffffff10u, 0xffffffb3u, 0xffffffb3u},
    {&Palette::background_translucent, 0x252525b8u, 0x252525ffu, 0xfcfaf7b8u, 0xfcfaf7ffu},
    {&Palette::shadow, 0x000000ffu, 0x000000ffu, 0x181613ffu, 0x181613ffu},
    {&Palette::tooltip_surface, 0x4a4a4affu, 0x4a4a4affu, 0x181613ffu, 0x181613ffu},
    {&Palette::tooltip_text, 0xf3f1f0ffu, 0xf3f1f0ffu, 0xfcfaf7ffu, 0xfcfaf7ffu},
    {&Palette::on_fill, 0xf3f1f0ffu, 0xf3f1f0ffu, 0xffffffffu, 0xffffffffu},
    {&Palette::on_bright, 0x181613ffu, 0x181613ffu, 0x181613ffu, 0x181613ffu},
};

// Like InterfaceRow but without contrast columns, so syntax colours depend on the mode alone.
struct SyntaxRow {
    Hsla Syntax::*member;
    uint32_t dark;
    uint32_t light;
};

// The size must match the number of rows. Extra rows fail to compile, but missing ones would be
// zero-filled with a null member pointer, which build would then write through. The same holds for
// kInterface.
constexpr SyntaxRow kSyntax[13] = {
    {&Syntax::keyword, 0xbba3e8ffu, 0x714ca6ffu},   {&Syntax::string, 0x8ac596ffu, 0x317a45ffu},
    {&Syntax::number, 0xeaab78ffu, 0xa3591bffu},    {&Syntax::comment, 0xacaaa8ffu, 0x696764ffu},
    {&Syntax::function, 0x85b6e9ffu, 0x2863abffu},  {&Syntax::type_name, 0x84c9c8ffu, 0x1e7777ffu},
    {&Syntax::constant, 0xeda382ffu, 0xaa5529ffu},  {&Syntax::tag, 0xe29fa9ffu, 0xa14759ffu},
    {&Syntax::attribute, 0xe29fa9ffu, 0xa14759ffu}, {&Syntax::property, 0xe1b671ffu, 0x9f5d12ffu},
    {&Syntax::operator_, 0xafadabffu, 0x605d5affu}, {&Syntax::punctuation, 0xafadabffu, 0x605d5affu},
    {&Syntax::plain, 0xf3f1f0ffu, 0x181613ffu},
};

// The first index is the numeric value of Mode, so the light row comes first and the dark row
// second, the reverse of the column order in the tables above.
constexpr uint32_t kAlternateSeries[2][8] = {
    {0x0240b1ffu, 0x08a399ffu, 0xcd8017ffu, 0x844954ffu, 0xa276e3ffu, 0x184606ffu, 0xb84f10ffu, 0x20789dffu},
    {0x3471e3ffu, 0x57b6b2ffu, 0xf6a537ffu, 0xde545affu, 0x9d8decffu, 0xc4ecb7ffu, 0xffd93dffu, 0x52dafeffu},
};

// Shared by Palette::dark and Palette::light. It converts every constant again on each call and
// caches nothing, so a caller that needs the palette often should keep the result.
Palette build(bool dark, bool high_contrast) {
    Palette p{};
    for (std::size_t i = 0; i < 16; ++i) p.ansi[i] = hex_rgba(dark ? kAnsi[i].dark : kAnsi[i].light);
    for (std::size_t i = 0; i < 8; ++i) p.series[i] = hex_rgba(dark ? kSeries[i].dark : kSeries[i].light);
    for (const auto& row : kInterface) {
        // Picks one of the four columns. For border, dark gives 0x3f3f3fff and dark with high
        // contrast 0x6a6966ff; light gives 0xe1dfddff and 0xa6a4a2ff.
        const uint32_t hex = dark ? (high_contrast ? row.dark_high_contrast : row.dark)
                                  : (high_contrast ? row.light_high_contrast : row.light);
        // The low byte becomes the alpha: accent_soft in dark mode ends in 4d, which is 77 / 255,
        // about 0.30.
        p.*row.member = hex_rgba(hex);
    }
    // The member access binds first, so this writes into the nested syntax struct. high_contrast
    // plays no part here.
    for (const auto& row : kSyntax) p.syntax.*row.member = hex_rgba(dark ? row.dark : row.light);
    return p;
}

}  // namespace

// Pairs each interface field with its name, and is also the list mix walks. A field without an
// entry would keep the `from` colour throughout a fade, and an entry missing from the 36 would
// leave a null member pointer for mix to follow.
const std::array<Field<Palette>, 36> kInterfaceFields = {{
    {"background", &Palette::background},
    {"surface", &Palette::surface},
    {"surface_sunken", &Palette::surface_sunken},
    {"surface_raised", &Palette::surface_raised},
    {"hover", &Palette::hover},
    {"active", &Palette::active},
    {"border", &Palette::border},
    {"border_strong", &Palette::border_strong},
    {"text", &Palette::text},
    {"text_muted", &Palette::text_muted},
    {"text_subtle", &Palette::text_subtle},
    {"text_disabled", &Palette::text_disabled},
    {"inverse", &Palette::inverse},
    {"inverse_hover", &Palette::inverse_hover},
    {"on_accent", &Palette::on_accent},
    {"on_status", &Palette::on_status},
    {"accent", &Palette::accent},
    {"accent_hover", &Palette::accent_hover},
    {"accent_soft", &Palette::accent_soft},
    {"success", &Palette::success},
    {"warning", &Palette::warning},
    {"danger", &Palette::danger},
    {"info", &Palette::info},
    {"success_soft", &Palette::success_soft},
    {"warning_soft", &Palette::warning_soft},
    {"danger_soft", &Palette::danger_soft},
    {"info_soft", &Palette::info_soft},
    {"scrim", &Palette::scrim},
    {"overlay", &Palette::overlay},
    {"sheen", &Palette::sheen},
    {"background_translucent", &Palette::background_translucent},
    {"shadow", &Palette::shadow},
    {"tooltip_surface", &Palette::tooltip_surface},
    {"tooltip_text", &Palette::tooltip_text},
    {"on_fill", &Palette::on_fill},
    {"on_bright", &Palette::on_bright},
}};

// Serves the Syntax overload of mix in the same way. The member operator_ is listed as "operator",
// a name that C++ reserves and a field cannot have.
const std::array<Field<Syntax>, 13> kSyntaxFields = {{
    {"keyword", &Syntax::keyword},
    {"string", &Syntax::string},
    {"number", &Syntax::number},
    {"comment", &Syntax::comment},
    {"function", &Syntax::function},
    {"type_name", &Syntax::type_name},
    {"constant", &Syntax::constant},
    {"tag", &Syntax::tag},
    {"attribute", &Syntax::attribute},
    {"property", &Syntax::property},
    {"operator", &Syntax::operator_},
    {"punctuation", &Syntax::punctuation},
    {"plain", &Syntax::plain},
}};

Palette Palette::dark(bool high_contrast) { return build(true, high_contrast); }

Palette Palette::light(bool high_contrast) { return build(false, high_contrast); }

std::array<Hsla, 8> alternate_series(Mode mode) {
    std::array<Hsla, 8> out{};
    // Relies on Mode being exactly Light = 0 and Dark = 1; there is no range check, so another
    // mode would need its own row here.
    const auto& hexes = kAlternateSeries[static_cast<std::size_t>(mode)];
    for (std::size_t i = 0; i < 8; ++i) out[i] = hex_rgba(hexes[i]);
    return out;
}

Syntax mix(const Syntax& from, const Syntax& to, float t) {
    Syntax out = from;
    // The theme:: qualifier is needed because the overloads in this namespace hide the one that
    // blends single colours.
    for (const auto& f : kSyntaxFields) out.*f.member = theme::mix(from.*f.member, to.*f.member, t);
    return out;
}

Palette mix(const Palette& from, const Palette& to, float t) {
    // Starts as a copy, then overwrites each listed colour. At t <= 0 those equal `from` and at t
    // >= 1 they equal `to`, bit for bit, since the single-colour mix returns its ends untouched.
    Palette out = from;
    for (std::size_t i = 0; i < out.ansi.size(); ++i) out.ansi[i] = theme::mix(from.ansi[i], to.ansi[i], t);
    for (std::size_t i = 0; i < out.series.size(); ++i) out.series[i] = theme::mix(from.series[i], to.series[i], t);
    for (const auto& f : kInterfaceFields) out.*f.member = theme::mix(from.*f.member, to.*f.member, t);
    // The syntax colours sit in a nested struct that kInterfaceFields does not reach, so they are
    // blended separately with the same t and stay in step with the rest.
    out.syntax = mix(from.syntax, to.syntax, t);
    return out;
}

}  // namespace nuvo_component::theme::palette
