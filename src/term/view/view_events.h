#pragma once
// What a terminal view tells its workspace. Tags in this order: Title, Folder,
// Bell, Status, Exited.
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include "src/term/stream/status.h"

namespace nuvoterminal::term::view {

namespace events {
struct Title {
    std::string text;
};
struct Folder {
    std::filesystem::path path;
};
struct Bell {};
// The state a session's row shows; none when no record shows.
struct Status {
    std::optional<status::State> state;
};
struct Exited {
    int status = 0;
};
}  // namespace events

using TerminalEvent = std::variant<events::Title, events::Folder, events::Bell, events::Status, events::Exited>;

}  // namespace nuvoterminal::term::view
