#pragma once
// The div: a styled box with children, an optional id, key context, focus
// tracking and every listener. Built fluently each frame:
//
//     div().id("close-session").flex().flex_col().gap(px(4))
//          .on_click([](const ClickEvent&, Window&, App&) { ... })
//          .child(text("Close"))
//
// Mouse listeners fire in the bubble phase while the pointer is over the div
// (capture variants run on the way in); a listener ends the dispatch with
// window.stop_propagation(). Hover, active (pressed), focus and group-hover
// styles refine the style where they apply; active styles need an id.

#include <any>
#include <functional>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

#include "ui/element/accessible.h"
#include "ui/element/element.h"
#include "ui/element/focus.h"
#include "ui/element/hitbox.h"
#include "ui/element/input.h"
#include "ui/element/scroll.h"
#include "ui/element/style.h"

namespace ui {

// Accessibility facts of a div; the window records them each frame with the
// div's bounds (Window::accessibility).
struct Accessibility {
    std::string role;
    std::string label;
    std::string description;
    std::optional<bool> selected;
    std::optional<Toggled> toggled;
    std::optional<bool> expanded;
    std::optional<std::pair<size_t, size_t>> position;
    std::optional<AccessibleRange> range;

    bool empty() const {
        return role.empty() && label.empty() && description.empty() && !selected && !toggled && !expanded &&
               !position && !range;
    }
};

// A drag's payload as its listeners receive it.
template <class T>
struct DragMoveEvent {
    MouseMoveEvent event;
    Bounds bounds;  // the listening element's bounds
    const T& payload;
};

class Div : public Element, public Styled<Div> {
public:
    template <class E>
    using Handler = std::function<void(const E&, Window&, App&)>;
    using StyleFn = std::function<void(StyleRefinement&)>;

    Style& style() { return style_; }

    Div& id(ElementId id) {
        id_ = std::move(id);
        return *this;
    }
    Div& key_context(std::string_view context);
    Div& track_focus(const FocusHandle& handle) {
        focus_ = handle;
        return *this;
    }
    Div& track_scroll(const ScrollHandle& handle) {
        scroll_ = handle;
        return *this;
    }
    Div& overflow_scroll() { return overflow_scroll_axes(true, true); }
    Div& overflow_x_scroll() { return overflow_scroll_axes(true, false); }
    Div& overflow_y_scroll() { return overflow_scroll_axes(false, true); }
    Div& block_mouse() {
        block_mouse_ = true;
        return *this;
    }
    Div& group(std::string name) {
        group_ = std::move(name);
        return *this;
    }
    Div& hover(StyleFn f) {
        hover_ = std::move(f);
        return *this;
    }
    Div& active(StyleFn f) {
        active_ = std::move(f);
        return *this;
    }
    Div& focus(StyleFn f) {
        focus_style_ = std::move(f);
        return *this;
    }
    Div& group_hover(std::string group, StyleFn f) {
        group_hover_.push_back({std::move(group), std::move(f)});
        return *this;
    }
    Div& role(std::string r) {
        a11y_.role = std::move(r);
        return *this;
    }
    Div& aria_label(std::string l) {
        a11y_.label = std::move(l);
        return *this;
    }
    Div& aria_description(std::string d) {
        a11y_.description = std::move(d);
        return *this;
    }
    Div& aria_selected(bool selected) {
        a11y_.selected = selected;
        return *this;
    }
    Div& aria_toggled(Toggled toggled) {
        a11y_.toggled = toggled;
        return *this;
    }
    Div& aria_expanded(bool expanded) {
        a11y_.expanded = expanded;
        return *this;
    }
    // The 1-based `position` among `set_size` siblings.
    Div& aria_position(size_t position, size_t set_size) {
        a11y_.position = {position, set_size};
        return *this;
    }
    Div& aria_range(AccessibleRange range) {
        a11y_.range = range;
        return *this;
    }
    const Accessibility& accessibility() const { return a11y_; }

    // ---- children ----
    Div& child(AnyElement e);
    Div& child(std::string text);
    Div& child(const char* text) { return child(std::string(text)); }
    Div& children(std::vector<AnyElement> es);

