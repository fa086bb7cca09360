/*
 * Draws two samples of a scheme from plain elements, without a terminal behind them. `miniature`
 * is a small picture of a window, with bars for text, and `prompt` is one line of real text in the
 * font and cursor style of the settings. Both take the scheme as an argument, so a theme can be
 * shown without being active; only the border colour and the corner radius come from the kit's
 * current theme.
 */
#include "src/themes/preview.h"

#include <algorithm>

#include "components/theme/color.h"
#include "components/theme/theme.h"

namespace nuvoterminal::themes::preview {

namespace {

using nuvo_component::theme::mix;
using nuvo_component::theme::with_alpha;

constexpr ui::Length kBar = ui::rems(0.25f);
// Far more than half the height of a bar or dot, so their ends come out fully round.
constexpr ui::Length kRound = ui::px(9999);

ui::Div bar(ui::Hsla colour, float width_percent) {
    return std::move(ui::div().h(kBar).w(ui::percent(width_percent)).rounded(kRound).bg(colour));
}

// The prompt's mark: a dot that neither grows nor shrinks.
ui::Div dot(ui::Hsla colour) {
    return std::move(ui::div().flex_none().size(ui::rems(0.375f)).rounded(kRound).bg(colour));
}

ui::Div prompt_row() { return std::move(ui::div().flex_row().items_center().gap(kBar)); }

// The radius the kit scales: 4 px at a radius scale of 1, in rems.
ui::Length small_radius(const ui::App& cx) {
    // A scale of 1 gives 4 / 16 = 0.25 rem, which is 4 px at a root size of 16 px; a scale of 2
    // gives 0.5 rem.
    return ui::rems(nuvo_component::theme::ActiveTheme::theme(cx).radius_scale * 4 / 16);
}

}  // namespace

ui::Div miniature(const Scheme& scheme, const ui::App& cx) {
    const ui::Hsla bg = scheme.background, fg = scheme.foreground;
    const auto& border = nuvo_component::theme::ActiveTheme::theme(cx).palette.border;

    // The bars scale the foreground's alpha instead of replacing it: an alpha of 0.5 becomes 0.3
    // at a factor of 0.6.
    ui::Div sidebar;
    sidebar.w(ui::percent(20))
        .h_full()
        .flex_col()
        .items_center()
        .gap(kBar)
        .pt(ui::rems(0.5f))
        .bg(mix(bg, fg, 0.06f))
        .child(bar(with_alpha(fg, fg.a * 0.6f), 60))
        .child(bar(with_alpha(fg, fg.a * 0.3f), 60))
        .child(bar(with_alpha(fg, fg.a * 0.3f), 60));

    // With a basis of 0 and a grow factor of 1, this column takes the width the sidebar's 20
    // percent leaves.
    ui::Div main;
    main.flex_grow(1)
        .flex_shrink(1)
        .flex_basis(ui::percent(0))
        .flex_col()
        .justify_center()
        .gap(kBar)
        .padding_x(ui::rems(0.5f))
        .child(prompt_row().child(dot(scheme.palette[2])).child(bar(fg, 50)))
        .child(bar(scheme.palette[4], 75))
        .child(bar(scheme.palette[5], 55))
        .child(prompt_row()
                   .child(dot(scheme.palette[2]))
                   .child(ui::div().flex_none().w(ui::rems(0.375f)).h(ui::rems(0.625f)).bg(scheme.cursor)));

    ui::Div face;
    face.absolute()
        .inset(ui::px(0))
        .flex_row()
        .overflow_hidden()
        .rounded(small_radius(cx))
        .border(1)
        .border_color(border)
        .bg(bg)
        .child(std::move(sidebar))
        .child(std::move(main));

    // The layout has no aspect ratio: a top padding of half the width, which
    // padding percentages are taken of, makes the box half as high as wide.
    ui::Div box;
    // relative() makes the box the frame that the absolute face fills. The face adds no height
    // itself, so a box 200 px wide is 100 px high.
    box.relative().w_full().pt(ui::percent(50)).role("img").aria_label(scheme.name).child(std::move(face));
    return box;
}

// The stroke is 2 px up to a font size of 14 and grows in proportion beyond: 28 gives 4 px.
float cursor_stroke(float font_size) { return 2.0f * std::max(font_size / 14.0f, 1.0f); }

ui::Div prompt(const settings::Settings& settings, const Scheme& scheme, bool cursor_shown, const ui::App& cx) {
    const auto& border = nuvo_component::theme::ActiveTheme::theme(cx).palette.border;
    const ui::Hsla cursor = scheme.cursor;

    ui::Div cell;
    // The space gives the cell its width and height. It stays when the cursor is hidden, so the
    // line does not shift as the cursor blinks.
    cell.relative().child(" ");
    if (cursor_shown) {
        const float t = cursor_stroke(settings.font_size);
        ui::Div mark;
        // Taken out of the flow, the mark covers the cell without widening it; each style then
        // pins it to the edges it needs.
        mark.absolute();
        switch (settings.cursor_style) {
            case settings::CursorStyle::Block: mark.inset(ui::px(0)).bg(cursor); break;
            case settings::CursorStyle::Bar:
                mark.top(ui::px(0)).bottom(ui::px(0)).left(ui::px(0)).w(ui::px(t)).bg(cursor);
                break;
            case settings::CursorStyle::Underline:
                mark.left(ui::px(0)).right(ui::px(0)).bottom(ui::px(0)).h(ui::px(t)).bg(cursor);
                break;
            case settings::CursorStyle::Hollow: mark.inset(ui::px(0)).border(1).border_color(cursor); break;
        }
        cell.child(std::move(mark));
    }

    ui::Div line;
    line.flex_row()
        .p(ui::rems(0.5f))
        .rounded(small_radius(cx))
        .border(1)
        .border_color(border)
        .bg(scheme.background)
        .text_color(scheme.foreground)
        .font_family(settings.font_family)
        .text_size(ui::px(settings.font_size))
        .line_height(ui::px(settings.line_height * settings.font_size))
        .child(ui::div().text_color(scheme.palette[2]).child("$"))
        .child(" ls")
        .child(std::move(cell));
    return line;
}

}  // namespace nuvoterminal::themes::preview
