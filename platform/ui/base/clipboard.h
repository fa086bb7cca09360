#pragma once
// What a read of the clipboard finds. The clipboard's text belongs to another
// program, which may answer late, never, or with more than a paste should
// take, so a read reports each of those apart from the text itself.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

namespace ui {

// The most text a read takes from the clipboard. Far past what anyone pastes
// into a terminal on purpose, it keeps an owner that offers without end (or a
// mistaken copy of a huge file) from filling memory.
inline constexpr std::size_t kMaxClipboardText = std::size_t{64} << 20;

struct ClipboardRead {
    enum class Kind : uint8_t {
        Text,      // `text` holds it
        Empty,     // no text on the clipboard: no owner, or one that offers no UTF-8 text
        TooLarge,  // more than the bound: at least `size` bytes, none of them kept
        Failed,    // the owner did not answer, or stopped sending: `why`
    };
    Kind kind = Kind::Empty;
    std::string text;
    std::size_t size = 0;
    std::string why;

    static ClipboardRead of_text(std::string text) { return {Kind::Text, std::move(text), 0, {}}; }
    static ClipboardRead empty() { return {}; }
    static ClipboardRead too_large(std::size_t size) { return {Kind::TooLarge, {}, size, {}}; }
    static ClipboardRead failed(std::string why) { return {Kind::Failed, {}, 0, std::move(why)}; }
};

// A text read whole by other means (a platform's own clipboard call), as a
// read finds it: empty is no text, and past `limit` it is too large.
inline ClipboardRead clipboard_read_of(std::string text, std::size_t limit = kMaxClipboardText) {
    if (text.empty()) return ClipboardRead::empty();
    if (text.size() > limit) return ClipboardRead::too_large(text.size());
    return ClipboardRead::of_text(std::move(text));
}

}  // namespace ui
