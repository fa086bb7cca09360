#pragma once
// The text field's side of the input-method interface. The platform counts in
// UTF-16 code units, the field in UTF-8 bytes; these functions convert at the
// boundary and apply composition steps and commits to the editing state.
//
// A composition runs from the first replace-and-mark to the commit (replace in
// a range, unmark) or the empty mark that ends it. While it runs, `text` holds
// the marked text unchecked; the filter, the limit, the undo step and the change
// event all come with the commit.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "components/forms/text/edit.h"

namespace nuvo_component::forms::text::ime {

using edit::ByteRange;
using edit::Clock;
using edit::EditState;
using edit::Outcome;

// Counts of UTF-16 code units from the start of the text.
struct Utf16Range {
    size_t start = 0;
    size_t end = 0;
    friend bool operator==(const Utf16Range&, const Utf16Range&) = default;
};

// UTF-16 code units before the byte offset (a character outside the BMP counts 2).
size_t offset_to_utf16(std::string_view text, size_t offset);
// Bytes of the characters walked while fewer than `units` code units are passed:
// a count inside a surrogate pair ends after that character; one past the end
// gives the length.
size_t offset_from_utf16(std::string_view text, size_t units);

Utf16Range range_to_utf16(std::string_view text, ByteRange range);
ByteRange range_from_utf16(std::string_view text, Utf16Range range);

// The text of a range and the range actually used.
std::pair<std::string, Utf16Range> text_for_range(const EditState& s, Utf16Range range);

struct SelectedRange {
    Utf16Range range;
    bool reversed = false;
};
SelectedRange selected_range(const EditState& s);
std::optional<Utf16Range> marked_range(const EditState& s);

// Commits the marked text through the editing path (line breaks, filter, limit,
// one undo step from before the composition). Nothing without marked text.
Outcome unmark(EditState& s, Clock::time_point now);

// Inserts committed text: in the given range, else over the marked text, else
// over the selection. This is the road of every typed character.
Outcome replace_text_in_range(EditState& s, std::optional<Utf16Range> range, std::string_view text,
                              Clock::time_point now);

// One composition step: the text is spliced in unchecked and marked, and the
// committed state from before the composition is kept for the commit. An empty
// text ends the composition; when that leaves the text different from the state
// the composition started from (the mark replaced a selection), it counts as a
// commit: one undo step and a change, so no text vanishes unrecorded.
// Returns Nothing for a disabled field, Collapsed for a plain step (the caret
// restarts, no event), Changed for a step that committed.
Outcome replace_and_mark(EditState& s, std::optional<Utf16Range> range, std::string_view text,
                         std::optional<Utf16Range> selected, Clock::time_point now);

}  // namespace nuvo_component::forms::text::ime
