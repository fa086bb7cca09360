#pragma once

#include <cstdint>
#include <string>

#include <fmt/format.h>

namespace nuvo_component::editor::find {

// The three toggles of the find bar.
struct FindOptions {
    bool case_ = false;  // match letter case exactly
    bool word = false;   // whole words only
    bool regex = false;  // the query is a regular expression

    friend bool operator==(const FindOptions&, const FindOptions&) = default;
};

// "FindOptions { case: false, word: true, regex: false }"
inline std::string debug_text(const FindOptions& o) {
    return fmt::format("FindOptions {{ case: {}, word: {}, regex: {} }}", o.case_, o.word, o.regex);
}

}  // namespace nuvo_component::editor::find
