/*
 * Turns the text of an OSC 133 sequence into a Mark, or into nothing when it holds none. The entry
 * point checks the shape, one letter alone or followed by ";", and chooses by that letter; prompts
 * and finished commands then have their parameters parsed. A bad parameter value costs only
 * itself: it is logged and the mark still comes back with a default. Text from the sequence is
 * escaped before it goes into a log line.
 */
#include "src/term/stream/marks.h"

#include <charconv>

#include "common/escape.h"
#include "common/utf8.h"
#include "ui/base/log.h"

namespace nuvoterminal::term::marks {
namespace {

constexpr std::string_view kTarget = "nuvoterminal::term::marks";

std::string shown(std::string_view text) { return common::escaped(text); }

// The parameters after "X;" split at ";".
std::string_view params(std::string_view text) { return text.size() > 2 ? text.substr(2) : std::string_view{}; }

Mark prompt(std::string_view text, ui::log::Session session) {
    std::string_view rest = params(text);
    // Walks the parameters until the first click_events, which decides; others are skipped. With
    // "A;x=1;click_events=2" the first pass drops "x=1" and the second returns FromPrompt.
    for (bool more = !rest.empty(); more;) {
        const std::size_t semi = rest.find(';');
        const std::string_view param = rest.substr(0, semi);
        constexpr std::string_view key = "click_events=";
        if (param.starts_with(key)) {
            const std::string_view value = param.substr(key.size());
            if (value == "0") return Mark::prompt(Clicks::Arrows);
            if (value == "1") return Mark::prompt(Clicks::Screen);
            if (value == "2") return Mark::prompt(Clicks::FromPrompt);
            ui::log::limited::warn(kTarget, session, "pty: OSC 133;A with click_events={}, no such mode, so arrows",
                                   shown(value));
            return Mark::prompt(Clicks::Arrows);
        }
        more = semi != std::string_view::npos;
        if (more) rest = rest.substr(semi + 1);
    }
    return Mark::prompt(Clicks::Arrows);
}

// A decimal i32 with an optional sign, nothing else.
std::optional<int32_t> number(std::string_view s) {
    // std::from_chars takes a minus but no plus, so the plus is removed here. The second sign
    // check keeps "+-5" from being read as -5.
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
        if (s.empty() || s.front() == '-') return std::nullopt;
    }
    int32_t value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // The end must be reached, so "12x" is refused, and a value beyond int32_t fails through ec.
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return value;
}

Mark done(std::string_view text, ui::log::Session session) {
    const std::string_view rest = params(text);
    // Only the first parameter is the status: "D;1;x" gives 1, while "D" and "D;" both give a mark
    // without one.
    const std::string_view first = rest.substr(0, rest.find(';'));
    if (first.empty()) return Mark::done(std::nullopt);
    if (auto value = number(first)) return Mark::done(*value);
    ui::log::limited::warn(kTarget, session, "pty: OSC 133;D with a status that is no number ({})", shown(first));
    return Mark::done(std::nullopt);
}

}  // namespace

std::optional<Mark> read(std::string_view text, ui::log::Session session) {
    if (text.empty()) {
        ui::log::limited::warn(kTarget, session, "pty: OSC 133 without a mark");
        return std::nullopt;
    }
    // Makes sure the letter stands alone, so "AB" is refused and params can drop exactly two
    // characters.
    if (text.size() > 1 && text[1] != ';') {
        ui::log::limited::warn(kTarget, session, "pty: OSC 133;{} is no mark", shown(text));
        return std::nullopt;
    }
    switch (text[0]) {
        case 'A':
        case 'N': return prompt(text, session);
        case 'B':
        case 'I': return Mark::input();
        case 'C': return Mark::output();
        case 'D': return done(text, session);
        // Known letters that yield no mark, so they are logged at debug level and not as a
        // warning.
        case 'L':
        case 'P': ui::log::debug(kTarget, "pty: OSC 133;{} takes no action here", shown(text)); return std::nullopt;
        default:
            ui::log::limited::warn(kTarget, session, "pty: OSC 133;{} is no mark", shown(text));
            return std::nullopt;
    }
}

std::string describe(const Mark& m) {
    switch (m.kind) {
        case Mark::Kind::Prompt: return fmt::format("prompt mark (click_events {})", static_cast<int>(m.clicks));
        case Mark::Kind::Input: return "input mark";
        case Mark::Kind::Output: return "output mark";
        case Mark::Kind::Done:
            return m.status ? fmt::format("done mark, status {}", *m.status) : std::string("done mark, no status");
    }
    return "mark";
}

}  // namespace nuvoterminal::term::marks
