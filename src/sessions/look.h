#pragma once
// A session's look: the five-way summary of its status that the row's orb
// draws and the companion's mood is made of; and the looks of a window's
// sessions, as the workspace publishes them.

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "src/term/stream/status.h"

namespace nuvoterminal::sessions {

namespace looks {
struct Working {
    std::optional<uint8_t> progress;
    friend bool operator==(const Working&, const Working&) = default;
};
struct Waiting {
    friend bool operator==(const Waiting&, const Waiting&) = default;
};
struct Error {
    friend bool operator==(const Error&, const Error&) = default;
};
struct Done {
    friend bool operator==(const Done&, const Done&) = default;
};
struct Idle {
    friend bool operator==(const Idle&, const Idle&) = default;
};
}  // namespace looks

// Tags in this order: Working, Waiting, Error, Done, Idle. Two looks are the
// same when the variant and, for Working, the progress are equal.
using SessionLook = std::variant<looks::Working, looks::Waiting, looks::Error, looks::Done, looks::Idle>;

// The look of a session with these records whose last command ended with
// `last_exit`; none when there is nothing to show.
std::optional<SessionLook> look(const term::status::Records& records, std::optional<int32_t> last_exit);

// The looks of a workspace's sessions in column order. The workspace keeps
// them in an entity of this type and notifies its observers when one of them
// changed; the companion's mood follows them there.
struct Looks {
    std::vector<std::optional<SessionLook>> sessions;
};

}  // namespace nuvoterminal::sessions
