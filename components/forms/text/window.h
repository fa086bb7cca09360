#pragma once
// What part of a long text a field lays out. Shaping costs the bytes shaped,
// and a field shows a few hundred characters at most, so a text longer than
// the window is laid out only around the caret: a key in a field of megabytes
// costs what a key in a short one does. The window stays where it is while
// the caret moves inside it, and moves (centred on the caret) only when the
// caret comes near one of its edges that is not an end of the text; x and y
// in the field's layout are measured from the window's start.

#include <cstddef>
#include <optional>
#include <string_view>

#include "components/forms/text/edit.h"

namespace nuvo_component::forms::text::window {

// The most bytes laid out at once: far more than any field shows.
inline constexpr size_t kBytes = 8192;
// How close the caret may come to an inner edge of the window before it moves:
// more than a field's width or its rows hold on either side of the caret.
inline constexpr size_t kMargin = 2048;

// The stretch of `text` to lay out with the caret at `head`: the whole text
// when it is no longer than kBytes; else `previous` while it still fits the
// text and holds the head away from its inner edges; else a new window around
// the head, which starts after a nearby line break in a multi-line field (so
// its lines wrap as they do in the whole text) or after a nearby space.
edit::ByteRange choose(std::string_view text, size_t head, std::optional<edit::ByteRange> previous, bool multi_line);

}  // namespace nuvo_component::forms::text::window
