// Keystrokes and key-context predicates as a keymap file or a built-in table
// writes them. Whatever the parsers accept must print as text they read back
// as the same thing, and that text must print the same again; nothing may
// crash or run away on hostile text.
//
// Layout of the input: byte 0 picks the parser (even: predicates, odd:
// keystroke sequences); the rest is the text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "ui/base/keystroke.h"
#include "ui/keys/key_context.h"

namespace {

[[noreturn]] void misread(const char* what, std::string_view a, std::string_view b) {
    std::fprintf(stderr, "%s\n  first:  %.*s\n  second: %.*s\n", what, static_cast<int>(a.size()), a.data(),
                 static_cast<int>(b.size()), b.data());
    std::abort();
}

void predicate(std::string_view text) {
    auto parsed = ui::ContextPredicate::parse(text);
    if (!parsed) return;
    const std::string printed = parsed->to_string();
    auto again = ui::ContextPredicate::parse(printed);
    if (!again) misread("a predicate's text does not parse", text, printed);
    if (again->to_string() != printed) misread("a predicate's text prints differently", printed, again->to_string());
    // The same predicate holds for the same stacks: try every stack of up to
    // three levels over the identifiers A and B.
    const ui::KeyContext levels[] = {*ui::KeyContext::parse(""), *ui::KeyContext::parse("A"),
                                     *ui::KeyContext::parse("B"), *ui::KeyContext::parse("A B")};
    for (int n = 0; n < 64; ++n) {
        std::vector<ui::KeyContext> stack;
        for (int v = n, d = 0; d < 3 && v > 0; ++d, v /= 4) stack.push_back(levels[v % 4]);
        if (parsed->eval(stack) != again->eval(stack) || parsed->depth(stack) != again->depth(stack)) {
            misread("a predicate's text means something else", text, printed);
        }
    }
}

void keystrokes(std::string_view text) {
    auto parsed = ui::parse_keystrokes(text);
    if (!parsed) return;
    const std::string printed = ui::keystrokes_to_string(*parsed);
    auto again = ui::parse_keystrokes(printed);
    if (!again) misread("a keystroke's text does not parse", text, printed);
    if (*again != *parsed) misread("a keystroke's text is another keystroke", text, printed);
    if (ui::keystrokes_to_string(*again) != printed) misread("a keystroke's text prints differently", printed, text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] % 2 == 0) {
        predicate(text);
    } else {
        keystrokes(text);
    }
    return 0;
}
