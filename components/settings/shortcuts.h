#pragma once
// The searchable list of keyboard shortcuts of a settings page: entries grouped
// under headings, each drawn with its key caps, filtered by the words typed in
// a search field the owner keeps.
//
// The entries come from the key map as it is now (`from_keymap`), so a binding
// added, changed or masked shows at the next frame without code changes.

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "components/forms/text/text_input.h"
#include "components/primitives/composite.h"
#include "ui/keys/action.h"
#include "ui/keys/key_context.h"
#include "ui/keys/keymap.h"

namespace nuvo_component::settings::shortcuts {

struct Shortcut {
    std::string group;  // the heading it shows under
    std::string label;  // what the binding does
    std::string keys;   // keystroke texts ("secondary-k"), a sequence separated by spaces

    friend bool operator==(const Shortcut&, const Shortcut&) = default;
};

// One line of an owner's table: where it shows, and the action whose bindings
// it lists. An action that carries a value matches bindings of an equal value.
struct ShortcutEntry {
    std::string group;
    std::string label;
    std::shared_ptr<const ui::Action> action;
};

// A shortcut per binding of each entry's action that applies to `stack` (key
// contexts, outermost first): bindings without a context, and those whose
// context holds for the stack cut at some level. Bindings the key map masks
// are left out; an entry without a binding gives none, one with two gives two,
// in key-map order.
std::vector<Shortcut> from_keymap(const ui::Keymap& keymap, std::span<const ShortcutEntry> entries,
                                  std::span<const ui::KeyContext> stack);

// The entries kept by a search text: those where each of its words (split at
// white space, compared without case) is found in the label, in the keys'
// text or in the keys as they are spelled for this desktop ("Super+T").
// A blank search keeps every entry. Order is kept.
std::vector<Shortcut> matching(std::span<const Shortcut> items, std::string_view search);

// The entries under their headings: each group once, in the order of its
// first entry, holding its entries in their order.
struct ShortcutGroup {
    std::string name;
    std::vector<Shortcut> entries;
    friend bool operator==(const ShortcutGroup&, const ShortcutGroup&) = default;
};
std::vector<ShortcutGroup> grouped(std::span<const Shortcut> items);

class KeyboardShortcutsList : public primitives::Composite {
public:
    KeyboardShortcutsList(std::vector<Shortcut> items, ui::Entity<forms::text::TextInput> search)
        : items_(std::move(items)), search_(std::move(search)) {}

protected:
    ui::AnyElement build(ui::Window& window, ui::App& app) override;

private:
    std::vector<Shortcut> items_;
    ui::Entity<forms::text::TextInput> search_;
};

}  // namespace nuvo_component::settings::shortcuts
