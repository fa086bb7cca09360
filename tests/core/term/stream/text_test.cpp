// Program-supplied text made safe to show, and a record's status line.
#include <gtest/gtest.h>

#include "src/term/stream/text.h"

namespace nuvoterminal::term::text {
namespace {

using status::Kind;
using status::Record;
using status::Records;
using status::State;

// Control characters become visible pictures, while invisible and direction-changing ones are
// removed. A control's picture lies at U+2400 plus its code, so tab, 9, becomes U+2409 and line
// feed, 10, becomes U+240A; DEL has its own at U+2421.
TEST(Plain, ShowsWhatAProgramCannotHide) {
    struct Case {
        const char* name;
        std::string input;
        std::string expected;
    };
    const std::string a120(120, 'a');
    // The limit of 120 is counted in characters after the dropping. 120 letters and a zero-width
    // space therefore stay whole, while 120 letters and one é are cut, though é is one character
    // of two bytes.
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

// A cut that would part a grapheme cluster is made before the whole cluster.
TEST(Plain, CutsOnWholeCharacters) {
    struct Case {
        const char* name;
        std::size_t letters;  // plain letters before the tail
        std::string tail;
        std::string kept;  // what stays of the tail before the ellipsis
    };
    // Three emoji and two joiners make five code points that count as one cluster.
    const std::string family = "\U0001F468\u200d\U0001F469\u200d\U0001F467";
    const std::string france = "\U0001F1EB\U0001F1F7";
    // The limit counts code points, but the cut falls between clusters. After 119 letters, e is
    // the 120th and its mark the 121st, so both go. After 118 the mark is the 120th and both stay.
    // The family needs five places: it fits after 115 letters and not after 117.
    const Case cases[] = {
        {"a letter and its combining mark across the cut", 119, "e\u0301zz", ""},
        {"a letter and its mark before the cut", 118, "e\u0301zz", "e\u0301"},
        {"the cut right before a letter with a mark", 120, "e\u0301", ""},
        {"an emoji joined across the cut", 117, family + "z", ""},
        {"a joined emoji that fits whole", 115, family + "zz", family},
        {"a flag across the cut", 119, france + "z", ""},
        {"one flag fits, the next does not", 117, france + france + "z", france},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string letters(c.letters, 'a');
        EXPECT_EQ(plain(letters + c.tail), letters + c.kept + "…");
    }
    // A single cluster longer than the limit is not shown in part.
    std::string marks = "e";
    // One letter with 200 marks is a single cluster of 201 code points, so the nearest cut lies
    // before it and nothing but the ellipsis is left.
    for (int i = 0; i < 200; ++i) marks += "\u0301";
    EXPECT_EQ(plain(marks), "…");
}

TEST(Clean, DropsAndPicturesLikePlainButKeepsTheWholeText) {
    const std::string long_name(300, 'n');
    // 300 characters is well over the limit of plain(), so a cut or an ellipsis would show here.
    EXPECT_EQ(clean(long_name), long_name);
    EXPECT_EQ(clean("\u202eevil\u202c\tname\u200b"), "evil\u2409name");
}

TEST(Line, StateWordsThenAppTitleAndMessage) {
    struct Case {
        const char* name;
        Record record;
        std::string expected;
    };
    // The state words come first, a colon introduces the parts that are set, and a middle dot
    // separates them. A part set to the empty string differs from an unset one: it keeps its
    // place, which gives the two spaces in "Done:  · ok". Control characters in a title turn into
    // pictures here too.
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
        // The record is also stored under its id, because line() takes the table to look up the
        // app.
        records.put("r", c.record);
        EXPECT_EQ(line(records, "r", c.record), c.expected);
    }
}

TEST(Line, TheAppComesFromTheRecordsParent) {
    Records records;
    records.put("agent", Record{.state = State::Idle, .app = "codex"});
    // Sets no app of its own, so the one in the line can come only from the record of agent.
    Record child{.state = State::Working, .title = "tests"};
    records.put("agent/task", child);
    EXPECT_EQ(line(records, "agent/task", child), "Working: codex · tests");
}

}  // namespace
}  // namespace nuvoterminal::term::text
