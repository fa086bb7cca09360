// Feeds arbitrary bytes to the reader of git's unified diff and marks the
// words of what it reads, as the application does. Every mark must lie inside
// its line; each hunk's numbers count up by one per line of their side.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "components/git/diff/diff.h"
#include "src/git/diff.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace nuvo_component::git::diff;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto read = nuvoterminal::git::diff::parse(bytes);
    if (!read || !*read) return 0;
    for (auto& stretch : **read) {
        auto& lines = lines_of(stretch);
        mark_words(lines);
        std::optional<uint64_t> old_no, new_no;
        for (const auto& l : lines) {
            // Unsigned counters: a header near the top of the range wraps, as it may.
            if (l.old_line && old_no && *l.old_line != *old_no + 1) __builtin_trap();
            if (l.new_line && new_no && *l.new_line != *new_no + 1) __builtin_trap();
            if (l.old_line) old_no = l.old_line;
            if (l.new_line) new_no = l.new_line;
        }
        for (const auto& line : lines) {
            std::size_t at = 0;
            for (const auto& m : line.marks) {
                if (m.start < at || m.end <= m.start || m.end > line.text.size()) __builtin_trap();
                at = m.end;
            }
        }
    }
    return 0;
}
