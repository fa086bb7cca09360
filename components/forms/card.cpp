/*
 * Draws choice cards and wires up their clicks. RadioCard::build gets a focus handle and a change
 * count under ids derived from its own, has the ring drawn, wraps the select handler and passes
 * the results to card, which lays out the surface. card attaches focus tracking and pointer
 * handlers last, and only for an enabled face.
 */
#include "components/forms/card.h"

#include "components/forms/radio.h"
#include "components/motion/changes.h"
#include "components/primitives/focus.h"
#include "components/theme/theme.h"
#include "ui/base/log.h"
#include "ui/element/window_basics.h"

namespace nuvo_component::forms::card {

namespace {
constexpr std::string_view kTarget = "nuvo_component::forms::card";
}  // namespace

ui::Div card(ui::ElementId id, Face face, ui::AnyElement leading, const ui::FocusHandle& focus,
             std::shared_ptr<SelectFn> click, ui::Window& window, const ui::App& app) {
    const theme::Theme& t = theme::ActiveTheme::theme(app);
    const auto& p = t.palette;
    const bool focused = focus.is_focused(window);
    ui::Div root;
    root.id(std::move(id))
        .flex()
        .flex_row()
        .items_start()
        .p(ui::rems(1))
        .gap(ui::rems(0.75f))
        .rounded(ui::px(8 * t.radius_scale))
        .border(1)
        .border_color(focused         ? p.accent
                      : face.selected ? p.inverse
                                      : p.border)
        .bg(p.surface);

    root.child(ui::div().pt(ui::rems(0.125f)).child(std::move(leading)));
    ui::Div body;
    body.flex_1().min_w(ui::px(0)).flex().flex_col().child(ui::div()
                                                               .text_size(ui::rems(13.0f / 16 * t.text_scale))
                                                               .font_weight(ui::FontWeight{500})
                                                               .text_color(p.text)
                                                               .child(face.title));
    if (face.description) {
        body.child(ui::div()
                       .mt(ui::rems(0.125f))
                       .text_size(ui::rems(12.0f / 16 * t.text_scale))
                       .text_color(p.text_muted)
                       .child(*face.description));
    }
    // Takes the element out of the shared pointer. Faces copied from one another hold the same
    // element, so it serves one card.
    if (face.extra && *face.extra) body.child(ui::div().pt(ui::rems(0.5f)).child(std::move(*face.extra)));
    root.child(std::move(body));
    if (face.icon) root.child(primitives::icon::Icon(*face.icon).color(p.text_muted));

    // Returning here skips focus tracking, the pointer cursor, hover and click, which leaves just
    // the layout at half opacity.
    if (face.disabled) {
        root.opacity(0.5f);
        return root;
    }
    root.track_focus(focus).cursor_pointer().on_mouse_down(
        ui::MouseButton::Left, [](const ui::MouseDownEvent&, ui::Window& w, ui::App&) { ui::prevent_default(w); });
    // A hover border would replace the accent or inverse one, so it is set only on a card with the
    // plain border. The callback holds a copy of the colour, not a reference into the theme.
    if (!focused && !face.selected) {
        const ui::Hsla strong = p.border_strong;
        root.hover([strong](ui::StyleRefinement& s) { s.border_color(strong); });
    }
    if (click) {
        root.on_click([click](const ui::ClickEvent&, ui::Window& w, ui::App& a) {
            if (*click) (*click)(w, a);
        });
    }
    return root;
}

// The selection is kept twice: face_.selected picks the border, selected_ drives the ring, the
// change count and the click. Only this constructor sets them, so they agree.
RadioCard::RadioCard(ui::ElementId id, std::string title, bool selected) : id_(std::move(id)), selected_(selected) {
    face_.title = std::move(title);
    face_.selected = selected;
}

ui::AnyElement RadioCard::build(ui::Window& window, ui::App& app) {
    ui::FocusHandle focus = primitives::focus::tab_stop(ui::ElementId(id_, "focus"), !face_.disabled, window, app);
    const uint64_t count = motion::changes(ui::ElementId(id_, "changes"), selected_, window, app);
    ui::AnyElement mark = radio::radio_mark(selected_, false, face_.disabled, count, app);
    auto click =
        std::make_shared<SelectFn>([id = id_, selected = selected_, f = on_select_](ui::Window& w, ui::App& a) {
            // The captured flag is the selection at build time, so a click on a card drawn as
            // selected is neither logged nor reported.
            if (selected) return;
            ui::log::info(kTarget, "radio card {}: chosen", id);
            // f is null when on_select was not called, and may hold an empty function; the choice
            // is logged either way.
            if (f && *f) (*f)(w, a);
        });
    // face_ may be moved only here, after tab_stop and radio_mark have been given face_.disabled.
    return card(id_, std::move(face_), std::move(mark), focus, std::move(click), window, app);
}

}  // namespace nuvo_component::forms::card
