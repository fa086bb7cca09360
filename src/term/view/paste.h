#pragma once
// A paste from the clipboard, whose text comes later (the clipboard belongs to
// another program and is read off the UI thread), and what the user gives the
// session meanwhile: keys, typed text, dropped files and further pastes wait
// behind it, in the order they came, so the program gets everything in the
// order the user gave it. The user can give the paste up (Escape or Ctrl+C
// while it waits); what waited behind it then goes on.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "ui/base/clipboard.h"
#include "ui/base/keystroke.h"

namespace nuvoterminal::term::paste {

// The text of one piece of a paste: each piece is made into bytes for the
// program only once it has read the piece before.
inline constexpr std::size_t kPiece = 64 << 10;

// The title of the notice that tells why a paste pasted nothing, and its id
// among the window's own notices: a later one takes the place of the one before.
inline constexpr const char* kNothingPasted = "Nothing pasted";
inline constexpr const char* kPasteNotice = "paste";

// What a notice says of a read that found nothing to paste, in the user's
// words; none when there is nothing to tell (the text came, or the clipboard
// holds nothing at all).
std::optional<std::string> why_nothing(const ui::ClipboardRead& read);

// Whether `keystroke` gives up a paste that waits: Escape or Ctrl+C, alone.
bool gives_up(const ui::Keystroke& keystroke);

// What came while a paste waited for the clipboard.
struct Held {
    enum class Kind : uint8_t {
        Bytes,      // for the program, as they are
        Text,       // a paste's text (a dropped file's name)
        Clipboard,  // a paste of what the clipboard holds then
    };
    Kind kind = Kind::Bytes;
    std::string data;
};

class Waiting {
public:
    // Far more than anyone types while the clipboard answers; past it what
    // comes is dropped rather than held.
    static constexpr std::size_t kMaxHeld = 1 << 20;

    // Whether a paste waits for the clipboard's text.
    bool waiting() const { return waiting_; }
    // A read of the clipboard begins: what comes from now on is held. The
    // number returned tells its answer from that of a read given up.
    uint64_t begin();
    // The hold on the read that began, by which giving up the paste gives up
    // the read as well.
    void reading(ui::ClipboardReading reading) { reading_ = std::move(reading); }
    // The answer of read `number` came: true when it is the read that waits,
    // which then ends; false for one given up.
    bool answered(uint64_t number);
    // Gives up the paste that waits, and its read; false when none waits.
    bool give_up();
    // Holds what came while waiting; false when it was dropped past the bound.
    bool hold(Held item);
    // The next thing held, in order, while no paste waits; none otherwise.
    std::optional<Held> next();

private:
    bool waiting_ = false;
    uint64_t number_ = 0;
    ui::ClipboardReading reading_;
    std::deque<Held> held_;
    std::size_t bytes_ = 0;
};

}  // namespace nuvoterminal::term::paste
