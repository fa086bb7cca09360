/*
 * Feeds terminal byte streams to an engine with a tap observing its parse, and checks which events
 * the tap sends on, what it logs and that the bytes still reach the screen. Streams are built from
 * escape sequences, fed through Watched, and the events turned into text lines by a visitor so
 * that they compare as strings. Most tables go through events(), which feeds the stream whole and
 * then byte by byte and requires the same outcome from both. Tests that look at log lines set up a
 * LogCapture before the feed they examine.
 */
#include "src/term/stream/tap/tap.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/log_capture.h"
#include "vt/term.h"

namespace nuvoterminal::term::tap {
namespace {

using ui::log::Level;

// Kept as a string of its own so that following text cannot run into the escape: "\x1bc" in one
// literal would be read as a single hex number, where ESC + "c" gives two bytes.
const std::string ESC = "\x1b";
const std::string BEL = "\x07";
// Adds exactly three bytes around the data, ESC, ] and BEL, which the size limit tests rely on.
std::string osc(std::string_view data) { return ESC + "]" + std::string(data) + BEL; }

// One line per event, so streams can be compared and read in failures.
std::string text(const pty::PtyEvent& e) {
    // std::visit must be able to call this for every alternative, so a new event type needs an
    // overload here before the tests compile.
    struct V {
        std::string operator()(const vt::Event&) const { return "term"; }
        std::string operator()(const pty::Folder& f) const { return "folder " + f.path.string(); }
        std::string operator()(const mouse::MouseMode& m) const {
            // Both modes print as their enum numbers, tracking first and format second, so
            // reordering either enum changes the expected "mouse 2 2" lines below.
            return fmt::format("mouse {} {}", static_cast<int>(m.tracking), static_cast<int>(m.format));
        }
        std::string operator()(const marks::Mark& m) const { return marks::describe(m); }
        std::string operator()(const status::Status& s) const { return status::describe(s); }
        std::string operator()(const notify::Ask& a) const { return notify::describe(a); }
        std::string operator()(const pty::Title& t) const { return "title " + t.text; }
        std::string operator()(const pty::Reset&) const { return "reset"; }
    };
    return std::visit(V{}, e);
}

struct Fed {
    std::vector<std::string> events;
    std::string screen;  // the engine's first line, to show the bytes reached it
    // The mode once the stream has ended. It is compared even where mouse events are left out,
    // since the final mode must not depend on how reads were split.
    mouse::MouseMode mode;
};

// The tap watching an engine's parse, as in a session.
struct Watched {
    // The pid shows up in the tap's log lines, so the default makes them begin with "pty 7:". The
    // size gives 80 columns, which first_line() depends on.
    explicit Watched(pty::Sink sink, uint32_t pid = 7)
        : tap(std::make_shared<Tap>(std::move(sink), pid)), term(vt::TermSize{80, 4}, vt::Options{}, nullptr) {
        term.set_observer(tap);
    }
    // Reads columns 0 to 79 of the top row, so the range must follow the width set in the
    // constructor.
    std::string first_line() const {
        std::string line =
            term.text_between(vt::Point{vt::Line{0}, vt::Column{0}}, vt::Point{vt::Line{0}, vt::Column{79}}, false);
        // The empty check comes first because back() on an empty string is undefined.
        if (!line.empty() && line.back() == '\n') line.pop_back();
        return line;
    }
    // Declared before the engine, so it exists when the constructor registers it and this
    // reference to it outlives the engine.
    std::shared_ptr<Tap> tap;
    vt::Term term;
};

Fed feed_whole(std::string_view in) {
    // Declared before the engine because the sink writes into it by reference.
    Fed fed;
    Watched w([&](pty::PtyEvent e) {
        // Returning true tells the tap that the session still takes events;
        // AClosedViewStillGetsBytesFlowing covers false.
        fed.events.push_back(text(e));
        return true;
    });
    w.term.advance(in);
    fed.mode = w.tap->mouse_mode();
    fed.screen = w.first_line();
    return fed;
}

Fed feed_bytewise(std::string_view in) {
    Fed fed;
    Watched w([&](pty::PtyEvent e) {
        // Mouse modes are reported once per read, so split reads may report more steps.
        if (!std::holds_alternative<mouse::MouseMode>(e)) fed.events.push_back(text(e));
        return true;
    });
    // The view points at the loop's own copy of the byte, so it is valid for this one call. Any
    // sequence longer than a byte therefore has to be carried over between calls.
    for (char c : in) w.term.advance(std::string_view(&c, 1));
    fed.mode = w.tap->mouse_mode();
    fed.screen = w.first_line();
    return fed;
}

// The same stream whole and split at every byte must give the same findings, screen and mouse mode.
std::vector<std::string> events(std::string_view in) {
    Fed whole = feed_whole(in);
    Fed split = feed_bytewise(in);
    std::vector<std::string> findings;
    for (const auto& e : whole.events) {
        // Mouse events are taken out here because the bytewise feed records none: a read that sets
        // two modes gives one event whole but may give two when split.
        if (!e.starts_with("mouse")) findings.push_back(e);
    }
    EXPECT_EQ(findings, split.events);
    EXPECT_EQ(whole.screen, split.screen);
    EXPECT_EQ(whole.mode, split.mode);
    // Returns the list with its mouse events, so a table can still expect them for the stream fed
    // as one read.
    return whole.events;
}

TEST(Tap, FindingsWholeAndSplit) {
    using V = std::vector<std::string>;
    struct Case {
        std::string_view name;
        std::string in;
        V out;
    };
    // A pop announces the title it restores: one is pushed, two is set, and the pop reports one
    // again. With no pushed title, or after a full reset, a pop reports nothing. Parameters are
    // counted by separators, so 22 followed by 31 semicolons makes 32 and still pushes, while 32
    // semicolons make 33 and the push is ignored. A folder with a bad escape is kept as written,
    // but one that decodes to a control character or to bytes that are not UTF-8 gives no event.
    const Case cases[] = {
        {"title by ST", ESC + "]0;a;b" + ESC + "\\x", {"title a;b"}},
        {"title by BEL, trimmed", osc("2;  build; test  "), {"title build; test"}},
        {"title push and pop",
         osc("2;one") + ESC + "[22;0t" + osc("2;two") + ESC + "[23t",
         {"title one", "title two", "title one"}},
        {"private marker makes the push absent", osc("2;one") + ESC + "[?22t" + ESC + "[23t", {"title one"}},
        {"pop of an empty stack", ESC + "[23t", {}},
        {"33 parameters", osc("2;a") + ESC + "[22" + std::string(32, ';') + "t" + ESC + "[23t", {"title a"}},
        {"32 parameters still count",
         osc("2;a") + ESC + "[22" + std::string(31, ';') + "t" + osc("2;b") + ESC + "[23t",
         {"title a", "title b", "title a"}},
        {"full reset", osc("2;t") + ESC + "[22t" + ESC + "c" + ESC + "[23t", {"title t", "reset"}},
        {"mark", osc("133;A;click_events=1") + osc("133;D;2"), {"prompt mark (click_events 1)", "done mark, status 2"}},
        {"status", osc("7501;state=working:progress=5"), {"status \"\" working 5%"}},
        {"status query", ESC + "]7501; ? " + ESC + "\\", {"status query"}},
        {"notification", osc("9;Build finished"), {"notification without id \"Build finished\""}},
        {"progress", osc("9;4;1;42"), {"progress set 42%"}},
        {"rxvt", osc("777;notify;Done;ok"), {"notification without id \"Done\" \"ok\""}},
        {"kitty chunks", osc("99;i=7:d=0;Hello ") + osc("99;i=7;world"), {"notification \"7\" \"Hello world\""}},
        {"folder", osc("7;file://LOCALHOST/tmp/a%20b"), {"folder /tmp/a b"}},
        {"folder with a bad escape", osc("7;file:///tmp/%zz"), {"folder /tmp/%zz"}},
        {"folder twice", osc("7;file:///x") + osc("7;file:///x"), {"folder /x", "folder /x"}},
        {"folder of another host", osc("7;file://otherhost.invalid/tmp"), {}},
        {"folder without a path", osc("7;file://somehost"), {}},
        {"folder not decoding to UTF-8", osc("7;file:///%ff"), {}},
        {"folder with a line feed", osc("7;file:///tmp/a%0Ab"), {}},
        {"folder with an escape", osc("7;file:///tmp/%1b]0;x%07"), {}},
        {"folder with a C1 control", osc("7;file:///tmp/%C2%9B31m"), {}},
        {"folder with a raw C1 control",
         osc("7;file:///tmp/\xc2\x9b"
             "31m"),
         {}},
        {"mouse modes in one read: one event", ESC + "[?1000;1006h" + ESC + "[?1003l", {"mouse 0 2"}},
        {"urxvt reports replace sgr", ESC + "[?1000;1006;1015h", {"mouse 2 3"}},
        {"CAN cancels an OSC", ESC + "]2;x\x18" + osc("7;file:///x") + ESC + "]7;file:///y\x1a", {"folder /x"}},
        {"an ESC without a backslash after it breaks an OSC off",
         ESC + "]2;x" + ESC + "[1m" + ESC + "]7;file:///x" + ESC + "\x18" + ESC + "]133;A" + ESC + "7" + ESC +
             "]7501;state=idle" + ESC + osc("7;file:///y") + "text",
         {"folder /y"}},
        {"controls inside an OSC are counted but not kept",
         ESC +
             "]2;a\x01"
             "b" +
             BEL,
         {"title ab"}},
        {"unknown OSCs and plain text", osc("52;c;aGk=") + "text" + osc("1337;x"), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(events(c.in), c.out);
    }
}

TEST(Tap, MouseModeChangesAreReportedPerRead) {
    std::vector<std::string> got;
    Watched w([&](pty::PtyEvent e) {
        got.push_back(text(e));
        return true;
    });
    // Mode changes are collected over a read and reported at its end, so setting tracking and
    // format together gives the one line "mouse 2 2".
    w.term.advance(ESC + "[?1000;1006h");
    w.term.advance(ESC + "[?1003l");
    w.term.advance(ESC + "[?1000h");
    // A full reset reports itself first and the cleared mouse mode after it. The second one finds
    // the mode already at 0 0 and reports just the reset.
    w.term.advance(ESC + "c");
    w.term.advance(ESC + "c");
    EXPECT_EQ(got, (std::vector<std::string>{"mouse 2 2", "mouse 0 2", "mouse 2 2", "reset", "mouse 0 0", "reset"}));
}

TEST(Tap, OversizedOscsAreDroppedWithOneWarning) {
    struct Case {
        std::string_view name;
        std::string in;
        std::string warning;
    };
    // The limit depends on the OSC number: 65536 bytes for a title, 5124 for OSC 99 and 4096 for
    // OSC 9. Each input exceeds its own limit, and the last two would fit under the general one.
    const Case cases[] = {
        {"title of 70000 bytes", osc("2;" + std::string(70000, 't')), "pty: an OSC over 65536 bytes dropped"},
        {"OSC 99 of 6000 bytes", osc("99;;" + std::string(6000, 'k')), "pty: an OSC over 5124 bytes dropped"},
        {"OSC 9 of 5000 bytes", osc("9;" + std::string(5000, 'n')), "pty: an OSC over 4096 bytes dropped"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, so the exact comparison below sees the warnings of that case
        // alone.
        test_support::LogCapture logs{"nuvoterminal=trace"};
        Fed fed = feed_whole(c.in);
        EXPECT_TRUE(fed.events.empty());
        EXPECT_EQ(logs.messages(Level::Warn), std::vector<std::string>{c.warning});
    }
}

TEST(Tap, TitleAtTheLimitStillCounts) {
    const std::string title(65534, 't');  // plus "2;" fills the buffer exactly
    EXPECT_EQ(feed_whole(osc("2;" + title)).events, std::vector<std::string>{"title " + title});
}

TEST(Tap, Osc7501CountsTheWholeSequence) {
    // ESC ] + payload + BEL: 4096 bytes pass, 4097 do not.
    const std::string head = "7501;state=idle:x=";
    // The 3 stands for ESC, ] and BEL. The head is 18 bytes, so 4075 letters follow it and the
    // sequence comes to 4096. The unknown key x is ignored, which leaves a plain idle status.
    const std::string fits = head + std::string(4096 - 3 - head.size(), 'a');
    EXPECT_EQ(feed_whole(osc(fits)).events, std::vector<std::string>{"status \"\" idle"});
    // Starts after the accepted feed, so what it captures comes from the sequence that is one byte
    // longer.
    test_support::LogCapture logs{"nuvoterminal=trace"};
    EXPECT_TRUE(feed_whole(osc(fits + "a")).events.empty());
    EXPECT_TRUE(logs.has(Level::Warn, "pty: OSC 7501 dropped: 4097 bytes, over 4096"));
}

// A shell reports its folder at every prompt: each report is sent on, but only
// a change of folder is logged, once, at debug level.
TEST(Tap, OnlyAChangeOfFolderIsLogged) {
    // Folder changes are logged at debug level, so the capture has to reach below info.
    test_support::LogCapture logs{"nuvoterminal=trace"};
    std::string in;
    for (int i = 0; i < 100; ++i) in += osc("7;file:///x");
    in += osc("7;file:///y");
    for (int i = 0; i < 100; ++i) in += osc("7;file:///y");
    in += osc("7;file:///x");
    Fed fed = feed_whole(in);
    // 100 reports of x, one and then 100 more of y, and a last x make 202 events, repeats
    // included.
    EXPECT_EQ(fed.events.size(), 202u);
    const auto lines = logs.lines();
    // Stops the test on a mismatch, since the lines below index into the list. The third line
    // shows that a folder is compared with the previous one and not with all those seen before.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].message, "pty 7: folder /x");
    EXPECT_EQ(lines[1].message, "pty 7: folder /y");
    EXPECT_EQ(lines[2].message, "pty 7: folder /x");
    for (const auto& line : lines) EXPECT_EQ(line.level, Level::Debug);
}

TEST(Tap, ProgramTextInLogLinesIsEscaped) {
    test_support::LogCapture logs{"nuvoterminal=trace"};
    // The bytes C2 9B are the UTF-8 form of the control U+009B. The literal is broken after them
    // because the digits 31 would otherwise be read as part of the hex escape.
    feed_whole(osc("7;\xc2\x9b"
                   "31mgone") +
               osc("133;Z\xc2\x9b"
                   "2J") +
               osc("7;file:///tmp/%0A"));
    EXPECT_TRUE(logs.has(Level::Warn, "pty: OSC 7 without file:// (\\u{9b}31mgone)"));
    EXPECT_TRUE(logs.has(Level::Warn, "pty: OSC 133;Z\\u{9b}2J is no mark"));
    EXPECT_TRUE(logs.has(Level::Warn, "pty: OSC 7 path holds a control character"));
    // Looks for the raw bytes in all captured lines, so a message not named above cannot carry
    // them either.
    for (const auto& line : logs.lines()) EXPECT_EQ(line.message.find("\xc2\x9b"), std::string::npos) << line.message;
}

// A program that sends thousands of refused sequences, each of other text:
// the first few of each kind are logged, then how many were left out.
TEST(Tap, AFloodOfRefusedSequencesLogsAFewOfEachKindAndTheirCount) {
    test_support::LogCapture logs{"nuvoterminal=info"};
    struct Kind {
        // A plain function pointer is enough because the lambdas below capture nothing.
        std::string (*sequence)(int);
        std::string first;
        // The message with {} in place of the program's text. Refusals are grouped by this form,
        // so 2000 different texts still count as one kind.
        std::string like;
    };
    const Kind kinds[] = {
        {[](int i) { return osc(fmt::format("7;/no/scheme/{}", i)); }, "pty: OSC 7 without file:// (/no/scheme/0)",
         "pty: OSC 7 without file:// ({})"},
        {[](int i) { return osc(fmt::format("133;Z{}", i)); }, "pty: OSC 133;Z0 is no mark",
         "pty: OSC 133;{} is no mark"},
        {[](int i) { return osc(fmt::format("777;x{}", i)); }, "pty: OSC 777;x0 is no rxvt notify",
         "pty: OSC 777;{} is no rxvt notify"},
    };
    std::string in;
    for (int i = 0; i < 2000; ++i) {
        // The kinds take turns, so each must keep its own count: a shared one would let through 10
        // lines in all.
        for (const Kind& k : kinds) in += k.sequence(i);
    }
    EXPECT_TRUE(feed_whole(in).events.empty());
    const auto warnings = logs.messages(Level::Warn);
    // Three kinds with their first 10 lines each make 30; the remaining 1990 of each are counted
    // but not written.
    EXPECT_EQ(warnings.size(), 30u);
    for (const Kind& k : kinds) EXPECT_EQ(std::count(warnings.begin(), warnings.end(), k.first), 1) << k.first;

    // Makes the log write its counts of left-out lines now, without waiting for the 60 seconds to
    // pass.
    ui::log::flush();
    std::vector<std::string> told = logs.messages(Level::Warn);
    // The capture still holds the 30 warnings checked above; what follows them are the counts.
    told.erase(told.begin(), told.begin() + 30);
    std::vector<std::string> want;
    for (const Kind& k : kinds) {
        // The template goes in as an argument, so its own {} stays in the text and is not filled
        // in.
        want.push_back(
            fmt::format("log: 1990 more lines like \"{}\" from pty 7 left out, past the first 10 in 60 s", k.like));
    }
    // Both lists are sorted so that the test does not depend on the order in which the kinds are
    // told.
    std::sort(told.begin(), told.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(told, want);
}

// One program's flood of refused sequences leaves another session's first
// refusals of the same kinds in the log.
TEST(Tap, EachSessionsRefusalsAreCountedApart) {
    test_support::LogCapture logs{"nuvoterminal=info"};
    auto none = [](pty::PtyEvent) { return true; };
    Watched flooding(none, 100);
    Watched other(none, 200);
    // Three refusals of different kinds per round reach the limit of 10 lines each after ten
    // rounds, which gives the 30 below.
    for (int i = 0; i < 2000; ++i) flooding.term.advance(osc("133;Z") + osc("7;/no/scheme") + osc("99;"));
    EXPECT_EQ(logs.messages(Level::Warn).size(), 30u);
    other.term.advance(osc("133;Y") + osc("7;/other") + osc("99;"));
    const auto warnings = logs.messages(Level::Warn);
    // The second session's refusals have the same kinds as the flood, so a count shared between
    // sessions would have left out all three.
    EXPECT_EQ(std::vector<std::string>(warnings.begin() + 30, warnings.end()),
              (std::vector<std::string>{"pty: OSC 133;Y is no mark", "pty: OSC 7 without file:// (/other)",
                                        "pty: OSC 99 dropped: no payload"}));
}

TEST(Tap, ThisMachinesHostNameIsLocal) {
    if (host_name().empty()) GTEST_SKIP() << "no host name";
    std::string upper = host_name();
    // The upper case shows that host names are compared without regard to case. The cast to
    // unsigned char is needed because toupper is undefined for negative values.
    for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(events(osc("7;file://" + upper + "/srv")), std::vector<std::string>{"folder /srv"});
}

TEST(Tap, AClosedViewStillGetsBytesFlowing) {
    test_support::LogCapture logs{"nuvoterminal=trace"};
    // A sink that returns false stands for a session that has closed: the title event is refused
    // and logged.
    Watched w([](pty::PtyEvent) { return false; }, 9);
    w.term.advance(osc("2;t") + "text");
    // The engine must go on drawing what follows the title even though its event was not taken.
    EXPECT_EQ(w.first_line(), "text");
    EXPECT_TRUE(logs.has(Level::Debug, "pty 9: an event after its session closed"));
}

}  // namespace
}  // namespace nuvoterminal::term::tap

namespace nuvoterminal::term::tap {
namespace {

// Streams made of the pieces the scanners care about, split at random points:
// the findings and the bytes for the engine must not depend on where reads end.
TEST(Tap, HostileStreamsGiveTheSameFindingsHoweverSplit) {
    // Openers, terminators, cancel bytes, numbers, half-finished percent escapes and bytes that
    // are not valid UTF-8. Joined at random they give whole sequences as well as ones broken off
    // or nested in each other.
    const std::vector<std::string> pieces = {"\x1b",
                                             "]",
                                             "[",
                                             "?",
                                             "\x07",
                                             "\\",
                                             "\x18",
                                             "\x1a",
                                             "c",
                                             "t",
                                             ";",
                                             ":",
                                             "22",
                                             "23",
                                             "1000",
                                             "1006h",
                                             "l",
                                             "0;",
                                             "2;",
                                             "7;file:///tmp/",
                                             "%2",
                                             "%zz",
                                             "133;",
                                             "A",
                                             "B",
                                             "C",
                                             "D;",
                                             "8;;",
                                             "https://x/",
                                             "7501;",
                                             "state=working",
                                             "title=aGk",
                                             "9;",
                                             "4;1;",
                                             "777;notify;",
                                             "99;",
                                             "i=1:d=0;",
                                             "e=1;",
                                             "SGV",
                                             "sbG8=",
                                             "\xff",
                                             "\xc3",
                                             "\x7f",
                                             "text ",
                                             "\r\n"};
    // The fixed seed makes a failing stream come up again on the next run with the same standard
    // library.
    std::mt19937 rng(20261212);
    for (int round = 0; round < 300; ++round) {
        std::string in;
        const int n = std::uniform_int_distribution<int>(1, 80)(rng);
        for (int i = 0; i < n; ++i) in += pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() - 1)(rng)];
        // Prints the stream with its control bytes escaped, so that a failure can be read and
        // turned into a case of its own.
        SCOPED_TRACE(::testing::PrintToString(in));
        // Turns logging off, as these streams are full of sequences that would be refused with a
        // warning.
        test_support::LogCapture quiet("nuvoterminal=off");
        // The returned list is not needed, because the comparison of the whole feed with the
        // bytewise one happens inside the call.
        events(in);
    }
}

}  // namespace
}  // namespace nuvoterminal::term::tap
