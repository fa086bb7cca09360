#pragma once
// One line of text cut at its end to a width, ending in an ellipsis.

#include <functional>
#include <string>
#include <string_view>

namespace nuvo_component::typography::fit {

// Width in pixels of one shaped line of text, in the caller's text style.
using Measure = std::function<float(std::string_view)>;

// The string to show in `max_width`: the text when it fits, else the longest cut of
// it (trailing blanks and , . : ; dropped) followed by "…", else nothing at all.
// The cut falls between grapheme clusters: a letter is never parted from its
// marks, an emoji from what joins it, nor a flag's two halves.
std::string fit_end(std::string_view text, float max_width, const Measure& measure);

}  // namespace nuvo_component::typography::fit
