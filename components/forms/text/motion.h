#pragma once
// Where the caret goes: grapheme and word boundaries (Unicode text segmentation
// through ICU) and line ends, as pure functions of the text. Offsets are UTF-8
// byte offsets; results always lie on character boundaries.

#include <cstddef>
#include <string_view>
#include <vector>

#include "components/forms/text/edit.h"

namespace nuvo_component::forms::text::edit {

// The greatest grapheme boundary below `offset`; 0 when there is none.
size_t prev_grapheme(std::string_view text, size_t offset);
// The start of the first grapheme that starts beyond `offset`; the length when there is none.
size_t next_grapheme(std::string_view text, size_t offset);

// The pieces of the text between Unicode word boundaries, runs of spaces and
// single punctuation marks included, in order.
std::vector<ByteRange> word_segments(std::string_view text);
// A segment that holds only white space.
bool is_blank(std::string_view segment);

// Walking the segments from the end: the start of the first non-blank one that
// starts below `offset`; 0 when there is none.
size_t prev_word(std::string_view text, size_t offset);
// Walking the segments from the start: the end of the first non-blank one that
// ends beyond `offset`; the length when there is none.
size_t next_word_end(std::string_view text, size_t offset);
// The segment holding `offset` (blank or not); empty at the end of the text.
ByteRange word_at(std::string_view text, size_t offset);

// Just after the last "\n" below `offset`; 0 when there is none.
size_t line_start(std::string_view text, size_t offset);
// The first "\n" at or after `offset`; the length when there is none.
size_t line_end(std::string_view text, size_t offset);

// Number of grapheme clusters before `offset` (a masked field shows one bullet each).
size_t graphemes_before(std::string_view text, size_t offset);
// The start of grapheme number `n`, or the text's length when there are fewer.
size_t grapheme_start(std::string_view text, size_t n);

}  // namespace nuvo_component::forms::text::edit
