#include "src/term/stream/prompts.h"

#include <gtest/gtest.h>

namespace nuvoterminal::term::prompts {
namespace {

const std::string DEL = "\x7f";
const std::string BEL = "\x07";
const std::string ESC = "\x1b";

std::string osc(std::string_view data) { return ESC + "]" + std::string(data) + BEL; }

// Feeds the stream whole and byte by byte; both must give the same output.
std::string run(const std::string& in) {
    Prompts whole;
    std::string a(whole.pass(in));
    Prompts split;
    std::string b;
    for (char c : in) b += split.pass(std::string_view(&c, 1));
    EXPECT_EQ(a, b) << "split feeding differs";
    EXPECT_EQ(whole.pending(), split.pending());
    return a;
}

TEST(PromptsPass, RewritesMarksIntoRegionLinks) {
    struct Case {
        std::string_view name;
        std::string in;
        std::string out;
    };
    const std::string web = "https://example.com/x";
    const Case cases[] = {
        {"plain text passes", "hello\r\n", "hello\r\n"},
        {"a full prompt cycle", osc("133;A") + "$ " + osc("133;B") + "ls" + osc("133;C") + "out" + osc("133;D;0"),
         ESC + "]8;id=" + DEL + "1;" + DEL + BEL + "$ " + ESC + "]8;id=" + DEL + "0i;" + DEL + BEL + "ls" + ESC +
             "]8;;" + BEL + "out" + osc("133;D;0")},
        {"B without a prompt passes", osc("133;B") + "x", osc("133;B") + "x"},
        {"other OSCs pass", osc("2;title") + osc("133;A"), osc("2;title") + ESC + "]8;id=" + DEL + "1;" + DEL + BEL},
        {"program link inside a prompt carries on", osc("133;A") + osc("8;;" + web) + "link" + osc("133;C"),
         ESC + "]8;id=" + DEL + "1;" + DEL + BEL + ESC + "]8;id=" + DEL + "1;" + web + BEL + "link" + ESC + "]8;;" +
             web + BEL},
        {"a link opened before the prompt is kept in the region link", osc("8;;" + web) + osc("133;A"),
         osc("8;;" + web) + ESC + "]8;id=" + DEL + "1;" + web + BEL},
        {"ST terminator: replaced, and the backslash passes as its own sequence", ESC + "]133;A" + ESC + "\\$ ",
         ESC + "]8;id=" + DEL + "1;" + DEL + BEL + ESC + "\\$ "},
        {"CAN ends and is kept after the replacement", ESC + "]133;A\x18",
         ESC + "]8;id=" + DEL + "1;" + DEL + BEL + "\x18"},
        {"ESC c closes the region", osc("133;A") + ESC + "c" + osc("133;B"),
         ESC + "]8;id=" + DEL + "1;" + DEL + BEL + ESC + "c" + osc("133;B")},
        {"133 with an unknown letter passes", osc("133;Z"), osc("133;Z")},
        {"1330 is not 133", osc("1330;A"), osc("1330;A")},
        {"controls inside the escape go out at once", ESC + "\r]x", "\r" + ESC + "]x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run(c.in), c.out);
    }
}

TEST(PromptsPass, SecondPromptGetsTheNextNumberAndInputTheCommandCount) {
    const std::string in = osc("133;A") + osc("133;B") + osc("133;C") + osc("133;D") + osc("133;A") + osc("133;B");
    const std::string out = run(in);
    EXPECT_NE(out.find("id=" + DEL + "2;"), std::string::npos);
    EXPECT_NE(out.find("id=" + DEL + "2i;"), std::string::npos);  // C and D both counted
}

TEST(PromptsPass, OversizedLinkInsideARegionPassesUntouched) {
    Prompts p;
    p.pass(osc("133;A"));
    const std::string big = osc("8;;https://example.com/" + std::string(9000, 'a'));
    EXPECT_EQ(std::string(p.pass(big)), big);
    EXPECT_EQ(p.pending(), 0u);
}

TEST(PromptsPass, OutputStaysWithinTheReservedRoom) {
    // Worst case: one byte completes a held OSC that is replaced by a link with a long URI.
    Prompts p;
    p.pass(osc("8;;" + std::string(4000, 'u')));
    p.pass(osc("133;A"));
    const std::string held = ESC + "]8;;" + std::string(4000, 'v');
    std::string_view out = p.pass(held);
    EXPECT_TRUE(out.empty());
    const std::size_t before = p.pending();
    out = p.pass(BEL);
    EXPECT_LE(out.size(), before + Prompts::kSlack + Prompts::kPerByte);
}

TEST(PromptsPass, InvalidLinkUriCountsAsClosed) {
    Prompts p;
    p.pass(osc("8;;\xff\xfe"));
    EXPECT_FALSE(p.program_link().has_value());
    p.pass(osc("8;;a;b"));
    EXPECT_EQ(p.program_link(), "a;b");
}

}  // namespace
}  // namespace nuvoterminal::term::prompts
