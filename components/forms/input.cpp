/*
 * Builds the frame around a text field out of the field's present state and the theme. The size
 * and the theme's size step give the measures, and the row is then filled from left to right:
 * prefix, text area, clear button, suffix. When the field holds a cut, the row is wrapped once
 * more together with a warning, either stacked under it or floating below it. The prefix and
 * suffix are moved into the row, so one Input serves for one build.
 */
#include "components/forms/input.h"

#include <array>
#include <string>

#include "components/buttons/icon_button.h"
#include "components/feedback/messages.h"
#include "components/forms/text/element.h"
#include "components/i18n/i18n.h"
#include "components/primitives/layer.h"
#include "components/primitives/tooltip.h"
#include "components/theme/theme.h"
#include "components/typography/format.h"

namespace nuvo_component::forms::input {

// Adds the step's offset to the size's base value. Size index 0 at step 0 gives text 12, padding 8
// - 2 = 6 and height 24 - 4 = 20; index 2 at step 2 gives 14, 18 and 36. The text size takes no
// offset.
Measures measures(Size size, uint8_t size_step) {
    constexpr std::array<float, 3> text = {12, 13, 14};
    constexpr std::array<float, 3> padding = {8, 12, 16};
    constexpr std::array<float, 3> height = {24, 28, 32};
    constexpr std::array<float, 3> padding_step = {-2, 0, 2};
    constexpr std::array<float, 3> height_step = {-4, 0, 4};
    // Both indices are capped at 2, so a larger value uses the last column and does not read past
    // the arrays.
    const size_t s = std::min<size_t>(static_cast<size_t>(size), 2);
    const size_t k = std::min<size_t>(size_step, 2);
    return {text[s], padding[s] + padding_step[k], height[s] + height_step[k]};
}

std::string cut_notice(const text::edit::Cut& cut, const ui::App& app) {
    const auto grouped = [](size_t n) { return typography::format::group_digits(std::to_string(n), U','); };
    return *i18n::text(app, cut.dropped == 1 ? "input.cut.one" : "input.cut.other",
                       {{"limit", grouped(cut.limit)}, {"cut", grouped(cut.dropped)}});
}

ui::AnyElement Input::build(ui::Window& window, ui::App& app) {
    const theme::Theme& t = theme::ActiveTheme::theme(app);
    const auto& p = t.palette;
    const text::TextInput& field = input_.read(app);
    const ui::FocusHandle focus = field.focus_handle();
    const bool focused = focus.is_focused(window);
    const bool disabled = field.is_disabled();
    const Measures m = measures(size_, t.size_step);

    ui::Div root;
    root.flex()
        .flex_row()
        .gap(ui::rems(0.5f))
        .padding_x(ui::px(m.padding_x))
        .rounded(ui::px(6 * t.radius_scale))
        .border(1)
        .border_color(invalid_  ? p.danger
                      : focused ? p.accent
                                : p.border_strong)
        .bg(disabled ? p.surface_sunken : p.surface)
        .text_size(ui::px(m.text_size * t.text_scale))
        .text_color(disabled ? p.text_disabled : p.text);
    // A multi-line field gets padding in place of a fixed height, so the frame can grow with its
    // text.
    if (field.is_multi_line()) {
        root.items_start().padding_y(ui::rems(0.375f));
    } else {
        root.items_center().h(ui::px(m.height));
    }
    // A press on the frame's padding focuses the field too. The handle is captured by value
    // because the handler runs after `build` has returned.
    root.on_mouse_down(ui::MouseButton::Left,
                       [focus](const ui::MouseDownEvent&, ui::Window& w, ui::App&) { focus.focus(w); });

    if (prefix_) root.child(std::move(prefix_));
    // With a sizing text the area keeps its content's least width, which the
    // sizing line sets; without one it may shrink to nothing.
    ui::Div area;
    area.flex_1().flex().flex_col().child(text::element::render_field(input_, window, app));
    if (!least_) area.min_w(ui::px(0));
    ui::Div sizing;
    // The line has no height but still counts for width. Its padding and borders add to the text's
    // own width: with a `padding_x` of 12 that is 2 * 12 + 2 = 26 px.
    sizing.h(ui::px(0)).overflow_hidden().whitespace_nowrap().padding_x(ui::px(m.padding_x)).border_l(1).border_r(1);
    if (least_) sizing.child(*least_);
    area.child(std::move(sizing));
    root.child(std::move(area));

    if (clearable_ && !field.text().empty() && !disabled) {
        // The handler holds the field weakly, so the button does not keep it alive; if the field
        // is gone, the failed update is ignored.
        auto weak = input_.downgrade();
        root.child(buttons::icon_button::IconButton("input-clear", primitives::icon::IconName::CircleX)
                       .tooltip(*i18n::text(app, "input.clear"))
                       .size(buttons::button::Size::Small)
                       .on_click([weak](const ui::ClickEvent&, ui::Window& w, ui::App& a) {
                           (void)weak.update(a, [&](text::TextInput& f, ui::Context<text::TextInput>& cx) {
                               f.set_text("", cx);
                               f.focus_handle().focus(w);
                           });
                       }));
    }
    if (suffix_) root.child(std::move(suffix_));
    const auto& cut = field.cut();
    if (!cut) return root;
    feedback::messages::InlineMessage said(cut_notice(*cut, app), feedback::messages::Severity::Warning);
    ui::Div framed;
    framed.flex().flex_col();
    if (!floating_notice_) {
        framed.gap(ui::rems(0.25f)).child(std::move(root)).child(std::move(said));
        return framed;
    }
    // On a card of its own, drawn above the rows that follow.
    ui::Div card;
    card.p(ui::px(6))
        .rounded(ui::px(6 * t.radius_scale))
        .border(1)
        .border_color(p.border)
        .bg(p.surface_raised)
        .shadow(primitives::tooltip::card_shadows(t))
        .child(std::move(said));
    ui::Div below;
    // Being absolute, the card adds nothing to the height of `framed`, so a top of 100% is the
    // row's lower edge. The field's entity id keeps the layers of several inputs apart.
    below.absolute()
        .left(ui::px(0))
        .right(ui::px(0))
        .top(ui::relative(1))
        .pt(ui::px(4))
        .child(
            primitives::layer::raise(ui::ElementId(ui::ElementId("input-cut"), static_cast<int64_t>(input_.id().value)),
                                     ui::AnyElement(std::move(card))));
    framed.relative().child(std::move(root)).child(std::move(below));
    return framed;
}

}  // namespace nuvo_component::forms::input
