// Program-supplied text made safe to show, and a record's status line.
#include <gtest/gtest.h>

#include "src/sessions/look.h"
#include "src/term/stream/text.h"

namespace nuvoterminal::sessions {
namespace {

using term::status::Kind;
using term::status::Record;
using term::status::Records;
using term::status::State;

TEST(Plain, ShowsWhatAProgramCannotHide) {
    struct Case {
        const char* name;
        std::string input;
        std::string expected;
    };
    const std::string a120(120, 'a');
    const Case cases[] = {
        {"a tab becomes its picture", "a\tb", "a\u2409b"},
        {"a line feed and DEL become pictures", "a\n\x7f", "a\u240a\u2421"},
        {"a zero-width space is dropped", "a\u200bb", "ab"},
        {"bidirectional overrides are dropped", "\u202eabc\u202c\u2066x\u2069", "abcx"},
        {"C1 controls, soft hyphen, BOM and tags are dropped", "a\u0085\u00ad\ufeff\U000E0041b", "ab"},
        {"joiners stay", "\U0001F469\u200d\U0001F4BB\u200c", "\U0001F469\u200d\U0001F4BB\u200c"},
        {"ill-formed bytes show as the replacement character", "a\xffz", "a\ufffdz"},
        {"120 characters stay whole", a120, a120},
        {"121 characters keep 120 and an ellipsis", a120 + "b", a120 + "…"},
        {"dropped characters do not count", a120 + "\u200b", a120},
        {"the limit counts characters, not bytes", std::string(120, 'x') + "é", std::string(120, 'x') + "…"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(plain(c.input), c.expected);
    }
}

TEST(Line, StateWordsThenAppTitleAndMessage) {
    struct Case {
        const char* name;
        Record record;
        std::string expected;
    };
    const Case cases[] = {
        {"idle", Record{.state = State::Idle}, "Idle"},
        {"working with progress and a title", Record{.state = State::Working, .progress = 42, .title = "build\t1"},
         "Working, 42%: build\u24091"},
        {"blocked without a kind", Record{.state = State::Blocked}, "Waiting"},
        {"blocked on permission with app and title",
         Record{.state = State::Blocked, .kind = Kind::Permission, .app = "claude", .title = "edit"},
         "Waiting for permission: claude · edit"},
        {"blocked on a question", Record{.state = State::Blocked, .kind = Kind::Question}, "Waiting for an answer"},
        {"blocked on a login", Record{.state = State::Blocked, .kind = Kind::Auth}, "Waiting for a login"},
        {"an empty part stays", Record{.state = State::Done, .title = "", .msg = "ok"}, "Done:  · ok"},
        {"error", Record{.state = State::Error, .msg = "boom"}, "Error: boom"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Records records;
        records.put("r", c.record);
        EXPECT_EQ(line(records, "r", c.record), c.expected);
    }
}

TEST(Line, TheAppComesFromTheRecordsParent) {
    Records records;
    records.put("agent", Record{.state = State::Idle, .app = "codex"});
    Record child{.state = State::Working, .title = "tests"};
    records.put("agent/task", child);
    EXPECT_EQ(line(records, "agent/task", child), "Working: codex · tests");
}

TEST(Look, FromTheShownRecordAndTheLastCommand) {
    struct Case {
        const char* name;
        std::optional<State> state;
        std::optional<int32_t> last_exit;
        std::optional<SessionLook> expected;
    };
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
        if (c.state) records.put("r", Record{.state = *c.state, .progress = 7});
        EXPECT_EQ(look(records, c.last_exit), c.expected);
    }
    EXPECT_NE(SessionLook(looks::Working{1}), SessionLook(looks::Working{2}));
    EXPECT_NE(SessionLook(looks::Working{1}), SessionLook(looks::Working{}));
}

}  // namespace
}  // namespace nuvoterminal::sessions
