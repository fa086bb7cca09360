#pragma once
// The rules that give a character its entry in the engine's width table, from
// ICU's properties. Only the table's generator and the test that checks the
// table run them; the engine reads the table they produced.

#include <cstdint>

namespace vt::width_rules {

// The width (0, 1 or 2) with width_table::kEmoji added when the character may
// take emoji presentation.
uint8_t entry(char32_t c);

}  // namespace vt::width_rules
