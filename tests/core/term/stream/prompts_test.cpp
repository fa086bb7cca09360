// The prompt regions the engine keeps in its rows from the program's OSC 133
// marks, read back cell by cell.
#include "src/term/stream/prompts.h"

#include <gtest/gtest.h>

#include "vt/term.h"

namespace nuvoterminal::term::prompts {
namespace {

const std::string ESC = "\x1b";
const std::string BEL = "\x07";

std::string osc(std::string_view data) { return ESC + "]" + std::string(data) + BEL; }

// The parts of the first line's first cells, one letter each: P prompt, I input,
// . none; each followed by its number when it has one.
std::string parts(const vt::Term& term, uint32_t cells) {
    std::string out;
    for (uint32_t col = 0; col < cells; ++col) {
        const auto p = part(term, 0, col);
        if (!p) {
            out += '.';
        } else {
            out += p->kind == Region::Input ? 'I' : 'P';
            out += std::to_string(p->number);
        }
    }
    return out;
}

// How many cells `parts` describes: one letter each.
uint32_t cells_in(std::string_view parts) {
    uint32_t n = 0;
    for (char ch : parts) n += ch < '0' || ch > '9';
    return n;
}

// Feeds the stream whole and byte by byte; both must leave the same regions.
std::string run(const std::string& in, uint32_t cells) {
    vt::Term whole(vt::TermSize{40, 3}, vt::Options{}, nullptr);
    whole.advance(in);
    vt::Term split(vt::TermSize{40, 3}, vt::Options{}, nullptr);
    for (char c : in) split.advance(std::string_view(&c, 1));
    EXPECT_EQ(parts(whole, cells), parts(split, cells)) << "split feeding differs";
    return parts(whole, cells);
}

TEST(PromptRegions, MarksOpenAndCloseRegions) {
    struct Case {
        std::string_view name;
        std::string in;
        std::string parts;
    };
    const std::string web = "https://example.com/x";
    const Case cases[] = {
        {"plain text has none", "hello", "....."},
        {"a full prompt cycle", osc("133;A") + "$ " + osc("133;B") + "ls" + osc("133;C") + "o" + osc("133;D;0") + "x",
         "P1P1I0I0.."},
        {"B without a prompt opens nothing", osc("133;B") + "x", "."},
        {"other OSCs change nothing", osc("2;title") + osc("133;A") + "$", "P1"},
        {"a program link inside a prompt keeps the region", osc("133;A") + osc("8;;" + web) + "l" + osc("8;;") + "$",
         "P1P1"},
        {"ST terminator", ESC + "]133;A" + ESC + "\\$ ", "P1P1"},
        {"CAN cancels the mark", ESC + "]133;A\x18$", "."},
        {"ESC c closes the region", osc("133;A") + ESC + "c" + osc("133;B") + "x", "."},
        {"an unknown letter changes nothing", osc("133;A") + "a" + osc("133;Z") + "b", "P1P1"},
        {"1330 is not 133", osc("1330;A") + "x", "."},
        {"a mark with parameters", osc("133;A;click_events=1") + "$", "P1"},
        {"a letter followed by more is no mark", osc("133;AB") + "$", "."},
        {"N and I as A and B", osc("133;N") + "$" + osc("133;I") + "x", "P1I0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run(c.in, cells_in(c.parts)), c.parts);
    }
}

TEST(PromptRegions, SecondPromptGetsTheNextNumberAndInputTheCommandCount) {
    vt::Term term(vt::TermSize{40, 3}, vt::Options{}, nullptr);
    term.advance(osc("133;A") + osc("133;B") + osc("133;C") + osc("133;D") + osc("133;A") + "$" + osc("133;B") + "x");
    EXPECT_EQ(parts(term, 2), "P2I2");  // C and D both counted
}

TEST(PromptRegions, ProgramLinksKeepTheirOwnIdInsideARegion) {
    vt::Term term(vt::TermSize{40, 3}, vt::Options{}, nullptr);
    term.advance(osc("133;A") + osc("8;id=x1;https://e.org/") + "l" + osc("8;;"));
    const vt::Hyperlink* link = term.hyperlink(vt::Point{vt::Line{0}, vt::Column{0}});
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(*link, (vt::Hyperlink{"x1", "https://e.org/"}));
    EXPECT_EQ(part(term, 0, 0), (Part{Region::Prompt, 1}));
}

TEST(PromptRegions, FollowReflowAndWideCharacters) {
    vt::Term term(vt::TermSize{6, 4}, vt::Options{}, nullptr);
    term.advance(osc("133;A") + "$ \xe4\xb8\xad" + osc("133;B") + "abcdef");
    EXPECT_EQ(part(term, 0, 3), (Part{Region::Prompt, 1}));  // the wide character's spacer
    EXPECT_EQ(part(term, 1, 0), (Part{Region::Input, 0}));   // wrapped input
    term.resize(vt::TermSize{12, 4});
    EXPECT_EQ(part(term, 0, 3), (Part{Region::Prompt, 1}));
    EXPECT_EQ(part(term, 0, 4), (Part{Region::Input, 0}));
    EXPECT_EQ(part(term, 0, 9), (Part{Region::Input, 0}));
    EXPECT_EQ(part(term, 0, 10), std::nullopt);
}

}  // namespace
}  // namespace nuvoterminal::term::prompts