    // ---- keys and actions ----
    Div& on_key_down(Handler<KeyDownEvent> f) { return key<KeyDownEvent>(DispatchPhase::Bubble, std::move(f)); }
    Div& capture_key_down(Handler<KeyDownEvent> f) { return key<KeyDownEvent>(DispatchPhase::Capture, std::move(f)); }
    Div& on_key_up(Handler<KeyUpEvent> f) { return key<KeyUpEvent>(DispatchPhase::Bubble, std::move(f)); }
    Div& capture_key_up(Handler<KeyUpEvent> f) { return key<KeyUpEvent>(DispatchPhase::Capture, std::move(f)); }
    // Bubble-phase action handler: handles the action unless it calls
    // DispatchControl::propagate() (it receives the control as `window` state).
    template <class A>
    Div& on_action(std::function<void(const A&, Window&, App&)> f) {
        return action(typeid(A), DispatchPhase::Bubble,
                      [f = std::move(f)](const Action& a, DispatchControl&, Window& w, App& app) {
                          f(static_cast<const A&>(a), w, app);
                      });
    }
    template <class A>
    Div& capture_action(std::function<void(const A&, Window&, App&)> f) {
        return action(typeid(A), DispatchPhase::Capture,
                      [f = std::move(f)](const Action& a, DispatchControl&, Window& w, App& app) {
                          f(static_cast<const A&>(a), w, app);
                      });
    }
    // The same with the dispatch's control in hand: a capture handler may end
    // the dispatch (stop_propagation), a bubble handler may decline (propagate).
    template <class A>
    Div& on_action(std::function<void(const A&, DispatchControl&, Window&, App&)> f) {
        return action(typeid(A), DispatchPhase::Bubble,
                      [f = std::move(f)](const Action& a, DispatchControl& c, Window& w, App& app) {
                          f(static_cast<const A&>(a), c, w, app);
                      });
    }
    template <class A>
    Div& capture_action(std::function<void(const A&, DispatchControl&, Window&, App&)> f) {
        return action(typeid(A), DispatchPhase::Capture,
                      [f = std::move(f)](const Action& a, DispatchControl& c, Window& w, App& app) {
                          f(static_cast<const A&>(a), c, w, app);
                      });
    }

    // ---- mouse ----
    Div& on_mouse_down(MouseButton b, Handler<MouseDownEvent> f);
    Div& on_any_mouse_down(Handler<MouseDownEvent> f);
    Div& capture_any_mouse_down(Handler<MouseDownEvent> f);
    Div& on_mouse_up(MouseButton b, Handler<MouseUpEvent> f);
    Div& capture_any_mouse_up(Handler<MouseUpEvent> f);
    // A release anywhere outside the div (the end of a press that left it).
    Div& on_mouse_up_out(MouseButton b, Handler<MouseUpEvent> f);
    // Every move in the window, hovered or not (the div's bounds are at hand).
    Div& on_mouse_move(std::function<void(const MouseMoveEvent&, Bounds, Window&, App&)> f);
    Div& on_click(Handler<ClickEvent> f);
    Div& on_scroll_wheel(Handler<ScrollWheelEvent> f);
    Div& on_hover(std::function<void(bool, Window&, App&)> f) {
        on_hover_ = std::move(f);
        return *this;
    }
    Div& tooltip(std::function<AnyElement(Window&, App&)> build) {
        tooltip_ = std::move(build);
        return *this;
    }
    Div& on_drop_paths(std::function<void(const std::vector<std::string>&, Window&, App&)> f) {
        drop_paths_ = std::move(f);
        return *this;
    }

    // ---- drag and drop with a typed payload ----
    // A left press that moves beyond a few pixels starts a drag carrying `payload`;
    // `view` draws what follows the pointer (none: nothing does).
    template <class T>
    Div& on_drag(T payload, std::function<AnyElement(const T&, Point offset, Window&, App&)> view = {}) {
        drag_payload_ = std::any(std::move(payload));
        drag_type_ = typeid(T);
        if (view) {
            drag_view_ = [view = std::move(view)](const std::any& p, Point off, Window& w, App& a) {
                return view(*std::any_cast<T>(&p), off, w, a);
            };
        }
        return *this;
    }
    template <class T>
    Div& on_drag_move(std::function<void(const DragMoveEvent<T>&, Window&, App&)> f) {
        drag_moves_.push_back(
            {typeid(T), [f = std::move(f)](const MouseMoveEvent& e, Bounds b, const std::any& p, Window& w, App& a) {
                 f(DragMoveEvent<T>{e, b, *std::any_cast<T>(&p)}, w, a);
             }});
        return *this;
    }
    template <class T>
    Div& on_drop(std::function<void(const T&, Window&, App&)> f) {
        drops_.push_back(
            {typeid(T), [f = std::move(f)](const std::any& p, Window& w, App& a) { f(*std::any_cast<T>(&p), w, a); }});
        return *this;
    }
    // The style while a drag of type T hovers the div.
    template <class T>
    Div& drag_over(StyleFn f) {
        drag_over_.push_back({typeid(T), std::move(f)});
        return *this;
    }

