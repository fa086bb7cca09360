/*
 * Drives a text field through a headless app whose clock moves when a test moves it, and checks
 * the text, the selection and the events the owner hears. The fixture builds a plain single-line
 * field for a test, and a test that needs other options calls `make` again, which swaps the field
 * and its subscription and empties the event list. Edits go in by three roads: `type` for platform
 * text, `act` for actions, and `with` for direct calls on the field. Paste tests use a clipboard
 * that answers when told to, so the order is: paste, give more input, answer, run the queued work,
 * then check.
 */
#include "components/forms/text/text_input.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "components/forms/text/actions.h"
#include "components/forms/text/later_clipboard.h"
#include "components/theme/theme.h"
#include "support/log_capture.h"
#include "ui/app/test_app.h"
#include "ui/base/clipboard.h"
#include "ui/base/log.h"

namespace nuvo_component::forms::text {
namespace {

using fakes::LaterClipboard;

using namespace std::chrono_literals;
namespace a = actions;

// Three four-byte characters joined by two three-byte ones: 18 bytes and five code points that
// motion and deletion must treat as one grapheme.
const std::string kFamily = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";

// Members are destroyed in reverse order, so the subscription ends before the `events` it writes
// to, and the app outlives the field. Keep that order when adding members.
struct Field : ::testing::Test {
    ui::headless::TestApp t;
    ui::Entity<TextInput> field;
    std::vector<InputEvent> events;
    ui::Subscription sub;
    MemoryClipboard clipboard;

