#pragma once
// A paste in a session: what a failed paste tells the user, what gives a
// waiting paste up, and what the session holds while one waits (the waiting
// itself is ui::PendingPaste, the kit's text fields' as well): keys, typed
// text and dropped files wait behind it, in the order they came, so the program
// gets everything in the order the user gave it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "ui/base/clipboard.h"
#include "ui/base/keystroke.h"
#include "ui/element/window_id.h"

namespace ui {
class App;
}

namespace nuvoterminal::term::paste {

// The text of one piece of a paste: each piece is made into bytes for the
// program only once it has read the piece before.
inline constexpr std::size_t kPiece = 64 << 10;

// The title of the notice that tells why a paste pasted nothing, and its id
// among the window's own notices: a later one takes the place of the one before.
inline constexpr const char* kNothingPasted = "Nothing pasted";
inline constexpr const char* kPasteNotice = "paste";

// The word the window says while a paste keeps coming in (it has waited
// ui::PendingPaste's kLongWait), until it ends, with its id among the window's
// notices, and what it says for a paste into a session and into a text field.
inline constexpr const char* kPasting = "Pasting";
inline constexpr const char* kPastingNotice = "pasting";
inline constexpr const char* kPastingIntoSession =
    "The clipboard's text is still coming in. Escape or Ctrl+C gives the paste up.";
inline constexpr const char* kPastingIntoField = "The clipboard's text is still coming in. Escape gives the paste up.";

// Says the word for the paste of `who` (the entity whose paste waits) with
// `body`, in `window` (none: the main window). One word stands for every paste
// that waits, saying what gives up the newest of them, in that one's window.
void pasting(ui::App& app, uint64_t who, const char* body, std::optional<ui::WindowId> window = std::nullopt);
// The paste of `who` ended: the word goes with the last paste that waits, or
// says what gives up the newest one left, in its window.
void pasted(ui::App& app, uint64_t who);

// What a notice says of a read that found nothing to paste, in the user's
// words; none when there is nothing to tell (the text came, or the clipboard
// holds nothing at all).
std::optional<std::string> why_nothing(const ui::ClipboardRead& read);

// Whether `keystroke` gives up a paste that waits: Escape or Ctrl+C, alone.
bool gives_up(const ui::Keystroke& keystroke);

// What came while a paste waited for the clipboard.
struct Held {
    enum class Kind : uint8_t {
        Bytes,  // for the program, as they are
        Text,   // a paste's text (a dropped file's name)
    };
    Kind kind = Kind::Bytes;
    std::string data;
};

}  // namespace nuvoterminal::term::paste