    // ---- Element ----
    std::optional<ElementId> element_id() const override { return id_; }
    LayoutId request_layout(Window& window, App& app) override;
    void prepaint(Bounds bounds, Window& window, App& app) override;
    void paint(Bounds bounds, Window& window, App& app) override;

private:
    using RawAction = std::function<void(const Action&, DispatchControl&, Window&, App&)>;
    struct KeyHandler {
        DispatchPhase phase;
        std::function<void(const PlatformInput&, Window&, App&)> f;
    };
    struct ActionHandler {
        std::type_index type;
        DispatchPhase phase;
        RawAction f;
    };
    struct MouseHandler {
        DispatchPhase phase;
        std::function<void(const PlatformInput&, Bounds, bool hovered, Window&, App&)> f;
    };
    struct DragMove {
        std::type_index type;
        std::function<void(const MouseMoveEvent&, Bounds, const std::any&, Window&, App&)> f;
    };
    struct DropHandler {
        std::type_index type;
        std::function<void(const std::any&, Window&, App&)> f;
    };
    // What a div with an id keeps between frames.
    struct State {
        bool pressed = false;
        bool hovered = false;
        std::optional<MouseDownEvent> press;  // for clicks and drags
        Point scroll;
    };

    template <class E>
    Div& key(DispatchPhase phase, Handler<E> f) {
        keys_.push_back({phase, [f = std::move(f)](const PlatformInput& in, Window& w, App& a) {
                             if (auto* e = std::get_if<E>(&in)) f(*e, w, a);
                         }});
        return *this;
    }
    Div& action(std::type_index type, DispatchPhase phase, RawAction f) {
        actions_.push_back({type, phase, std::move(f)});
        return *this;
    }
    Div& overflow_scroll_axes(bool x, bool y);
    bool interactive() const;
    // Bit i: the group of group_hover_[i] is hovered.
    uint64_t hovered_groups(Window& window) const;
    Style computed_style(Window& window, bool hovered, bool pressed, uint64_t groups) const;
    void paint_background(const Style& s, Bounds bounds, Window& window) const;
    void register_listeners(Bounds bounds, Window& window, App& app);

    Style style_;
    std::optional<ElementId> id_;
    std::optional<KeyContext> key_context_;
    std::optional<FocusHandle> focus_;
    std::optional<ScrollHandle> scroll_;
    bool scroll_x_ = false, scroll_y_ = false;
    bool block_mouse_ = false;
    std::string group_;
    StyleFn hover_, active_, focus_style_;
    std::vector<std::pair<std::string, StyleFn>> group_hover_;
    Accessibility a11y_;
    std::vector<AnyElement> children_;

    std::vector<KeyHandler> keys_;
    std::vector<ActionHandler> actions_;
    std::vector<MouseHandler> mouse_;
    Handler<ClickEvent> click_;
    std::function<void(bool, Window&, App&)> on_hover_;
    std::function<AnyElement(Window&, App&)> tooltip_;
    std::function<void(const std::vector<std::string>&, Window&, App&)> drop_paths_;
    std::any drag_payload_;
    std::type_index drag_type_ = typeid(void);
    std::function<AnyElement(const std::any&, Point, Window&, App&)> drag_view_;
    std::vector<DragMove> drag_moves_;
    std::vector<DropHandler> drops_;
    std::vector<std::pair<std::type_index, StyleFn>> drag_over_;

    // per frame
    LayoutId layout_;
    Hitbox hitbox_;
    HitboxId thumb_;  // the overlay thumb's, while the content overflows
    // The hover facts layout went by; when paint finds others, the window lays
    // the frame out again so a hover that resizes shows in this very frame.
    bool layout_hovered_ = false;
    uint64_t layout_groups_ = 0;
    size_t hover_slot_ = 0;
};

inline Div div() { return Div(); }

}  // namespace ui
