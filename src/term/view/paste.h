#pragma once
// A paste from the clipboard, whose text comes later (the clipboard belongs to
// another program and is read off the UI thread), and what the user gives the
// session meanwhile: keys, typed text, dropped files and further pastes wait
// behind it, in the order they came, so the program gets everything in the
// order the user gave it.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

namespace nuvoterminal::term::paste {

// The text of one piece of a paste: each piece is made into bytes for the
// program only once it has read the piece before.
inline constexpr std::size_t kPiece = 64 << 10;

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
    // A read of the clipboard begins: what comes from now on is held.
    void begin() { waiting_ = true; }
    // The read answered.
    void end() { waiting_ = false; }
    // Holds what came while waiting; false when it was dropped past the bound.
    bool hold(Held item);
    // The next thing held, in order, while no paste waits; none otherwise.
    std::optional<Held> next();

private:
    bool waiting_ = false;
    std::deque<Held> held_;
    std::size_t bytes_ = 0;
};

}  // namespace nuvoterminal::term::paste
