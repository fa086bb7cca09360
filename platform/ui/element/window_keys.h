#pragma once
// Key and action dispatch for one window (Window::keys). Painting builds a
// dispatch tree: each element that takes part opens a node under its parent's,
// with its key context, its focus handle, and its key and action listeners.
// Keys and actions travel the path from the root to the focused node of the
// last painted frame (to the root element when nothing is focused).
//
// A key-down first goes through the keystroke matcher: a key that begins a
// longer binding is held until the next key or the sequence timeout settles it.
// Settled bindings run their actions along the path; keys no binding took reach
// the key listeners (capture from the root in, bubble from the focused node
// out), then keyboard activation (Enter or Space on a focused button). A held
// key that nobody handled types its text into the focused input handler, as
// the platform would have had it never been held.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "ui/base/input.h"
#include "ui/base/task.h"
#include "ui/element/focus.h"
#include "ui/keys/action.h"
#include "ui/keys/dispatch.h"
#include "ui/keys/key_context.h"
#include "ui/keys/keystroke_matcher.h"

namespace ui {

class App;
class FocusOrder;
class WindowHost;
struct EventFlow;

class KeyDispatch {
public:
    using KeyListener = std::function<void(const PlatformInput&, DispatchPhase, Window&, App&)>;
    using Activate = std::function<void(Window&, App&)>;

    // Listeners are called with `window`; `flow` is where they stop propagation.
    KeyDispatch(WindowHost& host, Window& window, EventFlow& flow, const FocusOrder& focus);
    ~KeyDispatch();
    KeyDispatch(const KeyDispatch&) = delete;
    KeyDispatch& operator=(const KeyDispatch&) = delete;

    // ---- Building the dispatch tree (paint) -------------------------------------------
    // Starts an empty tree with the window's own root node open: actions reach
    // it when nothing is focused.
    void begin_pass();
    void begin_node();
    void end_node();
    void set_context(KeyContext context);
    void set_focus(FocusId focus);
    void on_key(KeyListener listener);
    void on_action(ActionListener listener);
    void on_activate(Activate activate);
    void present();
    // How many nodes the tree being built holds.
    size_t mark() const { return next_.size(); }
    // Opens again under the current node the nodes the last frame opened
    // between the marks `from` and `to` (a whole subtree, closed), with their
    // listeners.
    void replay(size_t from, size_t to);

    // ---- Dispatch (against the last painted tree) ---------------------------------------
    // Whether the node of `focus` lies on the path to the focused node.
    bool path_contains(FocusId focus) const;
    // The key contexts from the root to the node of `focus` in the last painted
    // tree, outermost first: the stack a key typed there is matched against
    // (the root element's when `focus` is none or was not painted).
    std::vector<KeyContext> context_stack(std::optional<FocusId> focus) const;
    // Capture, then bubble along the path, then the App's own handlers.
    bool dispatch_action(const Action& action);
    // A key-down or key-up; returns whether it was handled. A key held for a
    // sequence counts as handled.
    bool dispatch_key(const PlatformInput& input);

private:
    struct Node {
        int32_t parent = -1;
        std::optional<KeyContext> context;
        std::optional<FocusId> focus;
        std::vector<KeyListener> key_listeners;
        std::vector<ActionListener> action_listeners;
        Activate activate;
    };
    // Node indices from the root to the focused node (or the root element).
    const std::vector<int32_t>& focus_path() const;
    std::vector<int32_t> find_path(std::optional<FocusId> focus) const;
    std::vector<ui::DispatchNode> action_path(const std::vector<int32_t>& path) const;
    bool run_key_listeners(const std::vector<int32_t>& path, const PlatformInput& input);
    // Runs what the matcher settled on. `events` are the key-downs the steps'
    // keystrokes came from, in order; when `last_is_current` the last of them
    // is the one being dispatched now, and its handling is returned. `path`
    // and `nodes` are the focus path and its action path.
    bool run_steps(const KeyMatchOutcome& outcome, const std::vector<KeyDownEvent>& events, bool last_is_current,
                   const std::vector<int32_t>& path, const std::vector<ui::DispatchNode>& nodes);
    void flush_pending();
    bool in_update(const std::function<bool(App&)>& f);

    WindowHost& host_;
    Window& window_;
    EventFlow& flow_;
    const FocusOrder& focus_;
    std::vector<Node> rendered_, next_;
    // The focus path of `rendered_` for the focus it was found for.
    mutable std::vector<int32_t> path_;
    mutable std::optional<FocusId> path_focus_;
    mutable bool path_valid_ = false;
    std::vector<int32_t> stack_;
    KeystrokeMatcher matcher_;
    // The key-downs held back while a binding of several keys is pending, and
    // the timer that settles them when no further key comes.
    std::vector<KeyDownEvent> pending_;
    std::optional<Task<void>> pending_timer_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace ui
