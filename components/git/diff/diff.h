#pragma once
// A file's diff as the kit's Git widgets draw it, and the text diffs that make
// one from two texts: a Myers line diff grouped into unified hunks, with the
// changed words of replaced lines marked.
//
// Lines keep their terminators while they are compared (a line ends after a
// line feed; a last piece without one is a line too), so two texts that differ
// only in a final line feed differ in their last line. The records hold lines
// without terminators.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace nuvo_component::git::diff {

enum class LineKind : uint8_t { Context = 0, Added = 1, Removed = 2 };

// A changed word: byte offsets into a line's text, end exclusive.
struct Mark {
    std::size_t start = 0;
    std::size_t end = 0;
    friend bool operator==(const Mark&, const Mark&) = default;
};

struct DiffLine {
    std::optional<uint64_t> old_line;  // 1-based; context and removed lines
    std::optional<uint64_t> new_line;  // 1-based; context and added lines
    std::vector<Mark> marks;           // in text order; empty unless words were marked
    std::string text;                  // without its line terminator
    LineKind kind = LineKind::Context;

    friend bool operator==(const DiffLine&, const DiffLine&) = default;
};

// Changed lines with the context around them, under their unified-diff header.
struct Hunk {
    std::string header;
    std::vector<DiffLine> lines;
    friend bool operator==(const Hunk&, const Hunk&) = default;
};

// A run of unchanged lines before, between or after hunks; the diff viewer folds it.
struct Unchanged {
    std::vector<DiffLine> lines;
    friend bool operator==(const Unchanged&, const Unchanged&) = default;
};

// One piece of a file's diff, in file order.
using Stretch = std::variant<Hunk, Unchanged>;

const std::vector<DiffLine>& lines_of(const Stretch& stretch);
std::vector<DiffLine>& lines_of(Stretch& stretch);

// The largest text worth diffing for a reader. A diff's records take about a
// hundred bytes a line whatever the line holds, and its search more time the
// more lines there are; past either limit a caller shows a message instead of
// lines (`diff` itself takes any text).
inline constexpr std::size_t kMaxTextBytes = std::size_t{8} << 20;
inline constexpr std::size_t kMaxTextLines = 500'000;

// Whether a text is past either limit. Counts lines only up to the limit.
bool too_large(std::string_view text);

// The diff of two texts: hunks with `context` unchanged lines around each
// change, and the unchanged runs between them. Replaced lines carry word marks
// when their words are similar enough to make them worth reading.
std::vector<Stretch> diff(std::string_view old_text, std::string_view new_text, std::size_t context);

// Added and removed lines of the line diff of two texts.
struct Stat {
    std::size_t added = 0;
    std::size_t removed = 0;
    friend bool operator==(const Stat&, const Stat&) = default;
};
Stat stat(std::string_view old_text, std::string_view new_text);

// A context line for one line of text (its terminators dropped) at 0-based indices.
DiffLine same(std::string_view line, std::size_t old_index, std::size_t new_index);

// Rows of the side-by-side view of one hunk's lines: a removed line stands
// beside the added line at the same place of the added run that follows it.
using Place = std::pair<std::optional<std::size_t>, std::optional<std::size_t>>;
std::vector<Place> pair_places(const std::vector<DiffLine>& lines);

// Lines longer than this many bytes are never word-marked by `mark_words`:
// a pair with one (minified code, generated data) keeps the marks it had.
inline constexpr std::size_t kMarkWordsMaxBytes = 16 * 1024;

// Marks the changed words of every removed line that stands beside an added
// line (pair_places), replacing their marks, when the two share a word.
void mark_words(std::vector<DiffLine>& lines);

}  // namespace nuvo_component::git::diff
