/*
 * Delivers an action to the listeners along a node path: inwards for capture, outwards for bubble,
 * then to the fallback. Listeners match on the exact action type, and a DispatchControl carries
 * each handler's choice back to the loop.
 */
#include "ui/keys/dispatch.h"

namespace ui {

std::vector<KeyContext> context_stack(std::span<const DispatchNode> path) {
    std::vector<KeyContext> out;
    for (const auto& node : path) {
        // An empty context is dropped like a missing one; as the innermost entry it would make
        // plain identifier predicates fail.
        if (node.context && !node.context->empty()) out.push_back(*node.context);
    }
    return out;
}

bool dispatch_action(std::span<const DispatchNode> path, const Action& action,
                     const std::function<bool(const Action&)>& fallback) {
    const std::type_index type = action.type();
    for (const auto& node : path) {
        for (const auto& listener : node.listeners) {
            if (listener.action != type || listener.phase != DispatchPhase::Capture) continue;
            DispatchControl control(DispatchPhase::Capture);
            listener.handler(action, control);
            if (!control.propagating()) return true;
        }
    }
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        for (const auto& listener : it->listeners) {
            if (listener.action != type || listener.phase != DispatchPhase::Bubble) continue;
            // Starts out not propagating, so a handler that leaves the control alone ends the
            // dispatch as handled.
            DispatchControl control(DispatchPhase::Bubble);
            listener.handler(action, control);
            if (!control.propagating()) return true;
        }
    }
    return fallback ? fallback(action) : false;
}

bool dispatch_bindings(std::span<const DispatchNode> path, std::span<const KeyBinding> bindings,
                       const std::function<bool(const Action&)>& fallback) {
    for (const auto& binding : bindings) {
        // The fallback sees this action before the next binding is tried.
        if (dispatch_action(path, binding.action(), fallback)) return true;
    }
    return false;
}

}  // namespace ui
