// Dropped paths typed into a shell: any path a file manager could hand over,
// in each shell's quoting. What is typed must read back, by that shell's
// rules for one word, as exactly the dropped path, and nothing in it may act
// as a key (a control character) or leave the word (an unescaped blank, quote
// or operator).
//
// Layout of the input: byte 0 picks the quoting (Posix, PowerShell, cmd); the
// rest is the path.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "common/utf8.h"
#include "src/term/session/drop.h"

namespace {

using nuvoterminal::term::drop::Quote;

[[noreturn]] void broken(const char* what, std::string_view path, std::string_view typed) {
    std::fprintf(stderr, "%s\n  path:  %.*s\n  typed: %.*s\n", what, static_cast<int>(path.size()), path.data(),
                 static_cast<int>(typed.size()), typed.data());
    std::abort();
}

// A POSIX shell's reading of one word made of backslash escapes and plain
// characters; none when an unescaped character would do more than stand for itself.
std::optional<std::string> posix_word(std::string_view typed) {
    constexpr std::string_view special = " \t\n()[]{}<>\"'`!#$&;|*?^~\\";
    std::string out;
    for (std::size_t i = 0; i < typed.size(); ++i) {
        if (typed[i] == '\\') {
            if (++i == typed.size()) return std::nullopt;
            out += typed[i];
        } else if (special.find(typed[i]) != std::string_view::npos) {
            return std::nullopt;
        } else {
            out += typed[i];
        }
    }
    return out;
}

// PowerShell's single-quoted string: every quote character it reads as a
// quote (' and U+2018 to U+201B) doubled inside.
std::optional<std::string> powershell_word(std::string_view typed) {
    if (typed.size() < 2 || typed.front() != '\'' || typed.back() != '\'') return std::nullopt;
    const std::string_view inner = typed.substr(1, typed.size() - 2);
    std::string out;
    for (std::size_t i = 0; i < inner.size();) {
        const std::size_t at = i;
        const auto c = common::utf8::next(inner, i);
        if (!c) return std::nullopt;
        const std::string_view ch = inner.substr(at, i - at);
        if (*c == '\'' || (*c >= 0x2018 && *c <= 0x201B)) {
            if (inner.substr(i, ch.size()) != ch) return std::nullopt;  // a lone quote ends the string
            i += ch.size();
        }
        out.append(ch);
    }
    return out;
}

// cmd's double-quoted argument: no quote, "!" or "%" inside; trailing
// backslashes doubled so the closing quote stays a quote.
std::optional<std::string> cmd_word(std::string_view typed) {
    if (typed.size() < 2 || typed.front() != '"' || typed.back() != '"') return std::nullopt;
    std::string_view inner = typed.substr(1, typed.size() - 2);
    if (inner.find_first_of("\"!%") != std::string_view::npos) return std::nullopt;
    std::size_t trailing = 0;
    while (trailing < inner.size() && inner[inner.size() - 1 - trailing] == '\\') ++trailing;
    if (trailing % 2 != 0) return std::nullopt;
    inner.remove_suffix(trailing / 2);
    return std::string(inner);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const Quote quote = static_cast<Quote>(data[0] % 3);
    const std::string_view path(reinterpret_cast<const char*>(data + 1), size - 1);
    auto typed = nuvoterminal::term::drop::typed(quote, path);
    if (!typed) return 0;
    if (typed->empty() || typed->back() != ' ') broken("a typed path does not end in a space", path, *typed);
    const std::string_view word = std::string_view(*typed).substr(0, typed->size() - 1);
    if (!common::utf8::valid(word) || common::utf8::has_control(word)) {
        broken("a typed path holds a control character or broken text", path, *typed);
    }
    std::optional<std::string> read;
    switch (quote) {
        case Quote::Posix: read = posix_word(word); break;
        case Quote::PowerShell: read = powershell_word(word); break;
        case Quote::Cmd: read = cmd_word(word); break;
    }
    if (!read) broken("a typed path does not read as one word", path, *typed);
    if (*read != path) broken("a typed path reads as another path", path, *typed);
    return 0;
}
