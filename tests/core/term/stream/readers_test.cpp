// A session's stream is parsed once, by the engine; the tap watches that parse
// and reports titles, the title stack's pops and the mouse mode to the view.
// On any stream, however it is split into reads, what the tap reports must
// agree with the engine's own state and events.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "src/term/stream/marks.h"
#include "src/term/stream/tap/tap.h"
#include "support/log_capture.h"
#include "vt/term.h"

namespace nuvoterminal::term::tap {
namespace {

// Pieces of real and hostile output around what the readers look at: titles
// (ill-formed UTF-8 too), the title stack, full resets, mouse modes (with
// colons, C1 written as UTF-8, raw C1 bytes), prompt marks, links, and the
// bytes that cut sequences short.
const std::vector<std::string> kPieces = {
    "\x1b]2;build\x07",
    "\x1b]0;a;b\x1b\\",
    "\x1b]2;a\xe1\x80z\x07",
    "\x1b]2;  spaced  \x07",
    "\x1b]2;\xff\x07",
    "\x1b[22t",
    "\x1b[23t",
    "\x1b[22;1t",
    "\x1b[?22t",
    "\x1b[22:1t",
    "\x1b"
    "c",
    "\x1b[?1000h",
    "\x1b[?1002h",
    "\x1b[?1003l",
    "\x1b[?1006h",
    "\x1b[?1005h",
    "\x1b[?1006l",
    "\x1b[?9h",
    "\x1b[?1000;1006h",
    "\x1b[?1000:1h",
    "\xc2\x9b?1000h",
    "\x9b?1003h",
    "\xc2\x9d"
    "2;c1\x07",
    "\x1b]133;A\x07",
    "\x1b]133;B\x07",
    "\x1b]133;C\x07",
    "\x1b]133;D;0\x07",
    "\x1b]133;A;click_events=1\x1b\\",
    "\x1b]8;;http://x\x07",
    "\x1b]8;;\x07",
    "hello ",
    "\r\n",
    "\xe6\x97\xa5",
    "\xe1\x80",
    "\x18",
    "\x1a",
    "\x1b",
    "[",
    "]",
    ";",
    "?",
    "\x07",
    "2;",
    "\x1bP1$q\x1b\\",
    "\x1b[1;2H",
};

std::string title_of(const pty::PtyEvent& e) { return std::get<pty::Title>(e).text; }

// What one reader made of a stream.
struct Reading {
    std::vector<std::string> titles;  // every title reported, in order, "(reset)" for a full reset
    std::vector<std::string> stack;   // the titles the stack still gives back, popped at the end
    mouse::MouseMode mouse;
    std::size_t prompts = 0;  // prompt marks the tap reported
    friend bool operator==(const Reading&, const Reading&) = default;
};

class EngineReader final : public vt::EventListener {
public:
    void send_event(vt::Event e) override {
        if (auto* t = std::get_if<vt::events::Title>(&e)) titles.push_back(t->title);
        if (std::holds_alternative<vt::events::ResetTitle>(e)) titles.push_back("(reset)");
    }
    std::vector<std::string> titles;
};

mouse::MouseMode engine_mouse(const vt::Term& term) {
    using vt::Mode;
    const vt::ModeSet m = term.mode();
    mouse::MouseMode out;
    if (m.has(Mode::MouseX10)) out.tracking = mouse::Tracking::X10;
    if (m.has(Mode::MouseClick)) out.tracking = mouse::Tracking::Normal;
    if (m.has(Mode::MouseDrag)) out.tracking = mouse::Tracking::Button;
    if (m.has(Mode::MouseMotion)) out.tracking = mouse::Tracking::Any;
    if (m.has(Mode::Utf8Mouse)) out.format = mouse::Format::Utf8;
    if (m.has(Mode::SgrMouse)) out.format = mouse::Format::Sgr;
    if (m.has(Mode::UrxvtMouse)) out.format = mouse::Format::Urxvt;
    return out;
}

struct Both {
    Reading tap;
    Reading engine;
};

// Feeds `stream` in two reads to an engine the tap watches.
Both read(const std::string& stream, std::size_t cut) {
    Both out;
    auto tap = std::make_shared<Tap>(
        [&](pty::PtyEvent e) {
            if (std::holds_alternative<pty::Title>(e)) out.tap.titles.push_back(title_of(e));
            if (std::holds_alternative<pty::Reset>(e)) out.tap.titles.push_back("(reset)");
            if (auto* m = std::get_if<marks::Mark>(&e); m && m->kind == marks::Mark::Kind::Prompt) out.tap.prompts++;
            return true;
        },
        1);
    auto listener = std::make_shared<EngineReader>();
    vt::Term term(vt::TermSize{40, 6}, vt::Options{}, listener);
    term.set_observer(tap);
    const auto give = [&](std::string_view bytes) { term.advance(bytes); };
    give(std::string_view(stream).substr(0, cut));
    give(std::string_view(stream).substr(cut));
    // What is left on the title stack comes back with as many pops; the
    // stream's own full stops first, so a half-read sequence cannot eat them.
    std::string pops = "\x18\x1b\\";
    for (int i = 0; i < 12; ++i) pops += "\x1b[23t";
    const std::size_t before_tap = out.tap.titles.size();
    const std::size_t before_engine = listener->titles.size();
    give(pops);
    out.tap.stack.assign(out.tap.titles.begin() + static_cast<std::ptrdiff_t>(before_tap), out.tap.titles.end());
    out.tap.titles.resize(before_tap);
    out.engine.titles = listener->titles;
    out.engine.stack.assign(out.engine.titles.begin() + static_cast<std::ptrdiff_t>(before_engine),
                            out.engine.titles.end());
    out.engine.titles.resize(before_engine);
    out.tap.mouse = tap->mouse_mode();
    out.engine.mouse = engine_mouse(term);
    return out;
}

TEST(Readers, TapAndEngineAgreeOnSeededStreamsSplitAnywhere) {
    // The hostile pieces make the tap log (mouse modes, dropped reports) at
    // every level; what is logged is not this test's concern.
    test_support::LogCapture quiet("nuvoterminal=off");
    std::mt19937 rng(20261213);
    std::uniform_int_distribution<std::size_t> piece(0, kPieces.size() - 1);
    for (int round = 0; round < 60; ++round) {
        std::string stream;
        const int n = std::uniform_int_distribution<int>(1, 24)(rng);
        for (int i = 0; i < n; ++i) stream += kPieces[piece(rng)];
        SCOPED_TRACE(::testing::PrintToString(stream));
        const Both whole = read(stream, stream.size());
        EXPECT_EQ(whole.tap.titles, whole.engine.titles);
        EXPECT_EQ(whole.tap.stack, whole.engine.stack);
        EXPECT_EQ(whole.tap.mouse, whole.engine.mouse);
        for (std::size_t cut = 0; cut < stream.size(); ++cut) {
            const Both split = read(stream, cut);
            ASSERT_EQ(split.tap, whole.tap) << "tap, cut at " << cut;
            ASSERT_EQ(split.engine, whole.engine) << "engine, cut at " << cut;
        }
    }
}

TEST(Readers, C1WrittenAsUtf8TurnsOnNoMouseMode) {
    for (std::string stream : {"\xc2\x9b?1000h", "\x9b?1000h", "\x1b[?1000:1h"}) {
        SCOPED_TRACE(::testing::PrintToString(stream));
        const Both b = read(stream, stream.size());
        EXPECT_EQ(b.tap.mouse, mouse::MouseMode{});
        EXPECT_EQ(b.engine.mouse, mouse::MouseMode{});
    }
}

}  // namespace
}  // namespace nuvoterminal::term::tap
