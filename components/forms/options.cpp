/*
 * Builds a floating list of choices beside an anchor rectangle. The popup fills a box with a
 * uniform list whose callback draws the rows it is asked for, estimates the height, picks the side
 * of the anchor from that and wraps the box in a fade and slide inside a raised layer. Canvases
 * laid over the box do what has to wait for layout: scrolling to a row and listening for presses
 * outside. Picks and dismissals leave through callbacks, and closing the popup is up to whoever
 * receives them.
 */
#include "components/forms/options.h"

#include <algorithm>
#include <unordered_set>

#include "components/data_display/avatar.h"
#include "components/motion/curves.h"
#include "components/primitives/layer.h"
#include "components/primitives/tooltip.h"
#include "components/theme/theme.h"
#include "components/typography/ellipsis.h"
#include "ui/element/anchored.h"
#include "ui/element/animation.h"
#include "ui/element/canvas.h"
#include "ui/element/div.h"
#include "ui/element/window.h"

namespace nuvo_component::forms::options {

namespace {

// 280 px at a 16 px rem. The box's height limit and the placement estimate both use it, so the
// side is chosen for the height the box can really take.
constexpr float kMaxHeightRems = 17.5f;
constexpr int kPopupMs = 120;

}  // namespace

ui::Div marked_row(ui::ElementId id, const Choice& choice, ui::AnyElement leading, bool marked, CheckColumn check,
                   const ui::App& app) {
    const theme::Theme& t = theme::ActiveTheme::theme(app);
    const auto& p = t.palette;
    const float icon_px = 14 * t.text_scale;
    const ui::Hsla ink = choice.disabled ? p.text_disabled : p.text;
    ui::Div row;
    row.id(id)
        .role("option")
        .aria_label(choice.label.str())
        .aria_selected(check == CheckColumn::Marked)
        .flex()
        .w_full()
        .flex_row()
        .items_center()
        .gap(ui::rems(0.5f))
        .padding_y(ui::px(4))
        .padding_x(ui::px(8))
        .rounded(ui::px(6 * t.radius_scale))
        .text_color(ink);
    // A disabled row gets no background even when it is marked, so a keyboard mark on it does not
    // show.
    if (!choice.disabled) {
        if (marked) row.bg(p.hover);
        const ui::Hsla hover = p.hover;
        row.cursor_pointer().hover([hover](ui::StyleRefinement& s) { s.bg(hover); });
    }
    // `Empty` still adds the box, without an icon, so that labels line up between checked and
    // unchecked rows.
    if (check != CheckColumn::None) {
        ui::Div box;
        box.flex_none().size(ui::px(icon_px)).flex().items_center().justify_center();
        if (check == CheckColumn::Marked) {
            box.child(primitives::icon::Icon(primitives::icon::IconName::Check).size(1).color(ink));
        }
        row.child(std::move(box));
    }
    // A spacer after the check box rather than padding on the row: the check column stays in one
    // line while the content behind it moves in.
    if (choice.indent > 0) row.child(ui::div().flex_none().w(ui::rems(static_cast<float>(choice.indent))));
    if (choice.icon) row.child(primitives::icon::Icon(*choice.icon).size(1).color(p.text_muted));
    if (choice.avatar) {
        row.child(data_display::avatar::Avatar(ui::ElementId(id, "avatar"), choice.avatar->str()).size(0));
    }
    if (leading) row.child(std::move(leading));
    // The label takes the width left over, which pushes the detail to the far end. A flex item
    // does not shrink below its content by default; the zero minimum lets a long label be cut
    // instead of widening the row.
    row.child(ui::div().flex_1().min_w(ui::px(0)).child(typography::fit::Ellipsis(choice.label.str())));
    if (choice.detail) {
        row.aria_description(choice.detail->str());
        row.child(ui::div().flex_none().text_color(p.text_subtle).child(choice.detail->str()));
    }
    return row;
}

float estimate_row_height(uint8_t size_step, float rem) {
    constexpr float rems[] = {1.5f, 1.75f, 2.0f};
    // Steps above 2 use the last entry, so step 5 at a 16 px rem gives 32 px and never reads past
    // the table.
    return rems[std::min<uint8_t>(size_step, 2)] * rem;
}

Placement place(ui::Bounds anchor, float height, ui::Size viewport) {
    const float below = viewport.height - (anchor.top() + anchor.size.height);
    // Viewport 800, anchor top 600 and height 32 leave 168 below: a 280 px popup goes above, with
    // its bottom-left corner at the anchor's top-left. With the anchor at 100 there are 668 below,
    // so it hangs from y = 132. When neither side fits, the larger one wins and a tie goes below.
    if (height > below && anchor.top() > below) return {true, anchor.origin};
    return {false, {anchor.left(), anchor.bottom()}};
}

ui::AnyElement floating(const ui::ElementId& id, ui::Bounds anchor, size_t rows, ui::AnyElement popup,
                        ui::Window& window, ui::App& app) {
    const float rem = window.rem_size();
    const float row = estimate_row_height(theme::ActiveTheme::theme(app).size_step, rem);
    // One row more than the list has is counted, as slack. At 28 px a row and a 16 px rem, 4 rows
    // give 140 px, while 10 rows would give 308 and are held to 280.
    const float height = std::min(kMaxHeightRems * rem, row * static_cast<float>(rows + 1));
    return floating_height(id, anchor, height, std::move(popup), window, app);
}

namespace {
// The height a tall popup may take: the larger room above or below the anchor,
// less the gap to it and a margin to the window's edge.
float tall_height(ui::Bounds anchor, ui::Window& window) {
    const float viewport = window.viewport_size().height;
    // Viewport 900 with an anchor from 100 to 132 and a 16 px rem: the room is 768 and the result
    // 744. In a cramped window the result does not drop below the fixed height.
    const float room = std::max(anchor.top(), viewport - anchor.bottom());
    return std::max(kMaxHeightRems * window.rem_size(), room - 8 - window.rem_size());
}
}  // namespace

ui::AnyElement floating_height(const ui::ElementId& id, ui::Bounds anchor, float height, ui::AnyElement popup,
                               ui::Window& window, ui::App& app) {
    const Placement at = place(anchor, height, window.viewport_size());
    // The gap to the anchor is padding of a clear wrapper, so the placement
    // counts it on either side.
    ui::Div wrap;
    wrap.child(std::move(popup));
    const bool above = at.above;
    // The padding goes on the side that faces the anchor: the bottom when the popup is above, the
    // top when it is below.
    auto gap = [above](ui::Div& d, float px) {
        if (above) {
            d.pb(ui::px(px));
        } else {
            d.pt(ui::px(px));
        }
    };
    auto animated = ui::with_animation(std::move(wrap), ui::ElementId(id, "popup-in"),
                                       motion::curves::control_animation(app, kPopupMs, ui::easing::ease_out_cubic),
                                       [gap](ui::Div& d, float t) {
                                           d.opacity(t);
                                           // The gap shrinks from 8 px to 4 px while the popup
                                           // fades in, so it slides 4 px towards the anchor from
                                           // either side.
                                           gap(d, 8 - 4 * t);
                                       });
    ui::Anchored placed;
    // The corner that touches the anchor is the one pinned, so a popup shorter or taller than its
    // estimate still meets the anchor.
    placed.position(at.corner)
        .anchor(above ? ui::AnchorCorner::BottomLeft : ui::AnchorCorner::TopLeft)
        .fit(ui::AnchorFit::SnapToWindow)
        .child(std::move(animated));
    return primitives::layer::raise(id, std::move(placed));
}

ui::AnyElement Popup::build(ui::Window& window, ui::App& app) {
    const theme::Theme& t = theme::ActiveTheme::theme(app);
    const auto& p = t.palette;
    // An anchor not measured yet has zero width; the popup then falls back to 16 rem.
    const float min_width = anchor_.size.width > 0 ? anchor_.size.width : 16 * window.rem_size();
    ui::Div box;
    box.id(id_)
        .role("listbox")
        .relative()
        .flex()
        .flex_col()
        .p(ui::px(4))
        .rounded(ui::px(8 * t.radius_scale))
        .border(1)
        .border_color(p.border)
        .bg(p.surface_raised)
        .text_size(ui::px(12 * t.text_scale))
        .shadow(primitives::tooltip::card_shadows(t))
        .min_w(ui::px(min_width))
        .max_w(ui::px(std::max(0.0f, window.viewport_size().width - 48)))
        .max_h(tall_ ? ui::px(tall_height(anchor_, window)) : ui::rems(kMaxHeightRems));

    auto choices = choices_;
    auto pick = on_pick_;
    const std::optional<size_t> marked = marked_;
    // A missing list and an empty one differ: without a list there is no check column, with an
    // empty list each row keeps an unmarked one.
    const bool has_check = selected_.has_value();
    auto selected_values = std::make_shared<std::vector<SharedString>>(selected_.value_or(std::vector<SharedString>{}));
    auto rows = ui::uniform_list(
        "options", choices->size(),
        [choices, pick, marked, has_check, selected_values](size_t begin, size_t end, ui::Window&, ui::App& a) {
            // The views point into the strings of `selected_values`, which the callback holds, so
            // they stay valid while the set is in use.
            std::unordered_set<std::string_view> in(selected_values->begin(), selected_values->end());
            std::vector<ui::AnyElement> out;
            for (size_t i = begin; i < end; ++i) {
                const Choice& c = (*choices)[i];
                const CheckColumn check = !has_check                    ? CheckColumn::None
                                          : in.contains(c.value.view()) ? CheckColumn::Marked
                                                                        : CheckColumn::Empty;
                // The id comes from the index in the whole list, not in the drawn range, so a row
                // keeps it while scrolling. With no marked row the comparison is false for each
                // index.
                ui::Div row = marked_row(ui::ElementId(ui::ElementId("option"), static_cast<int64_t>(i)), c,
                                         ui::AnyElement(), marked == i, check, a);
                if (!c.disabled) {
                    // The pick happens on the press, not on release. A disabled row gets no
                    // handler, and as it lies inside the popup, pressing it does not dismiss
                    // either.
                    row.on_mouse_down(ui::MouseButton::Left,
                                      [pick, i](const ui::MouseDownEvent&, ui::Window& w, ui::App& a2) {
                                          w.prevent_default();
                                          w.stop_propagation();
                                          (*pick)(i, w, a2);
                                      });
                }
                out.push_back(std::move(row));
            }
            return out;
        });
    // Without the zero minimum the list could refuse to shrink under the box's height limit, and
    // would overflow instead of scrolling.
    rows.flex_grow(1).flex_shrink(1).min_h(ui::px(0));
    if (scroll_) rows.track_scroll(*scroll_);
    box.child(std::move(rows));

    if (scroll_ && reveal_) {
        auto handle = *scroll_;
        auto r = reveal_;
        box.child(ui::canvas(
                      [handle, r](ui::Bounds, ui::Window& w, ui::App& a) mutable -> std::any {
                          // Runs after the list's own layout has been requested, so another frame
                          // is asked for to show the new offset. The callback then records the
                          // row; without that, the next build would ask for the same scroll again.
                          handle.scroll_to_item(r->first, ui::ScrollStrategy::Nearest);
                          w.request_animation_frame();
                          r->second(a);
                          return {};
                      },
                      [](ui::Bounds, std::any&, ui::Window&, ui::App&) {})
                      .absolute()
                      .inset(ui::px(0)));
    }
    if (on_dismiss_) {
        auto dismiss = on_dismiss_;
        box.child(ui::canvas([](ui::Bounds, ui::Window&, ui::App&) -> std::any { return {}; },
                             [dismiss](ui::Bounds b, std::any&, ui::Window& w, ui::App&) {
                                 // Registered during paint, when the box's bounds are known.
                                 // Listening in the capture phase lets it see the press before
                                 // handlers in the bubble phase can stop it.
                                 w.on_mouse_event([dismiss, b](const ui::PlatformInput& in, ui::DispatchPhase phase,
                                                               ui::Window& w2, ui::App& a2) {
                                     const auto* down = std::get_if<ui::MouseDownEvent>(&in);
                                     if (!down || phase != ui::DispatchPhase::Capture) return;
                                     if (b.contains(down->position)) return;
                                     (*dismiss)(*down, w2, a2);
                                 });
                             })
                      .absolute()
                      .inset(ui::px(0)));
    }
    if (tall_) {
        const float row = estimate_row_height(t.size_step, window.rem_size());
        // The cap is the same one the box's maximum height uses, so a long menu is placed by the
        // height it will be held to.
        const float height = std::min(tall_height(anchor_, window), row * static_cast<float>(choices_->size() + 1));
        return floating_height(id_, anchor_, height, std::move(box), window, app);
    }
    return floating(id_, anchor_, choices_->size(), std::move(box), window, app);
}

}  // namespace nuvo_component::forms::options
