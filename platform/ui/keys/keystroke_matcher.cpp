/*
 * Turns single keystrokes into steps to carry out, holding back keys that may begin a longer
 * binding. The held keys and the bindings they already complete are stored together, and both are
 * replaced or cleared together.
 */
#include "ui/keys/keystroke_matcher.h"

namespace ui {

KeyMatchOutcome KeystrokeMatcher::push(const Keystroke& keystroke, const Keymap& keymap,
                                       std::span<const KeyContext> stack) {
    // Works on a copy, so that flush() still finds the earlier keys if this keystroke does not
    // fit.
    std::vector<Keystroke> input = pending_;
    input.push_back(keystroke);
    auto match = keymap.bindings_for_input(input, stack);
    if (match.pending) {
        pending_ = std::move(input);
        pending_exact_ = std::move(match.bindings);
        return KeyMatchOutcome{{}, true};
    }
    if (!match.bindings.empty()) {
        clear();
        return KeyMatchOutcome{{KeyMatchStep{std::move(input), std::move(match.bindings)}}, false};
    }
    if (pending_.empty()) return KeyMatchOutcome{{KeyMatchStep{{keystroke}, {}}}, false};
    // The sequence went nowhere: settle the keys before it, then take this
    // keystroke on its own.
    KeyMatchOutcome out = flush();
    // Recurses once at most, because flush() has emptied pending_.
    KeyMatchOutcome next = push(keystroke, keymap, stack);
    for (auto& step : next.steps) out.steps.push_back(std::move(step));
    out.pending = next.pending;
    return out;
}

KeyMatchOutcome KeystrokeMatcher::flush() {
    KeyMatchOutcome out;
    if (pending_.empty()) return out;
    if (!pending_exact_.empty()) {
        out.steps.push_back(KeyMatchStep{std::move(pending_), std::move(pending_exact_)});
    } else {
        for (auto& k : pending_) out.steps.push_back(KeyMatchStep{{std::move(k)}, {}});
    }
    // The vectors may have been moved from, so clearing gives them a definite empty state.
    clear();
    return out;
}

void KeystrokeMatcher::clear() {
    pending_.clear();
    pending_exact_.clear();
}

}  // namespace ui
