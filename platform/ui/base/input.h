#pragma once
// Input as a platform window delivers it: plain structs in window coordinates
// (logical pixels, origin at the content's top-left). The window layer routes
// them to elements; text from input methods goes to a PlatformInputHandler.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ui/base/geometry.h"
#include "ui/base/keystroke.h"

namespace ui {

// Which Alt keys are down, told apart for Option-as-Alt on one side only.
struct AltKeys {
    bool left = false;
    bool right = false;
    friend bool operator==(const AltKeys&, const AltKeys&) = default;
};

struct KeyDownEvent {
    // Modifiers and key name ("a", "enter", "f5"); key_char is the text the key
    // types with the current modifiers and layout, when it types any.
    Keystroke keystroke;
    AltKeys alt;
    bool is_repeat = false;
    // The character the key gives on the current layout without any modifier
    // (the "unshifted" key), when it gives one.
    std::optional<std::string> key_unshifted;
    // The character Shift alone makes of the key on the current layout (its
    // second level), whatever modifiers are held, when the platform knows it.
    std::optional<std::string> key_shifted;
    // The key is on the numeric keypad. Its name is what it does: a digit or
    // an operator, or with Num Lock off the main block's key it stands for
    // ("home", "up", "delete") or "begin", the 5's.
    bool keypad = false;
    // The physical key, in the platform's numbers, when it tells one: the
    // same for the key's press, repeats and release, whatever its name
    // became meanwhile (a keypad key's changes with Shift under Num Lock).
    std::optional<uint32_t> code;
    // The locks in effect as the key went down.
    bool num_lock = false;
    bool caps_lock = false;
};

struct KeyUpEvent {
    Keystroke keystroke;
    AltKeys alt;
    std::optional<std::string> key_unshifted;
    std::optional<std::string> key_shifted;
    bool keypad = false;
    std::optional<uint32_t> code;
    bool num_lock = false;
    bool caps_lock = false;
};

struct ModifiersChangedEvent {
    Modifiers modifiers;
    AltKeys alt;
};

enum class MouseButton : uint8_t { Left, Right, Middle, Back, Forward };

struct MouseDownEvent {
    MouseButton button = MouseButton::Left;
    Point position;
    Modifiers modifiers;
    uint32_t click_count = 1;
};

struct MouseUpEvent {
    MouseButton button = MouseButton::Left;
    Point position;
    Modifiers modifiers;
    uint32_t click_count = 1;
};

struct MouseMoveEvent {
    Point position;
    std::optional<MouseButton> pressed_button;
    Modifiers modifiers;
};

// The pointer left the window.
struct MouseExitEvent {
    Point position;
    std::optional<MouseButton> pressed_button;
    Modifiers modifiers;
};

// How many lines of text one notch of a wheel scrolls, in a terminal and in a
// scroll area alike, as elsewhere on the desktop.
inline constexpr float kLinesPerNotch = 3;

struct ScrollWheelEvent {
    Point position;
    // Pixels when `precise` (touchpads), else notches. Positive y
    // means the wheel turned away from the user (towards the start of the
    // content), positive x towards the right.
    Point delta;
    bool precise = false;
    Modifiers modifiers;
};

// Files dragged from outside: entered and moved carry the position, submit
// carries the paths as well, exited ends a drag that was not dropped.
struct FileDropEvent {
    enum class Phase : uint8_t { Entered, Moved, Submit, Exited };
    Phase phase = Phase::Submit;
    Point position;
    std::vector<std::string> paths;
};

using PlatformInput = std::variant<KeyDownEvent, KeyUpEvent, ModifiersChangedEvent, MouseDownEvent, MouseUpEvent,
                                   MouseMoveEvent, MouseExitEvent, ScrollWheelEvent, FileDropEvent>;

// A byte range of the focused text, UTF-8 offsets.
struct ByteRange {
    size_t start = 0;
    size_t end = 0;
    friend bool operator==(const ByteRange&, const ByteRange&) = default;
};

// Where typed and composed text goes: the window layer forwards it to the
// focused element's handler.
class PlatformInputHandler {
public:
    virtual ~PlatformInputHandler() = default;
    // Commits text, replacing `range`, or the marked text when there is one, or
    // the selection.
    virtual void replace_text_in_range(std::optional<ByteRange> range, std::string_view text) = 0;
    // Composition in progress: replaces `range` (or the marked text, or the
    // selection) with `text`, marks it, and selects `selected` within it (offsets
    // relative to the start of `text`).
    virtual void replace_and_mark_text_in_range(std::optional<ByteRange> range, std::string_view text,
                                                std::optional<ByteRange> selected) = 0;
    // The composition ends without a commit.
    virtual void unmark_text() = 0;
    // The caret in window coordinates, for placing the input method's candidates.
    virtual std::optional<Bounds> caret_bounds() = 0;
};

}  // namespace ui
