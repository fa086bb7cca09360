#include "src/term/stream/tap/tap.h"

#include <unistd.h>

#include <cerrno>
#include <deque>
#include <random>

#include <gtest/gtest.h>

#include "support/log_capture.h"

namespace nuvoterminal::term::tap {
namespace {

using ui::log::Level;

const std::string ESC = "\x1b";
const std::string BEL = "\x07";
std::string osc(std::string_view data) { return ESC + "]" + std::string(data) + BEL; }

// One line per event, so streams can be compared and read in failures.
std::string text(const pty::PtyEvent& e) {
    struct V {
        std::string operator()(const vt::Event&) const { return "term"; }
        std::string operator()(const pty::Folder& f) const { return "folder " + f.path.string(); }
        std::string operator()(const mouse::MouseMode& m) const {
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
    std::string out;
    mouse::MouseMode mode;
};

Fed feed_whole(std::string_view in) {
    Fed fed;
    Tap tap(
        [&](pty::PtyEvent e) {
            fed.events.push_back(text(e));
            return true;
        },
        7);
    fed.out = tap.feed(in);
    fed.mode = tap.mouse_mode();
    return fed;
}

Fed feed_bytewise(std::string_view in) {
    Fed fed;
    Tap tap(
        [&](pty::PtyEvent e) {
            // Mouse modes are reported once per read, so split reads may report more steps.
            if (!std::holds_alternative<mouse::MouseMode>(e)) fed.events.push_back(text(e));
            return true;
        },
        7);
    for (char c : in) fed.out += tap.feed(std::string_view(&c, 1));
    fed.mode = tap.mouse_mode();
    return fed;
}

// The same stream whole and split at every byte must give the same findings, bytes and mouse mode.
std::vector<std::string> events(std::string_view in) {
    Fed whole = feed_whole(in);
    Fed split = feed_bytewise(in);
    std::vector<std::string> findings;
    for (const auto& e : whole.events) {
        if (!e.starts_with("mouse")) findings.push_back(e);
    }
    EXPECT_EQ(findings, split.events);
    EXPECT_EQ(whole.out, split.out);
    EXPECT_EQ(whole.mode, split.mode);
    return whole.events;
}

TEST(Tap, FindingsWholeAndSplit) {
    using V = std::vector<std::string>;
    struct Case {
        std::string_view name;
        std::string in;
        V out;
    };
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
        {"CAN aborts an OSC", ESC + "]2;x\x18", {"title x"}},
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
    Tap tap(
        [&](pty::PtyEvent e) {
            got.push_back(text(e));
            return true;
        },
        7);
    tap.feed(ESC + "[?1000;1006h");
    tap.feed(ESC + "[?1003l");
    tap.feed(ESC + "[?1000h");
    tap.feed(ESC + "c");
    tap.feed(ESC + "c");
    EXPECT_EQ(got, (std::vector<std::string>{"mouse 2 2", "mouse 0 2", "mouse 2 2", "reset", "mouse 0 0", "reset"}));
}

TEST(Tap, OversizedOscsAreDroppedWithOneWarning) {
    struct Case {
        std::string_view name;
        std::string in;
        std::string warning;
    };
    const Case cases[] = {
        {"title of 70000 bytes", osc("2;" + std::string(70000, 't')), "pty: an OSC over 65536 bytes dropped"},
        {"OSC 99 of 6000 bytes", osc("99;;" + std::string(6000, 'k')), "pty: an OSC over 5124 bytes dropped"},
        {"OSC 9 of 5000 bytes", osc("9;" + std::string(5000, 'n')), "pty: an OSC over 4096 bytes dropped"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test_support::LogCapture logs{"nuvoterminal=trace"};
        Fed fed = feed_whole(c.in);
        EXPECT_TRUE(fed.events.empty());
        EXPECT_EQ(logs.messages(Level::Warn), std::vector<std::string>{c.warning});
        EXPECT_EQ(fed.out, c.in);  // the engine still sees every byte
    }
}

TEST(Tap, TitleAtTheLimitStillCounts) {
    const std::string title(65534, 't');  // plus "2;" fills the buffer exactly
    EXPECT_EQ(feed_whole(osc("2;" + title)).events, std::vector<std::string>{"title " + title});
}

TEST(Tap, Osc7501CountsTheWholeSequence) {
    // ESC ] + payload + BEL: 4096 bytes pass, 4097 do not.
    const std::string head = "7501;state=idle:x=";
    const std::string fits = head + std::string(4096 - 3 - head.size(), 'a');
    EXPECT_EQ(feed_whole(osc(fits)).events, std::vector<std::string>{"status \"\" idle"});
    test_support::LogCapture logs{"nuvoterminal=trace"};
    EXPECT_TRUE(feed_whole(osc(fits + "a")).events.empty());
    EXPECT_TRUE(logs.has(Level::Warn, "pty: OSC 7501 dropped: 4097 bytes, over 4096"));
}

// A shell reports its folder at every prompt: each report is sent on, but only
// a change of folder is logged, once, at debug level.
TEST(Tap, OnlyAChangeOfFolderIsLogged) {
    test_support::LogCapture logs{"nuvoterminal=trace"};
    std::string in;
    for (int i = 0; i < 100; ++i) in += osc("7;file:///x");
    in += osc("7;file:///y");
    for (int i = 0; i < 100; ++i) in += osc("7;file:///y");
    in += osc("7;file:///x");
    Fed fed = feed_whole(in);
    EXPECT_EQ(fed.events.size(), 202u);
    const auto lines = logs.lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].message, "pty 7: folder /x");
    EXPECT_EQ(lines[1].message, "pty 7: folder /y");
    EXPECT_EQ(lines[2].message, "pty 7: folder /x");
    for (const auto& line : lines) EXPECT_EQ(line.level, Level::Debug);
}

TEST(Tap, ProgramTextInLogLinesIsEscaped) {
    test_support::LogCapture logs{"nuvoterminal=trace"};
    feed_whole(osc("7;\xc2\x9b"
                   "31mgone") +
               osc("133;Z\xc2\x9b"
                   "2J") +
               osc("7;file:///tmp/%0A"));
    EXPECT_TRUE(logs.has(Level::Warn, "pty: OSC 7 without file:// (\\u{9b}31mgone)"));
    EXPECT_TRUE(logs.has(Level::Warn, "pty: OSC 133;Z\\u{9b}2J is no mark"));
    EXPECT_TRUE(logs.has(Level::Warn, "pty: OSC 7 path holds a control character"));
    for (const auto& line : logs.lines()) EXPECT_EQ(line.message.find("\xc2\x9b"), std::string::npos) << line.message;
}

TEST(Tap, ThisMachinesHostNameIsLocal) {
    if (host_name().empty()) GTEST_SKIP() << "no host name";
    std::string upper = host_name();
    for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(events(osc("7;file://" + upper + "/srv")), std::vector<std::string>{"folder /srv"});
}

TEST(Tap, AClosedViewStillGetsBytesFlowing) {
    test_support::LogCapture logs{"nuvoterminal=trace"};
    Tap tap([](pty::PtyEvent) { return false; }, 9);
    const std::string in = osc("2;t") + "text";
    EXPECT_EQ(tap.feed(in), in);
    EXPECT_TRUE(logs.has(Level::Debug, "pty 9: an event after its session closed"));
}

TEST(Tap, PromptMarksBecomeRegionLinks) {
    Fed fed = feed_whole(osc("133;A") + "$ ");
    EXPECT_EQ(fed.out, ESC +
                           "]8;id=\x7f"
                           "1;\x7f" +
                           BEL + "$ ");
}

// A pseudo-terminal double that hands out prepared chunks.
class Chunks final : public vt::PtySource {
public:
    explicit Chunks(std::deque<std::string> chunks) : chunks_(std::move(chunks)) {}
    vt::IoResult read(std::span<std::uint8_t> buffer) override {
        ++reads;
        last_size = buffer.size();
        if (chunks_.empty()) return vt::IoResult::of_errno(EIO);
        std::string& c = chunks_.front();
        const std::size_t n = std::min(c.size(), buffer.size());
        std::memcpy(buffer.data(), c.data(), n);
        c.erase(0, n);
        if (c.empty()) chunks_.pop_front();
        return vt::IoResult{n, {}};
    }
    vt::IoResult write(std::span<const std::uint8_t> bytes) override { return vt::IoResult{bytes.size(), {}}; }
    vt::PtyDescriptors descriptors() const override { return {}; }
    std::optional<vt::events::ChildExit> next_child_event() override { return std::nullopt; }
    void on_resize(vt::WindowSize) override {}

    int reads = 0;
    std::size_t last_size = 0;

private:
    std::deque<std::string> chunks_;
};

TEST(Tapped, ReadsOnlyWithRoomForThePromptPass) {
    auto chunks = std::make_unique<Chunks>(std::deque<std::string>{"hello"});
    Chunks* raw = chunks.get();
    Tapped tapped(
        std::move(chunks), [](pty::PtyEvent) { return true; }, 1);

    std::vector<std::uint8_t> small(4600);  // 4600 - 4128 < 517
    auto got = tapped.read(small);
    EXPECT_TRUE(got);
    EXPECT_EQ(got.bytes, 0u);
    EXPECT_EQ(raw->reads, 0);

    std::vector<std::uint8_t> buffer(4128 + 517 * 3);
    got = tapped.read(buffer);
    ASSERT_TRUE(got);
    EXPECT_EQ(raw->last_size, 3u);
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + static_cast<long>(got.bytes)), "hel");

    got = tapped.read(buffer);
    ASSERT_TRUE(got);
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + static_cast<long>(got.bytes)), "lo");

    // The pseudo-terminal's error comes back unchanged.
    got = tapped.read(buffer);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error, std::error_code(EIO, std::system_category()));
}

}  // namespace
}  // namespace nuvoterminal::term::tap

namespace nuvoterminal::term::tap {
namespace {

// Streams made of the pieces the scanners care about, split at random points:
// the findings and the bytes for the engine must not depend on where reads end.
TEST(Tap, HostileStreamsGiveTheSameFindingsHoweverSplit) {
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
    std::mt19937 rng(20261212);
    for (int round = 0; round < 300; ++round) {
        std::string in;
        const int n = std::uniform_int_distribution<int>(1, 80)(rng);
        for (int i = 0; i < n; ++i) in += pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() - 1)(rng)];
        SCOPED_TRACE(::testing::PrintToString(in));
        test_support::LogCapture quiet("nuvoterminal=off");
        events(in);
    }
}

}  // namespace
}  // namespace nuvoterminal::term::tap
