#pragma once
// Prompt navigation over the prompt regions the engine keeps in its rows (see
// vt::PromptRegion): which prompt a cell belongs to, where a prompt starts,
// and where the previous or next prompt is.

#include <cstdint>
#include <optional>

namespace vt {
class Term;
}  // namespace vt

namespace nuvoterminal::term::prompts {

enum class Region : uint8_t { Prompt = 0, Input = 1, None = 2 };

// Which prompt region a cell belongs to.
struct Part {
    Region kind = Region::Prompt;  // Prompt or Input
    uint32_t number = 0;
    friend bool operator==(const Part&, const Part&) = default;
};

// The part of the cell at (line, column); none for cells outside a region or off the grid.
std::optional<Part> part(const vt::Term& term, int32_t line, uint32_t column);

// The first line of the nearest prompt at or above `line`; none when there is
// none or the line lies above the top of the scrollback.
std::optional<int32_t> start(const vt::Term& term, int32_t line);

enum class Direction : uint8_t { Up, Down };

// The display offset that puts the previous (Up) or next (Down) prompt at the top of the view.
std::optional<uint32_t> jump(const vt::Term& term, Direction direction);

// The body of the view's previous/next prompt actions, under the emulator lock:
// scrolls to the prompt `jump` finds and logs the outcome with the session's
// pid. Returns whether the display moved, so the caller asks for a repaint.
bool scroll_to_prompt(vt::Term& term, Direction direction, uint32_t pid);

}  // namespace nuvoterminal::term::prompts
