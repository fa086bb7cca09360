/*
 * Keeps a window's focus across frames and tells listeners when it moves. While a frame is built,
 * elements add themselves to next_; once it is presented those lists become rendered_, which Tab,
 * presses and text input consult. Requests change focused_ at once, but listeners hear later, when
 * deliver_changes finds it different from delivered_. after_frame has to run after present, since
 * it checks focus against the lists just swapped in.
 */
#include "ui/element/window_focus.h"

#include <algorithm>
#include <string_view>

#include "ui/base/log.h"
#include "ui/element/replay.h"
#include "ui/element/window.h"
#include "ui/element/window_host.h"
#include "ui/element/window_hover.h"

namespace ui {

namespace {
constexpr std::string_view kFocusLog = "ui::window";
}  // namespace

FocusOrder::FocusOrder(WindowHost& host, Window& window) : host_(host), window_(window) {}

// Queued deliveries and subscriptions can outlive this object; they check the flag before touching
// it.
FocusOrder::~FocusOrder() { *alive_ = false; }

void FocusOrder::track(const FocusHandle& handle, HitboxId hitbox, Bounds bounds) {
    next_.tracked.push_back(handle.id());
    // The lists grow at different rates: a handle without a valid hitbox still joins tracked, so a
    // Mark holds a separate count for each.
    if (hitbox.valid()) next_.pressable.push_back({hitbox, handle});
    if (handle.is_tab_stop()) next_.tab_stops.push_back(handle);
    if (focused_ == handle.id()) {
        handle_ = handle;
        next_.focused = {next_.tracked.size() - 1, bounds};
    }
}

std::optional<Bounds> FocusOrder::stepped_into(const Mark& since) const {
    // Tracking order stands in for nesting: with since.tracked at 4, a focused element at index 6
    // came after the mark and counts, while one at index 3 does not.
    if (!revealing_ || !next_.focused || next_.focused->first < since.tracked) return std::nullopt;
    return next_.focused->second;
}

void FocusOrder::replay(const Mark& from, const Mark& to) {
    replay_range(rendered_.tracked, next_.tracked, from.tracked, to.tracked);
    replay_range(rendered_.pressable, next_.pressable, from.pressable, to.pressable);
    replay_range(rendered_.tab_stops, next_.tab_stops, from.tab_stops, to.tab_stops);
    replay_range(rendered_.input_handlers, next_.input_handlers, from.input_handlers, to.input_handlers);
}

void FocusOrder::handle_input(FocusId handle, std::shared_ptr<PlatformInputHandler> handler) {
    next_.input_handlers.push_back({handle, std::move(handler)});
}

void FocusOrder::after_frame() {
    // A handle focused during the frame survives only if its element was tracked in that frame,
    // whether before or after the call to focus.
    if (focused_ &&
        std::find(rendered_.tracked.begin(), rendered_.tracked.end(), *focused_) == rendered_.tracked.end()) {
        log::debug(kFocusLog, "window: the focused element left the tree");
        focused_.reset();
        handle_.reset();
        // Iterates over a copy, because a listener may subscribe or unsubscribe and so change
        // lost_ during the loop.
        auto listeners = lost_;
        for (auto& [id, f] : listeners) run(f);
    }
    // Runs even when nothing was dropped, because focus() schedules no delivery while a frame is
    // being drawn.
    deliver_changes();
}

void FocusOrder::run(const Listener& f) {
    host_.run_update([&](App& app) { f(window_, app); });
}

void FocusOrder::focus(const FocusHandle& handle) {
    if (focused_ == handle.id()) return;
    focused_ = handle.id();
    handle_ = handle;
    window_.follow_focused_input();
    window_.refresh();
    // A frame being drawn delivers the change when it finishes.
    if (!drawing_) schedule_delivery();
}

void FocusOrder::focus_into_view(const FocusHandle& handle) {
    focus(handle);
    stepped_ = true;
    // Focused already, it still needs the frame that brings it into view.
    window_.refresh();
}

void FocusOrder::blur() {
    if (!focused_) return;
    focused_.reset();
    handle_.reset();
    window_.follow_focused_input();
    window_.refresh();
    schedule_delivery();
}

void FocusOrder::schedule_delivery() {
    // Delivered once the current update is over, never inside it.
    std::weak_ptr<bool> alive = alive_;
    host_.run_after_update([this, alive](App&) {
        if (auto a = alive.lock(); !a || !*a) return;
        deliver_changes();
    });
}

void FocusOrder::focus_next() {
    if (auto next = next_stop()) {
        focus(*next);
        stepped_ = true;
    }
}

void FocusOrder::focus_prev() {
    if (auto prev = prev_stop()) {
        focus(*prev);
        stepped_ = true;
    }
}

std::vector<FocusHandle> FocusOrder::tab_order() const {
    std::vector<FocusHandle> stops = rendered_.tab_stops;
    // The sort must be stable to keep tree order among equal indexes: A(0), B(1), C(0) becomes A,
    // C, B.
    std::stable_sort(stops.begin(), stops.end(),
                     [](const FocusHandle& a, const FocusHandle& b) { return a.tab_index() < b.tab_index(); });
    return stops;
}

std::optional<FocusHandle> FocusOrder::next_stop() const {
    auto stops = tab_order();
    if (stops.empty()) return std::nullopt;
    size_t at = 0;
    if (focused_) {
        auto it = std::find_if(stops.begin(), stops.end(), [&](const FocusHandle& h) { return h.id() == *focused_; });
        // With three stops, the last one gives (2 + 1) % 3 = 0, the first. A focused element that
        // is not a tab stop leaves at unchanged, so Tab starts from the first stop.
        if (it != stops.end()) at = static_cast<size_t>(it - stops.begin() + 1) % stops.size();
    }
    return stops[at];
}

std::optional<FocusHandle> FocusOrder::prev_stop() const {
    auto stops = tab_order();
    if (stops.empty()) return std::nullopt;
    size_t at = stops.size() - 1;
    if (focused_) {
        auto it = std::find_if(stops.begin(), stops.end(), [&](const FocusHandle& h) { return h.id() == *focused_; });
        // Adding the size before subtracting keeps the unsigned value from going below zero: from
        // the first of three stops, (0 + 3 - 1) % 3 = 2.
        if (it != stops.end()) at = (static_cast<size_t>(it - stops.begin()) + stops.size() - 1) % stops.size();
    }
    return stops[at];
}

std::optional<FocusHandle> FocusOrder::under_pointer(const Hover& hover) const {
    // Walks backwards so that, among overlapping hovered hitboxes, the one tracked last wins.
    for (auto it = rendered_.pressable.rbegin(); it != rendered_.pressable.rend(); ++it) {
        if (hover.is_hovered(it->first)) return it->second;
    }
    return std::nullopt;
}

std::shared_ptr<PlatformInputHandler> FocusOrder::input_handler() const {
    if (!focused_) return nullptr;
    std::shared_ptr<PlatformInputHandler> handler;
    for (auto& [id, h] : rendered_.input_handlers) {
        // No break here: if several handlers were registered for the focused id, the last one is
        // used.
        if (id == *focused_) handler = h;
    }
    return handler;
}

void FocusOrder::deliver_changes() {
    if (delivered_ == focused_) return;
    std::optional<FocusId> was = delivered_;
    // Recorded before any listener runs, so a nested call does not deliver the same change again.
    // Moves between deliveries collapse: A to B to C reports A out and C in, and A to B to A
    // reports nothing.
    delivered_ = focused_;
    auto listeners = in_out_;
    for (bool in : {false, true}) {
        for (auto& [id, l] : listeners) {
            if (l.in != in) continue;
            bool fire = l.in ? (focused_ && l.focus == *focused_) : (was && l.focus == *was);
            if (fire) run(l.f);
        }
    }
}

Subscription FocusOrder::unsubscribe(uint64_t id) {
    std::weak_ptr<bool> alive = alive_;
    return Subscription([this, alive, id] {
        if (auto a = alive.lock(); !a || !*a) return;
        // Both lists draw ids from next_listener_, so an id matches an entry in one of them at
        // most, and erasing from both is harmless.
        std::erase_if(in_out_, [&](auto& p) { return p.first == id; });
        std::erase_if(lost_, [&](auto& p) { return p.first == id; });
    });
}

Subscription FocusOrder::on_focus_in(const FocusHandle& handle, Listener f) {
    uint64_t id = ++next_listener_;
    in_out_.push_back({id, {handle.id(), true, std::move(f)}});
    return unsubscribe(id);
}

Subscription FocusOrder::on_focus_out(const FocusHandle& handle, Listener f) {
    uint64_t id = ++next_listener_;
    in_out_.push_back({id, {handle.id(), false, std::move(f)}});
    return unsubscribe(id);
}

Subscription FocusOrder::on_focus_lost(Listener f) {
    uint64_t id = ++next_listener_;
    lost_.push_back({id, std::move(f)});
    return unsubscribe(id);
}

}  // namespace ui
