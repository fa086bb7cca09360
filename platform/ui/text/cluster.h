#pragma once
// Clusters for choosing faces: the characters that must be drawn from one face
// because the face combines them into what is seen. A cluster is a base
// character with what attaches to it: combining marks, variation selectors,
// a zero-width joiner and the character it joins, skin-tone modifiers after a
// character that takes them, emoji tag characters, and the second regional
// indicator of a flag. This is narrower than a user-perceived grapheme: a
// skin-tone modifier after a space stands alone (a terminal puts a wide
// character's padding there), and Hangul jamo are not joined.

#include <cstddef>
#include <string>
#include <string_view>

namespace ui {

// The end of the cluster that begins at byte `start` of `text`, at most `end`.
// `chars` receives the cluster's code points.
size_t next_cluster(std::string_view text, size_t start, size_t end, std::u32string& chars);

// Whether the cluster asks for a colour (emoji) face: its base has emoji
// presentation or it carries the emoji variation selector or a skin tone, and
// it does not ask for text presentation.
bool wants_emoji(std::u32string_view cluster);

// Whether a face must have a glyph for the character to draw the cluster:
// default-ignorable characters (joiners, variation selectors, tags) are drawn
// as nothing when a face lacks them.
bool needs_glyph(char32_t ch);

}  // namespace ui
