#pragma once
// The line diff under the kit's text diffs: texts cut into lines that keep
// their terminators, and an edit script between two such lists as runs of
// operations: a shortest one unless Myers' cost limit (git's own) cut its
// search short, as for a file whose lines were shuffled.
//
// Lines that occur on one side only can never be unchanged, so they are set
// aside before Myers runs, which keeps wholly rewritten files cheap without
// changing the length of the script. Afterwards every run of changed lines
// slides as far down as equal lines let it, and back up to sit beside a
// change on the other side where it can: among the scripts of the same length
// that is the one a reader expects (an added function ends with its own
// closing brace, not with the one above it).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace nuvo_component::git::lines {

// Lines with their terminators: each ends after a line feed, and a last piece
// without one is a line too. An empty text has none.
std::vector<std::string_view> split(std::string_view text);

// The line without its trailing carriage returns and line feeds.
std::string_view bare(std::string_view line);

enum class OpKind : uint8_t { Equal, Delete, Insert, Replace };

// One run of the script: `old_len` lines of the old text from `old_start`
// become `new_len` lines of the new one from `new_start` (0-based). Equal runs
// have both lengths equal; Delete has new_len 0; Insert has old_len 0.
struct Op {
    OpKind kind;
    std::size_t old_start, old_len, new_start, new_len;
};

std::vector<Op> ops(std::span<const std::string_view> a, std::span<const std::string_view> b);

// Runs of the script built from change masks (as myers::compare sets them).
std::vector<Op> runs(const std::vector<uint8_t>& a_changed, const std::vector<uint8_t>& b_changed);

// Interns byte strings as dense ids, equal strings getting equal ids. The
// strings must outlive the interner. Its table holds only hashes and ids, 8
// bytes a slot, so that a lookup in a table of a few hundred thousand lines
// costs one cache miss.
class Interner {
public:
    // `expected`: about how many strings will be looked up; the table is sized for them once.
    explicit Interner(std::size_t expected = 0);
    uint32_t id(std::string_view text);
    std::size_t size() const { return texts_.size(); }

private:
    void grow();
    struct Slot {
        uint32_t hash = 0;
        uint32_t id = UINT32_MAX;
    };
    std::vector<Slot> slots_;
    std::vector<std::string_view> texts_;
};

}  // namespace nuvo_component::git::lines
