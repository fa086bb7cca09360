#pragma once
// Action dispatch along a path of dispatch nodes, outermost (the window root)
// first and the focused element last.
//
// Capture phase: listeners run from the outermost node inwards; they let the
// action go on unless they call stop_propagation(). Bubble phase: listeners run
// from the focused node outwards; the first one that runs handles the action and
// stops it, unless it calls propagate() to decline, and then the action goes on
// outwards. A key first resolves to bindings (Keymap); each binding's action is
// dispatched in turn until one is handled.

#include <functional>
#include <optional>
#include <span>
#include <typeindex>
#include <vector>

#include "ui/keys/action.h"
#include "ui/keys/key_context.h"
#include "ui/keys/keymap.h"

namespace ui {

enum class DispatchPhase { Capture, Bubble };

class DispatchControl {
public:
    explicit DispatchControl(DispatchPhase phase) : phase_(phase), propagate_(phase == DispatchPhase::Capture) {}

    DispatchPhase phase() const { return phase_; }
    // Ends the dispatch here; the action counts as handled.
    void stop_propagation() { propagate_ = false; }
    // Declines: the action goes on to the next listener.
    void propagate() { propagate_ = true; }
    bool propagating() const { return propagate_; }

private:
    DispatchPhase phase_;
    bool propagate_;
};

// A handler of one action type in one phase (an element that wants both
// registers two listeners).
struct ActionListener {
    std::type_index action;
    DispatchPhase phase;
    std::function<void(const Action&, DispatchControl&)> handler;
};

struct DispatchNode {
    std::optional<KeyContext> context;
    std::vector<ActionListener> listeners;
};

// The key contexts along a path, outermost first (nodes without one are skipped).
std::vector<KeyContext> context_stack(std::span<const DispatchNode> path);

// Dispatches `action` along `path`; when no listener handles it, `fallback`
// (the App's app-level handlers) is asked. Returns whether it was handled.
bool dispatch_action(std::span<const DispatchNode> path, const Action& action,
                     const std::function<bool(const Action&)>& fallback = {});

// Tries the bindings' actions in order until one is handled.
bool dispatch_bindings(std::span<const DispatchNode> path, std::span<const KeyBinding> bindings,
                       const std::function<bool(const Action&)>& fallback = {});

}  // namespace ui
