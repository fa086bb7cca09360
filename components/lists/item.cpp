/*
 * Builds the elements for a list and for its rows. `List` wraps each item and stacks the wrappers
 * in a column; `ListItem` lays out a row of leading element, text column and trailing element,
 * coloured and sized from the active theme. Both builds move their child elements out, so an
 * object is meant to be built once.
 */
#include "components/lists/item.h"

#include <array>

#include "components/theme/theme.h"
#include "components/typography/ellipsis.h"
#include "ui/element/window_basics.h"

namespace nuvo_component::lists::item {

float item_min_height(uint8_t size_step) {
    constexpr std::array<float, 3> rems = {1.75f, 2.0f, 2.25f};
    // Steps above 2 use the last entry: step 0 gives 28 px, 1 gives 32 and 2 or more gives 36,
    // counting 16 px to the rem.
    return rems[std::min<size_t>(size_step, 2)] * 16;
}

ui::AnyElement List::build(ui::Window&, ui::App& app) {
    const auto& p = theme::ActiveTheme::theme(app).palette;
    ui::Div col;
    col.flex().flex_col();
    if (!divided_) col.gap(ui::rems(0.125f));
    for (size_t i = 0; i < items_.size(); ++i) {
        ui::Div wrap;
        // The line is the top border of each item but the first, so none appears above or below
        // the list.
        if (divided_ && i > 0) wrap.border_t(1).border_color(p.border);
        wrap.child(std::move(items_[i]));
        col.child(std::move(wrap));
    }
    return col;
}

namespace {
// A multiple of the font size, shared by the title text and an element in its place: 13 px at
// scale 1 gives 18.2 px either way.
constexpr float kTitleLineHeight = 1.4f;
}  // namespace

ui::AnyElement ListItem::build(ui::Window&, ui::App& app) {
    const theme::Theme& t = theme::ActiveTheme::theme(app);
    const auto& p = t.palette;

    ui::Div row;
    // The border is 1 px wide in every state and transparent unless the row is marked, so moving
    // the mark does not shift the content.
    row.id(id_)
        .role("listitem")
        .aria_label(title_.str())
        .aria_selected(selected_)
        .flex()
        .flex_row()
        .items_center()
        .padding_y(ui::rems(0.375f))
        .padding_x(ui::rems(0.75f))
        .gap(ui::rems(0.75f))
        .min_h(ui::px(item_min_height(t.size_step)))
        .rounded(ui::px(6 * t.radius_scale))
        .border(1)
        .border_color(marked_ ? p.accent : ui::Hsla{0, 0, 0, 0});
    if (position_) row.aria_position(position_->first, position_->second);
    if (subtitle_) row.aria_description(subtitle_->str());
    if (selected_) row.bg(p.active);
    if (disabled_) row.opacity(0.5f);
    // A disabled row gets no pointer cursor, hover colour or click handler, even when a handler
    // was set.
    if (on_click_ && !disabled_) {
        row.cursor_pointer().on_mouse_down(
            ui::MouseButton::Left, [](const ui::MouseDownEvent&, ui::Window& w, ui::App&) { ui::prevent_default(w); });
        // A selected row keeps its active background under the pointer.
        if (!selected_) {
            const ui::Hsla hover = p.hover;
            row.hover([hover](ui::StyleRefinement& s) { s.bg(hover); });
        }
        // Captures the shared pointer by value, so the handler stays alive after this item is
        // gone.
        row.on_click([f = on_click_](const ui::ClickEvent& e, ui::Window& w, ui::App& a) { (*f)(e, w, a); });
    }

    // Copies of an item share this element, and building moves it out, so only one of them can
    // draw it.
    if (leading_ && *leading_) row.child(ui::div().flex_none().child(std::move(*leading_)));

    const float scale = t.text_scale;
    ui::Div text;
    // A zero minimum width lets the column shrink below its text's natural width, which leaves the
    // ellipsis something to cut.
    text.flex_1().min_w(ui::px(0)).flex().flex_col();
    ui::Div title;
    title.min_w(ui::px(0))
        .line_height(ui::relative(kTitleLineHeight))
        .text_size(ui::px(13 * scale))
        .text_color(muted_ ? p.text_muted : p.text);
    if (emphasised_) title.font_weight(ui::FontWeight{600});
    if (struck_) title.line_through(ui::StrikethroughStyle{.thickness = 1});
    if (title_element_ && *title_element_) {
        // An element in the title's place (a rename field) keeps the title
        // line's height and spills over it evenly: the row does not grow.
        title.h(ui::px(13 * scale * kTitleLineHeight))
            .flex()
            .flex_col()
            .justify_center()
            .child(ui::div().flex_none().child(std::move(*title_element_)));
    } else {
        title.child(typography::fit::Ellipsis(title_.str()));
    }
    text.child(std::move(title));
    auto line = [&](const SharedString& s, ui::Hsla colour) {
        return std::move(ui::div()
                             .min_w(ui::px(0))
                             .line_height(ui::relative(1.4f))
                             .text_size(ui::px(12 * scale))
                             .text_color(colour)
                             .child(typography::fit::Ellipsis(s.str())));
    };
    if (subtitle_) text.child(line(*subtitle_, p.text_muted));
    if (detail_) text.child(line(*detail_, p.text_subtle));
    row.child(std::move(text));

    // `flex_none` keeps the trailing element at its own width while the text column gives way.
    if (trailing_ && *trailing_) {
        row.child(
            ui::div().flex_none().text_size(ui::px(12 * scale)).text_color(p.text_subtle).child(std::move(*trailing_)));
    }
    return row;
}

}  // namespace nuvo_component::lists::item
