#pragma once
// Focus for one window: which element has it, the order Tab walks, where the
// focused element's text input goes, and who hears focus arrive and leave.
//
// Elements that track a focus handle register it each frame; focus on a handle
// whose element is no longer drawn is dropped after that frame. Listeners are
// told once a frame (or an update) is over, never in the middle of one: what
// lost focus first, then what gained it.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "ui/base/platform_window.h"
#include "ui/base/subscription.h"
#include "ui/element/focus.h"
#include "ui/element/hitbox.h"

namespace ui {

class App;
class Hover;

class FocusOrder {
public:
    using Listener = std::function<void(Window&, App&)>;
    // Runs a listener inside an update of the window's application.
    using Run = std::function<void(const Listener&)>;

    FocusOrder() = default;
    ~FocusOrder();
    FocusOrder(const FocusOrder&) = delete;
    FocusOrder& operator=(const FocusOrder&) = delete;

    // ---- Building a frame -----------------------------------------------------------
    void begin_pass() { next_ = {}; }
    // An element tracks `handle`; with a valid `hitbox` a press on it focuses it.
    void track(const FocusHandle& handle, HitboxId hitbox);
    // Where the text typed into `handle`'s element goes while it is focused.
    void handle_input(FocusId handle, std::shared_ptr<PlatformInputHandler> handler);
    void present() { std::swap(rendered_, next_); }
    // After a frame is presented: focus on an element that is no longer drawn
    // is dropped (focus-lost listeners hear it), then changes are delivered.
    void after_frame(const Run& run);

    // ---- Focus ------------------------------------------------------------------------
    std::optional<FocusId> focused_id() const { return focused_; }
    std::optional<FocusHandle> focused() const { return focused_ ? handle_ : std::nullopt; }
    // Both return whether focus changed.
    bool focus(const FocusHandle& handle);
    bool blur();
    // The tab stops of the last frame (by tab index, then tree order), after or
    // before the focused one and wrapping; the first or last when nothing is
    // focused, none when there are no stops.
    std::optional<FocusHandle> next_stop() const;
    std::optional<FocusHandle> prev_stop() const;
    // The topmost tracked element under the pointer (a press focuses it).
    std::optional<FocusHandle> under_pointer(const Hover& hover) const;
    // The focused element's input handler in the last frame.
    std::shared_ptr<PlatformInputHandler> input_handler() const;
    // Tells the listeners of a change not yet delivered.
    void deliver_changes(const Run& run);

    [[nodiscard]] Subscription on_focus_in(const FocusHandle& handle, Listener f);
    [[nodiscard]] Subscription on_focus_out(const FocusHandle& handle, Listener f);
    // Listeners hear it in the order they subscribed.
    [[nodiscard]] Subscription on_focus_lost(Listener f);

private:
    struct Frame {
        std::vector<FocusId> tracked;
        std::vector<std::pair<HitboxId, FocusHandle>> pressable;
        std::vector<FocusHandle> tab_stops;  // in tree order
        std::vector<std::pair<FocusId, std::shared_ptr<PlatformInputHandler>>> input_handlers;
    };
    struct InOut {
        FocusId focus;
        bool in;
        Listener f;
    };
    std::vector<FocusHandle> tab_order() const;
    Subscription unsubscribe(uint64_t id);

    Frame rendered_, next_;
    std::optional<FocusId> focused_;
    std::optional<FocusHandle> handle_;
    std::optional<FocusId> delivered_;  // what the listeners last heard
    std::vector<std::pair<uint64_t, InOut>> in_out_;
    std::vector<std::pair<uint64_t, Listener>> lost_;
    uint64_t next_listener_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace ui