    // The theme global is set before the field is built; the reduced-motion test later updates
    // that same global.
    void SetUp() override {
        theme::Theme::init(t.app());
        make([](ui::Context<TextInput>& cx) { return TextInput::create(cx); });
    }
    // Also used in mid-test to swap in a field with other options. Assigning `sub` drops the
    // subscription to the former field, and the clear comes last so that nothing told while
    // building is counted by a test.
    template <class F>
    void make(F build) {
        field = t.app().new_entity<TextInput>(build);
        sub = t.app().subscribe<InputEvent>(field, [this](auto, InputEvent e, ui::App&) { events.push_back(e); });
        events.clear();
    }
    // Runs `f` inside an update of the entity, which supplies the context that the field's methods
    // need, and hands back whatever `f` returns.
    template <class F>
    decltype(auto) with(F f) {
        return field.update(t.app(), [&](TextInput& f2, ui::Context<TextInput>& cx) { return f(f2, cx); });
    }
    const TextInput& get() { return field.read(t.app()); }
    // The clock moves before the text goes in, so timers and queued work that fall due in the gap
    // run first. The default 100 ms keeps letters in one typing run, while a gap of 1 s starts a
    // new undo step. With no range given, the text goes to the selection, or over a composition if
    // there is one.
    void type(std::string_view s, ui::Clock::duration gap = 100ms) {
        t.advance_clock(gap);
        with([&](TextInput& f, auto& cx) { f.ime_replace_text(std::nullopt, s, cx); });
    }
    // Expects the action to count as handled even when it changes nothing, as with an Undo on an
    // empty history or a Copy in a masked field. It passes the fixture's clipboard, so tests of
    // late answers call `handle` themselves with a `LaterClipboard`.
    template <class A>
    void act() {
        with([&](TextInput& f, auto& cx) { EXPECT_TRUE(f.handle(A{}, &clipboard, cx)); });
    }
    // Offsets are bytes, not characters, and the field may refuse them; see
    // SelectRefusesBadRangesWithALog.
    void select(size_t s, size_t e) {
        with([&](TextInput& f, auto& cx) { f.select(s, e, cx); });
    }
    // Counts from the last `events.clear()`, not from the start of the test.
    size_t changes() const { return std::count(events.begin(), events.end(), InputEvent::Changed); }
};

TEST_F(Field, TypingRunIsOneUndoStepAndEveryEditTellsTheOwner) {
    type("a");
    type("b");
    type("c");
    EXPECT_EQ(get().text(), "abc");
    EXPECT_EQ(changes(), 3u);
    act<a::Undo>();
    EXPECT_EQ(get().text(), "");
    act<a::Redo>();
    EXPECT_EQ(get().text(), "abc");
    EXPECT_EQ(get().selection(), (ByteRange{3, 3}));
    // Three letters, one undo and one redo make five: history steps tell the owner just as typing
    // does.
    EXPECT_EQ(changes(), 5u);
    // Undo with nothing left to undo is silent.
    act<a::Undo>();
    // The undo above did change the text and told so; clearing here leaves just the second, empty
    // undo to be judged.
    events.clear();
    act<a::Undo>();
    EXPECT_TRUE(events.empty());
}

TEST_F(Field, TypingAfterAPauseIsANewStepAndBackspaceIsItsOwn) {
    type("a");
    // The one-second pause ends the run, so the undo below takes back "b" alone and leaves "a".
    type("b", 1s);
    act<a::Undo>();
    EXPECT_EQ(get().text(), "a");
    act<a::Redo>();
    act<a::Backspace>();
    EXPECT_EQ(get().text(), "a");
    // Had the Backspace joined the typing before it, this undo would go back past "ab".
    act<a::Undo>();
    EXPECT_EQ(get().text(), "ab");
}

TEST_F(Field, SetTextAlwaysTellsAndKeepsTheHistory) {
    type("x");
    // The text is the same as before, yet a second Changed is expected: one from typing, one from
    // the call.
    with([](TextInput& f, auto& cx) { f.set_text("x", cx); });
    EXPECT_EQ(changes(), 2u);
    with([](TextInput& f, auto& cx) { f.set_text("line\nbreak", cx); });
    EXPECT_EQ(get().text(), "line\nbreak");  // kept even in a single-line field
    // Neither `set_text` made a history entry, so one undo skips both and returns to the state
    // before "x" was typed.
    act<a::Undo>();
    EXPECT_EQ(get().text(), "");  // the entry typing recorded before
}

TEST_F(Field, SelectRefusesBadRangesWithALog) {
    test_support::LogCapture log{"nuvo_component=info"};
    // A two-byte character and "x" make three bytes, and the caret is left at 3. Of the ranges
    // below, 2..1 runs backwards and 0..1 ends inside the first character, so both are refused and
    // the caret stays.
    with([](TextInput& f, auto& cx) { f.set_text("\xC3\xA9x", cx); });
    select(2, 1);
    select(0, 1);
    EXPECT_EQ(get().selection(), (ByteRange{3, 3}));
    const auto logged = log.messages();
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[0], "text input: no selection 2..1 in 3 bytes");
}

TEST_F(Field, CaretBlinksWhileFocusedAndStopsWhenBlurred) {
    with([](TextInput& f, auto& cx) { f.focus_gained(cx); });
    EXPECT_EQ(events.back(), InputEvent::Focused);
    EXPECT_TRUE(get().caret_visible());
    // The caret turns every 530 ms. Stopping at 529 ms and then adding 1 ms pins the turn to the
    // exact millisecond.
    t.advance_clock(529ms);
    EXPECT_TRUE(get().caret_visible());
    t.advance_clock(1ms);
    EXPECT_FALSE(get().caret_visible());
    t.advance_clock(530ms);
    EXPECT_TRUE(get().caret_visible());
    t.advance_clock(530ms);
    EXPECT_FALSE(get().caret_visible());
    // Typing shows the caret and restarts the rhythm.
    type("a", 100ms);
    EXPECT_TRUE(get().caret_visible());
    // Counted from the keystroke, not from the earlier turn: 100 ms of the old period had already
    // gone by, so without a restart the caret would turn after 430 ms more.
    t.advance_clock(529ms);
    EXPECT_TRUE(get().caret_visible());
    t.advance_clock(1ms);
    EXPECT_FALSE(get().caret_visible());
    with([](TextInput& f, auto& cx) { f.focus_lost(cx); });
    EXPECT_EQ(events.back(), InputEvent::Blurred);
    EXPECT_FALSE(get().is_blinking());
    // Whether the caret is shown after a blur is left open; the rule checked is that it no longer
    // changes, even over 2 s, which is more than three blink periods.
    const bool shown = get().caret_visible();
    t.advance_clock(2s);
    EXPECT_EQ(get().caret_visible(), shown);
}

TEST_F(Field, SelectAllKeepsTheBlinkSchedule) {
    with([](TextInput& f, auto& cx) {
        f.set_text("abc", cx);
        f.focus_gained(cx);
    });
    t.advance_clock(300ms);
    act<a::SelectAll>();
    EXPECT_EQ(get().selection(), (ByteRange{0, 3}));
    // 300 + 230 = 530 ms since the focus came, so the caret turns off on the first schedule. Had
    // SelectAll restarted the blink, the caret would still be shown here.
    t.advance_clock(230ms);
    EXPECT_FALSE(get().caret_visible());
}

TEST_F(Field, ReducedMotionShowsASteadyCaret) {
    // Set before the focus arrives, since `focus_gained` is where the blink would start.
    t.app().update_global<theme::Theme>([](theme::Theme& th, ui::App&) { th.reduce_motion = true; });
    with([](TextInput& f, auto& cx) { f.focus_gained(cx); });
    EXPECT_FALSE(get().is_blinking());
    t.advance_clock(2s);
    EXPECT_TRUE(get().caret_visible());
}

TEST_F(Field, BlinkEndsQuietlyWhenTheFieldIsGone) {
    with([](TextInput& f, auto& cx) { f.focus_gained(cx); });
    // Lets the field go while a blink step is still due; the 2 s below carry the clock past that
    // step.
    field = {};
    // Begun after the field is let go and at the most detailed level, so even a trace line from
    // the orphaned blink would fail the test.
    test_support::LogCapture log("trace");
    t.advance_clock(2s);  // nothing to update and no crash
    EXPECT_EQ(log.messages(), std::vector<std::string>{});
}

TEST_F(Field, MotionAndDeletionCrossWholeGraphemes) {
    // The caret starts at byte 20. Left goes to 19, before "b", and the next Left crosses all 18
    // bytes of the family to 1. Right then returns to 19, and Backspace removes 1..19 in one go.
    with([&](TextInput& f, auto& cx) { f.set_text("a" + kFamily + "b", cx); });
    act<a::Left>();
    act<a::Left>();
    EXPECT_EQ(get().selection(), (ByteRange{1, 1}));
    act<a::Right>();
    act<a::Backspace>();
    EXPECT_EQ(get().text(), "ab");
    // Left with a selection only collapses it; SelectLeft moves its head.
    with([](TextInput& f, auto& cx) { f.set_text("abcd", cx); });
    select(1, 3);
    act<a::SelectLeft>();
    EXPECT_EQ(get().selection(), (ByteRange{1, 2}));
    // The caret lands on the selection's start, 1, and not one further left at 0.
    act<a::Left>();
    EXPECT_EQ(get().selection(), (ByteRange{1, 1}));
    // Extending past the anchor turns the selection round.
    act<a::SelectRight>();
    act<a::SelectLeft>();
    // From the anchor at 1 the head went to 2, back to 1, and now to 0. The range is still stored
    // low to high, so `reversed` is what tells that the head is at the start.
    act<a::SelectLeft>();
    EXPECT_EQ(get().selection(), (ByteRange{0, 1}));
    EXPECT_TRUE(get().reversed());
}

TEST_F(Field, WordActions) {
    with([](TextInput& f, auto& cx) { f.set_text("foo bar", cx); });
    // Between "b" and "a": the first WordLeft stops at the start of the same word, 4, and the
    // second at the start of "foo", 0.
    select(5, 5);
    act<a::WordLeft>();
    EXPECT_EQ(get().selection().start, 4u);
    act<a::WordLeft>();
    EXPECT_EQ(get().selection().start, 0u);
    act<a::SelectWordRight>();
    // Going right, a word step stops at the word's end and leaves out the space after it.
    EXPECT_EQ(get().selection(), (ByteRange{0, 3}));
    act<a::End>();
    act<a::DeleteWordLeft>();
    // "bar" goes, but the space before it stays.
    EXPECT_EQ(get().text(), "foo ");
    act<a::Home>();
    act<a::Delete>();
    EXPECT_EQ(get().text(), "oo ");
}

TEST_F(Field, SingleLineUpAndDownGoToTheEnds) {
    with([](TextInput& f, auto& cx) { f.set_text("abc", cx); });
    select(1, 1);
    // There is no row below in a single-line field, so the caret goes from 1 to the text's end at
    // 3.
    act<a::Down>();
    EXPECT_EQ(get().selection(), (ByteRange{3, 3}));
}

TEST_F(Field, EnterSubmitsASingleLineFieldAndBreaksAMultiLineOne) {
    act<a::Enter>();
    // Comparing the whole list shows that Enter sends no Changed with the Submitted.
    EXPECT_EQ(events, std::vector<InputEvent>{InputEvent::Submitted});
    EXPECT_EQ(get().text(), "");
    events.clear();
    // In a single-line field this action counts as handled but neither edits nor submits.
    act<a::Newline>();
    EXPECT_TRUE(events.empty());
    make([](ui::Context<TextInput>& cx) { return TextInput::create(cx).multi_line(1, 3); });
    act<a::Enter>();
    act<a::Newline>();
    // One break from Enter and one from Newline; in a multi-line field submitting takes the
    // separate Submit action.
    EXPECT_EQ(get().text(), "\n\n");
    act<a::Submit>();
    EXPECT_EQ(events.back(), InputEvent::Submitted);
}

TEST_F(Field, ClipboardActions) {
    with([](TextInput& f, auto& cx) { f.set_text("hello world", cx); });
    select(0, 5);
    act<a::Copy>();
    EXPECT_EQ(clipboard.item, "hello");
    act<a::Cut>();
    EXPECT_EQ(get().text(), " world");
    // In a single-line field the carriage return and the line feed each become a space, hence two
    // spaces in the result. A multi-line field turns the pair into one line feed instead.
    clipboard.item = "x\r\ny";
    act<a::Paste>();
    EXPECT_EQ(get().text(), "x  y world");
    clipboard.item.reset();  // an item without text
    act<a::Paste>();
    EXPECT_EQ(get().text(), "x  y world");
}

TEST_F(Field, MaskedFieldRefusesCopyAndCutButPastes) {
    make([](ui::Context<TextInput>& cx) { return TextInput::create(cx).masked(true); });
    with([](TextInput& f, auto& cx) { f.set_text("secret", cx); });
    select(0, 6);
    act<a::Copy>();
    act<a::Cut>();
    // Both actions were reported as handled, yet nothing reached the clipboard and the cut removed
    // nothing. The selection 0..6 also survived, which is why the paste below replaces the whole
    // text.
    EXPECT_FALSE(clipboard.item);
    EXPECT_EQ(get().text(), "secret");
    clipboard.item = "new";
    act<a::Paste>();
    EXPECT_EQ(get().text(), "new");
}

// A paste waits for the clipboard's answer without holding the field up, and
// lands where the caret was; what is typed meanwhile follows it. An answer
// without text pastes nothing, and when there is a reason a warning tells it
// and the application is told, to tell the user.
TEST_F(Field, APasteLandsWhenTheClipboardAnswers) {
    using Failure = ui::ClipboardRead::Failure;
    // `warning` is null when the log must hold no warning, and `told` is empty when the
    // application must not be told. The two go together: a text or an empty clipboard is silent,
    // the other endings are not. In the oversize case 70 << 20 is 73400320 bytes, against a limit
    // of 64 MiB, or 67108864.
    struct Case {
        const char* what;
        std::optional<ui::ClipboardRead> answer;  // none: the reader ends without answering
        const char* text;
        const char* warning;
        std::optional<ui::ClipboardRead::Kind> told;
    };
    const Case cases[] = {
        {"text", ui::ClipboardRead::of_text("xy"), "abxy!", nullptr, std::nullopt},
        {"no text", ui::ClipboardRead::empty(), "ab!", nullptr, std::nullopt},
        {"not text", ui::ClipboardRead::not_text("the owner of CLIPBOARD has no text to give"), "ab!",
         "text input: nothing pasted: the owner of CLIPBOARD has no text to give", ui::ClipboardRead::Kind::NotText},
        {"too large", ui::ClipboardRead::too_large(std::size_t{70} << 20), "ab!",
         "text input: nothing pasted: the clipboard holds 73400320 bytes or more, past the 64 MiB a paste takes",
         ui::ClipboardRead::Kind::TooLarge},
        {"failed", ui::ClipboardRead::failed(Failure::NoAnswer, "the owner of CLIPBOARD did not answer within 3000 ms"),
         "ab!", "text input: nothing pasted: the owner of CLIPBOARD did not answer within 3000 ms",
         ui::ClipboardRead::Kind::Failed},
        {"no answer", std::nullopt, "ab!", "text input: nothing pasted: the clipboard's reader ended",
         ui::ClipboardRead::Kind::Failed},
    };
    std::vector<ui::ClipboardRead::Kind> told;
    std::vector<uint64_t> told_in;
    t.app().set_global(PasteFailures{.tell = [&](const ui::ClipboardRead& read, ui::WindowId window, ui::App&) {
        told.push_back(read.kind);
        told_in.push_back(window.value);
    }});
    // Told with the window the field was last drawn in, where the notice is said.
    with([](TextInput& f, auto&) { f.set_window(ui::WindowId{7}); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One capture per case, so that a warning from an earlier case is not counted in this one.
        test_support::LogCapture log;
        told.clear();
        told_in.clear();
        with([](TextInput& f, auto& cx) { f.set_text("ab", cx); });
        select(2, 2);
        LaterClipboard later;
        with([&](TextInput& f, auto& cx) { EXPECT_TRUE(f.handle(a::Paste{}, &later, cx)); });
        // Must stop the test on failure, because `asked[0]` is used below.
        ASSERT_EQ(later.asked.size(), 1U);
        // What is typed meanwhile waits behind the paste.
        type("!");
        EXPECT_EQ(get().text(), "ab");
        if (c.answer) later.asked[0](*c.answer);
        // Drops the reader's callback. In the case without an answer this is what ends the read,
        // and the field must then stop waiting and report a failure.
        later.asked.clear();
        // The answer is taken up by queued work, so the text is not checked until that has run.
        t.run_until_parked();
        EXPECT_EQ(get().text(), c.text);
        EXPECT_TRUE(c.warning ? log.one_warning(c.warning) : log.no_warning());
        if (c.told) {
            EXPECT_EQ(told, std::vector{*c.told});
            EXPECT_EQ(told_in, std::vector<uint64_t>{7});
        } else {
            EXPECT_TRUE(told.empty());
        }
    }
}

// Keys and typed text given while a paste waits land after it, in the order
// they came, edits and motion alike; a Copy among them copies what is selected
// then. Further pastes meanwhile are ignored: one read of the clipboard, not
// ten behind an owner that stalls.
TEST_F(Field, WhatComesWhileAPasteWaitsLandsAfterItInOrder) {
    test_support::LogCapture log("nuvo_component=info");
    with([](TextInput& f, auto& cx) { f.set_text("ab", cx); });
    select(2, 2);
    LaterClipboard later;
    // Like `act`, but every action gets the late clipboard, so the Copy given during the wait
    // writes there too.
    auto act_on = [&](const ui::Action& action) {
        with([&](TextInput& f, auto& cx) { EXPECT_TRUE(f.handle(action, &later, cx)); });
    };
    act_on(a::Paste{});
    EXPECT_TRUE(get().paste_waits());
    type("c");
    act_on(a::Left{});
    type("d");
    act_on(a::SelectLeft{});
    act_on(a::Copy{});
    // These nine join no queue: the count of reads stays at one and the log gets nine lines.
    for (int i = 0; i < 9; ++i) act_on(a::Paste{});
    act_on(a::End{});
    type("!");
    EXPECT_EQ(get().text(), "ab");
    EXPECT_EQ(later.asked.size(), 1U);
    EXPECT_EQ(log.count("text input: a paste while another waits is ignored"), 9U);

    events.clear();
    later.asked[0](ui::ClipboardRead::of_text("XY"));
    t.run_until_parked();
    EXPECT_FALSE(get().paste_waits());
    // Replay after "abXY": "c" gives "abXYc", Left puts the caret before "c", "d" gives "abXYdc",
    // SelectLeft selects "d", Copy takes it, and End brings "!" to the end.
    EXPECT_EQ(get().text(), "abXYdc!");
    EXPECT_EQ(later.written, "d");
    // The paste and each typed letter are edits of their own.
    EXPECT_EQ(changes(), 4U);
    // Undo takes back the typing first, then the paste.
    act<a::Undo>();
    // One undo removes all three letters, though moves came between them, and stops at the paste,
    // which is a step of its own.
    EXPECT_EQ(get().text(), "abXY");
    act<a::Undo>();
    EXPECT_EQ(get().text(), "ab");
}

// A paste given up (the user's Escape) lets what waited behind it go on at
// once, gives its read up, and its late answer pastes nothing; the next paste
// reads again.
TEST_F(Field, APasteGivenUpLetsWhatWaitedGoOn) {
    test_support::LogCapture log("nuvo_component=info");
    LaterClipboard later;
    with([&](TextInput& f, auto& cx) { EXPECT_TRUE(f.handle(a::Paste{}, &later, cx)); });
    type("a");
    act<a::Backspace>();
    type("b");
    EXPECT_EQ(get().text(), "");
    // The queue runs inside this call: "a", Backspace and "b" leave "b" with no need to run the
    // app first.
    with([](TextInput& f, auto& cx) { EXPECT_TRUE(f.give_up_paste(cx)); });
    EXPECT_EQ(get().text(), "b");
    EXPECT_EQ(later.given_up, 1U);
    EXPECT_EQ(log.count("text input: the paste is given up; what waited behind it goes on"), 1U);
    // With no paste waiting there is nothing to give up, and the result says so.
    with([](TextInput& f, auto& cx) { EXPECT_FALSE(f.give_up_paste(cx)); });

    // The clipboard still holds the callback of the abandoned read, so a late answer can be
    // played; the field must ignore it.
    later.asked[0](ui::ClipboardRead::of_text("late"));
    t.run_until_parked();
    EXPECT_EQ(get().text(), "b");
    with([&](TextInput& f, auto& cx) { EXPECT_TRUE(f.handle(a::Paste{}, &later, cx)); });
    // Two, as the first request was never cleared from the list: the new paste made a read of its
    // own, answered at index 1.
    ASSERT_EQ(later.asked.size(), 2U);
    later.asked[1](ui::ClipboardRead::of_text("!"));
    t.run_until_parked();
    EXPECT_EQ(get().text(), "b!");
}

// What its owner holds behind a paste (a commit of the field's text) runs in
// its place among the keys given meanwhile, once the paste has ended, and
// hears how it ended: a text or an empty clipboard landed; a read that found
// nothing it could paste failed, and the user was told why; Escape gave it up.
TEST_F(Field, WhatTheOwnerHoldsBehindAPasteRunsInOrderAndHearsHowItEnded) {
    using Failure = ui::ClipboardRead::Failure;
    struct Case {
        const char* what;
        std::optional<ui::ClipboardRead> answer;  // none: given up
        PasteEnd end;
        const char* seen;  // the text when the held step ran
    };
    const Case cases[] = {
        {"text", ui::ClipboardRead::of_text("P"), PasteEnd::Landed, "aPb"},
        {"empty", ui::ClipboardRead::empty(), PasteEnd::Landed, "ab"},
        {"not text", ui::ClipboardRead::not_text("an image"), PasteEnd::Failed, "ab"},
        {"no answer", ui::ClipboardRead::failed(Failure::NoAnswer, "no answer within 3000 ms"), PasteEnd::Failed, "ab"},
        {"given up", std::nullopt, PasteEnd::GivenUp, "ab"},
    };
    std::vector<std::string> told;
    t.app().set_global(
        PasteFailures{.tell = [&](const ui::ClipboardRead&, ui::WindowId, ui::App&) { told.push_back("failure"); }});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        told.clear();
        with([](TextInput& f, auto& cx) { f.set_text("a", cx); });
        select(1, 1);
        with([](TextInput& f, auto&) {
            // With no paste waiting the step is refused and not kept, and the caller learns it
            // from the false. Here running it at any time is a failure.
            EXPECT_FALSE(f.after_paste([](PasteEnd, TextInput&, auto&) { ADD_FAILURE() << "held with no paste"; }));
        });
        LaterClipboard later;
        with([&](TextInput& f, auto& cx) { EXPECT_TRUE(f.handle(a::Paste{}, &later, cx)); });
        type("b");
        with([&](TextInput& f, auto&) {
            // The step is queued between "b" and "c", so it sees the "b" but not the "c". With the
            // answer "P" that is "aPb", and "c" follows to make "aPbc".
            EXPECT_TRUE(f.after_paste([&, c](PasteEnd end, TextInput& held, auto&) {
                EXPECT_EQ(end, c.end);
                EXPECT_EQ(held.text(), c.seen);
                told.push_back("held");
            }));
        });
        type("c");
        EXPECT_TRUE(told.empty());
        if (c.answer) {
            later.asked.at(0)(*c.answer);
            t.run_until_parked();
        } else {
            with([](TextInput& f, auto& cx) { EXPECT_TRUE(f.give_up_paste(cx)); });
        }
        // The order matters for a failed paste: the user is told why before the held step hears
        // that it failed.
        EXPECT_EQ(told, c.end == PasteEnd::Failed ? (std::vector<std::string>{"failure", "held"})
                                                  : std::vector<std::string>{"held"});
        EXPECT_EQ(get().text(), std::string(c.seen) + "c");
    }
}

// A paste that keeps the field waiting kLongWait is told to the application
// (PasteWaits), once, and its end is told however it ends, the field's end
// included; a paste that ends sooner tells nothing. Each field is told apart.
TEST_F(Field, APasteThatWaitsLongIsToldUntilItEnds) {
    using Pending = ui::PendingPaste<int>;
    std::vector<std::string> told;
    t.app().set_global(PasteWaits{
        .waits = [&](uint64_t field, ui::WindowId window,
                     ui::App&) { told.push_back(fmt::format("waits {} in {}", field, window.value)); },
        .ended = [&](uint64_t field, ui::App&) { told.push_back(fmt::format("ended {}", field)); },
    });
    enum class End : uint8_t { Lands, Fails, GivenUp, FieldGone };
    struct Case {
        const char* what;
        End end;
    };
    const Case cases[] = {
        {"lands", End::Lands}, {"fails", End::Fails}, {"given up", End::GivenUp}, {"the field gone", End::FieldGone}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new field for each round, so the id in the messages belongs to this round's paste.
        make([](ui::Context<TextInput>& cx) { return TextInput::create(cx); });
        with([](TextInput& f, auto&) { f.set_window(ui::WindowId{7}); });
        // Taken now because the last case empties `field` before the final comparison.
        const std::string id = std::to_string(field.id().value);
        told.clear();
        LaterClipboard later;
        with([&](TextInput& f, auto& cx) { EXPECT_TRUE(f.handle(a::Paste{}, &later, cx)); });
        // Lets the work the paste queued get going before the clock moves, so the wait is measured
        // from here.
        t.run_until_parked();
        t.advance_clock(Pending::kLongWait - 1ms);
        EXPECT_TRUE(told.empty());
        t.advance_clock(1ms);
        EXPECT_EQ(told, std::vector<std::string>{"waits " + id + " in 7"});
        // Ten more long waits go by without a second message: the notice is given once, not at
        // intervals.
        t.advance_clock(Pending::kLongWait * 10);
        EXPECT_EQ(told.size(), 1u) << "said once";
        switch (c.end) {
            case End::Lands: later.asked.at(0)(ui::ClipboardRead::of_text("P")); break;
            case End::Fails: later.asked.at(0)(ui::ClipboardRead::not_text("an image")); break;
            case End::GivenUp: with([](TextInput& f, auto& cx) { EXPECT_TRUE(f.give_up_paste(cx)); }); break;
            case End::FieldGone:
                // The test lets go of both its subscription and its handle, which ends the field
                // with its paste still unanswered.
                sub = {};
                field = {};
                break;
        }
        t.run_until_parked();
        // Exactly one start and one end with the same id, whichever way the paste ended.
        EXPECT_EQ(told, (std::vector<std::string>{"waits " + id + " in 7", "ended " + id}));
    }

    // Answered sooner, nothing is told.
    make([](ui::Context<TextInput>& cx) { return TextInput::create(cx); });
    told.clear();
    LaterClipboard later;
    with([&](TextInput& f, auto& cx) { EXPECT_TRUE(f.handle(a::Paste{}, &later, cx)); });
    t.run_until_parked();
    t.advance_clock(Pending::kLongWait - 1ms);
    // Answered 1 ms before the limit. The clock then runs well past it, to show that the notice
    // was called off and that no lone "ended" is sent either.
    later.asked.at(0)(ui::ClipboardRead::of_text("P"));
    t.run_until_parked();
    t.advance_clock(Pending::kLongWait * 2);
    EXPECT_TRUE(told.empty());
    EXPECT_EQ(get().text(), "P");
}

// A long paste is made ready (line breaks, filter) off the UI thread: the
// action returns before the text lands, and what is typed meanwhile follows it.
TEST_F(Field, ALongPasteLandsOnceItIsMadeReadyOffTheUiThread) {
    make([](ui::Context<TextInput>& cx) { return TextInput::create(cx).multi_line(3, 6); });
    std::string pasted, expected;
    // Each turn adds 6 bytes to the paste and 5 to the expected text, as each break shrinks to one
    // line feed: 120000 bytes in, 100000 out.
    for (int i = 0; i < 20'000; ++i) {
        pasted += "line\r\n";
        expected += "line\n";
    }
    clipboard.item = pasted;
    act<a::Paste>();
    // The clipboard has its text at hand, so what is still awaited here is the preparation, not
    // the read.
    EXPECT_TRUE(get().paste_waits());
    EXPECT_EQ(get().text(), "");
    // Typed before the text is ready: `type` would let the clock run it.
    with([&](TextInput& f, auto& cx) { f.ime_replace_text(std::nullopt, "!", cx); });
    EXPECT_EQ(get().text(), "");
    t.run_until_parked();
    EXPECT_FALSE(get().paste_waits());
    // Compared as a plain truth so that a failure does not print two texts of 100000 characters.
    EXPECT_TRUE(get().text() == expected + "!");
    // The first undo takes back the "!", the second the whole paste.
    act<a::Undo>();
    act<a::Undo>();
    EXPECT_EQ(get().text(), "");
}

TEST_F(Field, LimitAndFilterApplyToPaste) {
    make([](ui::Context<TextInput>& cx) { return TextInput::create(cx).max_chars(5); });
    with([](TextInput& f, auto& cx) { f.set_text("abcd", cx); });
    clipboard.item = "123";
    act<a::Paste>();
    // Four characters of five are used, so "1" still fits and "23" is cut off; the paste is
    // shortened, not refused.
    EXPECT_EQ(get().text(), "abcd1");
    make([](ui::Context<TextInput>& cx) {
        return TextInput::create(cx).filter([](char32_t c) { return c >= '0' && c <= '9'; });
    });
    with([](TextInput& f, auto& cx) { f.set_text("99", cx); });
    select(0, 2);
    clipboard.item = "ab";
    act<a::Paste>();
    // The filter drops both letters, but the paste still replaces the selected "99", so the field
    // ends up empty.
    EXPECT_EQ(get().text(), "");
}

TEST_F(Field, PointerClicksSelectWordsAndLines) {
    // Byte positions: "foo" 0..3, spaces 3..6, "bar" 6..9, the line feed at 9, "next" 10..14.
    with([](TextInput& f, auto& cx) { f.set_text("foo   bar\nnext", cx); });
    with([](TextInput& f, auto& cx) { f.mouse_down(4, 2, false, cx); });
    // A double click inside the spaces takes the whole run of them, and unlike a single press it
    // starts no drag.
    EXPECT_EQ(get().selection(), (ByteRange{3, 6}));
    EXPECT_FALSE(get().is_selecting());
    with([](TextInput& f, auto& cx) { f.mouse_down(4, 3, false, cx); });
    // A triple click takes the line without its line feed.
    EXPECT_EQ(get().selection(), (ByteRange{0, 9}));
    // At the very end there is no word under the pointer, so the double click just places the
    // caret.
    with([](TextInput& f, auto& cx) { f.mouse_down(14, 2, false, cx); });
    EXPECT_EQ(get().selection(), (ByteRange{14, 14}));
    // A press starts a drag; moves extend it; the release ends it.
    with([](TextInput& f, auto& cx) { f.mouse_down(2, 1, false, cx); });
    EXPECT_TRUE(get().is_selecting());
    with([](TextInput& f, auto& cx) { f.mouse_drag(7, cx); });
    EXPECT_EQ(get().selection(), (ByteRange{2, 7}));
    with([](TextInput& f, auto& cx) { f.mouse_up(cx); });
    // The button is already up, so this move is ignored and the end stays at 7 instead of going to
    // 9.
    with([](TextInput& f, auto& cx) { f.mouse_drag(9, cx); });
    EXPECT_EQ(get().selection(), (ByteRange{2, 7}));
    // Shift-click extends; a right click inside the selection keeps it.
    with([](TextInput& f, auto& cx) { f.mouse_down(1, 1, true, cx); });
    // The anchor stays at 2, where the press was, and the head moves from 7 to 1.
    EXPECT_EQ(get().selection(), (ByteRange{1, 2}));
    // Position 2 is the selection's end, which still counts as inside; 5, below, does not.
    with([](TextInput& f, auto& cx) { f.right_mouse_down(2, cx); });
    EXPECT_EQ(get().selection(), (ByteRange{1, 2}));
    with([](TextInput& f, auto& cx) { f.right_mouse_down(5, cx); });
    EXPECT_EQ(get().selection(), (ByteRange{5, 5}));
}

TEST_F(Field, LosingTheFocusEndsADrag) {
    with([](TextInput& f, auto& cx) {
        f.set_text("abc", cx);
        f.focus_gained(cx);
        // The button goes down and is never released. A drag that outlived the blur would let the
        // next pointer move change the selection.
        f.mouse_down(1, 1, false, cx);
        f.focus_lost(cx);
    });
    EXPECT_FALSE(get().is_selecting());
    with([](TextInput& f, auto& cx) { f.focus_gained(cx); });
    EXPECT_FALSE(get().is_selecting());
}

TEST_F(Field, CompositionTellsOnceAtTheCommit) {
    const std::string ni = "\xE3\x81\xAB", ho = "\xE3\x81\xBB";
    int resets = 0;
    with([&](TextInput& f, auto&) { f.on_composition_reset([&] { ++resets; }); });
    with([&](TextInput& f, auto& cx) { f.ime_replace_and_mark(std::nullopt, "n", std::nullopt, cx); });
    // With no range given, the new text replaces the marked "n" rather than following it.
    with([&](TextInput& f, auto& cx) { f.ime_replace_and_mark(std::nullopt, ni + ho, std::nullopt, cx); });
    EXPECT_EQ(changes(), 0u);
    // `committed` leaves out what is still being composed, and the owner has heard of no change so
    // far.
    EXPECT_EQ(get().committed(), "");
    type(ni + ho);
    EXPECT_EQ(changes(), 1u);
    EXPECT_EQ(resets, 0);  // the platform ended this one itself
    act<a::Undo>();
    // The whole composition is one undo step; the passing "n" left no step of its own.
    EXPECT_EQ(get().text(), "");
}

TEST_F(Field, FieldDroppingACompositionResetsThePlatformOne) {
    int resets = 0;
    with([&](TextInput& f, auto&) { f.on_composition_reset([&] { ++resets; }); });
    type("a");
    auto mark = [&] {
        with([&](TextInput& f, auto& cx) { f.ime_replace_and_mark(std::nullopt, "n", std::nullopt, cx); });
    };
    mark();
    // An undo cannot keep a composition going, so the field drops it and calls the hook for the
    // platform to do likewise.
    act<a::Undo>();
    EXPECT_EQ(resets, 1);
    EXPECT_FALSE(get().state().marked);
    mark();
    with([](TextInput& f, auto& cx) { f.set_text("z", cx); });
    EXPECT_EQ(resets, 2);
    // Losing the focus commits what was composed, so the next key cannot replace it.
    with([](TextInput& f, auto& cx) { f.focus_gained(cx); });
    mark();
    events.clear();
    with([](TextInput& f, auto& cx) { f.focus_lost(cx); });
    EXPECT_EQ(resets, 3);
    EXPECT_EQ(get().text(), "zn");
    EXPECT_FALSE(get().state().marked);
    // The commit is told before the blur, so an owner that reads the text on Blurred already has
    // "zn".
    EXPECT_EQ(events, (std::vector<InputEvent>{InputEvent::Changed, InputEvent::Blurred}));
}

TEST_F(Field, SetTextDuringACompositionGivesTheTransformTheCommittedText) {
    std::vector<std::string> seen;
    make([&](ui::Context<TextInput>& cx) {
        // Records the base text it is handed and admits the new text unchanged, so the test can
        // see what each call started from.
        return TextInput::create(cx).transform([&](std::string_view base, ByteRange, std::string_view admitted) {
            seen.emplace_back(base);
            return std::pair<std::string, size_t>(std::string(admitted), admitted.size());
        });
    });
    int resets = 0;
    with([&](TextInput& f, auto&) { f.on_composition_reset([&] { ++resets; }); });
    with([](TextInput& f, auto& cx) { f.set_text("ab", cx); });
    with([](TextInput& f, auto& cx) { f.ime_replace_and_mark(std::nullopt, "n", std::nullopt, cx); });
    EXPECT_EQ(get().text(), "abn");
    with([](TextInput& f, auto& cx) { f.set_text("x", cx); });
    // Two calls, one for each `set_text`; marking "n" made none. The second base is "ab" and not
    // "abn", as text under composition is no part of the committed text.
    EXPECT_EQ(seen, (std::vector<std::string>{"", "ab"}));
    EXPECT_EQ(get().text(), "x");
    EXPECT_FALSE(get().state().marked);
    EXPECT_EQ(resets, 1);
}

TEST_F(Field, DisabledFieldRefusesEditsAndClicksButMoves) {
    make([](ui::Context<TextInput>& cx) { return TextInput::create(cx).disabled(true); });
    // Disabling stops the user's edits, not the owner's: this call still sets the text and leaves
    // the caret at 3.
    with([](TextInput& f, auto& cx) { f.set_text("abc", cx); });
    type("x");
    act<a::Backspace>();
    EXPECT_EQ(get().text(), "abc");
    act<a::Left>();
    // Moving by key still works, from 3 to 2, while the click at 0 below is ignored.
    EXPECT_EQ(get().selection(), (ByteRange{2, 2}));
    with([](TextInput& f, auto& cx) { f.mouse_down(0, 1, false, cx); });
    EXPECT_EQ(get().selection(), (ByteRange{2, 2}));
}

TEST(FieldBuilder, EmptyRowRangeStopsTheProgram) {
    ui::headless::TestApp t;
    // The statement runs in a child process, so its abort does not end the test run. The message
    // is matched as a regular expression, where each dot stands for any character.
    EXPECT_DEATH(t.app().new_entity<TextInput>(
                     [](ui::Context<TextInput>& cx) { return TextInput::create(cx).multi_line(3, 2); }),
                 "text rows 3..=2 are empty");
}

}  // namespace
}  // namespace nuvo_component::forms::text
