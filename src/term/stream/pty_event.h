#pragma once
// What a session's reader side tells its view: the engine's own events and the
// findings of the byte-stream tap, in one channel per session.

#include <filesystem>
#include <functional>
#include <string>
#include <variant>

#include "src/term/stream/marks.h"
#include "src/term/stream/mouse.h"
#include "src/term/stream/notify.h"
#include "src/term/stream/status.h"
#include "vt/event.h"

namespace nuvoterminal::term::pty {

// OSC 7: the program's working folder.
struct Folder {
    std::filesystem::path path;
    friend bool operator==(const Folder&, const Folder&) = default;
};
// OSC 0 or 2, or a title popped from the stack.
struct Title {
    std::string text;
    friend bool operator==(const Title&, const Title&) = default;
};
// ESC c.
struct Reset {
    friend bool operator==(const Reset&, const Reset&) = default;
};

// Tags in this order: Term (an engine event, unchanged), Folder, Mouse, Mark, Status, Ask, Title, Reset.
using PtyEvent =
    std::variant<vt::Event, Folder, mouse::MouseMode, marks::Mark, status::Status, notify::Ask, Title, Reset>;

// Hands one event to the view; false when the view is gone (the event is dropped).
using Sink = std::function<bool(PtyEvent)>;

}  // namespace nuvoterminal::term::pty
