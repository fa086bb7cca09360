#pragma once
// Focus for one window (Window::focus_order): which element has it, the order
// Tab walks, where the focused element's text input goes, and who hears focus
// arrive and leave.
//
// Elements that track a focus handle register it each frame; focus on a handle
// whose element is no longer drawn is dropped after that frame. A change of
// focus asks the window for a frame. Listeners are told once a frame (or an
// update) is over, never in the middle of one: what lost focus first, then what
// gained it.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "ui/base/geometry.h"
#include "ui/base/platform_window.h"
#include "ui/base/subscription.h"
#include "ui/element/focus.h"
#include "ui/element/hitbox.h"

namespace ui {

class App;
class Hover;
class Window;
class WindowHost;

class FocusOrder {
public:
    using Listener = std::function<void(Window&, App&)>;

    // Listeners are called with `window`, inside an update of `host`.
    FocusOrder(WindowHost& host, Window& window);
    ~FocusOrder();
    FocusOrder(const FocusOrder&) = delete;
    FocusOrder& operator=(const FocusOrder&) = delete;

    // ---- Building a frame (the window's) -------------------------------------------------
    void begin_pass() {
        next_ = {};
        drawing_ = true;
        // Both passes of a frame laid out twice see the step.
        if (stepped_) {
            revealing_ = true;
            stepped_ = false;
        }
    }
    // An element at `bounds` tracks `handle`; with a valid `hitbox` a press on
    // it focuses it (Window::set_focus_handle).
    void track(const FocusHandle& handle, HitboxId hitbox, Bounds bounds);
    // Where the text typed into the element of `handle` goes while it is
    // focused (paint phase): the window gives the focused one's handler to the
    // platform window after each frame.
    void handle_input(FocusId handle, std::shared_ptr<PlatformInputHandler> handler);
    void present() {
        std::swap(rendered_, next_);
        drawing_ = false;
        revealing_ = false;
    }
    // How much of each list the frame being built holds.
    struct Mark {
        size_t tracked = 0, pressable = 0, tab_stops = 0, input_handlers = 0;
    };
    Mark mark() const {
        return {next_.tracked.size(), next_.pressable.size(), next_.tab_stops.size(), next_.input_handlers.size()};
    }
    // Tracks again what the last frame tracked between `from` and `to`.
    void replay(const Mark& from, const Mark& to);
    // In the first frame after Tab (focus_next, focus_prev) or
    // focus_into_view moved the focus: the bounds of the focused element when
    // this frame tracked it after `since`. A scrolling element compares a mark from before its children
    // with what they tracked, and brings the element into view.
    std::optional<Bounds> stepped_into(const Mark& since) const;
    // After a frame is presented: focus on an element that is no longer drawn
    // is dropped (focus-lost listeners hear it), then changes are delivered.
    void after_frame();
    // The topmost tracked element under the pointer (a press focuses it).
    std::optional<FocusHandle> under_pointer(const Hover& hover) const;
    // The focused element's input handler in the last frame.
    std::shared_ptr<PlatformInputHandler> input_handler() const;

    // ---- Focus ------------------------------------------------------------------------
    std::optional<FocusId> focused_id() const { return focused_; }
    std::optional<FocusHandle> focused() const { return focused_ ? handle_ : std::nullopt; }
    void focus(const FocusHandle& handle);
    // Focuses `handle` and has the scrolling elements around it bring it into
    // view in the next frame, as after Tab: for an owner that hands the
    // keyboard on to a control of its own.
    void focus_into_view(const FocusHandle& handle);
    void blur();
    // The tab stops of the last frame (by tab index, then tree order), after or
    // before the focused one and wrapping; the first or last when nothing is
    // focused, nothing when there are no stops.
    void focus_next();
    void focus_prev();

    // After the frame in which focus arrived at (left) exactly this handle.
    [[nodiscard]] Subscription on_focus_in(const FocusHandle& handle, Listener f);
    [[nodiscard]] Subscription on_focus_out(const FocusHandle& handle, Listener f);
    // When the focused element is no longer in the rendered tree; listeners
    // hear it in the order they subscribed.
    [[nodiscard]] Subscription on_focus_lost(Listener f);

private:
    struct Frame {
        std::vector<FocusId> tracked;
        std::vector<std::pair<HitboxId, FocusHandle>> pressable;
        std::vector<FocusHandle> tab_stops;  // in tree order
        std::vector<std::pair<FocusId, std::shared_ptr<PlatformInputHandler>>> input_handlers;
        // Where in `tracked` the focused element came, and its bounds.
        std::optional<std::pair<size_t, Bounds>> focused;
    };
    struct InOut {
        FocusId focus;
        bool in;
        Listener f;
    };
    std::vector<FocusHandle> tab_order() const;
    std::optional<FocusHandle> next_stop() const;
    std::optional<FocusHandle> prev_stop() const;
    // Has the change delivered once the current update is over.
    void schedule_delivery();
    // Tells the listeners of a change not yet delivered.
    void deliver_changes();
    void run(const Listener& f);
    Subscription unsubscribe(uint64_t id);

    WindowHost& host_;
    Window& window_;
    bool drawing_ = false;  // between begin_pass and present
    Frame rendered_, next_;
    std::optional<FocusId> focused_;
    std::optional<FocusHandle> handle_;
    std::optional<FocusId> delivered_;  // what the listeners last heard
    bool stepped_ = false;              // Tab moved the focus (or brought it into view) since the last frame began
    bool revealing_ = false;            // ... before the frame being drawn began
    std::vector<std::pair<uint64_t, InOut>> in_out_;
    std::vector<std::pair<uint64_t, Listener>> lost_;
    uint64_t next_listener_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace ui
