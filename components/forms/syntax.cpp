/*
 * Holds the word lists and comment tokens of the languages the kit colours, and picks a language
 * from a file path. syntax_of first tries whole file names, then the lower-cased extension, and
 * returns a pointer to one of the records or null for plain text. The records only view the arrays
 * above them, and both last as long as the program, so callers may keep the pointer and must not
 * free it.
 */
#include "components/forms/syntax.h"

#include <array>
#include <string>

namespace nuvo_component::forms::syntax {
namespace {

using W = std::string_view;

// Each language has one list of keywords and one of words coloured as literals, which here takes
// in names such as "self" and "None". No word stands in both lists of a language, so the order in
// which they are searched does not matter; keep it so when adding one.
constexpr W kRustKeywords[] = {"as",    "async",  "await", "break",  "const", "continue", "crate",  "dyn",    "else",
                               "enum",  "extern", "fn",    "for",    "if",    "impl",     "in",     "let",    "loop",
                               "match", "mod",    "move",  "mut",    "pub",   "ref",      "return", "static", "struct",
                               "super", "trait",  "type",  "unsafe", "use",   "where",    "while"};
constexpr W kRustLiterals[] = {"true", "false", "self", "Self", "None", "Some", "Ok", "Err"};
constexpr W kJsKeywords[] = {"as",       "async",   "await",    "break",  "case",   "catch",  "class",      "const",
                             "continue", "default", "delete",   "do",     "else",   "export", "extends",    "finally",
                             "for",      "from",    "function", "if",     "import", "in",     "instanceof", "interface",
                             "let",      "new",     "of",       "return", "static", "switch", "throw",      "try",
                             "type",     "typeof",  "var",      "void",   "while",  "yield"};
constexpr W kJsLiterals[] = {"true", "false", "null", "undefined", "this", "NaN"};
constexpr W kPyKeywords[] = {"and",    "as",   "assert", "async",  "await",  "break",   "class",    "continue",
                             "def",    "del",  "elif",   "else",   "except", "finally", "for",      "from",
                             "global", "if",   "import", "in",     "is",     "lambda",  "nonlocal", "not",
                             "or",     "pass", "raise",  "return", "try",    "while",   "with",     "yield"};
constexpr W kPyLiterals[] = {"True", "False", "None", "self"};
constexpr W kRubyKeywords[] = {"alias",  "and",   "begin", "break",  "case",   "class", "def",    "do",
                               "else",   "elsif", "end",   "ensure", "for",    "if",    "in",     "module",
                               "next",   "not",   "or",    "redo",   "rescue", "retry", "return", "then",
                               "unless", "until", "when",  "while",  "yield"};
constexpr W kRubyLiterals[] = {"true", "false", "nil", "self"};
constexpr W kShellKeywords[] = {"case",     "do", "done", "elif",  "else",   "esac", "export", "fi",   "for",
                                "function", "if", "in",   "local", "return", "then", "until",  "while"};
// Shared by shell, hash_comment and erlang, so a word added here reaches all three.
constexpr W kTrueFalse[] = {"true", "false"};
constexpr W kYamlLiterals[] = {"true", "false", "null", "yes", "no"};
constexpr W kIniLiterals[] = {"true", "false", "yes", "no", "on", "off"};
// Stored in upper case only, so code that compares words exactly will not find "select" here.
constexpr W kSqlKeywords[] = {"SELECT",   "FROM",   "WHERE",  "JOIN",    "LEFT",  "RIGHT",  "INNER",  "OUTER",
                              "ON",       "AND",    "OR",     "NOT",     "AS",    "GROUP",  "BY",     "ORDER",
                              "HAVING",   "LIMIT",  "OFFSET", "INSERT",  "INTO",  "VALUES", "UPDATE", "SET",
                              "DELETE",   "CREATE", "TABLE",  "INDEX",   "DROP",  "ALTER",  "DESC",   "ASC",
                              "DISTINCT", "UNION",  "WITH",   "CASE",    "WHEN",  "THEN",   "ELSE",   "END",
                              "IS",       "IN",     "LIKE",   "BETWEEN", "EXISTS"};
constexpr W kSqlLiterals[] = {"NULL", "TRUE", "FALSE"};
constexpr W kLuaKeywords[] = {"and", "break", "do",  "else", "elseif", "end",    "for",  "function", "goto", "if",
                              "in",  "local", "not", "or",   "repeat", "return", "then", "until",    "while"};
constexpr W kLuaLiterals[] = {"true", "false", "nil"};
constexpr W kHaskellKeywords[] = {"case",     "class", "data",   "deriving", "do", "else", "if",   "import", "in",
                                  "instance", "let",   "module", "newtype",  "of", "then", "type", "where"};
constexpr W kHaskellLiterals[] = {"True", "False"};
constexpr W kLispKeywords[] = {"defun", "defn", "define", "lambda", "let", "if", "cond"};
constexpr W kLispLiterals[] = {"nil", "t"};
constexpr W kErlangKeywords[] = {"after", "begin", "case", "catch", "end", "fun", "if", "of", "receive", "try", "when"};
// A union of words from several brace languages, such as "defer" and "func" beside "typedef" and
// "implements", because this list also serves extensions that syntax_of does not know.
constexpr W kCKeywords[] = {"break",  "case",      "catch",  "class",   "const",      "continue",  "default",
                            "defer",  "do",        "else",   "enum",    "extends",    "final",     "for",
                            "func",   "fun",       "go",     "if",      "implements", "import",    "interface",
                            "let",    "namespace", "new",    "package", "private",    "protected", "public",
                            "return", "static",    "struct", "switch",  "throw",      "try",       "typedef",
                            "union",  "using",     "val",    "var",     "void",       "while"};
constexpr W kCLiterals[] = {"true", "false", "null", "nil", "nullptr", "this", "self"};

// Compares exactly, case included. Extensions are lower-cased before they get here, but whole file
// names are not, so "makefile" does not match "Makefile".
bool any_of(std::string_view ext, std::initializer_list<std::string_view> names) {
    for (auto n : names) {
        if (n == ext) return true;
    }
    return false;
}

}  // namespace

namespace languages {
// A const at namespace scope is private to its source file unless declared extern first; the
// declarations in syntax.h, included above, are what let other files link to these records.
const Language rust{"//", kRustKeywords, kRustLiterals, false, "/*", "*/"};
const Language javascript{"//", kJsKeywords, kJsLiterals, false, "/*", "*/"};
// With the last two fields left out, the block tokens stay empty, which marks a language without
// block comments.
const Language python{"#", kPyKeywords, kPyLiterals, false};
const Language ruby{"#", kRubyKeywords, kRubyLiterals, false};
const Language shell{"#", kShellKeywords, kTrueFalse, true};
const Language hash_comment{"#", {}, kTrueFalse, false};
const Language yaml{"#", {}, kYamlLiterals, true};
const Language ini{";", {}, kIniLiterals, false};
const Language sql{"--", kSqlKeywords, kSqlLiterals, false, "/*", "*/"};
// The block token begins with the line token, so a scanner has to try "--[[" before "--" or it
// would take a block for a comment that ends with the line.
const Language lua{"--", kLuaKeywords, kLuaLiterals, false, "--[[", "]]"};
const Language haskell{"--", kHaskellKeywords, kHaskellLiterals, false, "{-", "-}"};
const Language lisp{";", kLispKeywords, kLispLiterals, false, "#|", "|#"};
const Language erlang{"%", kErlangKeywords, kTrueFalse, false};
const Language tex{"%", {}, {}, false};
const Language c_family{"//", kCKeywords, kCLiterals, false, "/*", "*/"};
}  // namespace languages

const Language* syntax_of(std::string_view path) {
    using namespace languages;
    size_t slash = path.rfind('/');
    // Cutting off the directories first keeps a dot in one of them from counting: "conf.d/README"
    // has no extension.
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // Whole names go before the extension test: "Makefile" has no dot and would end as plain text,
    // and "CMakeLists.txt" would be taken for a text file.
    if (any_of(name, {"Makefile", "GNUmakefile", "Dockerfile", "CMakeLists.txt"})) return &hash_comment;
    size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return nullptr;
    // A leading dot counts like any other, so ".gitignore" gives "gitignore" and ".env" gives
    // "env", both listed below. The copy is needed because the view into path can't be lower-cased
    // in place.
    std::string ext(name.substr(dot + 1));
    for (char& c : ext) {
        // Folds ASCII letters only, without regard to the locale, so "RS" becomes "rs".
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    // Prose and plain data have to be named here, since an extension that matches nothing gets a
    // language and not null.
    if (any_of(ext, {"md", "mdown", "markdown", "mkd", "text", "txt", "adoc", "asciidoc", "rst", "org", "csv", "tsv",
                     "log"}))
        return nullptr;
    if (ext == "rs") return &rust;
    if (any_of(ext, {"js", "mjs", "cjs", "jsx", "ts", "tsx", "mts"})) return &javascript;
    if (any_of(ext, {"py", "pyi", "pyw"})) return &python;
    if (any_of(ext, {"rb", "rake", "gemspec"})) return &ruby;
    if (any_of(ext, {"sh", "bash", "zsh", "fish", "ksh"})) return &shell;
    // These share little more than the "#" comment, so they get a record without keywords.
    if (any_of(ext, {"cmake", "pl", "r", "mk", "nix", "ex", "exs", "jl", "nim", "cr", "tcl", "ps1", "toml", "conf",
                     "cfg", "gitignore", "env", "properties"}))
        return &hash_comment;
    if (any_of(ext, {"yaml", "yml"})) return &yaml;
    if (ext == "ini") return &ini;
    if (ext == "sql") return &sql;
    if (ext == "lua") return &lua;
    if (any_of(ext, {"hs", "lhs", "elm"})) return &haskell;
    if (any_of(ext, {"clj", "cljs", "lisp", "el", "scm"})) return &lisp;
    if (any_of(ext, {"erl", "hrl"})) return &erlang;
    if (any_of(ext, {"tex", "sty", "bib"})) return &tex;
    // The fallback for every other extension, known or not, and for a name that ends in a dot,
    // whose extension is empty.
    return &c_family;
}

}  // namespace nuvo_component::forms::syntax
