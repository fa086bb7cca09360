#pragma once
// The pending state of multi-keystroke bindings for one window. Each typed
// keystroke is pushed; the outcome says what to do with the keys so far: try
// the bindings of a completed sequence, treat keys as unbound (they go on to the
// focused element and text input), or wait for the next keystroke. When a wait
// outlasts kSequenceTimeout the window calls flush().

#include <chrono>
#include <span>
#include <vector>

#include "ui/base/keystroke.h"
#include "ui/keys/key_context.h"
#include "ui/keys/keymap.h"

namespace ui {

struct KeyMatchStep {
    // The keystrokes this step stands for (a whole sequence, or one key).
    std::vector<Keystroke> keystrokes;
    // Bindings to try in order, highest precedence first; empty means the
    // keystroke is unbound and goes on as a plain key.
    std::vector<KeyBinding> bindings;
};

struct KeyMatchOutcome {
    std::vector<KeyMatchStep> steps;
    // The keys so far begin a longer binding; nothing more is done until the
    // next keystroke or the timeout.
    bool pending = false;
};

class KeystrokeMatcher {
public:
    static constexpr std::chrono::milliseconds kSequenceTimeout{1000};

    KeyMatchOutcome push(const Keystroke& keystroke, const Keymap& keymap, std::span<const KeyContext> stack);
    // Ends a pending sequence: the bindings of the keys so far when they form
    // one, otherwise each key as a plain key.
    KeyMatchOutcome flush();
    bool has_pending() const { return !pending_.empty(); }
    const std::vector<Keystroke>& pending() const { return pending_; }
    void clear();

private:
    std::vector<Keystroke> pending_;
    std::vector<KeyBinding> pending_exact_;
};

}  // namespace ui
