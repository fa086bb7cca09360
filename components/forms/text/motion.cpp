/*
 * Finds the grapheme, word and line boundaries that caret movement and deletion need, keeping no
 * state between calls. The grapheme and word functions build a break iterator over the text and
 * turn its kDone into the start or the end of the text. Each also has a coarser answer for when
 * the iterator cannot be made. Line functions only search for "\n", so rows made by wrapping play
 * no part in them.
 */
#include "components/forms/text/motion.h"

#include <algorithm>

#include "common/utf8.h"
#include "ui/text/unicode.h"

namespace nuvo_component::forms::text::edit {
namespace {

// ICU's iterators count in the native units of a UTF-8 UText: byte offsets,
// with no UTF-16 copy made.
using Breaks = ui::unicode::Breaks;
constexpr int32_t kDone = Breaks::kDone;

}  // namespace

size_t prev_grapheme(std::string_view text, size_t offset) {
    offset = std::min(offset, text.size());
    if (offset == 0) return 0;
    Breaks b(text, Breaks::Kind::Graphemes);
    // Without an iterator this steps back over one character instead of one cluster. Starting from
    // offset - 1 keeps the result below the offset, so repeated steps still reach 0.
    if (!b.ok()) return common::utf8::floor_boundary(text, offset - 1);
    int32_t at = b.preceding(static_cast<int32_t>(offset));
    return at == kDone ? 0 : static_cast<size_t>(at);
}

size_t next_grapheme(std::string_view text, size_t offset) {
    if (offset >= text.size()) return text.size();
    Breaks b(text, Breaks::Kind::Graphemes);
    if (!b.ok()) return text.size();
    int32_t at = b.following(static_cast<int32_t>(offset));
    return at == kDone ? text.size() : static_cast<size_t>(at);
}

std::vector<ByteRange> word_segments(std::string_view text) {
    std::vector<ByteRange> out;
    if (text.empty()) return out;
    Breaks b(text, Breaks::Kind::Words);
    if (!b.ok()) {
        out.push_back({0, text.size()});
        return out;
    }
    // Each boundary closes one segment and opens the next, so the segments leave no gaps. "foo,
    // bar" gives 0..3, 3..4, 4..5 and 5..8.
    int32_t start = b.first();
    for (int32_t end = b.next(); end != kDone; end = b.next()) {
        out.push_back({static_cast<size_t>(start), static_cast<size_t>(end)});
        start = end;
    }
    return out;
}

bool is_blank(std::string_view segment) {
    for (size_t i = 0; i < segment.size();) {
        // decode moves i past the character it reads, which is what advances the loop. An empty
        // segment counts as blank.
        if (!common::utf8::is_space(common::utf8::decode(segment, i))) return false;
    }
    return true;
}

// The three below walk the boundaries around the offset only, so a word key
// costs the words it passes, not the length of the text.

size_t prev_word(std::string_view text, size_t offset) {
    offset = std::min(offset, text.size());
    if (offset == 0) return 0;
    Breaks b(text, Breaks::Kind::Words);
    if (!b.ok()) return 0;
    // Steps back one segment at a time until one is not blank. In "foo bar" followed by two
    // spaces, offset 9 first finds the blank 7..9, then "bar" at 4..7, and returns 4. From inside
    // a word, preceding lands on that word's own start.
    for (int32_t start = b.preceding(static_cast<int32_t>(offset)); start != kDone && start >= 0;) {
        const int32_t end = b.following(start);
        if (end == kDone) break;
        if (!is_blank(text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start)))) {
            return static_cast<size_t>(start);
        }
        if (start == 0) break;
        start = b.preceding(start);
    }
    return 0;
}

size_t next_word_end(std::string_view text, size_t offset) {
    if (offset >= text.size()) return text.size();
    Breaks b(text, Breaks::Kind::Words);
    if (!b.ok()) return text.size();
    // The mirror of prev_word. In "foo bar", offset 3 first finds the space 3..4, then "bar" at
    // 4..7, and returns 7.
    for (int32_t end = b.following(static_cast<int32_t>(offset)); end != kDone;) {
        const int32_t start = b.preceding(end);
        if (start == kDone) break;
        if (!is_blank(text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start)))) {
            return static_cast<size_t>(end);
        }
        end = b.following(end);
    }
    return text.size();
}

ByteRange word_at(std::string_view text, size_t offset) {
    if (offset >= text.size()) return {text.size(), text.size()};
    Breaks b(text, Breaks::Kind::Words);
    if (!b.ok()) return {0, text.size()};
    // following looks strictly beyond the offset, so an offset on a boundary takes the segment
    // that starts there: offset 3 in "foo bar" gives the space 3..4, not "foo".
    const int32_t end = b.following(static_cast<int32_t>(offset));
    const int32_t start = end == kDone ? kDone : b.preceding(end);
    if (end == kDone || start == kDone) return {0, text.size()};
    return {static_cast<size_t>(start), static_cast<size_t>(end)};
}

size_t line_start(std::string_view text, size_t offset) {
    offset = std::min(offset, text.size());
    if (offset == 0) return 0;
    // The search starts one byte below the offset, so a "\n" at the offset itself still belongs to
    // the line it ends. In "ab\ncd", offset 2 gives 0 and offset 3 gives 3. The check for 0 above
    // keeps offset - 1 from wrapping round.
    size_t nl = text.rfind('\n', offset - 1);
    return nl == std::string_view::npos ? 0 : nl + 1;
}

size_t line_end(std::string_view text, size_t offset) {
    size_t nl = text.find('\n', std::min(offset, text.size()));
    return nl == std::string_view::npos ? text.size() : nl;
}

size_t graphemes_before(std::string_view text, size_t offset) {
    offset = common::utf8::floor_boundary(text, offset);
    if (offset == 0) return 0;
    Breaks b(text, Breaks::Kind::Graphemes);
    if (!b.ok()) return offset;
    size_t n = 0;
    // following(0) is the end of the first cluster, so each boundary up to the offset closes one
    // whole cluster. For "e" with a two-byte combining accent and then "x", offset 3 gives 1,
    // while offset 1, inside the cluster, gives 0.
    for (int32_t at = b.following(0); at != kDone && static_cast<size_t>(at) <= offset; at = b.next()) {
        ++n;
    }
    return n;
}

// The inverse of graphemes_before on cluster boundaries: the n-th boundary after the start is
// where cluster n begins, counting from 0. In the same example, 1 gives byte 3, and 2 or more
// gives the length, 4.
size_t grapheme_start(std::string_view text, size_t n) {
    if (n == 0) return 0;
    Breaks b(text, Breaks::Kind::Graphemes);
    if (!b.ok()) return text.size();
    b.first();
    for (size_t i = 0; i < n; ++i) {
        int32_t at = b.next();
        if (at == kDone) return text.size();
        if (i + 1 == n) return static_cast<size_t>(at);
    }
    return text.size();
}

}  // namespace nuvo_component::forms::text::edit
