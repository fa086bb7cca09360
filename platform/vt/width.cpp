/*
 * Reads a character's width and its emoji bit from one packed table entry.
 */
#include "vt/width.h"

#include "vt/width_table.h"

namespace vt {

int char_width_from_table(char32_t c) { return width_table::entry(c) & width_table::kWidthMask; }

namespace unicode {
bool is_emoji(char32_t c) { return (width_table::entry(c) & width_table::kEmoji) != 0; }
}  // namespace unicode

}  // namespace vt
