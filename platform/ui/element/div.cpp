/*
 * Builds the general container: builder calls collect styles, children and handlers, and the three
 * frame passes put them to work. Layout styles the div from the hover and press known so far,
 * prepaint inserts the hitbox and places the children under scroll offset and mask, and paint
 * tests the hover afresh, registers the listeners and draws. Press, hover and scroll state that
 * must outlast a frame lives in the window under the element's id. Group, mask, style and key
 * scopes nest around the children, so each push or begin needs its matching end.
 */
#include "ui/element/div.h"

#include <cmath>

#include "ui/base/log.h"
#include "ui/element/scrollbar.h"
#include "ui/element/text.h"
#include "ui/element/window.h"
#include "ui/element/window_drag.h"
#include "ui/element/window_focus.h"
#include "ui/element/window_hover.h"
#include "ui/element/window_keys.h"
#include "ui/element/window_tooltip.h"

namespace ui {

namespace {
constexpr std::string_view kLog = "ui::element::div";
// How far a left press must move before it becomes a drag.
constexpr float kDragThreshold = 3;

float resolve_radius(Length l, Size size, float rem) {
    switch (l.kind) {
        case Length::Kind::Px: return l.value;
        case Length::Kind::Rem: return l.value * rem;
        // A fraction is taken of the shorter side: 0.5 on a 100 by 40 box gives 20, which makes
        // fully round ends.
        case Length::Kind::Fraction: return l.value * std::min(size.width, size.height);
        case Length::Kind::Auto: return 0;
    }
    return 0;
}

// A div that is not displayed still runs its children, so that the state they
// keep (scroll offsets, inputs, cached views) survives until it is shown again,
// but under a mask nothing fits in: they draw nothing and take no pointer.
// Laid out at zero size, they would otherwise spill over what is shown.
Bounds hidden_mask(Bounds bounds) { return {bounds.origin, {}}; }
}  // namespace

// A context that does not parse is logged and leaves the earlier one in place.
Div& Div::key_context(std::string_view context) {
    auto parsed = KeyContext::parse(context);
    if (parsed) {
        key_context_ = std::move(*parsed);
    } else {
        log::error(kLog, "div: bad key context \"{}\": {}", context, parsed.error().alternate());
    }
    return *this;
}

Div& Div::child(AnyElement e) {
    // Empty elements are dropped here, so the passes can call every child without testing it.
    if (e) children_.push_back(std::move(e));
    return *this;
}

Div& Div::child(std::string s) { return child(AnyElement(Text(std::move(s)))); }

Div& Div::children(std::vector<AnyElement> es) {
    for (auto& e : es) child(std::move(e));
    return *this;
}

// Axes only add up: a later call with false does not switch off one turned on before.
Div& Div::overflow_scroll_axes(bool x, bool y) {
    scroll_x_ = scroll_x_ || x;
    scroll_y_ = scroll_y_ || y;
    if (x) style_.layout.overflow_x = Overflow::Scroll;
    if (y) style_.layout.overflow_y = Overflow::Scroll;
    return *this;
}

// The handler is only stored here. `register_listeners` binds it to the hitbox at paint and
// supplies `hovered` for each event; the wrapper then filters by event type and button.
Div& Div::on_mouse_down(MouseButton b, Handler<MouseDownEvent> f) {
    mouse_.push_back({DispatchPhase::Bubble,
                      [b, f = std::move(f)](const PlatformInput& in, Bounds, bool hovered, Window& w, App& a) {
                          auto* e = std::get_if<MouseDownEvent>(&in);
                          if (e && e->button == b && hovered) f(*e, w, a);
                      }});
    return *this;
}

Div& Div::on_any_mouse_down(Handler<MouseDownEvent> f) {
    mouse_.push_back(
        {DispatchPhase::Bubble, [f = std::move(f)](const PlatformInput& in, Bounds, bool hovered, Window& w, App& a) {
             auto* e = std::get_if<MouseDownEvent>(&in);
             if (e && hovered) f(*e, w, a);
         }});
    return *this;
}

// Same filter as `on_any_mouse_down`, but run in the capture phase.
Div& Div::capture_any_mouse_down(Handler<MouseDownEvent> f) {
    mouse_.push_back(
        {DispatchPhase::Capture, [f = std::move(f)](const PlatformInput& in, Bounds, bool hovered, Window& w, App& a) {
             auto* e = std::get_if<MouseDownEvent>(&in);
             if (e && hovered) f(*e, w, a);
         }});
    return *this;
}

Div& Div::on_mouse_up(MouseButton b, Handler<MouseUpEvent> f) {
    mouse_.push_back({DispatchPhase::Bubble,
                      [b, f = std::move(f)](const PlatformInput& in, Bounds, bool hovered, Window& w, App& a) {
                          auto* e = std::get_if<MouseUpEvent>(&in);
                          if (e && e->button == b && hovered) f(*e, w, a);
                      }});
    return *this;
}

Div& Div::capture_any_mouse_up(Handler<MouseUpEvent> f) {
    mouse_.push_back(
        {DispatchPhase::Capture, [f = std::move(f)](const PlatformInput& in, Bounds, bool hovered, Window& w, App& a) {
             auto* e = std::get_if<MouseUpEvent>(&in);
             if (e && hovered) f(*e, w, a);
         }});
    return *this;
}

// The hover test is negated: this reports releases that land off the div, such as those that
// should end an interaction begun on it.
Div& Div::on_mouse_up_out(MouseButton b, Handler<MouseUpEvent> f) {
    mouse_.push_back({DispatchPhase::Capture,
                      [b, f = std::move(f)](const PlatformInput& in, Bounds, bool hovered, Window& w, App& a) {
                          auto* e = std::get_if<MouseUpEvent>(&in);
                          if (e && e->button == b && !hovered) f(*e, w, a);
                      }});
    return *this;
}

// There is no hover test, so moves anywhere reach the handler; it gets the bounds to judge the
// position itself.
Div& Div::on_mouse_move(std::function<void(const MouseMoveEvent&, Bounds, Window&, App&)> f) {
    mouse_.push_back(
        {DispatchPhase::Bubble, [f = std::move(f)](const PlatformInput& in, Bounds b, bool, Window& w, App& a) {
             if (auto* e = std::get_if<MouseMoveEvent>(&in)) f(*e, b, w, a);
         }});
    return *this;
}

// One click handler is kept, so a second call replaces the first, unlike the mouse handlers, which
// accumulate.
Div& Div::on_click(Handler<ClickEvent> f) {
    click_ = std::move(f);
    return *this;
}

Div& Div::on_scroll_wheel(Handler<ScrollWheelEvent> f) {
    mouse_.push_back(
        {DispatchPhase::Bubble, [f = std::move(f)](const PlatformInput& in, Bounds, bool hovered, Window& w, App& a) {
             auto* e = std::get_if<ScrollWheelEvent>(&in);
             if (e && hovered) f(*e, w, a);
         }});
    return *this;
}

// Decides whether prepaint inserts a hitbox. An id alone is enough, because the state kept under
// it includes hover.
bool Div::interactive() const {
    return id_ || focus_ || block_mouse_ || !group_.empty() || hover_ || active_ || !mouse_.empty() || click_ ||
           tooltip_ || drop_paths_ || drag_payload_.has_value() || !drag_moves_.empty() || !drops_.empty() ||
           style_.cursor || scroll_x_ || scroll_y_ || on_hover_ || !group_hover_.empty();
}

// Bit i stands for entry i of `group_hover_`: entries 0 and 2 hovered give 5. Packing them lets
// paint compare the layout-time set with its own in one test. Entries past the first 64 are
// ignored, as they are in `computed_style`.
uint64_t Div::hovered_groups(Window& window) const {
    uint64_t bits = 0;
    for (size_t i = 0; i < group_hover_.size() && i < 64; ++i) {
        if (window.hover().is_group_hovered(group_hover_[i].first)) bits |= uint64_t{1} << i;
    }
    return bits;
}

// Refines a copy, so the base style stays as built. The order is the precedence: focus, group
// hover, own hover, drag-over, then pressed, with a later refinement overriding fields set by an
// earlier one.
Style Div::computed_style(Window& window, bool hovered, bool pressed, uint64_t groups) const {
    Style s = style_;
    StyleRefinement r(s);
    if (focus_ && focus_style_ && focus_->is_focused(window)) focus_style_(r);
    for (size_t i = 0; i < group_hover_.size() && i < 64; ++i) {
        if (groups & (uint64_t{1} << i)) group_hover_[i].second(r);
    }
    if (hovered && hover_) hover_(r);
    // Drag-over styles apply only while the active drag carries a payload type this div listed.
    if (hovered && window.drags().active()) {
        for (const auto& [type, f] : drag_over_) {
            if (window.drags().active()->type == type) f(r);
        }
    }
    if (pressed && active_) active_(r);
    return s;
}

LayoutId Div::request_layout(Window& window, App& app) {
    bool pressed = false, hovered = false;
    if (id_) {
        // This frame's hitbox does not exist yet, so layout uses the hover and press recorded in
        // the id's state.
        const State& st = window.element_state<State>(*window.current_global_id(), [] { return State{}; });
        pressed = st.pressed;
        hovered = st.hovered;
    } else if (hover_ || !drag_over_.empty()) {
        // Without an id the hover of the last paint is found by the div's place
        // among the hover-styled divs.
        hover_slot_ = window.hover().take_slot();
        hovered = window.hover().slot_hovered(hover_slot_);
    }
    // Remembered so that paint can tell whether layout was done with an outdated hover.
    layout_hovered_ = hovered;
    layout_groups_ = hovered_groups(window);
    Style s = computed_style(window, hovered, pressed, layout_groups_);
    std::vector<LayoutId> kids;
    kids.reserve(children_.size());
    // Children request layout inside this text style, so text in them is measured with what it
    // inherits.
    window.with_text_style(s.text, [&] {
        for (AnyElement& c : children_) kids.push_back(c.request_layout(window, app));
    });
    layout_ = window.request_layout(s.layout, kids);
    return layout_;
}

void Div::prepaint(Bounds bounds, Window& window, App& app) {
    // The hitbox comes first because `push_group` below needs its id.
    if (interactive())
        hitbox_ = window.insert_hitbox(bounds, block_mouse_ ? HitboxBehavior::BlockMouse : HitboxBehavior::Normal);

    Point offset{};
    if (scroll_x_ || scroll_y_) {
        // The offset has to survive between frames, so it needs either a handle held by the caller
        // or an id to keep one under. A given handle wins over the stored one.
        if (!scroll_ && !id_) {
            log::error(kLog, "div: a scrolling div needs an id or a scroll handle; it does not scroll");
        } else {
            if (!scroll_)
                scroll_ =
                    window.element_state<ScrollHandle>(*window.current_global_id(), [] { return ScrollHandle(); });
            const NodeLayout& l = window.layout_result(layout_);
            // The scroll range is the overrun: content 500 high in a box of 300 gives 200. An axis
            // that does not scroll gets 0, and content smaller than the box gives a negative
            // number.
            Size max{scroll_x_ ? l.content_size.width - bounds.size.width : 0,
                     scroll_y_ ? l.content_size.height - bounds.size.height : 0};
            // The handle gets this frame's bounds and range before its offset is read for placing
            // the children.
            scroll_->update(bounds, max);
            offset = scroll_->offset();
        }
    }
    const LayoutStyle& ls = style_.layout;
    const bool clip = ls.overflow_x != Overflow::Visible || ls.overflow_y != Overflow::Visible;
    std::optional<Bounds> mask;
    // One clipping axis is enough to mask both, since the mask is the whole box.
    if (clip) mask = bounds;
    if (ls.display == DisplayMode::None) mask = hidden_mask(bounds);

    if (!group_.empty()) window.hover().push_group(group_, hitbox_.id);
    // Opacity is in force here too, for what children defer to paint later.
    window.with_text_style(style_.text, [&] {
        window.with_content_mask(mask, [&] {
            window.with_element_offset(offset, [&] {
                window.with_opacity(style_.opacity, [&] {
                    for (AnyElement& c : children_) c.prepaint(window, app);
                });
            });
        });
    });
    // Cleared each time, so no thumb from an earlier prepaint remains when none is inserted. The
    // insertion follows the children's prepaint, putting the thumb after their hitboxes.
    thumb_ = {};
    if (scroll_ && ls.display != DisplayMode::None)
        thumb_ = scrollbar::insert_thumb(window, *scroll_, {scroll_x_, scroll_y_});
    if (!group_.empty()) window.hover().pop_group(group_);
}

void Div::paint_background(const Style& s, Bounds bounds, Window& window) const {
    const float rem = window.rem_size();
    Corners radii{resolve_radius(s.corner_radii.top_left, bounds.size, rem),
                  resolve_radius(s.corner_radii.top_right, bounds.size, rem),
                  resolve_radius(s.corner_radii.bottom_right, bounds.size, rem),
                  resolve_radius(s.corner_radii.bottom_left, bounds.size, rem)};
    // Shadows go into the scene before the quad, so the box is drawn over them.
    if (!s.box_shadows.empty()) {
        std::vector<BoxShadow> shadows;
        for (const auto& sh : s.box_shadows)
            shadows.push_back({sh.color.to_rgba(), sh.offset, sh.blur_radius, sh.spread_radius});
        window.scene().paint_shadows(bounds, radii, shadows);
    }
    const Edges& bw = s.layout.border;
    // A border counts only with both a width and a visible colour; otherwise its widths are
    // zeroed, though layout still reserved them.
    bool has_border = (bw.top > 0 || bw.right > 0 || bw.bottom > 0 || bw.left > 0) && s.border_color.a > 0;
    if (s.background || has_border) {
        Quad q;
        q.bounds = bounds;
        // With a border but no background, the fill is fully transparent.
        q.background = s.background ? s.background->to_rgba() : Rgba{};
        q.border_color = s.border_color.to_rgba();
        q.border_widths = has_border ? bw : Edges{};
        q.corner_radii = radii;
        window.scene().paint_quad(q);
    }
}

// Binds the stored handlers for this frame. The listeners capture copies of the handlers, hitbox
// id and bounds rather than the div itself, so they do not depend on it living until the event
// arrives.
void Div::register_listeners(Bounds bounds, Window& window, App& app) {
    (void)app;
    const HitboxId hb = hitbox_.id;
    const std::optional<GlobalElementId> gid = id_ ? window.current_global_id() : std::nullopt;

    for (const MouseHandler& h : mouse_) {
        window.on_mouse_event([h, hb, bounds](const PlatformInput& in, DispatchPhase phase, Window& w, App& a) {
            // Hover is asked for when the event is dispatched, not when the listener is
            // registered.
            if (phase == h.phase) h.f(in, bounds, w.hover().is_hovered(hb), w, a);
        });
    }

    // Hover changes, presses, clicks and drags need state across frames: an id.
    if (gid) {
        auto on_hover = on_hover_;
        auto click = click_;
        auto payload = drag_payload_;
        auto type = drag_type_;
        auto view = drag_view_;
        // Without an active style, click or drag payload, a press is not recorded and causes no
        // refresh.
        const bool tracks_press = bool(active_) || bool(click) || payload.has_value();
        window.on_mouse_event([=](const PlatformInput& in, DispatchPhase phase, Window& w, App& a) {
            State& st = w.element_state<State>(*gid, [] { return State{}; });
            const bool hovered = w.hover().is_hovered(hb);
            // The capture pass does the bookkeeping: hover changes and the end of the pressed
            // look. Clicks and drags are left to the bubble pass, where an inner element can stop
            // them first.
            if (phase == DispatchPhase::Capture) {
                if (hovered != st.hovered && !std::holds_alternative<KeyDownEvent>(in)) {
                    st.hovered = hovered;
                    if (on_hover) on_hover(hovered, w, a);
                }
                // Only the pressed look ends here, wherever the pointer is; `press` is kept
                // because the bubble pass needs it to decide on a click.
                if (auto* up = std::get_if<MouseUpEvent>(&in); up && st.pressed) {
                    st.pressed = false;
                    w.refresh();
                    (void)up;
                }
                return;
            }
            if (auto* down = std::get_if<MouseDownEvent>(&in)) {
                if (hovered && down->button == MouseButton::Left && tracks_press) {
                    st.press = *down;
                    st.pressed = true;
                    w.refresh();
                }
            } else if (auto* up = std::get_if<MouseUpEvent>(&in)) {
                // The release uses up the press even when no click follows, so pressing here and
                // releasing elsewhere cannot pair with a later release.
                auto press = std::exchange(st.press, std::nullopt);
                if (press && hovered && click && up->button == press->button) {
                    click(ClickEvent{*press, *up, false}, w, a);
                    // Stops the release here, so a clickable div around this one does not take the
                    // same click.
                    w.stop_propagation();
                }
            } else if (auto* move = std::get_if<MouseMoveEvent>(&in)) {
                if (st.press && payload.has_value() && !w.drags().active() &&
                    move->pressed_button == MouseButton::Left) {
                    Point d = move->position - st.press->position;
                    // A press at (10, 10) moved to (12, 12) has gone 2.83 and is still a click; at
                    // (13, 11) it has gone 3.16 and becomes a drag.
                    if (std::hypot(d.x, d.y) > kDragThreshold) {
                        ActiveDrag drag;
                        drag.payload = payload;
                        drag.type = type;
                        // Where inside the div it was grabbed: a press at (110, 60) on a div at
                        // (100, 50) gives (10, 10), which lets the drag view keep that point under
                        // the pointer.
                        drag.cursor_offset = st.press->position - bounds.origin;
                        drag.position = move->position;
                        if (view) {
                            Point off = drag.cursor_offset;
                            drag.view = [view, payload, off](Window& w2, App& a2) {
                                return view(payload, off, w2, a2);
                            };
                        }
                        // Forgetting the press keeps the release that ends the drag from also
                        // counting as a click.
                        st.press.reset();
                        st.pressed = false;
                        w.drags().start(std::move(drag));
                    }
                }
            }
        });
    } else if (click_ || drag_payload_.has_value()) {
        log::error(kLog, "div: clicks and drags need an element id; this div has none");
    }

    for (const DragMove& dm : drag_moves_) {
        window.on_mouse_event([dm, bounds](const PlatformInput& in, DispatchPhase phase, Window& w, App& a) {
            auto* move = std::get_if<MouseMoveEvent>(&in);
            // Hover is not required: the handler follows a drag of its type across the window and
            // gets this div's bounds to compare with.
            if (!move || phase != DispatchPhase::Bubble || !w.drags().active() || w.drags().active()->type != dm.type)
                return;
            dm.f(*move, bounds, w.drags().active()->payload, w, a);
        });
    }
    for (const DropHandler& dh : drops_) {
        window.on_mouse_event([dh, hb](const PlatformInput& in, DispatchPhase phase, Window& w, App& a) {
            if (!std::holds_alternative<MouseUpEvent>(in) || phase != DispatchPhase::Bubble) return;
            // A drop needs a drag of the matching type and the pointer over this div; other
            // releases pass on untouched.
            if (!w.drags().active() || w.drags().active()->type != dh.type || !w.hover().is_hovered(hb)) return;
            dh.f(w.drags().active()->payload, w, a);
            // An enclosing drop target of the same type must not receive the payload as well.
            w.stop_propagation();
        });
    }
    if (drop_paths_) {
        auto f = drop_paths_;
        window.on_mouse_event([f, hb](const PlatformInput& in, DispatchPhase phase, Window& w, App& a) {
            auto* drop = std::get_if<FileDropEvent>(&in);
            // Other phases of a file drag are ignored; only the submitted drop delivers paths.
            if (!drop || phase != DispatchPhase::Bubble || drop->phase != FileDropEvent::Phase::Submit) return;
            if (!w.hover().is_hovered(hb)) return;
            f(drop->paths, w, a);
            w.stop_propagation();
        });
    }
    // The request is keyed by the global id, so a tooltip takes effect only on a div with an id.
    if (tooltip_ && gid) window.tooltips().request(hb, *gid, tooltip_);

    // Keys, actions and focus.
    if (key_context_) window.keys().set_context(*key_context_);
    if (focus_) window.set_focus_handle(*focus_, hb, bounds);
    for (const KeyHandler& k : keys_) {
        window.keys().on_key([k](const PlatformInput& in, DispatchPhase phase, Window& w, App& a) {
            if (phase == k.phase) k.f(in, w, a);
        });
    }
    for (const ActionHandler& h : actions_) {
        // Action listeners are called without a window or app, so raw pointers to both are
        // captured; they must outlive the listener.
        Window* w = &window;
        App* a = &app;
        window.keys().on_action(ui::ActionListener{
            h.type, h.phase, [f = h.f, w, a](const Action& act, DispatchControl& c) { f(act, c, *w, *a); }});
    }
    // A focusable div can be clicked from the keyboard. The handler gets a made-up left press and
    // release at the centre, (120, 60) for a 40 by 20 box at (100, 50), and the event's last field
    // is true where a mouse click passes false.
    if (click_ && focus_) {
        auto click = click_;
        window.keys().on_activate([click, bounds](Window& w, App& a) {
            MouseDownEvent down{MouseButton::Left, bounds.center(), w.modifiers(), 1};
            MouseUpEvent up{MouseButton::Left, bounds.center(), w.modifiers(), 1};
            click(ClickEvent{down, up, true}, w, a);
        });
    }
}

void Div::paint(Bounds bounds, Window& window, App& app) {
    // A div without a hitbox is never hovered.
    const bool hovered = hitbox_.id.valid() && window.hover().is_hovered(hitbox_.id);
    bool pressed = false;
    if (id_) {
        State& st = window.element_state<State>(*window.current_global_id(), [] { return State{}; });
        pressed = st.pressed;
        // Saved for the next `request_layout`, which runs before new hitboxes exist.
        st.hovered = hovered;
    }
    if (!group_.empty()) window.hover().push_group(group_, hitbox_.id);
    const uint64_t groups = hovered_groups(window);
    // Without an id, the slot taken during layout carries the hover to the next frame.
    if (!id_ && (hover_ || !drag_over_.empty())) window.hover().set_slot(hover_slot_, hovered);
    // Layout ran with the earlier hover, and hover styles may change sizes. If the answer differs
    // now, another layout is requested; a div without such styles never asks on its own hover's
    // account.
    if (((hover_ || !drag_over_.empty()) && hovered != layout_hovered_) || groups != layout_groups_)
        window.request_relayout();
    // Computed again with the current hover, so colours are right in this frame even before any
    // new layout.
    Style s = computed_style(window, hovered, pressed, groups);

    // Opened before the listeners are registered and closed after the children, so key handling
    // nests as the elements do.
    window.keys().begin_node();
    register_listeners(bounds, window, app);
    // Lines of the area's own text: what its content shows, unless it says otherwise.
    if ((scroll_x_ || scroll_y_) && scroll_) {
        window.with_text_style(s.text, [&] {
            scrollbar::listen_to_wheel(window, *scroll_, {scroll_x_, scroll_y_}, hitbox_.id, thumb_);
        });
    }
    if (!a11y_.empty())
        window.record_accessible({bounds, a11y_.role, a11y_.label, a11y_.description, a11y_.selected, a11y_.toggled,
                                  a11y_.expanded, a11y_.position, a11y_.range});
    if (s.cursor && hitbox_.id.valid()) window.hover().request_cursor(*s.cursor, hitbox_.id);

    // An invisible div has registered its own listeners and accessibility facts by now, but its
    // children are not painted.
    if (s.visible) {
        window.with_opacity(s.opacity, [&] {
            paint_background(s, bounds, window);
            const LayoutStyle& ls = s.layout;
            // The mask is rebuilt from the refined style, as hover or focus may have changed
            // overflow or display.
            std::optional<Bounds> mask;
            if (ls.overflow_x != Overflow::Visible || ls.overflow_y != Overflow::Visible) mask = bounds;
            if (ls.display == DisplayMode::None) mask = hidden_mask(bounds);
            window.with_text_style(s.text, [&] {
                window.with_content_mask(mask, [&] {
                    // Marks the focus order before the children add to it, so `finish_area` can
                    // tell where this area's entries begin.
                    const FocusOrder::Mark before = window.focus_order().mark();
                    for (AnyElement& c : children_) c.paint(window, app);
                    // Runs after the children, so the scrollbar is drawn over the content, inside
                    // the same mask.
                    if ((scroll_x_ || scroll_y_) && scroll_ && ls.display != DisplayMode::None)
                        scrollbar::finish_area(window, *scroll_, bounds, {scroll_x_, scroll_y_}, before, thumb_);
                });
            });
        });
    }
    // Outside the visibility test, because the node was begun for invisible divs too.
    window.keys().end_node();
    if (!group_.empty()) window.hover().pop_group(group_);
}

}  // namespace ui
