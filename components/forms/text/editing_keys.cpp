/*
 * Turns a group of shared keystrokes into bindings for one key context, each carrying the action
 * that the caller's function gives for its edit.
 */
#include "components/forms/text/editing_keys.h"

#include <fmt/format.h>

#include "components/forms/text/actions.h"

namespace nuvo_component::forms::text::editing_keys {

void add(std::vector<ui::KeyBinding>& out, std::span<const Key> keys, std::string_view context, ActionFor action) {
    for (const Key& key : keys) {
        // The format comes from a table at run time, hence fmt::runtime; a keystroke without "{}"
        // comes out unchanged.
        const std::string keystroke = fmt::format(fmt::runtime(key.keystroke), actions::kWordModifier);
        out.push_back(ui::KeyBinding::make(keystroke, action(key.edit), context));
    }
}

}  // namespace nuvo_component::forms::text::editing_keys
