/*
 * Works out what a click on the shell's command line should send, from the prompt and input
 * regions marked in the grid. press finds the line that rows are counted from, checks that the
 * click lies on the command line and formats a mouse report. arrows flattens the cursor's wrapped
 * line into one run of cells and counts the characters between cursor and click. Both read the
 * terminal without changing it and give none on the alternate screen.
 */
#include "src/term/view/click.h"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

#include "src/term/stream/prompts.h"
#include "vt/modes.h"
#include "vt/term.h"

namespace nuvoterminal::term::click {

namespace {

// The defaulted comparison goes by line, then column, which is reading order; the fields must stay
// in this order for the comparisons in press to hold.
struct At {
    int32_t line = 0;
    uint32_t column = 0;
    friend auto operator<=>(const At&, const At&) = default;
};

bool is_prompt(const std::optional<prompts::Part>& part) { return part && part->kind == prompts::Region::Prompt; }

// The cell before `p` in reading order, or none at the top of the scrollback.
std::optional<At> before(const vt::Term& term, At p) {
    if (p.column > 0) return At{p.line, p.column - 1};
    if (p.line <= term.topmost_line().value) return std::nullopt;
    return At{p.line - 1, term.columns() - 1};
}

}  // namespace

std::optional<std::string> press(const vt::Term& term, uint32_t column, int32_t line, bool relative) {
    if (term.mode().has(vt::Mode::AltScreen)) return std::nullopt;
    const vt::Point c = term.cursor();
    const At cursor{c.line.value, c.column.value};
    const At click{line, column};
    const int32_t top = term.topmost_line().value;
    const int32_t bottom = static_cast<int32_t>(term.screen_lines()) - 1;
    const uint32_t columns = term.columns();

    // The prompt's end: the last prompt cell before the cursor.
    std::optional<At> prompt_end;
    // Starts one cell before the cursor and may go back as far as the top of the scrollback.
    for (auto p = before(term, cursor); p; p = before(term, *p)) {
        if (is_prompt(prompts::part(term, p->line, p->column))) {
            prompt_end = p;
            break;
        }
    }

    // The input region: the cells of the highest-numbered input.
    std::optional<At> first, last;
    uint32_t number = 0;
    // Runs backwards in reading order, so the first cell seen of an input is its last, and each
    // further cell of the same number moves first closer to the start.
    for (int32_t l = bottom; l >= top; --l) {
        for (uint32_t col = columns; col-- > 0;) {
            const auto part = prompts::part(term, l, col);
            if (!part || part->kind != prompts::Region::Input) continue;
            if (!first || part->number > number) {
                number = part->number;
                first = last = At{l, col};
            } else if (part->number == number) {
                first = At{l, col};
            }
        }
    }

    // The input may go on below the cursor, as when the cursor was moved up in a multi-line
    // command, so clicks are allowed down to the lower of the two.
    const int32_t limit = last ? std::max(last->line, cursor.line) : cursor.line;

    // Another command's input between the prompt and this input: the prompt
    // belongs to an older command, so the input itself is the reference.
    auto other_input_between = [&](At from, At to) {
        for (auto p = before(term, to); p && *p > from; p = before(term, *p)) {
            const auto part = prompts::part(term, p->line, p->column);
            if (part && part->kind == prompts::Region::Input && part->number != number) return true;
        }
        return false;
    };

    int32_t reference = 0;
    // The input's first cell is the reference when there is no prompt, or when the prompt found
    // belongs to an older command. Otherwise rows count from the line where the prompt starts.
    if (first && (!prompt_end || (*first > *prompt_end && other_input_between(*prompt_end, *first)))) {
        if (click < *first) return std::nullopt;
        reference = first->line;
    } else if (prompt_end) {
        const auto start = prompts::start(term, prompt_end->line);
        if (!start) return std::nullopt;
        if (!(click > *prompt_end)) return std::nullopt;
        reference = *start;
    } else {
        return std::nullopt;
    }
    if (line > limit) return std::nullopt;
    if (is_prompt(prompts::part(term, line, column))) return std::nullopt;

    const int64_t row = relative ? int64_t{line} - reference : int64_t{line};
    if (row < 0) return std::nullopt;
    return fmt::format("\x1b[<0;{};{}M", uint64_t{column} + 1, row + 1);
}

std::optional<int64_t> arrows(const vt::Term& term, uint32_t column, int32_t line) {
    if (term.mode().has(vt::Mode::AltScreen)) return std::nullopt;
    const vt::Point cursor = term.cursor();
    const int32_t oldest = term.topmost_line().value;
    const int32_t newest = static_cast<int32_t>(term.screen_lines()) - 1;
    // wrapped(l) says that line l runs on into l + 1, so going up tests the line above and going
    // down tests the line itself.
    int32_t top = cursor.line.value;
    while (top > oldest && term.wrapped(vt::Line{top - 1})) --top;
    int32_t bottom = cursor.line.value;
    while (bottom < newest && term.wrapped(vt::Line{bottom})) ++bottom;
    if (line < top || line > bottom) return std::nullopt;

    const int64_t columns = term.columns();
    const auto index = [&](int32_t l, uint32_t c) { return int64_t{l - top} * columns + c; };
    const int64_t size = index(bottom + 1, 0);
    const auto cell = [&](int64_t i) -> const vt::Cell& {
        return term.cell(vt::Point{vt::Line{top + static_cast<int32_t>(i / columns)},
                                   vt::Column{static_cast<uint32_t>(i % columns)}});
    };
    const auto prompt_at = [&](int64_t i) {
        return is_prompt(
            prompts::part(term, top + static_cast<int32_t>(i / columns), static_cast<uint32_t>(i % columns)));
    };
    const int64_t at_cursor = index(cursor.line.value, cursor.column.value);
    const int64_t at_click = index(line, column);

    std::optional<int64_t> start;
    // The typed text starts right after the last prompt cell before the cursor; a click before
    // that, or a line without a prompt, gives none.
    for (int64_t i = at_cursor - 1; i >= 0; --i) {
        if (prompt_at(i)) {
            start = i + 1;
            break;
        }
    }
    if (!start || at_click < *start) return std::nullopt;

    // The text ends after its last cell that is neither blank nor prompt, but never before the
    // cursor, since blanks typed up to it count as text.
    int64_t end = at_cursor;
    for (int64_t i = size - 1; i >= *start; --i) {
        const char32_t ch = cell(i).ch;
        if (!prompt_at(i) && ch != U' ' && ch != U'\t') {
            end = std::max(i + 1, at_cursor);
            break;
        }
    }

    // A click past the text goes to its end. One on the right half of a wide character steps back
    // to the cell that holds the character.
    int64_t target = std::min(at_click, end);
    if (target > 0 && target < size && cell(target).has(vt::flags::WideCharSpacer)) --target;

    // One arrow key passes a whole character, so spacers count nothing. With a wide character in
    // cells 5 and 6 and the cursor at 7, a click on 5 gives -1, not -2.
    const auto counts = [&](int64_t i) {
        return !prompt_at(i) && !cell(i).has(vt::flags::WideCharSpacer | vt::flags::LeadingWideCharSpacer);
    };
    int64_t n = 0;
    if (target < at_cursor) {
        for (int64_t i = target; i < at_cursor; ++i) n -= counts(i) ? 1 : 0;
    } else {
        for (int64_t i = at_cursor; i < target; ++i) n += counts(i) ? 1 : 0;
    }
    return n;
}

}  // namespace nuvoterminal::term::click
