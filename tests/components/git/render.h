#pragma once
// Stretches of a diff as text the tests compare: each stretch's header (or
// "unchanged"), then one line per diff line: a kind sign, both line numbers
// ("_" where a side has none), the text with its word marks in brackets.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "components/git/diff/diff.h"

namespace nuvo_component::git::diff {

inline std::string render(const std::vector<Stretch>& stretches) {
    auto number = [](const std::optional<uint64_t>& n) { return n ? std::to_string(*n) : std::string("_"); };
    std::string out;
    for (const auto& s : stretches) {
        if (const auto* h = std::get_if<Hunk>(&s)) {
            out += h->header + "\n";
        } else {
            out += "unchanged\n";
        }
        for (const auto& l : lines_of(s)) {
            out += l.kind == LineKind::Added ? "+" : l.kind == LineKind::Removed ? "-" : " ";
            out += number(l.old_line) + "," + number(l.new_line) + " ";
            std::size_t at = 0;
            for (const auto& m : l.marks) {
                out += l.text.substr(at, m.start - at) + "[" + l.text.substr(m.start, m.end - m.start) + "]";
                at = m.end;
            }
            out += l.text.substr(at) + "\n";
        }
    }
    return out;
}

}  // namespace nuvo_component::git::diff
