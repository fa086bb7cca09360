/*
 * Turns a tone, a size and the theme into an ordinary div, and forwards layout, prepaint and paint
 * to it. A fresh div is built in each layout request, so layout has to come before the other two
 * phases. Building runs from colours to content, then the frame, then behaviour, with early
 * returns that leave disabled buttons without focus or click and loading ones without click. The
 * tone, measure and behaviour helpers are free functions because toggles and icon buttons use them
 * too.
 */
#include "components/buttons/button.h"

#include <array>

#include "components/i18n/i18n.h"
#include "components/motion/spinner.h"
#include "components/primitives/focus.h"
#include "components/theme/color.h"
#include "components/theme/theme.h"
#include "components/typography/ellipsis.h"
#include "components/typography/keys.h"
#include "ui/element/window_basics.h"

namespace nuvo_component::buttons::button {

namespace {

// Values past the last entry are clamped to it, so a size or size step out of range reads the
// third column instead of running off the tables.
size_t index(Size s) { return std::min<size_t>(static_cast<size_t>(s), 2); }
size_t step(uint8_t size_step) { return std::min<size_t>(size_step, 2); }

// Both adjustments are indexed by the size step; step 1 is neutral and leaves the base measures as
// they are.
constexpr std::array<float, 3> kStepAdjust = {-4, 0, 4};
constexpr std::array<float, 3> kPaddingAdjust = {-2, 0, 2};

}  // namespace

ToneColors tone(Tone t, const theme::palette::Palette& p) {
    const ui::Hsla clear{0, 0, 0, 0};
    switch (t) {
        case Tone::Primary:
            // Primary is drawn from the inverse colours. Its pressed fill has no palette entry of
            // its own, so it is mixed from the hover fill and a little of the label colour.
            return {p.inverse, p.inverse_hover, theme::mix(p.inverse_hover, p.on_accent, 0.12f), p.on_accent, clear};
        case Tone::Secondary: return {p.surface, p.hover, p.active, p.text, p.border};
        case Tone::Outline: return {clear, p.hover, p.active, p.text, p.border_strong};
        case Tone::Ghost: return {clear, p.hover, p.active, p.text, clear};
        case Tone::Subtle: return {p.hover, p.active, theme::mix(p.active, p.border_strong, 0.5f), p.text, clear};
        case Tone::Success:
            return {p.success, theme::mix(p.success, p.text, 0.14f), theme::mix(p.success, p.text, 0.24f), p.on_accent,
                    clear};
        case Tone::Danger:
            return {p.danger, theme::mix(p.danger, p.text, 0.14f), theme::mix(p.danger, p.text, 0.24f), p.on_accent,
                    clear};
        // Link has no fill or border in any state, so its label colour alone marks it. The default
        // case also gives the switch a result for values outside the enum.
        default: return {clear, clear, clear, p.accent_hover, clear};
    }
}

float button_height(Size s, uint8_t size_step) {
    constexpr std::array<float, 3> base = {24, 28, 32};
    // Small at step 0 is 24 - 4 = 20 px, Medium at step 1 stays 28, and Large at step 2 is 32 + 4
    // = 36.
    return base[index(s)] + kStepAdjust[step(size_step)];
}
float button_padding(Size s, uint8_t size_step) {
    constexpr std::array<float, 3> base = {8, 12, 16};
    return base[index(s)] + kPaddingAdjust[step(size_step)];
}
float button_text_size(Size s) {
    constexpr std::array<float, 3> base = {12, 13, 14};
    return base[index(s)];
}
// The side equals the height of a push button of the same size and step, so the two line up in one
// row.
float icon_button_side(Size s, uint8_t size_step) { return button_height(s, size_step); }

std::string shortcut_text(std::string_view keystroke, theme::Platform platform) {
    return typography::keys::spelled(keystroke, platform);
}

void apply_disabled(ui::Div& box, const ui::App& app) {
    box.aria_description(*i18n::text(app, "state.unavailable")).opacity(0.45f).cursor(ui::CursorStyle::NotAllowed);
}

void apply_interactive(ui::Div& box, const ToneColors& c, ClickFn on_click) {
    // The colours are copied because the style callbacks can run after the caller's ToneColors is
    // gone; Button::build passes a local.
    ui::Hsla hover = c.hover, pressed = c.pressed;
    box.cursor_pointer()
        .hover([hover](ui::StyleRefinement& s) { s.bg(hover); })
        .active([pressed](ui::StyleRefinement& s) { s.bg(pressed); })
        .on_mouse_down(ui::MouseButton::Left,
                       [](const ui::MouseDownEvent&, ui::Window& w, ui::App&) { ui::prevent_default(w); });
    // With no handler the hover and pressed looks stay, but no click is registered.
    if (on_click) box.on_click(std::move(on_click));
}

ui::Div Button::build(ui::Window& window, ui::App& app) {
    const auto& t = theme::ActiveTheme::theme(app);
    ToneColors c = button::tone(tone_, t.palette);
    auto icon = [&](primitives::icon::IconName name) {
        return primitives::icon::Icon(name).size(static_cast<uint8_t>(size_)).color(c.label);
    };
    // A zero minimum width, here and on the label's wrapper, lets the flex items shrink below
    // their text, which is what gives the ellipsis something to cut.
    ui::Div content = std::move(ui::div().flex_row().items_center().gap(ui::rems(0.375f)).min_w(ui::px(0)));
    if (leading_) content.child(icon(*leading_));
    if (!label_.empty()) content.child(ui::div().min_w(ui::px(0)).child(typography::fit::Ellipsis(label_)));
    if (trailing_) content.child(icon(*trailing_));
    if (shortcut_) {
        content.child(ui::div()
                          .pl(ui::rems(0.25f))
                          .font_weight(ui::FontWeight{400})
                          .text_color(c.label.with_alpha(c.label.a * 0.55f))
                          .child(shortcut_text(*shortcut_, t.platform)));
    }

    // The same split as the default case of tone(), so a value above Danger gets link colours
    // together with link padding and underline.
    bool link = tone_ > Tone::Danger;
    float r = 6 * t.radius_scale;
    // Measures are divided by 16 to become rems and so follow the window's rem size: a 28 px
    // height is 1.75 rem. Text size is also multiplied by the theme's text scale, while the height
    // is not.
    ui::Div box = ui::div();
    box.id(id_)
        .role("button")
        .flex_row()
        .flex_grow(0)
        .flex_shrink(1)
        .min_w(ui::px(0))
        .items_center()
        .justify_center()
        .gap(ui::rems(0.375f))
        .h(ui::rems(button_height(size_, t.size_step) / 16))
        .padding_x(ui::rems(link ? 0 : button_padding(size_, t.size_step) / 16))
        .text_size(ui::rems(button_text_size(size_) * t.text_scale / 16))
        .font_weight(ui::FontWeight{500})
        .text_color(c.label)
        .bg(c.fill)
        .border(1)
        .border_color(c.border);
    if (!label_.empty()) box.aria_label(label_);
    if (full_width_) box.w_full();
    // Only the outer corners of a group are rounded. Middle and Last drop their left border so
    // that two neighbours share one line instead of drawing a double one.
    switch (position_) {
        case GroupPosition::First: box.rounded_tl(ui::px(r)).rounded_bl(ui::px(r)); break;
        case GroupPosition::Middle: box.border_l(0); break;
        case GroupPosition::Last: box.rounded_tr(ui::px(r)).rounded_br(ui::px(r)).border_l(0); break;
        case GroupPosition::Alone: box.rounded(ui::px(r)); break;
    }
    // The hidden content stays in the box so that the button keeps its width while loading. The
    // spinner is laid over it, and the box is made relative so that the overlay is placed against
    // it.
    if (loading_) {
        box.relative();
        box.child(content.invisible());
        box.child(ui::div().absolute().inset(ui::px(0)).flex().items_center().justify_center().child(
            motion::spinner::Spinner(ui::ElementId(id_, "spinner"))
                .kind(motion::spinner::Kind::Ring)
                .size(static_cast<uint8_t>(size_))
                .color(c.label)));
    } else {
        box.child(std::move(content));
    }
    // Leaves before focus, ring and click are attached. Disabled wins over loading for behaviour,
    // though the spinner added above is still shown.
    if (disabled_) {
        apply_disabled(box, app);
        return box;
    }
    // Every enabled button is a tab stop: one the owner does not hand a handle
    // keeps its own under its id, so the keyboard reaches it all the same.
    box.track_focus(focus_ ? *focus_ : primitives::focus::tab_stop(ui::ElementId(id_, "focus"), true, window, app));
    box = primitives::focus::FocusRing::focus_ring(std::move(box), app);
    // A loading button keeps its focus and ring, so the keyboard does not lose its place, but it
    // gets no click handler. A left press is still stopped from moving the focus.
    if (loading_) {
        box.on_mouse_down(ui::MouseButton::Left,
                          [](const ui::MouseDownEvent&, ui::Window& w, ui::App&) { ui::prevent_default(w); });
        return box;
    }
    if (link) {
        ui::Hsla text = c.label;
        apply_interactive(box, c, std::move(on_click_));
        box.hover([text](ui::StyleRefinement& s) { s.underline(ui::UnderlineStyle{.thickness = 1, .color = text}); });
    } else {
        apply_interactive(box, c, std::move(on_click_));
    }
    return box;
}

ui::LayoutId Button::request_layout(ui::Window& window, ui::App& app) {
    // Building moves the click handler out of the button, so an element serves one layout request;
    // a second one would build a button that ignores clicks.
    inner_ = ui::AnyElement(build(window, app));
    return inner_.request_layout(window, app);
}

void Button::prepaint(ui::Bounds, ui::Window& window, ui::App& app) { inner_.prepaint(window, app); }
void Button::paint(ui::Bounds, ui::Window& window, ui::App& app) { inner_.paint(window, app); }

}  // namespace nuvo_component::buttons::button
