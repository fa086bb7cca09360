// Modes, cursor styles, screens, kitty keyboard flags, replies and reset.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "term_fixture.h"

namespace vt::test {
namespace {

// Walks the engine's own mode table, so a mode added there is covered without touching this test.
// An entry gets a new terminal, is checked against its default, then is set and queried, then
// reset and queried. Both the mode bit and the written reply are compared, so a mode that is
// stored but not reported fails too.
TEST(Modes, TableRoundTripsThroughSetResetAndDecrqm) {
    for (const ModeEntry& e : kModes) {
        SCOPED_TRACE(e.number);
        TermFixture f;
        // Private modes carry a question mark after the bracket, in the request and in the reply
        // alike; the same number without it names a different mode.
        const std::string q = e.dec ? "?" : "";
        const std::string n = std::to_string(e.number);
        EXPECT_EQ(f.term.mode().has(e.mode), e.default_on);
        // DECCOLM takes effect only while mode 40 allows it.
        if (e.mode == Mode::ColumnMode) f.feed("\x1b[?40h");
        f.feed("\x1b[" + q + n + "h\x1b[" + q + n + "$p");
        EXPECT_TRUE(f.term.mode().has(e.mode));
        f.feed("\x1b[" + q + n + "l\x1b[" + q + n + "$p");
        EXPECT_FALSE(f.term.mode().has(e.mode));
        // The listener keeps what was written since the terminal was made, so the two replies are
        // compared as one string: 1 for set comes first, then 2 for reset.
        EXPECT_EQ(f.listener->written(), "\x1b[" + q + n + ";1$y\x1b[" + q + n + ";2$y");
    }
}

// Tracking modes exclude one another, and so do encodings, but resets differ. Resetting 1000 while
// 1003 is on turns tracking off, whereas resetting 1005 while 1006 is on changes nothing: an
// encoding goes only when its own number is reset.
TEST(Modes, MouseTrackingAndEncodingAreEachOneSetting) {
    struct Case {
        const char* name;
        std::string input;
        std::vector<Mode> on;
    };
    const Case cases[] = {
        {"a later tracking mode replaces the earlier", "\x1b[?1000h\x1b[?1002h", {Mode::MouseDrag}},
        {"resetting another tracking mode turns tracking off", "\x1b[?1003h\x1b[?1000l", {}},
        {"tracking and encoding are apart", "\x1b[?1000;1006h", {Mode::MouseClick, Mode::SgrMouse}},
        {"a later encoding replaces the earlier", "\x1b[?1006h\x1b[?1005h", {Mode::Utf8Mouse}},
        {"resetting another encoding leaves the one in force", "\x1b[?1006h\x1b[?1005l", {Mode::SgrMouse}},
        {"urxvt replaces sgr", "\x1b[?1006;1015h", {Mode::UrxvtMouse}},
        {"sgr replaces urxvt", "\x1b[?1015;1006h", {Mode::SgrMouse}},
        {"resetting urxvt leaves sgr", "\x1b[?1006h\x1b[?1015l", {Mode::SgrMouse}},
        {"resetting the encoding in force turns it off", "\x1b[?1015h\x1b[?1015l", {}},
    };
    // The expectation is checked against the full list of mouse modes, not just those in the case,
    // so a replaced mode that stays set beside its successor is caught.
    const Mode all[] = {Mode::MouseX10,  Mode::MouseClick, Mode::MouseDrag, Mode::MouseMotion,
                        Mode::Utf8Mouse, Mode::SgrMouse,   Mode::UrxvtMouse};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TermFixture f;
        f.feed(c.input);
        for (Mode m : all) {
            const bool want = std::find(c.on.begin(), c.on.end(), m) != c.on.end();
            EXPECT_EQ(f.term.mode().has(m), want) << static_cast<uint32_t>(m);
        }
    }
}

// DECRQM answers what xterm answers for the modes both implement, after
// the sequences that change them.
TEST(Modes, DecrqmAnswersAsXtermDoes) {
    struct Case {
        const char* name;
        std::string input;
        std::string asked;
        std::string answer;
    };
    const Case cases[] = {
        {"the encoding set last is the one reported", "\x1b[?1006;1015h", "\x1b[?1006$p\x1b[?1015$p",
         "\x1b[?1006;2$y\x1b[?1015;1$y"},
        {"and the other way round", "\x1b[?1015;1006h", "\x1b[?1006$p\x1b[?1015$p", "\x1b[?1006;1$y\x1b[?1015;2$y"},
        {"utf8 after urxvt", "\x1b[?1015h\x1b[?1005h", "\x1b[?1005$p\x1b[?1015$p", "\x1b[?1005;1$y\x1b[?1015;2$y"},
        {"the cursor save of 1048 is always there", "", "\x1b[?1048$p", "\x1b[?1048;1$y"},
        {"after saving through 1048", "\x1b[?1048h", "\x1b[?1048$p", "\x1b[?1048;1$y"},
        {"after restoring through 1048", "\x1b[?1048l", "\x1b[?1048$p", "\x1b[?1048;1$y"},
        {"soft reset clears reverse wraparound", "\x1b[?45h\x1b[!p", "\x1b[?45$p", "\x1b[?45;2$y"},
        {"soft reset keeps the mouse", "\x1b[?1000;1006h\x1b[!p", "\x1b[?1000$p\x1b[?1006$p",
         "\x1b[?1000;1$y\x1b[?1006;1$y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TermFixture f;
        f.feed(c.input);
        // Drops what the setup sequences raised, so that only replies to the queries are compared.
        f.listener->events.clear();
        f.feed(c.asked);
        EXPECT_EQ(f.listener->written(), c.answer);
    }
}

// Zero is the DECRQM value for a mode that is not recognised. The reply must still repeat the
// question mark for the private form and leave it out for the ANSI form, so the program can match
// it to its request.
TEST(Modes, DecrqmOfAnUnknownModeAnswersNotRecognised) {
    TermFixture f;
    f.feed("\x1b[?4242$p\x1b[4242$p");
    EXPECT_EQ(f.listener->written(), "\x1b[?4242;0$y\x1b[4242;0$y");
}

// With mode 20 set, the bare line feed also moves to column 0. Without it "cd" would begin under
// column 2 and the screen would read "ab", then two spaces and "cd".
TEST(Modes, LineFeedNewLineAlsoReturns) {
    TermFixture f;
    f.feed("\x1b[20hab\ncd");
    EXPECT_EQ(f.screen(), "ab\ncd");
}

TEST(Cursor, HiddenByDectcemIsRenderedHidden) {
    TermFixture f;
    f.feed("\x1b[?25l");
    EXPECT_EQ(f.term.render_cursor().shape, CursorShape::Hidden);
    f.feed("\x1b[?25h");
    EXPECT_EQ(f.term.render_cursor().shape, CursorShape::Block);
}

// The steps share one terminal, so their order matters: mode 12 changes only the blinking of the
// style left by the step before, and the event count is a running total.
TEST(Cursor, DecscusrAndMode12ChangeTheStyleAndReportBlinking) {
    Options o;
    // A steady beam differs from the built-in block, so the step that sends style 0 proves a
    // return to the configured default and not to a fixed one.
    o.default_cursor_style = CursorStyle{CursorShape::Beam, false};
    TermFixture f({10, 5}, o);
    struct Step {
        const char* input;
        CursorStyle style;
        std::size_t blink_events;  // total so far
    };
    // An event is due only when blinking changes. Style 0 goes from blinking to steady beam and
    // brings the total to 6; style 2 then changes the shape to a block but stays steady, so the
    // total remains 6.
    const Step steps[] = {
        {"\x1b[1 q", {CursorShape::Block, true}, 1},  {"\x1b[4 q", {CursorShape::Underline, false}, 2},
        {"\x1b[5 q", {CursorShape::Beam, true}, 3},   {"\x1b[?12l", {CursorShape::Beam, false}, 4},
        {"\x1b[?12h", {CursorShape::Beam, true}, 5},  {"\x1b[0 q", {CursorShape::Beam, false}, 6},
        {"\x1b[2 q", {CursorShape::Block, false}, 6},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.input);
        f.feed(s.input);
        EXPECT_EQ(f.term.cursor_style(), s.style);
        EXPECT_EQ(f.listener->of<events::CursorBlinkingChange>().size(), s.blink_events);
    }
}

// Visits the alternate screen twice per mode number. The first visit leaves text behind, which
// makes it visible whether the second one starts empty.
TEST(Screens, AlternateScreenKeepsThePrimaryAndHasNoScrollback) {
    struct Case {
        const char* mode;
        bool restores_cursor;
        bool alt_cleared_on_entry;
    };
    const Case cases[] = {{"47", false, false}, {"1047", false, false}, {"1049", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        TermFixture f({10, 3});
        f.feed("\x1b[?" + std::string(c.mode) + "h\x1b[Hold\x1b[?" + c.mode + "l");  // leaves text in the alt screen
        // Row 2, column 3 in the sequence is pt(1, 2) here, since points count from zero. This is
        // the position that 1049 must bring back.
        f.feed("\x1b[Hprimary\x1b[2;3H");
        f.feed("\x1b[?" + std::string(c.mode) + "h");
        EXPECT_TRUE(f.term.is_alt_screen());
        EXPECT_TRUE(f.term.mode().has(Mode::AltScreen));
        // 1047 is named apart from the flag because it clears the alternate screen on leaving, not
        // on entry; either way the second visit starts blank. For 47 the content is left
        // unchecked.
        if (c.alt_cleared_on_entry || std::string(c.mode) == "1047") {
            EXPECT_EQ(f.screen(), "");
        }
        // Five lines on a three-row screen scroll twice, which on the primary screen would add to
        // the history; here it must stay empty.
        f.feed("\x1b[Halt\r\n1\r\n2\r\n3\r\n4");
        EXPECT_EQ(f.term.history_size(), 0u);
        f.feed("\x1b[?" + std::string(c.mode) + "l");
        EXPECT_FALSE(f.term.is_alt_screen());
        EXPECT_EQ(f.screen(), "primary");
        if (c.restores_cursor) {
            EXPECT_EQ(f.cursor(), pt(1, 2));
        }
    }
}

// Push adds an entry, while the set form edits the top one in place. From 31, removing 2 gives 29,
// adding 2 gives 31 again and replacing gives 4. Because no entry was added by those edits, a
// single pop later uncovers the 1 pushed first.
TEST(Kitty, FlagsPushPopSetAndQueryPerScreen) {
    TermFixture f;
    f.feed("\x1b[>1u");
    EXPECT_EQ(f.term.kitty_flags(), 1);
    f.feed("\x1b[>31u");
    EXPECT_EQ(f.term.kitty_flags(), 31);
    f.feed("\x1b[=2;3u");  // remove 2
    EXPECT_EQ(f.term.kitty_flags(), 29);
    f.feed("\x1b[=2;2u");  // add 2
    EXPECT_EQ(f.term.kitty_flags(), 31);
    f.feed("\x1b[=4;1u");  // replace
    EXPECT_EQ(f.term.kitty_flags(), 4);
    f.feed("\x1b[?u");
    EXPECT_EQ(f.listener->written(), "\x1b[?4u");
    // The alternate screen has its own stack.
    f.feed("\x1b[?1049h");
    EXPECT_EQ(f.term.kitty_flags(), 0);
    f.feed("\x1b[>8u");
    EXPECT_EQ(f.term.kitty_flags(), 8);
    // Leaving the alternate screen must uncover the primary stack as it was, with 4 on top,
    // although 8 was pushed meanwhile.
    f.feed("\x1b[?1049l");
    EXPECT_EQ(f.term.kitty_flags(), 4);
    f.feed("\x1b[<u");
    EXPECT_EQ(f.term.kitty_flags(), 1);
    f.feed("\x1b[<5u");  // popping past the bottom leaves no flags
    EXPECT_EQ(f.term.kitty_flags(), 0);
}

// Pushes beyond the stack's capacity must still land: the last value is 99 % 32 = 3, and it is the
// one in force. Popping far more entries than were pushed ends at no flags.
TEST(Kitty, FullStackEvictsTheOldest) {
    TermFixture f;
    for (int i = 0; i < 100; ++i) f.feed("\x1b[>" + std::to_string(i % 32) + "u");
    EXPECT_EQ(f.term.kitty_flags(), 99 % 32);
    f.feed("\x1b[<1000u");
    EXPECT_EQ(f.term.kitty_flags(), 0);
}

// With the option off, both the push and the query are swallowed. The silence matters, since
// programs take a reply to the query as a sign that the protocol is supported.
TEST(Kitty, OptionOffIgnoresTheProtocol) {
    Options o;
    o.kitty_keyboard = false;
    TermFixture f({10, 5}, o);
    f.feed("\x1b[>1u\x1b[?u");
    EXPECT_EQ(f.term.kitty_flags(), 0);
    EXPECT_EQ(f.listener->written(), "");
}

TEST(Replies, AnswerQueries) {
    struct Case {
        const char* name;
        std::string input;
        std::string reply;
        // Columns come first, then rows, while the text-area reply gives rows first: 8;5;10. The
        // page case needs a larger screen because row 7 does not exist on five rows.
        TermSize size = {10, 5};
    };
    // In origin mode, positions are relative to the scroll region in both directions: with the
    // region starting at row 2, moving to 2;2 lands on the third screen row, yet the report says
    // 2;2 again.
    const Case cases[] = {
        {"da1", "\x1b[c", "\x1b[?62;22c"},
        {"da1 with 0", "\x1b[0c", "\x1b[?62;22c"},
        {"da2", "\x1b[>c", "\x1b[>0;100;1c"},
        {"dsr status", "\x1b[5n", "\x1b[0n"},
        {"dsr cursor", "\x1b[3;7H\x1b[6n", "\x1b[3;7R"},
        {"dsr cursor origin mode", "\x1b[2;4r\x1b[?6h\x1b[2;2H\x1b[6n", "\x1b[2;2R"},
        {"decxcpr with the page", "\x1b[7;9H\x1b[?6n", "\x1b[?7;9;1R", {80, 24}},
        {"decxcpr origin mode", "\x1b[2;4r\x1b[?6h\x1b[2;3H\x1b[?6n", "\x1b[?2;3;1R"},
        {"text area in characters", "\x1b[18t", "\x1b[8;5;10t"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TermFixture f(c.size);
        f.feed(c.input);
        EXPECT_EQ(f.listener->written(), c.reply);
    }
}

TEST(Replies, TextAreaInPixelsGoesThroughTheOwner) {
    TermFixture f;
    f.feed("\x1b[14t");
    auto req = f.listener->of<events::TextAreaSizeRequest>();
    ASSERT_EQ(req.size(), 1u);
    // The terminal does not know its pixel size, so it raises a request whose reply function
    // formats the owner's answer. Height comes first: 24 rows of 16 pixels are 384, and 80 columns
    // of 8 are 640.
    EXPECT_EQ(req[0].reply(WindowSize{24, 80, 8, 16}), "\x1b[4;384;640t");
}

TEST(Titles, SetPushPopAndBell) {
    TermFixture f;
    // A pop announces the restored title again, hence three title events for two titles set. The
    // first BEL ends an OSC and must not ring; only the last one, outside a string, counts as a
    // bell.
    f.feed("\x1b]2;one\x07\x1b[22t\x1b]0;two\x1b\\\x1b[23t\x07");
    auto titles = f.listener->of<events::Title>();
    ASSERT_EQ(titles.size(), 3u);
    EXPECT_EQ(titles[0].title, "one");
    EXPECT_EQ(titles[1].title, "two");
    EXPECT_EQ(titles[2].title, "one");
    EXPECT_EQ(f.listener->of<events::Bell>().size(), 1u);
}

TEST(Reset, RisRestoresEverything) {
    TermFixture f({10, 3});
    // Moves as much state as possible away from its defaults: colour and bold, modes, cursor
    // style, keyboard flags, a palette entry, the line-drawing charset and a scroll region of rows
    // 2 to 3.
    f.feed("\x1b[31;1m\x1b[?1h\x1b[?25l\x1b[?2004h\x1b[5 q\x1b[>3u\x1b]4;1;#ff0000\x07\x1b(0\x1b[2;3r");
    f.feed("1\r\n2\r\n3\r\n4\r\n5\r\n");
    f.term.start_selection(SelectionType::Simple, pt(0, 0), Side::Left);
    f.feed("\x1b[?1049h");
    // The literal is split because a hex escape takes in all hex digits that follow; written
    // together, the letter c would become part of the escape.
    f.feed(
        "\x1b"
        "c");
    EXPECT_EQ(f.screen(), "");
    EXPECT_EQ(f.term.history_size(), 0u);
    EXPECT_EQ(f.term.mode(), default_modes());
    EXPECT_FALSE(f.term.is_alt_screen());
    EXPECT_EQ(f.term.kitty_flags(), 0);
    EXPECT_FALSE(f.term.colors()[1].has_value());
    EXPECT_EQ(f.term.cursor_style(), CursorStyle{});
    EXPECT_FALSE(f.term.selection().has_value());
    EXPECT_EQ(f.cursor(), pt(0, 0));
    // Three line feeds on three rows push "q" off the top. A leftover scroll region would keep it
    // in the first row, and a leftover line-drawing charset would turn "x" into a vertical bar.
    f.feed("q\r\n\r\n\r\nx");  // charset back to ASCII, full-screen scrolling again
    EXPECT_EQ(f.screen(), "\n\nx");
    EXPECT_EQ(f.term.cell(pt(2, 0)).fg, Color(NamedColor::Foreground));
    EXPECT_EQ(f.listener->of<events::ResetTitle>().size(), 1u);
}

// Soft reset returns modes and text attributes to their defaults but leaves the printed text
// alone. The "x" printed afterwards shows that bold is gone, since its cell carries no flags.
TEST(Reset, SoftResetKeepsTheScreen) {
    TermFixture f;
    f.feed("abc\x1b[1m\x1b[?6h\x1b[4h\x1b[?25l\x1b[!p");
    EXPECT_EQ(f.screen(), "abc");
    EXPECT_FALSE(f.term.mode().has(Mode::Origin));
    EXPECT_FALSE(f.term.mode().has(Mode::Insert));
    EXPECT_TRUE(f.term.mode().has(Mode::ShowCursor));
    f.feed("\x1b[Hx");
    EXPECT_EQ(f.term.cell(pt(0, 0)).flags, 0);
}

}  // namespace
}  // namespace vt::test
