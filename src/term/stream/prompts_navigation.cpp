// Reading the prompt regions back from the engine's rows: which prompt a cell
// belongs to, where a prompt starts, and where the previous or next prompt is.

#include "src/term/stream/prompts.h"
#include "ui/base/log.h"
#include "vt/term.h"

namespace nuvoterminal::term::prompts {
namespace {

constexpr std::string_view kTarget = "nuvoterminal::term::prompts";

// The number of the first prompt cell of a line, or none.
std::optional<uint32_t> first_prompt(const vt::Term& term, int32_t line) {
    const auto cells = term.row(vt::Line{line});
    for (uint32_t col = 0; col < cells.size(); ++col) {
        if (cells[col].extra == 0) continue;  // no side data, so no region
        auto p = part(term, line, col);
        if (p && p->kind == Region::Prompt) return p->number;
    }
    return std::nullopt;
}

// Unlike first_prompt this tries each prompt cell of the row, so n is found behind another
// prompt's cells too.
bool holds_prompt(const vt::Term& term, int32_t line, uint32_t n) {
    const auto cells = term.row(vt::Line{line});
    for (uint32_t col = 0; col < cells.size(); ++col) {
        if (cells[col].extra == 0) continue;
        auto p = part(term, line, col);
        if (p && p->kind == Region::Prompt && p->number == n) return true;
    }
    return false;
}

uint32_t offset_for(int32_t line) { return line <= 0 ? static_cast<uint32_t>(-static_cast<int64_t>(line)) : 0; }

}  // namespace

std::optional<Part> part(const vt::Term& term, int32_t line, uint32_t column) {
    // The bounds come first, so the engine is only asked about cells on the grid.
    if (line < term.topmost_line().value || line > term.bottommost_line().value || column >= term.columns()) {
        return std::nullopt;
    }
    const vt::PromptRegion region = term.prompt_region(vt::Point{vt::Line{line}, vt::Column{column}});
    switch (region.kind) {
        case vt::PromptRegion::Kind::Prompt: return Part{Region::Prompt, region.number};
        case vt::PromptRegion::Kind::Input: return Part{Region::Input, region.number};
        case vt::PromptRegion::Kind::None: break;
    }
    return std::nullopt;
}

std::optional<int32_t> start(const vt::Term& term, int32_t line) {
    const int32_t top = term.topmost_line().value;
    if (line < top) return std::nullopt;
    // A line below the grid is searched from the bottom row up.
    line = std::min(line, term.bottommost_line().value);
    std::optional<uint32_t> n;
    int32_t found = line;
    for (; line >= top; --line) {
        // Keeps the number of the nearest row with a prompt cell; the second scan follows that
        // number upwards.
        if ((n = first_prompt(term, line))) break;
    }
    if (!n) return std::nullopt;
    // A prompt's first row may hold another prompt's cells before its own, so test for n anywhere in the row.
    for (found = line, --line; line >= top; --line) {
        if (holds_prompt(term, line, *n)) {
            // With prompt 3 on lines -2 and -4, nothing on -3 and prompt 2 on -5, the scan from -2
            // steps over -3, moves found to -4 and stops at -5.
            found = line;
        } else if (first_prompt(term, line)) {
            break;
        }
    }
    return found;
}

std::optional<uint32_t> jump(const vt::Term& term, Direction direction) {
    // The view's first line: at display offset 10 it is -10, and Up searches from -11, so a prompt
    // starting right at the top is not found again.
    const int32_t top = -static_cast<int32_t>(term.display_offset());
    if (direction == Direction::Up) {
        auto found = start(term, top - 1);
        if (!found) return std::nullopt;
        return offset_for(*found);
    }
    std::optional<uint32_t> n;
    // The prompt at or above the top of the view is the current one; n stays empty when there is
    // none, and then the first prompt below will do.
    for (int32_t line = top; line >= term.topmost_line().value && !n; --line) n = first_prompt(term, line);
    for (int32_t line = top + 1; line <= term.bottommost_line().value; ++line) {
        const auto cells = term.row(vt::Line{line});
        for (uint32_t col = 0; col < cells.size(); ++col) {
            if (cells[col].extra == 0) continue;
            auto p = part(term, line, col);
            // Further rows of the current prompt are passed over by number. A prompt on a positive
            // line gives offset 0, the bottom of the scrollback.
            if (p && p->kind == Region::Prompt && (!n || p->number != *n)) return offset_for(line);
        }
    }
    return std::nullopt;
}

bool scroll_to_prompt(vt::Term& term, Direction direction, uint32_t pid) {
    const auto offset = jump(term, direction);
    if (!offset) {
        ui::log::debug(kTarget, "terminal {}: no prompt {}", pid, direction == Direction::Up ? "above" : "below");
        return false;
    }
    const uint32_t target = std::min(*offset, term.history_size());
    // Signed 64-bit, as the move can go either way: from offset 10 to 25 is +15, to 4 is -6.
    const int64_t delta = int64_t{target} - int64_t{term.display_offset()};
    term.scroll_display(vt::Scroll::delta(static_cast<int32_t>(delta)));
    ui::log::debug(kTarget, "terminal {}: to the prompt {} lines up", pid, target);
    return true;
}

}  // namespace nuvoterminal::term::prompts
