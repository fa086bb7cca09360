/*
 * Converts between the platform's UTF-16 offsets and the field's byte offsets, and applies
 * composition steps and commits to an EditState. Commits go through EditState::replace, while a
 * composition step edits the text directly. The first step with text keeps the earlier text and
 * selection in `composing`; a step with empty text takes that snapshot back out and compares it
 * with what is left, to decide whether an undo step is due.
 */
#include "components/forms/text/ime.h"

#include <algorithm>
#include <string>
#include <utility>

namespace nuvo_component::forms::text::ime {
namespace {

// Length of the UTF-8 character at i and its UTF-16 width. A stray byte counts
// as one byte and one unit, so every walk advances.
std::pair<size_t, size_t> char_at(std::string_view s, size_t i) {
    auto b = static_cast<unsigned char>(s[i]);
    size_t len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 1;
    // A sequence cut off by the end of the text keeps only the bytes left, so i + len never passes
    // the size. The width below is judged on this shortened length: a four-byte character missing
    // its last byte counts one unit, not two.
    len = std::min(len, s.size() - i);
    return {len, len == 4 ? 2 : 1};
}

// An explicit range counts units of the whole current text, marked text included. It can come back
// reversed, so both callers raise its end to its start before they edit.
ByteRange resolve(const EditState& s, std::optional<Utf16Range> range) {
    if (range) return range_from_utf16(s.text, *range);
    if (s.marked) return *s.marked;
    return s.selection;
}

}  // namespace

// An offset inside a character counts that whole character. With a one-byte, a two-byte and a
// four-byte character in a row, offset 3 gives 2 units, and offsets 4 to 7 all give 4.
size_t offset_to_utf16(std::string_view text, size_t offset) {
    offset = std::min(offset, text.size());
    size_t units = 0;
    for (size_t i = 0; i < offset;) {
        auto [len, w] = char_at(text, i);
        i += len;
        units += w;
    }
    return units;
}

size_t offset_from_utf16(std::string_view text, size_t units) {
    size_t i = 0;
    size_t passed = 0;
    while (i < text.size() && passed < units) {
        auto [len, w] = char_at(text, i);
        i += len;
        passed += w;
    }
    return i;
}

Utf16Range range_to_utf16(std::string_view text, ByteRange range) {
    return {offset_to_utf16(text, range.start), offset_to_utf16(text, range.end)};
}

ByteRange range_from_utf16(std::string_view text, Utf16Range range) {
    return {offset_from_utf16(text, range.start), offset_from_utf16(text, range.end)};
}

std::pair<std::string, Utf16Range> text_for_range(const EditState& s, Utf16Range range) {
    ByteRange bytes = range_from_utf16(s.text, range);
    // A reversed range becomes an empty one at its start. Converting the bytes back for the result
    // shows the caller where a split surrogate pair was widened to the whole character.
    if (bytes.end < bytes.start) bytes.end = bytes.start;
    return {s.text.substr(bytes.start, bytes.size()), range_to_utf16(s.text, bytes)};
}

SelectedRange selected_range(const EditState& s) { return {range_to_utf16(s.text, s.selection), s.reversed}; }

std::optional<Utf16Range> marked_range(const EditState& s) {
    if (!s.marked) return std::nullopt;
    return range_to_utf16(s.text, *s.marked);
}

Outcome unmark(EditState& s, Clock::time_point now) {
    if (!s.marked) return Outcome::Nothing;
    ByteRange m = *s.marked;
    // This is a copy rather than a view into s.text, because the replacement rewrites that same
    // string.
    std::string composed = s.text.substr(m.start, m.size());
    return s.replace(m, composed, true, now);
}

Outcome replace_text_in_range(EditState& s, std::optional<Utf16Range> range, std::string_view text,
                              Clock::time_point now) {
    ByteRange r = resolve(s, range);
    if (r.end < r.start) r.end = r.start;
    return s.replace(r, text, true, now);
}

Outcome replace_and_mark(EditState& s, std::optional<Utf16Range> range, std::string_view text,
                         std::optional<Utf16Range> selected, Clock::time_point now) {
    if (s.disabled) return Outcome::Nothing;
    ByteRange r = resolve(s, range);
    if (r.end < r.start) r.end = r.start;

    if (text.empty()) {
        // The snapshot leaves the state here, so the next composition takes a fresh one.
        std::optional<edit::Composition> composition = std::exchange(s.composing, std::nullopt);
        const ByteRange selection_before = composition ? composition->selection : s.selection;
        std::string removed = s.text.substr(r.start, r.size());
        s.text.erase(r.start, r.size());
        s.marked.reset();
        s.selection = {r.start, r.start};
        s.reversed = false;
        // With a snapshot, the undo splice leads back to the text before the composition. If "b"
        // in "ab" was selected, composed over and then cleared, "a" remains, so a step restoring
        // "ab" is recorded. If nothing was selected, the text is as it was, the splice is empty
        // and only the caret restarts. Without a snapshot, the splice puts the removed bytes back
        // at r.start.
        edit::Splice back =
            composition ? edit::back_to(s.text, composition->text) : edit::Splice{r.start, 0, std::move(removed)};
        if (back.empty()) return Outcome::Collapsed;
        s.record(std::move(back), selection_before, true, now);
        return Outcome::Changed;
    }

    // Must run before the text changes, and only for the first step: a snapshot taken later would
    // hold half-composed text, and undo would return to that.
    if (!s.marked && !s.composing) s.composing = edit::Composition{s.text, s.selection};
    s.text.replace(r.start, r.size(), text);
    s.marked = ByteRange{r.start, r.start + text.size()};
    if (selected) {
        // `selected` counts from the start of the inserted text, not of the field, so r.start is
        // added afterwards. For "né" placed at byte 10, units 1..2 are bytes 1..3 and the
        // selection becomes 11..13.
        size_t a = offset_from_utf16(text, selected->start);
        size_t b = std::max(a, offset_from_utf16(text, selected->end));
        s.selection = {r.start + a, r.start + b};
    } else {
        s.selection = {r.start + text.size(), r.start + text.size()};
    }
    s.reversed = false;
    return Outcome::Collapsed;
}

}  // namespace nuvo_component::forms::text::ime
