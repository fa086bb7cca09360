#pragma once
// Key encoding: one key event to the bytes a session's program receives, in the
// kitty keyboard protocol when the program switched it on and in the xterm
// encoding otherwise; and pasted text to paste bytes. Pure functions.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace nuvoterminal::term::keys {

enum class Action : uint8_t { Press, Repeat, Release };

struct Key {
    std::string name;  // "a", "!", "é", or a word: "up", "enter", "f5", "space"...
    std::string text;  // what the key types; empty when none, or when Option acts as Alt
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool platform = false;  // Command (Super on Linux)
    Action action = Action::Press;
    std::optional<char32_t> unshifted;  // the key's own character when Shift changed it
    // What Shift makes of the key on the current layout, whatever else is held
    // (with Control or Alt the key types no text that would tell).
    std::optional<char32_t> shifted;
    // The key is on the numeric keypad: its cursor and editing keys (the
    // names of the main block's, with Num Lock off) send what those send,
    // unless the kitty protocol is asked to tell them apart.
    bool keypad = false;
    // The locks in effect, which the kitty protocol reports among the
    // modifiers once all keys are to be reported as escape codes.
    bool num_lock = false;
    bool caps_lock = false;
};

// The five progressive-enhancement flags of the kitty keyboard protocol.
struct KittyFlags {
    bool disambiguate = false;    // 1
    bool event_types = false;     // 2
    bool alternate_keys = false;  // 4
    bool all_keys = false;        // 8
    bool text = false;            // 16

    bool any() const { return disambiguate || event_types || alternate_keys || all_keys || text; }
    static KittyFlags from_bits(uint8_t bits) {
        return {(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0, (bits & 16) != 0};
    }
};

// None means the key is not encoded here and goes on to the text-input path.
std::optional<std::string> encode(const Key& key, bool app_cursor, KittyFlags flags);

// Bytes of pasted text: bracketed with ESC, the C1 controls, ^C, ^Z and ^\ removed,
// or with line ends made CR.
std::string paste(std::string_view text, bool bracketed);

// The same bytes a piece at a time, for a paste too long to encode at once:
// the pieces joined are paste(text, bracketed) wherever they were cut, as a
// piece ends only between characters and never between the CR and LF of a
// line end.
class PasteStream {
public:
    PasteStream(std::string text, bool bracketed) : text_(std::move(text)), bracketed_(bracketed) {}

    // The bytes for the next `size` bytes of the text, or the few more that
    // finish a character or a line end (more still where all of them are
    // dropped); the start marker leads the first piece of a bracketed paste
    // and the end marker closes its last. Empty once everything went, and
    // only then.
    std::string next(std::size_t size);

private:
    std::string text_;
    std::size_t at_ = 0;
    bool bracketed_ = false;
    bool started_ = false;
    bool ended_ = false;
};

namespace legacy {
// The xterm encoding.
std::optional<std::string> legacy(const Key& key, bool app_cursor);
// The xterm encoding of a character key with Control or Alt. A keypad key
// that types a character sends it whatever Control says, after an ESC with Alt.
std::optional<std::string> printable_key(const Key& key, char32_t ch);
}  // namespace legacy

}  // namespace nuvoterminal::term::keys
