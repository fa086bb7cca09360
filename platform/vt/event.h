#pragma once
// What the engine tells its owner. Events are raised on whichever thread
// drives the emulator (the reader thread while parsing, the UI thread when it
// operates the emulator), usually while the emulator lock is held, so a
// listener must never block: it queues the event and returns.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "vt/color.h"
#include "vt/point.h"

namespace vt {

enum class ClipboardType : uint8_t { Clipboard, Selection };

namespace events {
// New content is ready to draw. Raised by the read loop after each parsed
// chunk, not by the emulator itself.
struct Wakeup {
    // The parsed chunks it stands for: a queue that merges wake-ups adds them
    // up, so its reader learns how fast output comes.
    uint32_t bursts = 1;
};
struct Bell {};
struct Title {
    std::string title;
};
struct ResetTitle {};
// OSC 52 write; `text` is the decoded payload.
struct ClipboardStore {
    ClipboardType target;
    std::string text;
};
// OSC 52 read; `reply` turns the clipboard's text into the bytes to write back.
struct ClipboardLoad {
    ClipboardType target;
    std::function<std::string(std::string_view)> reply;
};
// OSC 4/10/11/12 query of colour table entry `index` (256 foreground,
// 257 background, 258 cursor); `reply` turns the colour into xterm's answer.
struct ColorRequest {
    std::size_t index;
    std::function<std::string(Rgb)> reply;
};
// Bytes to write back to the program (answers to its queries).
struct PtyWrite {
    std::string text;
};
// CSI 14 t; `reply` turns the window size into the answer.
struct TextAreaSizeRequest {
    std::function<std::string(WindowSize)> reply;
};
// The child program ended; `status` is the platform's wait status.
struct ChildExit {
    int status;
};
// The read loop has finished.
struct Exit {};
// Whether the cursor blinks changed (DECSCUSR, mode 12, options, reset).
struct CursorBlinkingChange {};
// Follows a request whose answer the owner computes (a colour, the window
// size, a query the observer passed on), while the engine keeps its own
// answers for the read loop (Term::keep_answers). Until every fence is
// dropped the engine sends its own answers the owner's way as well, each
// with a fence behind it, so the program gets every answer in the order it
// asked; the owner drops a fence once the answers raised before it are on
// their way to the loop.
struct AnswerFence {
    std::shared_ptr<const void> hold;
};
}  // namespace events

using Event = std::variant<events::Wakeup, events::Bell, events::Title, events::ResetTitle, events::ClipboardStore,
                           events::ClipboardLoad, events::ColorRequest, events::PtyWrite, events::TextAreaSizeRequest,
                           events::ChildExit, events::Exit, events::CursorBlinkingChange, events::AnswerFence>;

class EventListener {
public:
    virtual ~EventListener() = default;
    // Must not block and must not call back into the emulator.
    virtual void send_event(Event event) = 0;
};

}  // namespace vt
