/*
 * Splits source text into tokens and gives each a colour role. `lex_with` walks the text once, and
 * the order of its tests decides what a character starts: a string, a block comment, a line
 * comment, a number, a word or, last, a single punctuation character. `roles_of` then takes those
 * tokens with the same text and language and judges a word by its spelling and the token after it.
 * Neither keeps state between calls.
 */
#include "components/forms/code.h"

#include <algorithm>

#include "common/utf8.h"
#include "ui/text/unicode.h"

namespace nuvo_component::forms::code {
namespace {

struct Decoded {
    UChar32 c;
    size_t len;
};

// One character; a malformed sequence reads as U+FFFD, so the walk always advances.
Decoded at(std::string_view text, size_t i) {
    size_t pos = i;
    const auto c = static_cast<UChar32>(common::utf8::decode(text, pos));
    return {c, pos - i};
}

bool is_space(UChar32 c) { return common::utf8::is_space(static_cast<char32_t>(c)); }
bool is_alpha(UChar32 c) { return ui::unicode::alphabetic(static_cast<char32_t>(c)); }
// Beyond ASCII this also takes the three Unicode number categories. In "x²" the "²" is such a
// number, so the word runs on over it, though it could not start one.
bool is_alnum(UChar32 c) {
    if (c < 0x80) return (c >= '0' && c <= '9') || ui::unicode::alphabetic(static_cast<char32_t>(c));
    if (ui::unicode::alphabetic(static_cast<char32_t>(c))) return true;
    auto t = ui::unicode::category(static_cast<char32_t>(c));
    return t == U_DECIMAL_DIGIT_NUMBER || t == U_LETTER_NUMBER || t == U_OTHER_NUMBER;
}
bool is_ascii_digit(UChar32 c) { return c >= '0' && c <= '9'; }
bool is_ascii_alpha(UChar32 c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The character before byte offset i.
UChar32 before(std::string_view text, size_t i) {
    // U+FFFD is not white space, so a caller that accepts the start of the text must test i == 0
    // itself, as `lex_with` does.
    if (i == 0) return 0xFFFD;
    // A character takes at most four bytes.
    size_t start = i - 1;
    while (start > 0 && i - start < 4 && !common::utf8::is_boundary(text, start)) --start;
    size_t end = start;
    const auto c = static_cast<UChar32>(common::utf8::decode(text, end));
    return end == i ? c : 0xFFFD;
}

bool contains(std::span<const std::string_view> words, std::string_view w) {
    return std::find(words.begin(), words.end(), w) != words.end();
}

}  // namespace

std::vector<Token> lex_with(std::string_view text, const syntax::Language& lang) {
    std::vector<Token> tokens;
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        const size_t start = i;
        const auto [c, len] = at(text, i);
        if (c == '"' || c == '\'' || c == '`') {
            i += len;
            while (i < n) {
                auto [d, dlen] = at(text, i);
                // An unclosed string stops before the newline, so one stray quote colours no more
                // than its own line.
                if (d == '\n') break;
                // A backslash takes the next character with it, so "a\"b" with its outer quotes is
                // one token of 6 bytes. It does not take a newline.
                if (d == '\\') {
                    i += dlen;
                    if (i < n && text[i] != '\n') i += at(text, i).len;
                    continue;
                }
                i += dlen;
                if (d == c) break;
            }
            tokens.push_back({start, i, TokenKind::String});
            continue;
        }
        // A block comment's opener comes first: Lua's "--[[" begins with its line comment.
        if (!lang.block_open.empty() && text.substr(i).starts_with(lang.block_open)) {
            // The search starts after the opener, so opener and closer cannot share characters.
            // Without a closer the comment runs to the end of the text, across lines.
            const size_t close = text.find(lang.block_close, i + lang.block_open.size());
            i = close == std::string_view::npos ? n : close + lang.block_close.size();
            tokens.push_back({start, i, TokenKind::Comment});
            continue;
        }
        // With `spaced_comments` the marker counts only at the start of the text or after white
        // space: if it is "#", then "a #b" holds a comment and "a#b" does not.
        if (text.substr(i).starts_with(lang.line_comment) &&
            (!lang.spaced_comments || i == 0 || is_space(before(text, i)))) {
            size_t end = text.find('\n', i);
            i = end == std::string_view::npos ? n : end;
            tokens.push_back({start, i, TokenKind::Comment});
            continue;
        }
        if (is_ascii_digit(c)) {
            i += len;
            while (i < n) {
                auto [d, dlen] = at(text, i);
                // The number's form is not checked: "0xFF" and "1_000" are one token each, while
                // "1e-5" splits into "1e", "-" and "5".
                if (!(is_ascii_digit(d) || is_ascii_alpha(d) || d == '.' || d == '_')) break;
                i += dlen;
            }
            tokens.push_back({start, i, TokenKind::Number});
            continue;
        }
        if (is_alpha(c) || c == '$' || c == '_') {
            i += len;
            while (i < n) {
                auto [d, dlen] = at(text, i);
                if (!(is_alnum(d) || d == '$' || d == '_')) break;
                i += dlen;
            }
            tokens.push_back({start, i, TokenKind::Word});
            continue;
        }
        i += len;
        // One character makes one token, so "==" gives two.
        if (!is_space(c)) tokens.push_back({start, i, TokenKind::Punct});
    }
    return tokens;
}

std::vector<Role> roles_of(std::string_view text, const std::vector<Token>& tokens, const syntax::Language& lang) {
    std::vector<Role> roles;
    roles.reserve(tokens.size());
    for (size_t k = 0; k < tokens.size(); ++k) {
        const Token& t = tokens[k];
        std::string_view s = text.substr(t.start, t.end - t.start);
        switch (t.kind) {
            case TokenKind::Comment: roles.push_back(Role::Comment); continue;
            case TokenKind::String: roles.push_back(Role::String); continue;
            case TokenKind::Number: roles.push_back(Role::Number); continue;
            case TokenKind::Punct:
                // Only the first byte is looked up, so the size test must come first; a character
                // of several bytes is an Operator.
                roles.push_back(s.size() == 1 && std::string_view("()[]{},.;").find(s[0]) != std::string_view::npos
                                    ? Role::Punctuation
                                    : Role::Operator);
                continue;
            case TokenKind::Word: break;
        }
        // The order matters. With "if" among the keywords, "if (" stays a Keyword because the word
        // lists are asked first, and "Foo(" is a Function because the parenthesis is tested before
        // the capital.
        if (contains(lang.keywords, s)) {
            roles.push_back(Role::Keyword);
        } else if (contains(lang.literals, s)) {
            roles.push_back(Role::Constant);
        } else if (k + 1 < tokens.size() &&
                   text.substr(tokens[k + 1].start, tokens[k + 1].end - tokens[k + 1].start) == "(") {
            roles.push_back(Role::Function);
        } else if (ui::unicode::uppercase(static_cast<char32_t>(at(text, t.start).c))) {
            roles.push_back(Role::TypeName);
        } else {
            roles.push_back(Role::Plain);
        }
    }
    return roles;
}

}  // namespace nuvo_component::forms::code
