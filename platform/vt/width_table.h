#pragma once
// The engine's width table: constant data that widthgen writes at build time
// from ICU's properties (widthgen/rules.h), so that neither the first output
// nor printing calls into ICU. Two stages: the high bits of a code point pick
// a block of 256 entries, and identical blocks are stored once.

#include <cstddef>
#include <cstdint>

namespace vt::width_table {

// An entry holds the width in its low two bits and kEmoji when the character
// may take emoji presentation.
inline constexpr uint8_t kWidthMask = 3;
inline constexpr uint8_t kEmoji = 4;

inline constexpr std::size_t kBlockSize = 256;
inline constexpr std::size_t kStage1Size = 0x110000 / kBlockSize;

extern const uint16_t stage1[kStage1Size];
extern const uint8_t blocks[][kBlockSize];

// Past the last code point every value is one narrow column.
inline uint8_t entry(char32_t c) { return c > 0x10FFFF ? 1 : blocks[stage1[c >> 8]][c & 0xFF]; }

}  // namespace vt::width_table
