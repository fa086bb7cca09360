#pragma once
// Cell widths of characters from ICU's properties (East Asian width, general
// category, emoji presentation), looked up in a table generated when the
// program is built (vt/width_table.h), so that the engine never calls into
// ICU. The widths are those the C library's wcwidth gives for the same Unicode
// version, so a shell or an editor that counts columns with wcwidth puts its
// cursor where the engine does.

#include <cstdint>

namespace vt {

int char_width_from_table(char32_t c);

// 0 for characters that join the previous cell (combining marks, format
// characters, zero-width joiner), 2 for wide ones, 1 otherwise. Below U+0300
// (ASCII and Latin-1 to the spacing modifiers) every printable character is
// narrow, so the table is not consulted there.
inline int char_width(char32_t c) {
    if (c < 0x300) return (c >= 0x20 && c < 0x7F) || c >= 0xA0 ? 1 : 0;
    return char_width_from_table(c);
}

namespace unicode {
inline constexpr char32_t kZwj = 0x200D;
inline constexpr char32_t kVs16 = 0xFE0F;
inline constexpr char32_t kVs15 = 0xFE0E;
// The character may take emoji presentation (so VS16 makes it wide).
bool is_emoji(char32_t c);
constexpr bool is_regional_indicator(char32_t c) { return c >= 0x1F1E6 && c <= 0x1F1FF; }
// The invisible format characters of General Punctuation and the byte order
// mark: zero-width space, non-joiner and joiner, direction marks, embeddings
// and isolates, word joiner and the invisible operators. They separate or
// join the characters around them rather than mark the one before.
constexpr bool is_invisible_format(char32_t c) {
    return (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF;
}
}  // namespace unicode

}  // namespace vt
