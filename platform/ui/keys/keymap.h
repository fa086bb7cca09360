#pragma once
// Key bindings and the keymap.
//
// A binding ties a keystroke sequence to an action inside the contexts where its
// predicate holds (no predicate: everywhere). Bindings added later take
// precedence over earlier ones; a binding found at a deeper (more inner) context
// takes precedence over one found further out. A binding to ui::NoAction masks
// every binding of lower precedence for the same keystrokes.
//
// Built-in bindings are made with KeyBinding::make and stop the program when a
// keystroke or context does not parse; bindings from user data are made with
// KeyBinding::load, whose errors are values.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "ui/base/error.h"
#include "ui/base/keystroke.h"
#include "ui/keys/action.h"
#include "ui/keys/key_context.h"

namespace ui {

class KeyBinding {
public:
    // A built-in binding; a malformed keystroke or context stops the program.
    template <class A>
    requires std::derived_from<A, Action>
    static KeyBinding make(std::string_view keystrokes, A action, std::string_view context = {}) {
        return make(keystrokes, std::make_shared<const A>(std::move(action)), context);
    }
    static KeyBinding make(std::string_view keystrokes, std::shared_ptr<const Action> action,
                           std::string_view context = {});

    // A binding from outside data: keystrokes, a registered action name with
    // optional JSON data (null: none), and a predicate (empty: everywhere).
    static Result<KeyBinding> load(std::string_view keystrokes, std::string_view action_name,
                                   const nlohmann::json* data, std::string_view context,
                                   const ActionRegistry& registry = ActionRegistry::global());
    static Result<KeyBinding> build(std::string_view keystrokes, std::shared_ptr<const Action> action,
                                    std::string_view context = {});

    KeyBinding(std::vector<Keystroke> keystrokes, std::shared_ptr<const Action> action,
               std::shared_ptr<const ContextPredicate> predicate)
        : keystrokes_(std::move(keystrokes)), action_(std::move(action)), predicate_(std::move(predicate)) {}

    const std::vector<Keystroke>& keystrokes() const { return keystrokes_; }
    const Action& action() const { return *action_; }
    const std::shared_ptr<const Action>& shared_action() const { return action_; }
    // Null when the binding applies everywhere.
    const std::shared_ptr<const ContextPredicate>& predicate() const { return predicate_; }
    bool is_no_action() const { return action_->is<NoAction>(); }
    // "cmd-k cmd-s"
    std::string keystrokes_text() const { return keystrokes_to_string(keystrokes_); }

    // Same keystrokes and same predicate (what a masking binding must share).
    bool same_trigger(const KeyBinding& other) const;

private:
    std::vector<Keystroke> keystrokes_;
    std::shared_ptr<const Action> action_;
    std::shared_ptr<const ContextPredicate> predicate_;
};

class Keymap {
public:
    void add_bindings(std::vector<KeyBinding> bindings);
    void clear();
    const std::vector<KeyBinding>& bindings() const { return bindings_; }
    // Changes whenever bindings change, so views can cache what they derive.
    uint64_t version() const { return version_; }

    // The bindings of an action equal to `action`, in keymap order, without
    // those that a later NoAction binding with the same keystrokes and predicate
    // disables. (The settings window lists shortcuts from this.)
    std::vector<KeyBinding> bindings_for_action(const Action& action) const;

    struct InputMatch {
        // Bindings whose whole sequence is `input`, highest precedence first;
        // empty when none, or when a NoAction binding masks them.
        std::vector<KeyBinding> bindings;
        // Some binding continues `input` with more keystrokes.
        bool pending = false;
    };
    // Matches typed keystrokes (a sequence so far) against the bindings that
    // apply to the context stack (outermost first).
    InputMatch bindings_for_input(std::span<const Keystroke> input, std::span<const KeyContext> stack) const;

private:
    std::vector<KeyBinding> bindings_;
    uint64_t version_ = 0;
};

}  // namespace ui
