/*
 * Builds two kinds of coloured label and maps a commit reference's name to a tone. Both build
 * methods turn their tone into a set of colours with tone_colors, take their height from a table
 * by the theme's size step, and move their strings into the element, so each object is built once.
 * ref_tag joins the pieces for commit rows: it chooses the tone from the name and returns a tag
 * ready for further setters.
 */
#include "components/data_display/badge.h"

#include <array>

#include <fmt/format.h>

#include "components/i18n/i18n.h"
#include "components/theme/theme.h"
#include "components/typography/ellipsis.h"
#include "ui/element/div.h"
#include "ui/element/window_basics.h"

namespace nuvo_component::data_display::badge {

namespace {

// Heights in rem by the theme's size step.
constexpr std::array<float, 3> kBadgeHeights = {0.9375f, 1.125f, 1.3125f};
constexpr std::array<float, 3> kTagHeights = {1.25f, 1.5f, 1.75f};

// Size steps above 2 use the last height, so a larger theme step cannot read past the table.
float by_step(const std::array<float, 3>& table, uint8_t size_step) {
    return table[std::min<size_t>(size_step, table.size() - 1)];
}

}  // namespace

ToneColors tone_colors(BadgeTone tone, const theme::palette::Palette& p) {
    switch (tone) {
        // The order is background, tag text, badge text, dot. Neutral is the one tone that tells
        // the last three apart: a neutral tag has stronger text than a neutral badge.
        case BadgeTone::Neutral: return {p.hover, p.text, p.text_muted, p.text_subtle};
        case BadgeTone::Strong: return {p.inverse, p.on_accent, p.on_accent, p.on_accent};
        case BadgeTone::Info: return {p.info_soft, p.info, p.info, p.info};
        case BadgeTone::Success: return {p.success_soft, p.success, p.success, p.success};
        case BadgeTone::Warning: return {p.warning_soft, p.warning, p.warning, p.warning};
        // Danger leaves the switch, so the return below also serves values outside the enum.
        case BadgeTone::Danger: break;
    }
    return {p.danger_soft, p.danger, p.danger, p.danger};
}

ui::AnyElement Badge::build(ui::Window&, ui::App& app) {
    const theme::Theme& t = theme::ActiveTheme::theme(app);
    const ToneColors c = tone_colors(tone_, t.palette);
    ui::Div box;
    box.flex_row()
        .flex_none()
        .items_center()
        .gap(ui::rems(0.25f))
        .padding_x(ui::rems(0.375f))
        .h(ui::rems(by_step(kBadgeHeights, t.size_step)))
        .rounded(ui::px(4 * t.radius_scale))
        .bg(c.background)
        .text_size(ui::rems(11 * t.text_scale / 16))
        .font_weight(ui::FontWeight{500})
        .text_color(c.badge_text)
        .whitespace_nowrap();
    if (dot_) box.child(ui::div().flex_none().size(ui::rems(0.375f)).rounded(ui::px(9999)).bg(c.dot));
    box.child(std::move(text_));
    return box;
}

ui::AnyElement Tag::build(ui::Window&, ui::App& app) {
    const theme::Theme& t = theme::ActiveTheme::theme(app);
    const ToneColors c = tone_colors(tone_, t.palette);
    // Kept in a variable because the remove button rounds its corners by the same amount as the
    // tag.
    const float radius = 4 * t.radius_scale;
    ui::Div box;
    box.flex_row()
        .flex_none()
        .max_w(ui::relative(1))
        .items_center()
        .gap(ui::rems(0.25f))
        .pl(ui::rems(0.5f))
        .pr(ui::rems(on_remove_ ? 0.25f : 0.5f))
        .h(ui::rems(by_step(kTagHeights, t.size_step)))
        .rounded(ui::px(radius))
        .bg(c.background)
        .text_color(c.tag_text)
        .text_size(ui::rems(12 * t.text_scale / 16));
    if (icon_) box.child(ui::div().flex_none().child(primitives::icon::Icon(*icon_).size(0).color(c.tag_text)));
    // The label grows and shrinks from its own width (not from nothing), so a
    // tag laid out at its content's size still shows its label.
    box.child(
        ui::div().flex_grow(1).flex_shrink(1).min_w(ui::px(0)).child(typography::fit::Ellipsis(std::move(label_))));
    // This test and the one for the right padding must both come before the callback is moved into
    // the click handler below.
    if (on_remove_) {
        // Copied out of the theme because the hover handler runs after this method has returned.
        const ui::Hsla pressed = t.palette.active;
        ui::Div remove;
        remove.id(id_)
            .role("button")
            .aria_label(*i18n::text(app, "builder.remove"))
            .flex_none()
            .rounded(ui::px(radius))
            .cursor_pointer()
            .hover([pressed](ui::StyleRefinement& s) { s.bg(pressed); })
            .on_mouse_down(ui::MouseButton::Left,
                           [](const ui::MouseDownEvent&, ui::Window& w, ui::App&) { ui::prevent_default(w); })
            .on_click([f = std::move(on_remove_)](const ui::ClickEvent&, ui::Window& w, ui::App& a) {
                // Stopped before the callback runs, so a click on the button does not also count
                // as a click on whatever holds the tag.
                ui::stop_propagation(w);
                f(w, a);
            })
            .child(primitives::icon::Icon(primitives::icon::IconName::X).size(0).color(t.palette.text_muted));
        box.child(std::move(remove));
    }
    return box;
}

BadgeTone ref_tone(std::string_view name) {
    // The "v" test comes first and wins over a slash: "v2/rc" is Warning, "origin/main" is Neutral
    // and "main" is Info.
    if (name.starts_with('v')) return BadgeTone::Warning;
    if (name.find('/') != std::string_view::npos) return BadgeTone::Neutral;
    return BadgeTone::Info;
}

Tag ref_tag(const ui::ElementId& row, size_t index, std::string name) {
    // The tone must be read before the name is moved into the tag on the next line.
    const BadgeTone tone = ref_tone(name);
    // The index keeps ids apart within a row, even for equal names: index 2 gives "ref-2" under
    // the row's id.
    Tag tag(ui::ElementId(row, fmt::format("ref-{}", index)), std::move(name));
    tag.tone(tone);
    return tag;
}

}  // namespace nuvo_component::data_display::badge
