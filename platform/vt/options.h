#pragma once
// Options the owner sets at construction and may replace at run time.

#include <cstdint>
#include <string>

namespace vt {

enum class CursorShape : uint8_t { Block, Underline, Beam, HollowBlock, Hidden };

struct CursorStyle {
    CursorShape shape = CursorShape::Block;
    bool blinking = false;
    friend constexpr bool operator==(const CursorStyle&, const CursorStyle&) = default;
};

struct Options {
    // Lines kept in the scrollback of the primary screen.
    uint32_t scrollback_lines = 10000;
    // The cursor style while the program has not chosen one (DECSCUSR 0).
    CursorStyle default_cursor_style{};
    // The kitty keyboard protocol; off, its sequences are ignored and the flags read 0.
    bool kitty_keyboard = true;
    // Characters that end a word for semantic (double-click) selection.
    std::u32string semantic_escape_chars = U",│`|:\"' ()[]{}<>\t";
    // Largest decoded OSC 52 payload accepted; larger writes are dropped.
    uint32_t osc52_max_bytes = 1 << 20;
};

}  // namespace vt
