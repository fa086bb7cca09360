#pragma once
// The languages the kit colours: a static record per language, chosen from a file path.

#include <span>
#include <string_view>

namespace nuvo_component::forms::syntax {

struct Language {
    std::string_view line_comment;  // starts a comment running to the end of the line; never empty
    std::span<const std::string_view> keywords;
    std::span<const std::string_view> literals;
    // The comment token counts only at the start of the text or after white space ("$#" in shell is no comment).
    bool spaced_comments = false;
    // A block comment's opening and closing tokens ("/*", "*/"); empty where the
    // language has none. It may close on the same line or run on past the text.
    std::string_view block_open = {};
    std::string_view block_close = {};
};

// The language of a file, or none for plain text.
const Language* syntax_of(std::string_view path);

// The records, for callers and tests that name one.
namespace languages {
extern const Language rust, javascript, python, ruby, shell, hash_comment, yaml, ini, sql, lua, haskell, lisp, erlang,
    tex, c_family;
}

}  // namespace nuvo_component::forms::syntax
