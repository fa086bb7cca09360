/*
 * Turns one pointer event into the bytes a program's mouse tracking expects. encode first asks
 * admitted whether the tracking mode wants the event, then builds the button code in order:
 * button, release, modifiers, motion. Only after that does it choose the byte form, since all four
 * forms start from the same code and the same one-based cell. Nothing is kept between calls, so
 * the caller passes the mode each time.
 */
#include "src/term/stream/mouse.h"

#include "common/utf8.h"
#include "ui/base/log.h"

#include <fmt/format.h>

namespace nuvoterminal::term::mouse {
namespace {

constexpr std::string_view kTarget = "nuvoterminal::term::mouse";

// Wheel turns count as buttons from 64 up, which leaves the bits for modifiers (4, 8, 16) and
// motion (32) free to be added.
constexpr uint32_t button_code(Button b) {
    switch (b) {
        case Button::Left: return 0;
        case Button::Middle: return 1;
        case Button::Right: return 2;
        case Button::WheelUp: return 64;
        case Button::WheelDown: return 65;
    }
    return 3;
}

// Sent for motion with no button down, and for a release in the forms that cannot name the button.
constexpr uint32_t kNoButton = 3;

// X10 takes presses of the three real buttons, so no wheel. Normal adds releases and the wheel,
// Button adds motion while a button is down, and Any also motion with none.
bool admitted(const Report& r, Tracking tracking) {
    switch (tracking) {
        case Tracking::Off: return false;
        case Tracking::X10:
            return r.gesture == Gesture::Press && r.button &&
                   (*r.button == Button::Left || *r.button == Button::Middle || *r.button == Button::Right);
        case Tracking::Normal: return r.gesture != Gesture::Motion && r.button.has_value();
        case Tracking::Button: return r.button.has_value();
        case Tracking::Any: return true;
    }
    return false;
}

}  // namespace

std::optional<std::string> encode(const Report& r, Format format, Tracking tracking) {
    if (!admitted(r, tracking)) return std::nullopt;

    uint32_t code = r.button ? button_code(*r.button) : kNoButton;
    // Only SGR has a final letter of its own for a release ('m'), so it can keep the button; the
    // other forms tell a release by code 3.
    if (r.gesture == Gesture::Release && format != Format::Sgr) code = kNoButton;
    if (tracking != Tracking::X10) {
        if (r.shift) code += 4;
        if (r.alt) code += 8;
        if (r.ctrl) code += 16;
    }
    // A drag with Left and Ctrl down gives 0 + 16 + 32 = 48.
    if (r.gesture == Gesture::Motion) code += 32;

    // Widened before the addition, so the largest 32-bit cell does not wrap round to 0.
    uint64_t column = uint64_t{r.cell.column} + 1;
    uint64_t line = uint64_t{r.cell.line} + 1;

    if (format == Format::Sgr) {
        return fmt::format("\x1b[<{};{};{}{}", code, column, line, r.gesture == Gesture::Release ? 'm' : 'M');
    }
    if (format == Format::Urxvt) {
        // X10's code and its offset, in decimal, so no cell is out of reach.
        return fmt::format("\x1b[{};{};{}M", code + 32, column, line);
    }

    // Each coordinate is sent with 32 added: 223 + 32 = 255 is the last value of one byte, and
    // 2015 + 32 = 2047 the last of two UTF-8 bytes.
    const uint64_t limit = format == Format::X10 ? 223 : 2015;
    if (column > limit || line > limit) {
        ui::log::debug(kTarget, "mouse: cell {},{} is past what the format holds", column, line);
        return std::nullopt;
    }
    std::string out = "\x1b[M";
    out.push_back(static_cast<char>(code + 32));
    if (format == Format::X10) {
        out.push_back(static_cast<char>(column + 32));
        out.push_back(static_cast<char>(line + 32));
    } else {
        // The limit keeps both below 2048, so each is at most two bytes.
        common::utf8::append(out, static_cast<char32_t>(column + 32));
        common::utf8::append(out, static_cast<char32_t>(line + 32));
    }
    return out;
}

}  // namespace nuvoterminal::term::mouse
