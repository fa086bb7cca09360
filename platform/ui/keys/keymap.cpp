/*
 * Builds key bindings and answers which of them match typed keystrokes in a context stack. A
 * binding's predicate is parsed once when it is built and shared by its copies. The keymap is a
 * flat list in which position is precedence, so lookups scan it, rank matches by context depth and
 * then by index, and apply NoAction masks to that ranking. Changes to the list raise the version.
 */
#include "ui/keys/keymap.h"

#include <algorithm>

#include "ui/base/fatal.h"

namespace ui {

namespace {

bool same_predicate(const std::shared_ptr<const ContextPredicate>& a,
                    const std::shared_ptr<const ContextPredicate>& b) {
    // Two bindings without a predicate match each other; one with and one without do not.
    if (!a || !b) return a == b;
    return *a == *b;
}

bool same_keystrokes(std::span<const Keystroke> a, std::span<const Keystroke> b) {
    // Passing both ends makes sequences of different lengths unequal, so a prefix is not the same
    // trigger.
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

}  // namespace

KeyBinding KeyBinding::make(std::string_view keystrokes, std::shared_ptr<const Action> action,
                            std::string_view context) {
    auto parsed = parse_keystrokes(keystrokes);
    if (!parsed) fatal(fmt::format("bad keystroke \"{}\": {}", keystrokes, parsed.error().message()));
    std::shared_ptr<const ContextPredicate> predicate;
    // The predicate stays null for an empty context, since the predicate parser rejects empty
    // text.
    if (!context.empty())
        predicate = std::make_shared<const ContextPredicate>(ContextPredicate::parse_builtin(context));
    return KeyBinding(std::move(*parsed), std::move(action), std::move(predicate));
}

Result<KeyBinding> KeyBinding::build(std::string_view keystrokes, std::shared_ptr<const Action> action,
                                     std::string_view context) {
    auto parsed = parse_keystrokes(keystrokes);
    if (!parsed) return fail(parsed.error().context(fmt::format("bad keystroke \"{}\"", keystrokes)));
    std::shared_ptr<const ContextPredicate> predicate;
    if (!context.empty()) {
        auto p = ContextPredicate::parse(context);
        if (!p) return fail(std::move(p.error()));
        predicate = std::make_shared<const ContextPredicate>(std::move(*p));
    }
    return KeyBinding(std::move(*parsed), std::move(action), std::move(predicate));
}

Result<KeyBinding> KeyBinding::load(std::string_view keystrokes, std::string_view action_name,
                                    const nlohmann::json* data, std::string_view context,
                                    const ActionRegistry& registry) {
    auto action = registry.build(action_name, data);
    if (!action) return fail(std::move(action.error()));
    return build(keystrokes, std::shared_ptr<const Action>(std::move(*action)), context);
}

bool KeyBinding::same_trigger(const KeyBinding& other) const {
    return same_keystrokes(keystrokes_, other.keystrokes_) && same_predicate(predicate_, other.predicate_);
}

void Keymap::add_bindings(std::vector<KeyBinding> bindings) {
    bindings_.reserve(bindings_.size() + bindings.size());
    for (auto& b : bindings) bindings_.push_back(std::move(b));
    // Raised on every call, even when no binding was added.
    ++version_;
}

void Keymap::clear() {
    bindings_.clear();
    ++version_;
}

std::vector<KeyBinding> Keymap::bindings_for_action(const Action& action) const {
    std::vector<KeyBinding> out;
    for (std::size_t i = 0; i < bindings_.size(); ++i) {
        const KeyBinding& b = bindings_[i];
        if (!b.action().equals(action)) continue;
        bool disabled = false;
        // Only later bindings can disable this one, so adding it again after the NoAction brings
        // it back.
        for (std::size_t j = i + 1; j < bindings_.size() && !disabled; ++j) {
            disabled = bindings_[j].is_no_action() && bindings_[j].same_trigger(b);
        }
        if (!disabled) out.push_back(b);
    }
    return out;
}

Keymap::InputMatch Keymap::bindings_for_input(std::span<const Keystroke> input,
                                              std::span<const KeyContext> stack) const {
    struct Found {
        std::size_t depth;
        std::size_t index;
    };
    std::vector<Found> exact;
    std::vector<Found> longer;
    for (std::size_t i = 0; i < bindings_.size(); ++i) {
        const KeyBinding& b = bindings_[i];
        const auto& ks = b.keystrokes();
        // Keeps bindings that begin with the input. The size test must come first, as std::equal
        // reads input.size() keystrokes from ks.
        if (ks.size() < input.size() || !std::equal(input.begin(), input.end(), ks.begin())) continue;
        // Depth 0 means no predicate, which ranks below any predicate match, since those are at
        // least 1.
        std::size_t depth = 0;
        if (b.predicate()) {
            depth = b.predicate()->depth(stack);
            if (depth == 0) continue;
        }
        (ks.size() == input.size() ? exact : longer).push_back({depth, i});
    }
    // Deeper first; among equals, later bindings first.
    auto order = [](const Found& a, const Found& b) {
        return a.depth != b.depth ? a.depth > b.depth : a.index > b.index;
    };
    // Indices are unique, so the order has no ties and the unstable sort gives a fixed result.
    std::sort(exact.begin(), exact.end(), order);

    InputMatch out;
    for (const Found& f : exact) {
        // With an action at depth 2, a mask at depth 1 and an action at depth 0, only the first is
        // returned.
        if (bindings_[f.index].is_no_action()) break;  // masks everything after it
        out.bindings.push_back(bindings_[f.index]);
    }
    // A longer binding waits for more keys unless a complete binding found
    // deeper (or a mask) takes precedence over it.
    const std::size_t best_exact = exact.empty() ? 0 : exact.front().depth;
    for (const Found& f : longer) {
        if (bindings_[f.index].is_no_action()) continue;
        // Masks count in best_exact: NoAction on "cmd-k" at depth 2 stops a wait for "cmd-k cmd-s"
        // at depth 1. At equal depth the longer binding still waits, whichever was added later.
        if (exact.empty() || f.depth >= best_exact) {
            out.pending = true;
            break;
        }
    }
    return out;
}

}  // namespace ui
