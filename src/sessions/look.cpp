/*
 * Reduces a session's status records and last exit code to the one look shown for it.
 */
#include "src/sessions/look.h"

namespace nuvoterminal::sessions {

std::optional<SessionLook> look(const term::status::Records& records, std::optional<int32_t> last_exit) {
    using term::status::State;
    // A failed last command shows only while no record says something more specific.
    const bool failed = last_exit && *last_exit != 0;
    const auto* shown = records.shown();
    if (!shown) return failed ? std::optional<SessionLook>(looks::Error{}) : std::nullopt;
    switch (shown->record.state) {
        // Idle is the one state that yields to a failure: exit code 1 turns it into Error, while
        // Working stays Working.
        case State::Idle: return failed ? SessionLook(looks::Error{}) : SessionLook(looks::Idle{});
        case State::Working: return looks::Working{shown->record.progress};
        case State::Done: return looks::Done{};
        case State::Blocked: return looks::Waiting{};
        case State::Error: return looks::Error{};
    }
    // Reached only by a state outside the five.
    return std::nullopt;
}

}  // namespace nuvoterminal::sessions
