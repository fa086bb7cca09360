// A session's look: the five-way summary of its status records and last command.
#include <gtest/gtest.h>

#include "src/sessions/look.h"

namespace nuvoterminal::sessions {
namespace {

using term::status::Record;
using term::status::Records;
using term::status::State;

// Each row gives look() at most one record and perhaps an exit code, then compares the single look
// that comes out.
TEST(Look, FromTheShownRecordAndTheLastCommand) {
    struct Case {
        const char* name;
        std::optional<State> state;
        std::optional<int32_t> last_exit;
        std::optional<SessionLook> expected;
    };
    // A failed command shows as an error only when there is no record or an idle one: exit 2 gives
    // way to Working and Done. An error record stands even after exit 0.
    const Case cases[] = {
        {"nothing", std::nullopt, std::nullopt, std::nullopt},
        {"nothing after a success", std::nullopt, 0, std::nullopt},
        {"nothing after a failure", std::nullopt, 1, looks::Error{}},
        {"idle", State::Idle, 0, looks::Idle{}},
        {"idle after a failure", State::Idle, 2, looks::Error{}},
        {"working hides a failure", State::Working, 2, looks::Working{7}},
        {"done", State::Done, 2, looks::Done{}},
        {"blocked", State::Blocked, std::nullopt, looks::Waiting{}},
        {"error", State::Error, 0, looks::Error{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Records records;
        // Every record carries progress 7, yet only the working look is expected to keep it.
        if (c.state) records.put("r", Record{.state = *c.state, .progress = 7});
        EXPECT_EQ(look(records, c.last_exit), c.expected);
    }
    // Progress is part of a look's equality, and having none differs from having some.
    EXPECT_NE(SessionLook(looks::Working{1}), SessionLook(looks::Working{2}));
    EXPECT_NE(SessionLook(looks::Working{1}), SessionLook(looks::Working{}));
}

}  // namespace
}  // namespace nuvoterminal::sessions
