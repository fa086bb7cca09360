#pragma once
// A line-oriented tokeniser: comments, strings, numbers, words and punctuation.
// Nothing carries across lines; there are no block comments.

#include "components/forms/syntax.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace nuvo_component::forms::code {

enum class TokenKind : uint8_t { Comment = 0, String = 1, Number = 2, Word = 3, Punct = 4 };

struct Token {
    size_t start = 0;  // byte offsets, end exclusive, on character boundaries
    size_t end = 0;
    TokenKind kind = TokenKind::Punct;
    friend bool operator==(const Token&, const Token&) = default;
};

// Tokens in text order; white space makes none.
std::vector<Token> lex_with(std::string_view text, const syntax::Language& language);

// The colour role of each token, in the order of the Syntax colours it maps to.
enum class Role : uint8_t {
    Comment,
    String,
    Number,
    Punctuation,
    Operator,
    Keyword,
    Constant,
    Function,
    TypeName,
    Plain
};
std::vector<Role> roles_of(std::string_view text, const std::vector<Token>& tokens, const syntax::Language& language);

}  // namespace nuvo_component::forms::code
