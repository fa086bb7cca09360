/*
 * Checks how code tokens become coloured spans and how overlapping spans are merged. A line goes
 * through code_highlights_with, which takes either a set of syntax colours or the app whose theme
 * supplies them, and the tests look up a span by the place where a word starts. The stack tests
 * use no text: they pass ranges to editor::layout::stack and expect sorted runs that do not
 * overlap.
 */
#include "components/forms/highlight.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/editor/layout.h"
#include "components/theme/theme.h"
#include "ui/app/test_app.h"

namespace nuvo_component::forms::code {
namespace {

namespace lang = syntax::languages;
using theme::palette::Palette;

// The colour of the token that starts at the first occurrence of `word`.
std::optional<ui::Hsla> colour_at(const std::vector<ui::HighlightRange>& spans, std::string_view text,
                                  std::string_view word) {
    // The first occurrence counts, so the word must not appear earlier in the line inside
    // something else. A word that is missing gives npos, where no span starts, and the result is
    // empty.
    size_t at = text.find(word);
    for (const auto& s : spans) {
        if (s.start == at) return s.style.color;
    }
    return std::nullopt;
}

TEST(CodeHighlight, EachLanguageColoursItsKeywordsLiteralsAndComments) {
    // The syntax colours are copied out, because the palette they belong to is a temporary that
    // ends with this statement.
    const auto syn = Palette::dark(false).syntax;
    struct Case {
        const char* name;
        const syntax::Language& language;
        std::string line;
        std::string keyword;  // empty: the language has none
        std::string literal;
        std::string comment;
    };
    const Case cases[] = {
        {"rust", lang::rust, "let x = None; // done", "let", "None", "// done"},
        {"javascript", lang::javascript, "const y = undefined // no", "const", "undefined", "// no"},
        {"python", lang::python, "def f(): return None  # why", "def", "None", "# why"},
        {"ruby", lang::ruby, "unless nil then end # r", "unless", "nil", "# r"},
        {"shell", lang::shell, "if true; then fi # s", "if", "true", "# s"},
        {"hash comment", lang::hash_comment, "enabled = false # h", "", "false", "# h"},
        {"yaml", lang::yaml, "key: yes # y", "", "yes", "# y"},
        {"ini", lang::ini, "flag = off ; i", "", "off", "; i"},
        {"sql", lang::sql, "SELECT NULL FROM t -- q", "SELECT", "NULL", "-- q"},
        {"lua", lang::lua, "local v = nil -- l", "local", "nil", "-- l"},
        {"haskell", lang::haskell, "where x = True -- h", "where", "True", "-- h"},
        {"lisp", lang::lisp, "(defun f () nil) ; l", "defun", "nil", "; l"},
        {"erlang", lang::erlang, "case true of % e", "case", "true", "% e"},
        {"tex", lang::tex, "\\section{x} % t", "", "", "% t"},
        {"c family", lang::c_family, "return nullptr; // c", "return", "nullptr", "// c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto spans = code_highlights_with(c.line, c.language, syn);
        for (const auto& s : spans) {
            EXPECT_FALSE(s.style.background_color);  // only the text colour is set
            EXPECT_TRUE(s.style.color);
        }
        // Searching for an empty string succeeds at position 0, so without this guard a language
        // with no keywords would be tested against whatever token opens its line.
        if (!c.keyword.empty()) {
            EXPECT_EQ(colour_at(spans, c.line, c.keyword), syn.keyword);
        }
        if (!c.literal.empty()) {
            EXPECT_EQ(colour_at(spans, c.line, c.literal), syn.constant);
        }
        EXPECT_EQ(colour_at(spans, c.line, c.comment), syn.comment);
    }
}

TEST(CodeHighlight, RolesMapToTheirSyntaxColours) {
    const auto syn = Palette::light(false).syntax;
    // The order matters to colour_at: the first "x" is the variable at 0 and not the one in max,
    // and the search for "Max" respects case and so passes over max. The space before "(" checks
    // that a call is still seen.
    const std::string line = "x = max (\"s\", 1) + Max";
    auto spans = code_highlights_with(line, lang::c_family, syn);
    EXPECT_EQ(colour_at(spans, line, "x"), syn.plain);
    EXPECT_EQ(colour_at(spans, line, "="), syn.operator_);
    EXPECT_EQ(colour_at(spans, line, "max"), syn.function);
    EXPECT_EQ(colour_at(spans, line, "("), syn.punctuation);
    EXPECT_EQ(colour_at(spans, line, "\"s\""), syn.string);
    EXPECT_EQ(colour_at(spans, line, "1"), syn.number);
    EXPECT_EQ(colour_at(spans, line, "Max"), syn.type_name);
}

TEST(CodeHighlight, ReadsTheCurrentTheme) {
    ui::headless::TestApp t;
    // The theme has to exist before the overload that takes the app can read its colours.
    theme::Theme::init(t.app());
    auto spans = code_highlights_with("fn", lang::rust, t.app());
    ASSERT_EQ(spans.size(), 1u);
    EXPECT_EQ(spans[0].style.color, theme::ActiveTheme::theme(t.app()).palette.syntax.keyword);
}

TEST(HighlightStack, OverlapsBecomeDisjointRuns) {
    const ui::Hsla a = ui::rgb(0x112233), b = ui::rgb(0x445566);
    // The range edges 0, 5, 10 and 15 cut the two spans into three runs. Only the middle one, 5 to
    // 10, lies in both, so it carries the text colour of the first and the background of the
    // second.
    auto runs = editor::layout::stack({{0, 10, {.color = a}}, {5, 15, {.background_color = b}}});
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0], (ui::HighlightRange{0, 5, {.color = a}}));
    EXPECT_EQ(runs[1], (ui::HighlightRange{5, 10, {.color = a, .background_color = b}}));
    EXPECT_EQ(runs[2], (ui::HighlightRange{10, 15, {.background_color = b}}));
    // Gaps stay out; empty spans colour nothing; input order decides the merge.
    auto gaps = editor::layout::stack({{8, 10, {.color = b}}, {0, 5, {.color = a}}, {3, 3, {.color = b}}});
    ASSERT_EQ(gaps.size(), 3u);
    EXPECT_EQ(gaps[0], (ui::HighlightRange{0, 3, {.color = a}}));
    EXPECT_EQ(gaps[1], (ui::HighlightRange{3, 5, {.color = a}}));
    EXPECT_EQ(gaps[2], (ui::HighlightRange{8, 10, {.color = b}}));
    auto later = editor::layout::stack({{0, 4, {.color = a}}, {0, 4, {.color = b}}});
    ASSERT_EQ(later.size(), 1u);
    EXPECT_EQ(later[0].style.color, b);  // opaque: the later one shows
    EXPECT_TRUE(editor::layout::stack({}).empty());
}

}  // namespace
}  // namespace nuvo_component::forms::code
