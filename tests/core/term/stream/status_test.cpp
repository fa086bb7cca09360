/*
 * Checks how a status payload is read into a value and how the record table keeps the records that
 * result. The read tests pass a payload with the length of its whole sequence, then compare the
 * parsed value or the exact refusal text. The Records tests drive a fresh table through puts,
 * clears, outside lists and progress reports, then look at entry order, the entry picked to show
 * and the app found for an id. Call order matters there, because eviction and the shown entry
 * depend on which record was touched last.
 */
#include "src/term/stream/status.h"

#include <gtest/gtest.h>

namespace nuvoterminal::term::status {
namespace {

Status report(std::string id, Record r) { return Report{std::move(id), std::move(r)}; }

TEST(StatusRead, FieldsRulesAndRefusals) {
    struct Case {
        std::string payload;
        std::expected<Status, std::string> out;
    };
    // The title limit applies to the encoded text: 260 base64 characters decode to 195 bytes, yet
    // the case below expects a refusal for being over 256.
    const std::string long_title(260, 'A');
    std::string msg_2049;
    // Four base64 characters decode to three bytes, so 683 groups give 2049 bytes, one over the
    // limit on a decoded msg.
    for (int i = 0; i < 683; ++i) msg_2049 += "QUFB";
    // A bad field is either dropped alone or refuses the whole payload. Progress of 101 or +5,
    // progress on a done state, a kind without blocked and an app with a comma are dropped.
    // Over-long fields, bad base64, a malformed id and a missing or unknown state refuse
    // everything. A repeated key takes its last value, so state=idle:state=done reads as done.
    const Case cases[] = {
        {"state=working:progress=42:app=agent", report("", {.state = State::Working, .progress = 42, .app = "agent"})},
        {"id=agent/t1:state=blocked:kind=question",
         report("agent/t1", {.state = State::Blocked, .kind = Kind::Question})},
        {"id=agent/t1:state=working:kind=question", report("agent/t1", {.state = State::Working})},
        {"state=blocked:kind=other", report("", {.state = State::Blocked})},
        {"state=done:progress=50", report("", {.state = State::Done})},
        {"state=working:progress=101", report("", {.state = State::Working})},
        {"state=working:progress=+5", report("", {.state = State::Working})},
        {"state=working:progress=100", report("", {.state = State::Working, .progress = 100})},
        {" state = idle : id = a ", report("a", {.state = State::Idle})},
        {"state=idle:state=done", report("", {.state = State::Done})},
        {"state=idle:app=a,b", report("", {.state = State::Idle})},
        {"state=idle:app=" + std::string(33, 'a'), std::unexpected("an app over 32 bytes")},
        {"state=idle:title=aGk", report("", {.state = State::Idle, .title = "hi"})},
        {"state=idle:msg=aGk=", report("", {.state = State::Idle, .msg = "hi"})},
        {"state=idle:title=" + long_title, std::unexpected("a title over 256 bytes")},
        {"state=idle:msg=" + msg_2049, std::unexpected("a msg over 2048 bytes decoded")},
        {"state=idle:title=aGk==", std::unexpected("title is no base64: invalid padding at offset 3")},
        {"state=idle:title=/w==", std::unexpected("title is not UTF-8")},
        {"state=idle:title=CQ==", std::unexpected("title holds a control character")},
        {"state=idle:note=x y", report("", {.state = State::Idle})},  // bad value: skipped silently
        {"state=idle:abcdefghijklmnopq=1", std::unexpected("a key over 16 bytes")},
        {"STATE=idle", std::unexpected("no state")},
        {"state=sleeping", std::unexpected("state sleeping is not the spec's")},
        {"state=idle:id=a//b", std::unexpected("id a//b is not the spec's")},
        {"state=idle:id=a/b/c/d/e/f/g/h/i", std::unexpected("id a/b/c/d/e/f/g/h/i is not the spec's")},
        {"state=idle:id=" + std::string(33, 'p'), std::unexpected("id " + std::string(33, 'p') + " is not the spec's")},
        {"state=clear:id=agent", Clear{"agent"}},
        {"state=clear", Clear{std::nullopt}},
        {" ? ", Query{}},
        {"?:state=idle", report("", {.state = State::Idle})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.payload);
        // The 8 bytes are what surrounds a payload on the wire: ESC and ], the five characters of
        // "7501;" and a closing BEL.
        auto got = read(c.payload, c.payload.size() + 8);
        EXPECT_EQ(got, c.out) << (got ? describe(*got) : got.error());
    }
}

TEST(StatusRead, SequenceLengthIsBounded) {
    // The payload is 10 bytes long in both calls, so the length argument alone decides: 4096
    // passes and 4097 is refused.
    EXPECT_TRUE(read("state=idle", 4096).has_value());
    EXPECT_EQ(read("state=idle", 4097), std::unexpected(std::string("4097 bytes, over 4096")));
}

TEST(Records, PutReplacesInPlaceAndEvictsTheStalest) {
    Records r;
    // Fills the table to its capacity of 256, with a0 the oldest entry and a255 the newest.
    for (int i = 0; i < 256; ++i) r.put(fmt::format("a{}", i), {.state = State::Idle});
    r.put("a0", {.state = State::Working});  // an update never evicts
    EXPECT_EQ(r.size(), 256u);
    EXPECT_EQ(r.entries().front().id, "a0");
    r.put("new", {.state = State::Idle});
    EXPECT_EQ(r.size(), 256u);
    EXPECT_EQ(r.entries().front().id, "a0");  // a1 was updated longest ago
    // The update refreshed the age of a0 but left it in its place, so a1 was evicted and a2 moved
    // up to second.
    EXPECT_EQ(r.entries()[1].id, "a2");
}

TEST(Records, ClearRemovesTheIdAndItsChildren) {
    Records r;
    // agent2 shares the prefix but not the slash, so it must survive a clear of agent, while
    // agent/t1 goes with its parent.
    for (auto id : {"agent", "agent/t1", "agent2", "other"}) r.put(id, {.state = State::Idle});
    r.clear("agent");
    std::vector<std::string> left;
    for (const auto& e : r.entries()) left.push_back(e.id);
    EXPECT_EQ(left, (std::vector<std::string>{"agent2", "other"}));
    EXPECT_TRUE(r.speaks());
    // Without an id, clear empties the whole table.
    r.clear(std::nullopt);
    EXPECT_TRUE(r.empty());
}

TEST(Records, ShownPrefersStateThenRecency) {
    Records r;
    EXPECT_EQ(r.shown(), nullptr);
    r.put("w", {.state = State::Working});
    r.put("i", {.state = State::Idle});
    // The idle record is newer, but working outranks it; recency decides between records of the
    // same state, as w2 over w shows next.
    EXPECT_EQ(r.shown()->id, "w");
    r.put("w2", {.state = State::Working});
    EXPECT_EQ(r.shown()->id, "w2");
    r.put("b", {.state = State::Blocked});
    EXPECT_EQ(r.shown()->id, "b");
}

TEST(Records, AppFallsBackToParents) {
    Records r;
    r.put("agent", {.state = State::Idle, .app = "coder"});
    r.put("agent/task-7", {.state = State::Working});
    // The record of agent/task-7 sets no app, so the lookup goes up to agent and finds coder.
    EXPECT_EQ(r.app("agent/task-7"), "coder");
    EXPECT_EQ(r.app("nobody/x"), std::nullopt);
    // The record with the empty id is the last fallback for ordinary ids, even those with no
    // record of their own. Ids that start with herdr: do not reach it.
    r.put("", {.state = State::Idle, .app = "all"});
    EXPECT_EQ(r.app("nobody/x"), "all");
    EXPECT_EQ(r.app("herdr:1"), std::nullopt);
}

TEST(Records, HerdrReplacesOnlyItsOwnEntries) {
    Records r;
    r.put("mine", {.state = State::Idle});
    const std::vector<std::pair<std::string, Record>> list = {{"herdr:a", {.state = State::Working}}};
    EXPECT_TRUE(r.herdr(list));
    // The result tells whether the table changed, so the same list a second time gives false. The
    // empty list then gives true, because it removes herdr:a.
    EXPECT_FALSE(r.herdr(list));
    EXPECT_TRUE(r.herdr({}));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r.entries()[0].id, "mine");
}

TEST(Records, ProgressStopsOnceTheProgramSpeaksOsc7501) {
    using K = notify::Progress::Kind;
    Records r;
    r.progress({K::Set, 40});
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r.entries()[0].record, (Record{.state = State::Working, .progress = 40}));
    // Progress reports share one entry, which changes state in place. They do not count as the
    // program speaking, or this second report would be ignored.
    r.progress({K::Error, std::nullopt});
    EXPECT_EQ(r.entries()[0].record.state, State::Error);
    r.progress({K::Remove, std::nullopt});
    EXPECT_TRUE(r.empty());

    r.set_speaks();
    r.progress({K::Indeterminate, std::nullopt});
    EXPECT_TRUE(r.empty());
    // A reset also forgets that the program has spoken, so progress reports make entries again.
    r.reset();
    r.progress({K::Indeterminate, std::nullopt});
    EXPECT_EQ(r.size(), 1u);
}

}  // namespace
}  // namespace nuvoterminal::term::status
