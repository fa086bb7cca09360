// What the engine hands its observer on the same parse: the OSCs it does not
// act on, title changes, mouse-mode changes and full resets, in stream order.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "term_fixture.h"
#include "vt/observer.h"

namespace vt::test {
namespace {

// Turns observer callbacks into lines of one list, so a single comparison checks both what was
// reported and the order across different kinds of call.
class Recording final : public Observer {
public:
    bool osc(std::string_view data, OscEnd end) override {
        // Keeps 24 bytes of the data, so the expected text for a huge OSC stays short, and marks a
        // string the parser had to cut.
        calls.push_back("osc " + std::string(data.substr(0, 24)) + (end.truncated ? " (truncated)" : ""));
        return false;
    }
    void title(const std::string& title) override { calls.push_back("title " + title); }
    void mouse_modes(ModeSet modes) override {
        // Masks out the other modes, so the recorded number depends on mouse settings alone and
        // can be compared with what bits() builds.
        calls.push_back("mouse " + std::to_string(modes.bits() & kMouseModeBits));
    }
    void reset() override { calls.push_back("reset"); }
    void parsed() override { calls.push_back("parsed"); }
    std::vector<std::string> calls;
};

// The member's initializer runs before the constructor body, so the observer already exists when
// it is registered, although it is declared below.
struct Watched : TermFixture {
    Watched() { term.set_observer(observer); }
    std::shared_ptr<Recording> observer = std::make_shared<Recording>();
};

std::string osc(std::string_view data) { return "\x1b]" + std::string(data) + "\x07"; }
// Builds the same decimal number that Recording writes for a set of mouse modes.
std::string bits(std::initializer_list<Mode> modes) {
    uint32_t b = 0;
    for (Mode m : modes) b |= static_cast<uint32_t>(m);
    return std::to_string(b);
}

TEST(Observer, SeesWhatTheEngineDoesNotKeepInStreamOrder) {
    using V = std::vector<std::string>;
    struct Case {
        std::string_view name;
        std::string in;
        V calls;
    };
    // Sequences that change nothing make no call: setting 1000 again, a pop on an empty title
    // stack, or a second full reset with the mouse modes already at zero, which reports only the
    // reset. The title of 70000 bytes arrives as a plain OSC without the truncation mark, so it
    // was too long as a title but not for the parser.
    const Case cases[] = {
        {"the observer's OSCs",
         osc("7;file:///tmp") + osc("9;hi") + osc("99;;x") + osc("133;A") + osc("777;notify;a;b") +
             osc("7501;state=idle") + osc("1337;x") + osc("x;y"),
         {"osc 7;file:///tmp", "osc 9;hi", "osc 99;;x", "osc 133;A", "osc 777;notify;a;b", "osc 7501;state=idle",
          "osc 1337;x", "osc x;y", "parsed"}},
        {"what the engine acts on stays its own",
         osc("4;1;#ffffff") + osc("8;;http://x") + osc("8;;") + osc("10;?") + osc("52;c;aGk=") + osc("104"),
         {"parsed"}},
        {"titles, push and pop",
         osc("2;one") + "\x1b[22t" + osc("0;two") + "\x1b[23t" + "\x1b[23t",
         {"title one", "title two", "title one", "parsed"}},
        {"a title too long for the engine is handed on whole",
         osc("2;" + std::string(70000, 't')),
         {"osc 2;tttttttttttttttttttttt", "parsed"}},
        {"mouse modes: one call per sequence that changes them",
         "\x1b[?1000;1006h\x1b[?25l\x1b[?1000h\x1b[?1003h",
         {"mouse " + bits({Mode::MouseClick, Mode::SgrMouse}), "mouse " + bits({Mode::MouseMotion, Mode::SgrMouse}),
          "parsed"}},
        {"full reset, then the mouse modes it cleared",
         "\x1b[?1002h\x1b"
         "c\x1b"
         "c",
         {"mouse " + bits({Mode::MouseDrag}), "reset", "mouse 0", "reset", "parsed"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Watched w;
        // The input goes in as one read, which is why "parsed" ends each expected list exactly
        // once.
        w.feed(c.in);
        EXPECT_EQ(w.observer->calls, c.calls);
    }
}

// Ten bytes over the parser's bound, the OSC is still handed on, but flagged. The recorded prefix
// is "9;" and 22 letters, 24 bytes in all.
TEST(Observer, AnOscPastTheParsersBoundComesTruncated) {
    Watched w;
    w.feed("\x1b]9;" + std::string(Parser::kMaxOsc + 10, 'n') + "\x07");
    EXPECT_EQ(w.observer->calls, (std::vector<std::string>{"osc 9;nnnnnnnnnnnnnnnnnnnnnn (truncated)", "parsed"}));
}

// Feeds the same stream once whole and once byte by byte; sequences cut in the middle must be
// carried over between reads.
TEST(Observer, SplitReadsGiveTheSameCalls) {
    const std::string in = osc("133;A") + "$ " + osc("2;t") + "\x1b[?1000h" + osc("7;file:///x") +
                           "\x1b"
                           "c";
    Watched whole;
    whole.feed(in);
    Watched split;
    for (char c : in) split.feed(std::string_view(&c, 1));
    std::vector<std::string> a, b;
    // The "parsed" call follows the reads, not the content, so its count differs between the two
    // runs and is left out of the comparison.
    for (const auto& s : whole.observer->calls)
        if (s != "parsed") a.push_back(s);
    for (const auto& s : split.observer->calls)
        if (s != "parsed") b.push_back(s);
    EXPECT_EQ(a, b);
}

}  // namespace
}  // namespace vt::test
