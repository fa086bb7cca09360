/*
 * Checks how context predicates are parsed, printed back and evaluated, and how the contexts they
 * are tested against are parsed. Level strings become a stack of contexts, outermost first, which
 * eval() answers with yes or no and depth() with a position. Parsing returns either a value or an
 * error, so each test looks at has_value() before relying on a result that might be bad. The
 * built-in variant ends the process on bad text, which is why it has a death test. The tests share
 * no state and can run in any order.
 */
#include "ui/keys/key_context.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ui::ContextPredicate;
using ui::KeyContext;

// "Workspace Pane > Terminal": a stack of contexts, outermost first, each
// separated by '>' and holding the identifiers separated by spaces.
std::vector<KeyContext> stack_of(const std::vector<std::string>& levels) {
    std::vector<KeyContext> out;
    // The parse result is dereferenced unchecked, so every level given here must be well formed.
    // An empty list gives an empty stack, which stands for no context at all.
    for (const auto& l : levels) out.push_back(*KeyContext::parse(l));
    return out;
}

TEST(ContextPredicate, EvaluatesAgainstAContextStack) {
    struct Case {
        const char* predicate;
        std::vector<std::string> stack;
        bool holds;
    };
    // On an empty stack a plain identifier is false, so its negation is true: "Terminal" fails on
    // {} while "!Terminal" holds there.
    const std::vector<Case> cases = {
        {"Terminal", {"Workspace", "Terminal"}, true},
        {"Workspace", {"Workspace", "Terminal"}, false},  // only the innermost level counts
        {"Workspace", {"Workspace"}, true},
        {"Terminal", {}, false},
        {"!Terminal", {"Workspace"}, true},
        {"!Terminal", {"Terminal"}, false},
        {"!Terminal", {}, true},
        {"NuvoInput && NuvoForm", {"NuvoInput NuvoForm"}, true},
        {"NuvoInput && NuvoForm", {"NuvoForm", "NuvoInput"}, false},
        {"NuvoInput || Terminal", {"Terminal"}, true},
        {"NuvoInput || Terminal", {"Workspace"}, false},
        {"TerminalFind > NuvoInput", {"Workspace", "TerminalFind", "NuvoInput"}, true},
        {"MarkdownDocument > NuvoInput", {"MarkdownDocument", "NuvoFocus", "NuvoInput"}, true},  // any outer level
        {"MarkdownDocument > NuvoInput", {"NuvoInput"}, false},
        {"MarkdownDocument > NuvoInput", {"MarkdownDocument NuvoInput"}, false},  // the same level is not outside
        {"MarkdownDocument > NuvoInput", {"NuvoInput", "MarkdownDocument"}, false},
        {"A > B > C", {"A", "B", "C"}, true},
        {"A > B > C", {"B", "A", "C"}, false},
        {"A > B && C", {"A", "B C"}, true},  // ">" binds loosest: A > (B && C)
        {"A || B > C", {"B", "C"}, true},    // (A || B) > C
        {"!(A || B)", {"C"}, true},
        {"!(A || B)", {"B"}, false},
        {"!A && B", {"B"}, true},
        {"(A)", {"A"}, true},
        {"Nuvo_Input-2", {"Nuvo_Input-2"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.predicate);
        auto p = ContextPredicate::parse(c.predicate);
        // A failed ASSERT leaves the whole test, not just this row, which keeps the dereference of
        // p below from being reached without a value.
        ASSERT_TRUE(p.has_value()) << p.error().alternate();
        EXPECT_EQ(p->eval(stack_of(c.stack)), c.holds);
        // The canonical text means the same.
        auto again = ContextPredicate::parse(p->to_string());
        ASSERT_TRUE(again.has_value()) << p->to_string();
        EXPECT_EQ(again->eval(stack_of(c.stack)), c.holds);
    }
}

TEST(ContextPredicate, TextReadsBackAsTheSamePredicate) {
    // Here terms counts identifiers, not operators: chain("||", 3) gives "A0||A1||A2". The
    // operator is pasted in as given, so the spacing of the input can differ from the canonical
    // text.
    auto chain = [](const char* op, int terms) {
        std::string text = "A0";
        for (int i = 1; i < terms; ++i) text += std::string(op) + "A" + std::to_string(i);
        return text;
    };
    struct Case {
        std::string text;
        std::string canonical;
    };
    // Printing keeps only the parentheses that change the grouping. "(A && B) && C" loses its pair
    // because a chain already groups to the left, while "A && (B && C)" keeps it.
    const Case cases[] = {
        {"A", "A"},
        {"(((A)))", "A"},
        {"!!A", "!!A"},
        {"!(A && B)", "!(A && B)"},
        {"!A && B", "!A && B"},
        {"A && B || C", "A && B || C"},
        {"A && (B || C)", "A && (B || C)"},
        {"(A && B) && C", "A && B && C"},
        {"A && (B && C)", "A && (B && C)"},
        {"A > B && C", "A > B && C"},
        {"(A > B) && C", "(A > B) && C"},
        {"A || B > C", "A || B > C"},
        {"A > (B > C)", "A > (B > C)"},
        // Long chains group to the left; a parenthesis per link would nest past the parser's bound.
        {chain(" && ", 40), chain(" && ", 40)},
        {chain("||", 60), chain(" || ", 60)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto p = ContextPredicate::parse(c.text);
        ASSERT_TRUE(p.has_value()) << p.error().alternate();
        EXPECT_EQ(p->to_string(), c.canonical);
        // The canonical text has to be a fixed point: parsing and printing it once more must
        // change nothing.
        auto again = ContextPredicate::parse(p->to_string());
        ASSERT_TRUE(again.has_value()) << again.error().alternate();
        EXPECT_EQ(again->to_string(), p->to_string());
    }
    // Different predicates never share a text.
    EXPECT_NE(ContextPredicate::parse("A && (B && C)")->to_string(),
              ContextPredicate::parse("A && B && C")->to_string());
}

// Depth is the length of the longest outer part of the stack on which the predicate holds, or 0 if
// there is none. For "NuvoFocus" all three levels fail, since the innermost is then Terminal; cut
// to two levels, NuvoFocus is innermost, so the answer is 2.
TEST(ContextPredicate, DepthIsTheDeepestCutWhereItHolds) {
    auto stack = stack_of({"Workspace", "NuvoFocus", "Terminal"});
    EXPECT_EQ(ContextPredicate::parse("Terminal")->depth(stack), 3u);
    EXPECT_EQ(ContextPredicate::parse("NuvoFocus")->depth(stack), 2u);
    EXPECT_EQ(ContextPredicate::parse("Workspace")->depth(stack), 1u);
    EXPECT_EQ(ContextPredicate::parse("Settings")->depth(stack), 0u);
}

TEST(ContextPredicate, RefusesMalformedText) {
    const char* cases[] = {"",      "A &&",  "&& A",
                           "A > ",  "(A",    "A)",
                           "A & B", "A | B", "!",
                           "A B",   "A $",   "((((((((((((((((((((((((((((((((((A))))))))))))))))))))))))))))))))))"};
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        auto p = ContextPredicate::parse(text);
        ASSERT_FALSE(p.has_value());
        // The message quotes the whole input, while the particular reason is kept among the
        // causes.
        EXPECT_EQ(p.error().message(), std::string("bad key context predicate \"") + text + "\"");
        EXPECT_FALSE(p.error().causes().empty());
    }
}

TEST(ContextPredicate, BoundsWhatItAccepts) {
    std::string chain = "A";
    // Five rounds give five ">" operators, which is refused; the two in "A > B > C" are accepted
    // above.
    for (int i = 0; i < 5; ++i) chain += " > A";
    EXPECT_FALSE(ContextPredicate::parse(chain).has_value());  // ">" is costly to evaluate
    std::string wide = "A";
    // This makes 201 terms. The round-trip test accepts a chain of 60, so a changed bound must
    // stay between the two.
    for (int i = 0; i < 200; ++i) wide += " || A";
    EXPECT_FALSE(ContextPredicate::parse(wide).has_value());
    // "!!A" is fine, so it is the number of negations that is refused here, and it must come back
    // as an error rather than exhaust the stack.
    std::string nots(10000, '!');
    EXPECT_FALSE(ContextPredicate::parse(nots + "A").has_value());
}

// Leading, doubled and trailing spaces add no empty identifiers, and matching is case-sensitive.
// An empty string is a valid, empty context and not an error.
TEST(KeyContext, ParsesIdentifiersSeparatedBySpaces) {
    auto c = KeyContext::parse(" Workspace  Pane ");
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(c->identifiers(), (std::vector<std::string>{"Workspace", "Pane"}));
    EXPECT_TRUE(c->contains("Pane"));
    EXPECT_FALSE(c->contains("pane"));
    EXPECT_TRUE(KeyContext::parse("")->empty());
    EXPECT_FALSE(KeyContext::parse("Work>space").has_value());
}

TEST(KeyContextDeathTest, MalformedBuiltInContextStops) {
    // EXPECT_DEATH runs the statement in a child process and matches what it prints to stderr, so
    // the test process itself lives on.
    EXPECT_DEATH(ContextPredicate::parse_builtin("Terminal &&"), "bad key context predicate");
}

}  // namespace
