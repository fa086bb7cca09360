/*
 * Builds a tree of key and action listeners during paint and routes input along one root-to-focus
 * path of the last presented tree. Nodes are stored flat and linked by parent index; present swaps
 * the new tree in and drops the cached path. A key-down passes through the matcher, which either
 * holds it in pending_ under a timer or settles it into steps that run_steps carries out. A
 * timeout reaches the same run_steps through flush_pending. Listeners and handlers run inside a
 * host update.
 */
#include "ui/element/window_keys.h"

#include <algorithm>
#include <string_view>

#include "ui/base/executor.h"
#include "ui/base/log.h"
#include "ui/element/window.h"
#include "ui/element/window_focus.h"
#include "ui/element/window_host.h"

namespace ui {

namespace {
constexpr std::string_view kKeysLog = "ui::window";
}  // namespace

KeyDispatch::KeyDispatch(WindowHost& host, Window& window, EventFlow& flow, const FocusOrder& focus)
    : host_(host), window_(window), flow_(flow), focus_(focus) {}

// A timer task may still be waiting when this object goes; it checks the flag before touching any
// member.
KeyDispatch::~KeyDispatch() { *alive_ = false; }

bool KeyDispatch::in_update(const std::function<bool(App&)>& f) {
    bool result = false;
    // The result is read as soon as run_update returns, so `f` has to have run by then.
    host_.run_update([&](App& a) { result = f(a); });
    return result;
}

// ---- building ------------------------------------------------------------------

void KeyDispatch::begin_pass() {
    next_.clear();
    stack_.clear();
    // Node 0 stays open after this call, which gives the setters and replay a node to attach to.
    begin_node();
}

void KeyDispatch::begin_node() {
    Node n;
    // A parent is always stored before its children, so its index is the smaller one; only node 0
    // gets -1, which ends the upward walk in find_path.
    n.parent = stack_.empty() ? -1 : stack_.back();
    next_.push_back(std::move(n));
    stack_.push_back(static_cast<int32_t>(next_.size() - 1));
}

void KeyDispatch::end_node() {
    if (!stack_.empty()) stack_.pop_back();
}

// This and the setters below write to the innermost open node, so at least one node must be open:
// back() on an empty stack is undefined.
void KeyDispatch::set_context(KeyContext context) { next_[stack_.back()].context = std::move(context); }

void KeyDispatch::set_focus(FocusId focus) { next_[stack_.back()].focus = focus; }

void KeyDispatch::on_key(KeyListener listener) { next_[stack_.back()].key_listeners.push_back(std::move(listener)); }

void KeyDispatch::on_action(ActionListener listener) {
    next_[stack_.back()].action_listeners.push_back(std::move(listener));
}

void KeyDispatch::on_activate(Activate activate) { next_[stack_.back()].activate = std::move(activate); }

void KeyDispatch::replay(size_t from, size_t to) {
    to = std::min(to, rendered_.size());
    if (from >= to || stack_.empty()) return;
    const auto base = static_cast<int32_t>(next_.size());
    const auto first = static_cast<int32_t>(from);
    for (size_t i = from; i < to; ++i) {
        // Copied rather than moved, because rendered_ still serves dispatch and path queries until
        // present. For from = 5 and base = 12, a parent index of 6 becomes 6 - 5 + 12 = 13.
        Node n = rendered_[i];
        // A parent before the range is the node that was open around it then.
        n.parent = n.parent >= first ? n.parent - first + base : stack_.back();
        next_.push_back(std::move(n));
    }
}

void KeyDispatch::present() {
    std::swap(rendered_, next_);
    // The cached path holds indices into the tree that was just swapped out.
    path_valid_ = false;
}

// ---- paths -----------------------------------------------------------------------

const std::vector<int32_t>& KeyDispatch::focus_path() const {
    // Elements ask path_contains while they render, many times a frame: the
    // path is found once per painted tree and focused element.
    const std::optional<FocusId> focused = focus_.focused_id();
    // The focused id is part of the cache key, so a focus change between two paints also causes a
    // new search.
    if (!path_valid_ || path_focus_ != focused) {
        path_ = find_path(focused);
        path_focus_ = focused;
        path_valid_ = true;
    }
    return path_;
}

std::vector<int32_t> KeyDispatch::find_path(std::optional<FocusId> focused) const {
    std::vector<int32_t> path;
    if (rendered_.empty()) return path;
    // Without focus, keys and actions go to the root element (node 1; node 0 is
    // the window's own).
    int32_t at = rendered_.size() > 1 ? 1 : 0;
    // A focused id that no painted node carries leaves `at` on the root element, the same result
    // as having no focus.
    if (focused) {
        for (size_t i = 0; i < rendered_.size(); ++i) {
            if (rendered_[i].focus == focused) {
                at = static_cast<int32_t>(i);
                break;
            }
        }
    }
    // Parent links only lead upward, so the path is gathered from the leaf and then reversed.
    for (int32_t i = at; i >= 0; i = rendered_[i].parent) path.push_back(i);
    std::reverse(path.begin(), path.end());
    return path;
}

std::vector<ui::DispatchNode> KeyDispatch::action_path(const std::vector<int32_t>& path) const {
    std::vector<ui::DispatchNode> nodes;
    for (int32_t i : path) nodes.push_back({rendered_[i].context, rendered_[i].action_listeners});
    return nodes;
}

std::vector<KeyContext> KeyDispatch::context_stack(std::optional<FocusId> focus) const {
    // Searches directly instead of using focus_path, whose cache belongs to the element that has
    // focus now, not to an arbitrary `focus`.
    const std::vector<int32_t> path = find_path(focus);
    return ui::context_stack(action_path(path));
}

bool KeyDispatch::path_contains(FocusId focus) const {
    // Without focus the path still leads to the root element, which would otherwise be reported as
    // containing the focus.
    if (!focus_.focused_id()) return false;
    for (int32_t i : focus_path()) {
        if (rendered_[i].focus == focus) return true;
    }
    return false;
}

// ---- dispatch --------------------------------------------------------------------

bool KeyDispatch::dispatch_action(const Action& action) {
    // The path is fixed before the update starts, so a handler that moves focus does not redirect
    // the action already under way.
    std::vector<ui::DispatchNode> path = action_path(focus_path());
    return in_update([&](App&) {
        return ui::dispatch_action(path, action, [&](const Action& act) { return host_.dispatch_app_action(act); });
    });
}

bool KeyDispatch::run_key_listeners(const std::vector<int32_t>& path, const PlatformInput& input) {
    // The flag is shared with other dispatch, so a stop left from an earlier event must be cleared
    // first. A listener that leaves it set has only observed the key; the key counts as handled
    // only once one clears it, which also skips the remaining listeners and phases.
    flow_.propagate = true;
    return in_update([&](App& a) {
        for (int32_t i : path) {
            // Walks a copy of the list, so the loop does not depend on the node's own list while a
            // listener runs.
            for (auto& l : std::vector(rendered_[i].key_listeners)) {
                l(input, DispatchPhase::Capture, window_, a);
                if (!flow_.propagate) return true;
            }
        }
        for (auto it = path.rbegin(); it != path.rend(); ++it) {
            for (auto& l : std::vector(rendered_[*it].key_listeners)) {
                l(input, DispatchPhase::Bubble, window_, a);
                if (!flow_.propagate) return true;
            }
        }
        return false;
    });
}

bool KeyDispatch::dispatch_key(const PlatformInput& input) {
    // One path per key: the matcher's contexts and the steps' dispatch both
    // go by it.
    std::vector<int32_t> path = focus_path();
    // Key-ups never enter the matcher, so releasing a key cannot disturb a pending sequence.
    // Anything else must be a key-down, or std::get throws.
    if (std::holds_alternative<KeyUpEvent>(input)) return run_key_listeners(path, input);
    const auto& down = std::get<KeyDownEvent>(input);

    std::vector<ui::DispatchNode> nodes = action_path(path);
    std::vector<KeyContext> stack = ui::context_stack(nodes);
    KeyMatchOutcome outcome = matcher_.push(down.keystroke, host_.keymap(), stack);
    // Stored before the outcome is examined, so the events cover the current key as well as those
    // held before it.
    pending_.push_back(down);
    if (outcome.pending) {
        // The sequence waits for its next key, but not for ever.
        std::weak_ptr<bool> alive = alive_;
        const ForegroundExecutor& executor = host_.foreground_executor();
        Task<void> timer = executor.timer(KeystrokeMatcher::kSequenceTimeout);
        // Each further held key puts a new timer in place of the old one, so the timeout counts
        // from the latest key.
        pending_timer_ = executor.spawn([this, alive, timer = std::move(timer)]() mutable -> Task<void> {
            co_await std::move(timer);
            if (auto a = alive.lock(); a && *a) flush_pending();
        });
        return true;
    }
    pending_timer_.reset();
    // Emptied before any listener runs, so a key dispatched from inside a listener starts with a
    // clean list.
    std::vector<KeyDownEvent> events = std::move(pending_);
    pending_.clear();
    return run_steps(outcome, events, true, path, nodes);
}

void KeyDispatch::flush_pending() {
    // A sequence that a later key has already settled leaves nothing to flush.
    if (!matcher_.has_pending()) return;
    log::debug(kKeysLog, "window: a key sequence timed out after {} keys", matcher_.pending().size());
    KeyMatchOutcome outcome = matcher_.flush();
    std::vector<KeyDownEvent> events = std::move(pending_);
    pending_.clear();
    // The timer fires after frames may have moved focus: the path is taken now.
    std::vector<int32_t> path = focus_path();
    run_steps(outcome, events, false, path, action_path(path));
}

bool KeyDispatch::run_steps(const KeyMatchOutcome& outcome, const std::vector<KeyDownEvent>& events,
                            bool last_is_current, const std::vector<int32_t>& path,
                            const std::vector<ui::DispatchNode>& nodes) {
    size_t total = 0;
    // The overall count is needed up front to recognise the last keystroke. With steps of 1 and 2
    // keystrokes the total is 3, and the current key is the one at index 2.
    for (const KeyMatchStep& step : outcome.steps) total += step.keystrokes.size();
    size_t index = 0;  // of the keystroke in `events`
    bool current_handled = false;
    for (const KeyMatchStep& step : outcome.steps) {
        const size_t first = index;
        index += step.keystrokes.size();
        if (!step.bindings.empty()) {
            bool handled = in_update([&](App&) {
                return ui::dispatch_bindings(nodes, step.bindings,
                                             [&](const Action& act) { return host_.dispatch_app_action(act); });
            });
            if (handled) {
                if (last_is_current && index == total) current_handled = true;
                // A handled binding consumes all keystrokes of its step; if its actions were
                // declined, the keystrokes go on as plain keys below.
                continue;
            }
        }
        for (size_t k = 0; k < step.keystrokes.size(); ++k) {
            const size_t at = first + k;
            // The held event supplies the remaining fields, while the keystroke comes from the
            // step; a missing event falls back to a default one.
            KeyDownEvent plain = at < events.size() ? events[at] : KeyDownEvent{};
            plain.keystroke = step.keystrokes[k];
            const bool current = last_is_current && at + 1 == total;
            bool handled = run_key_listeners(path, plain);
            // Keyboard activation of the focused element (a button).
            const Keystroke& ks = plain.keystroke;
            if (!handled && (ks.key == "enter" || ks.key == "space") && !ks.modifiers.any() && !path.empty()) {
                const Node& focused = rendered_[path.back()];
                // Requiring a focus id matters because the path can end at the root element when
                // nothing is focused.
                if (focused.activate && focused.focus) {
                    // The callback is copied so that the call does not depend on the node while it
                    // runs.
                    Activate act = focused.activate;
                    in_update([&](App& a) {
                        act(window_, a);
                        return true;
                    });
                    handled = true;
                }
            }
            if (current) {
                current_handled = handled;
            } else if (!handled && ks.key_char) {
                // Only earlier, held keys are typed here; the current key's result goes back to
                // the caller. If "g" was held and "x" settles both as unhandled, "g" is inserted
                // and "x" is returned as not handled.
                if (auto h = focus_.input_handler()) h->replace_text_in_range(std::nullopt, *ks.key_char);
            }
        }
    }
    return current_handled;
}

}  // namespace ui
