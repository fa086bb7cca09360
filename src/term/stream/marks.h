#pragma once
// OSC 133 semantic prompt marks, as shells write them around prompts and commands.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "ui/base/log.h"

namespace nuvoterminal::term::marks {

// How the shell takes a click that moves its cursor: the click_events value
// of its prompt mark.
enum class Clicks : uint8_t {
    Arrows = 0,      // Left and Right arrow keys, one per character
    Screen = 1,      // an SGR mouse click, rows counted from the live screen's top
    FromPrompt = 2,  // an SGR mouse click, rows counted from the prompt's first line
};

struct Mark {
    enum class Kind : uint8_t { Prompt, Input, Output, Done };

    Kind kind = Kind::Prompt;
    // Prompt: how the shell takes clicks that move its cursor.
    Clicks clicks = Clicks::Arrows;
    // Done: the command's exit status when the shell gave one.
    std::optional<int32_t> status;

    static Mark prompt(Clicks clicks) { return {Kind::Prompt, clicks, std::nullopt}; }
    static Mark input() { return {Kind::Input, Clicks::Arrows, std::nullopt}; }
    static Mark output() { return {Kind::Output, Clicks::Arrows, std::nullopt}; }
    static Mark done(std::optional<int32_t> status) { return {Kind::Done, Clicks::Arrows, status}; }

    friend bool operator==(const Mark&, const Mark&) = default;
};

// The mark in the text after "133;", or none (malformed texts are logged, as
// `session`'s program's).
std::optional<Mark> read(std::string_view text, ui::log::Session session);

std::string describe(const Mark& mark);

}  // namespace nuvoterminal::term::marks

template <>
struct fmt::formatter<nuvoterminal::term::marks::Mark> : fmt::formatter<std::string> {
    auto format(const nuvoterminal::term::marks::Mark& m, fmt::format_context& ctx) const {
        return fmt::formatter<std::string>::format(nuvoterminal::term::marks::describe(m), ctx);
    }
};
