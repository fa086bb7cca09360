// What the sessions column shows of a session: its folder, the status
// tooltip's lines, and whether its orb still moves.
#include <gtest/gtest.h>

#include <chrono>

#include "src/sessions/sessions.h"

namespace nuvoterminal::sessions {
namespace {

using std::chrono::milliseconds;
using term::status::Kind;
using term::status::Record;
using term::status::Records;
using term::status::State;

// A path is shortened only where the home folder ends at a whole path component, so "/home/anna/x"
// stays as it is under the home "/home/ann". A trailing slash on either side makes no difference.
// Characters that could disguise a name are replaced or dropped, and length alone never cuts the
// text.
TEST(Shown, HomeBecomesATildeAndNothingHides) {
    struct Case {
        const char* name;
        std::string path;
        std::optional<std::string> home;
        std::string want;
    };
    const Case cases[] = {
        {"home itself", "/home/ann", "/home/ann", "~"},
        {"home with a trailing slash", "/home/ann/", "/home/ann", "~"},
        {"two levels below home", "/home/ann/src/nuvo", "/home/ann", "~/src/nuvo"},
        {"a home given with a trailing slash", "/home/ann/src", "/home/ann/", "~/src"},
        {"outside home", "/usr/local", "/home/ann", "/usr/local"},
        {"a sibling sharing the prefix is outside", "/home/anna/x", "/home/ann", "/home/anna/x"},
        {"no home folder", "/home/ann/src", std::nullopt, "/home/ann/src"},
        {"controls become pictures", "/tmp/a\tb\nc", std::nullopt, "/tmp/a\u2409b\u240ac"},
        {"direction overrides and invisible characters are dropped", "/home/ann/\u202egnp.exe\u200b", "/home/ann",
         "~/gnp.exe"},
        {"a long path stays whole", "/" + std::string(200, 'd'), std::nullopt, "/" + std::string(200, 'd')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Kept optional so that having no home folder reaches shown() as nothing at all, not as an
        // empty path.
        std::optional<std::filesystem::path> home;
        if (c.home) home = *c.home;
        EXPECT_EQ(shown(c.path, home), c.want);
    }
}

// Copies the lines into plain strings, so that a test can compare them with literals.
std::vector<std::string> strings(const std::vector<SharedString>& lines) {
    std::vector<std::string> out;
    for (const auto& l : lines) out.push_back(l.str());
    return out;
}

// Twelve records give ten lines and "2 more", eleven in all. Exit code 127 adds a twelfth, which
// comes last and is not counted among the records left out.
TEST(Hover, TenRecordsThenHowManyMoreThenTheFailedCommand) {
    Records records;
    for (int i = 0; i < 12; ++i) records.put(fmt::format("r{}", i), Record{.state = State::Idle});
    auto lines = strings(hover(records, std::nullopt));
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[0], "Idle");
    EXPECT_EQ(lines[10], "2 more");
    lines = strings(hover(records, 127));
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines.back(), "Last command exited with 127");
}

// The parts of a line appear only when the record has them: progress after the state, then a colon
// and the title, with the app before it when there is one. A kind makes "Waiting" more exact.
// Lines keep the order in which the records were put.
TEST(Hover, EachRecordAsItsStatusLine) {
    Records records;
    records.put("a", Record{.state = State::Working, .progress = 42, .title = "build\tit"});
    records.put("b", Record{.state = State::Blocked});
    records.put("c", Record{.state = State::Blocked, .kind = Kind::Permission, .app = "agent", .title = "rm"});
    EXPECT_EQ(strings(hover(records, std::nullopt)), (std::vector<std::string>{"Working, 42%: build\u2409it", "Waiting",
                                                                               "Waiting for permission: agent · rm"}));
    EXPECT_TRUE(hover(Records{}, std::nullopt).empty());
}

// note() returns whether the orb still needs redrawing, and keeps in `noted` the look together
// with the time it began.
TEST(Note, OneOffPicturesStopMovingOnceDrawnAndWorkKeepsMoving) {
    const ui::Clock::time_point t0{std::chrono::hours(1)};
    auto tick = [&](int n) { return t0 + milliseconds(80 * n); };
    struct Case {
        const char* name;
        SessionLook look;
        int last_moving_tick;  // -1: moves for ever (checked to 1000 ticks)
    };
    const Case cases[] = {
        {"error", looks::Error{}, 5},      {"done", looks::Done{}, 4},        {"idle", looks::Idle{}, 8},
        {"waiting", looks::Waiting{}, -1}, {"working", looks::Working{}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Noted noted;
        EXPECT_TRUE(note(noted, c.look, t0));
        // The last moving tick counts to its very end: an error still moves at 5 * 80 + 79 = 479
        // ms and is at rest at 480 ms, where tick 6 begins.
        if (c.last_moving_tick >= 0) {
            EXPECT_TRUE(note(noted, c.look, tick(c.last_moving_tick) + milliseconds(79)));
            EXPECT_FALSE(note(noted, c.look, tick(c.last_moving_tick + 1)));
        } else {
            EXPECT_TRUE(note(noted, c.look, tick(1000)));
        }
        // Were the start moved on by every call, a one-off picture would begin again each time and
        // never come to rest.
        EXPECT_EQ(noted->second, t0) << "the same look keeps its start";
    }
}

// Working at 20 is a different look from working at 10, so the start moves to 500 ms though the
// state is the same. With no look, note() returns false and empties `noted`, so no old start is
// left behind for a later look.
TEST(Note, ANewLookOrAChangedProgressStartsAgainAndNoLookClears) {
    const ui::Clock::time_point t0{std::chrono::hours(1)};
    Noted noted;
    note(noted, looks::Working{10}, t0);
    note(noted, looks::Working{20}, t0 + milliseconds(500));
    EXPECT_EQ(noted->second, t0 + milliseconds(500));
    EXPECT_TRUE(note(noted, looks::Done{}, t0 + milliseconds(900)));
    EXPECT_EQ(noted->second, t0 + milliseconds(900));
    EXPECT_FALSE(note(noted, std::nullopt, t0 + milliseconds(1000)));
    EXPECT_FALSE(noted.has_value());
}

}  // namespace
}  // namespace nuvoterminal::sessions
