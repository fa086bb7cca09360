#pragma once
// Mouse reports for programs that asked for xterm mouse tracking: the mode a
// session keeps and the pure encoder from a pointer event to report bytes.

#include <cstdint>
#include <optional>
#include <string>

namespace nuvoterminal::term::mouse {

// Which events the program asked for.
enum class Tracking : uint8_t { Off, X10, Normal, Button, Any };
// The report's byte form: X10's bytes, those in UTF-8 (1005), SGR's decimal
// form (1006) or urxvt's (1015).
enum class Format : uint8_t { X10, Utf8, Sgr, Urxvt };

struct MouseMode {
    Tracking tracking = Tracking::Off;
    Format format = Format::X10;
    friend bool operator==(const MouseMode&, const MouseMode&) = default;
};

enum class Button : uint8_t { Left, Middle, Right, WheelUp, WheelDown };
enum class Gesture : uint8_t { Press, Release, Motion };

struct Cell {
    uint32_t column = 0;  // zero-based, on the visible screen
    uint32_t line = 0;    // zero-based; 0 is the viewport's top row
    friend bool operator==(const Cell&, const Cell&) = default;
};

struct Report {
    std::optional<Button> button;  // none: motion with no button down
    Gesture gesture = Gesture::Press;
    Cell cell;
    bool shift = false;
    bool alt = false;
    bool ctrl = false;
};

// The bytes of a report, or none when the tracking mode does not admit the event
// or the cell lies past what the format can carry.
std::optional<std::string> encode(const Report& report, Format format, Tracking tracking);

}  // namespace nuvoterminal::term::mouse
