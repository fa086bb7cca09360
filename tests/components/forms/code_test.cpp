/*
 * Checks three steps of code colouring: splitting text into tokens, giving each token a role, and
 * choosing a language from a path. Text and a Language go through lex_with, which yields tokens as
 * offset ranges into that text; roles_of then takes the same text, tokens and language and yields
 * roles in token order. The comment table gets its languages from syntax_of, so a wrong path
 * mapping can fail there as well as in the path table. Nothing here needs an app or a window.
 */
#include "components/forms/code.h"
#include "components/forms/syntax.h"

#include <gtest/gtest.h>

#include <string>

namespace nuvo_component::forms {
namespace {

using code::Role;
using code::TokenKind;
namespace lang = syntax::languages;

// "text:kind" for each token, to compare whole token lists at a glance.
std::vector<std::string> show(std::string_view text, const syntax::Language& l) {
    // The cast below indexes this array with the token kind, so the order here must follow the
    // numeric values of TokenKind. A kind inserted in the middle needs its name at the same place.
    static const char* kinds[] = {"comment", "string", "number", "word", "punct"};
    std::vector<std::string> out;
    for (const auto& t : code::lex_with(text, l)) {
        // The end offset is exclusive and both offsets count bytes. For "a -- b" in SQL the
        // comment starts at 2 and ends at 6, which gives "-- b:comment".
        out.push_back(std::string(text.substr(t.start, t.end - t.start)) + ":" + kinds[static_cast<int>(t.kind)]);
    }
    return out;
}

using Strings = std::vector<std::string>;

TEST(Lex, Tokens) {
    struct Case {
        const char* name;
        std::string text;
        const syntax::Language* language;
        Strings expected;
    };
    // The shell rows pin down when # opens a comment: after white space it does, the wide space
    // included, but after "$", a letter or an ill-formed byte it is punctuation. The string rows
    // show that a line feed ends an open string even when a backslash stands before it; the
    // backslash stays in the token and the line feed does not.
    const Case cases[] = {
        {"js string with escaped quote then comment",
         R"(x = "a\"b" // note)",
         &lang::javascript,
         {"x:word", "=:punct", R"("a\"b":string)", "// note:comment"}},
        {"shell spaced comment",
         "echo $#x # note",
         &lang::shell,
         {"echo:word", "$:word", "#:punct", "x:word", "# note:comment"}},
        {"unterminated string stops at line feed", "'abc\nx", &lang::python, {"'abc:string", "x:word"}},
        {"backslash before line feed", "\"a\\\nb", &lang::c_family, {"\"a\\:string", "b:word"}},
        {"numbers",
         "1.2.3 0x1F 1_000 -5",
         &lang::rust,
         {"1.2.3:number", "0x1F:number", "1_000:number", "-:punct", "5:number"}},
        {"words", "x1 éclair _a $b", &lang::rust, {"x1:word", "éclair:word", "_a:word", "$b:word"}},
        {"sql comment wins over punct", "a -- b", &lang::sql, {"a:word", "-- b:comment"}},
        {"lisp comment", "(x ;c", &lang::lisp, {"(:punct", "x:word", ";c:comment"}},
        {"no comment inside a string", "'# no' # yes", &lang::python, {"'# no':string", "# yes:comment"}},
        {"backtick string", "`a'b`c", &lang::javascript, {"`a'b`:string", "c:word"}},
        {"unicode space skipped", "a\u00a0b", &lang::rust, {"a:word", "b:word"}},
        {"unicode digits inside a word", "x\u0663\u2167 y", &lang::rust, {"x\u0663\u2167:word", "y:word"}},
        {"shell comment after a wide space", "a\u3000# note", &lang::shell, {"a:word", "# note:comment"}},
        {"shell # after a letter beyond ascii", "\u00e9# x", &lang::shell, {"\u00e9:word", "#:punct", "x:word"}},
        {"shell # after an ill-formed byte", "\xff# x", &lang::shell, {"\xff:punct", "#:punct", "x:word"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(show(c.text, *c.language), c.expected);
    }
}

// The comments of each language the kit knows, as the diff viewer colours a
// file's lines: line comments, and block comments that close on the line or
// run on past it.
TEST(Lex, CommentsOfEachLanguage) {
    struct Case {
        const char* path;
        std::string text;
        Strings comments;
    };
    // An empty list means that the text must yield no comment at all, as with comment marks inside
    // a string or C marks in Python. A block comment left open runs to the end of the text.
    const Case cases[] = {
        {"main.c", "int x; /* note */ int y;", {"/* note */"}},
        {"main.c", "/* a whole line */", {"/* a whole line */"}},
        {"main.c", "a /* x */ b /* y */ // z", {"/* x */", "/* y */", "// z"}},
        {"main.c", "x = 1; /* opens and runs on", {"/* opens and runs on"}},
        {"main.c", "/* spans\n two lines */ x", {"/* spans\n two lines */"}},
        {"main.c", "/**/x", {"/**/"}},
        {"main.c", "s = \"/* no */\";", {}},
        {"main.c", "a / b * c", {}},
        {"style.css", "a { color: red; } /* c */", {"/* c */"}},
        {"lib.rs", "/* c */ fn f() {} // d", {"/* c */", "// d"}},
        {"app.ts", "let x /* t */ = 1; // e", {"/* t */", "// e"}},
        {"q.sql", "SELECT /* c */ 1 -- e", {"/* c */", "-- e"}},
        {"init.lua", "--[[ block ]] x -- line", {"--[[ block ]]", "-- line"}},
        {"Main.hs", "{- block -} x -- line", {"{- block -}", "-- line"}},
        {"init.el", "#| block |# (x ;c", {"#| block |#", ";c"}},
        {"run.py", "x = 1  # c", {"# c"}},
        {"run.py", "x /* no */", {}},
        {"run.sh", "echo a#b # c", {"# c"}},
        {"run.rb", "x # c", {"# c"}},
        {"Makefile", "all: # c", {"# c"}},
        {"conf.yaml", "k: v # c", {"# c"}},
        {"conf.ini", "; c", {"; c"}},
        {"app.erl", "x. % c", {"% c"}},
        {"doc.tex", "x % c", {"% c"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + ": " + c.text);
        const syntax::Language* language = syntax::syntax_of(c.path);
        // The language is dereferenced below, so an unknown path has to end the test here.
        ASSERT_TRUE(language);
        Strings comments;
        for (const auto& t : code::lex_with(c.text, *language)) {
            if (t.kind == TokenKind::Comment) comments.emplace_back(c.text.substr(t.start, t.end - t.start));
        }
        EXPECT_EQ(comments, c.comments);
    }
}

TEST(Lex, Roles) {
    // The tokens handed to roles_of must come from the same text and language, which this helper
    // ensures. Roles are then checked by token position, so index 1 of "a + b; c" is the plus
    // sign.
    auto roles = [](std::string_view text, const syntax::Language& l) {
        return code::roles_of(text, code::lex_with(text, l), l);
    };
    // The space before "(" does not stop max from being a call. Max has no "(" after it and is
    // taken as a type for its capital, while Some in the next check is a constant in Rust although
    // it has both a capital and a "(".
    EXPECT_EQ(roles("max (x) Max", lang::c_family),
              (std::vector<Role>{Role::Function, Role::Punctuation, Role::Plain, Role::Punctuation, Role::TypeName}));
    EXPECT_EQ(roles("Some(x)", lang::rust),
              (std::vector<Role>{Role::Constant, Role::Punctuation, Role::Plain, Role::Punctuation}));
    EXPECT_EQ(roles("fn f /*c*/ (", lang::rust)[0], Role::Keyword);
    // In SQL the case decides: the lower-case select stays plain.
    EXPECT_EQ(roles("select SELECT", lang::sql), (std::vector<Role>{Role::Plain, Role::Keyword}));
    EXPECT_EQ(roles("a + b; c", lang::c_family)[1], Role::Operator);
    EXPECT_EQ(roles("Émile", lang::c_family), (std::vector<Role>{Role::TypeName}));
    // A comment between a name and "(" keeps the name from being a call.
    EXPECT_EQ(roles("f // x\n(", lang::c_family)[0], Role::Plain);
}

TEST(Syntax, LanguageFromPath) {
    struct Case {
        const char* path;
        const syntax::Language* expected;
    };
    // Whole file names are matched with their case, so Makefile is known and makefile is not,
    // while extensions ignore case, as Main.RS shows. A name with an unlisted extension, even an
    // empty one as in "name.", falls back to the C family, but a name without a dot gives null.
    // CMakeLists.txt shows that the whole name is tried before the extension, since .txt alone
    // gives null.
    const Case cases[] = {
        {"src/Main.RS", &lang::rust},
        {".gitignore", &lang::hash_comment},
        {".bashrc", &lang::c_family},
        {"README", nullptr},
        {"notes.TXT", nullptr},
        {"Makefile", &lang::hash_comment},
        {"makefile", nullptr},
        {"x.Dockerfile", &lang::c_family},
        {"dir/", nullptr},
        {"a.b/CMakeLists.txt", &lang::hash_comment},
        {"name.", &lang::c_family},
        {"x.tsx", &lang::javascript},
        {"k.yml", &lang::yaml},
        {"q.sql", &lang::sql},
        {"a\\b.py", &lang::python},
        {"t.tex", &lang::tex},
        {"e.erl", &lang::erlang},
        {"l.lua", &lang::lua},
        {"h.hs", &lang::haskell},
        {"z.zsh", &lang::shell},
        {"c.ini", &lang::ini},
        {"g.gemspec", &lang::ruby},
        {"c.clj", &lang::lisp},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Pointers are compared, so syntax_of has to return the shared language object itself and
        // not an equal copy.
        EXPECT_EQ(syntax::syntax_of(c.path), c.expected);
    }
}

}  // namespace
}  // namespace nuvo_component::forms
