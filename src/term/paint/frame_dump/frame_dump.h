#pragma once
// A grid snapshot as text: each row's text, its styled runs, the cells painted
// alone, and the cursor. It is how a snapshot is checked by eye and by tests.

#include "src/term/paint/frame.h"

#include <string>

namespace nuvoterminal::term::frame {

// "#rrggbb" or "#rrggbbaa" when not opaque.
std::string hex(const ui::Hsla& color);
std::string describe(const Style& style);
std::string dump(const Frame& frame);

}  // namespace nuvoterminal::term::frame
