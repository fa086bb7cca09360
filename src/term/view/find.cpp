/*
 * Searches the whole grid, scrollback included, as one string and maps the matches back to cells.
 * Found::search joins wrapped lines, runs the pattern over the text and turns each byte range into
 * a first and last cell through Walk. Found::follow carries the current match over to a later
 * search, step moves between matches, and highlights picks those on screen. A Found holds its own
 * text, ranges, points and newline offsets, so an old result can be compared with a new one after
 * the grid has changed.
 */
#include "src/term/view/find.h"

#include <algorithm>
#include <cstdlib>
#include <tuple>

#include "common/utf8.h"
#include "vt/cell.h"
#include "vt/term.h"

namespace nuvoterminal::term::find {

namespace {

constexpr uint16_t kSpacers = vt::flags::WideCharSpacer | vt::flags::LeadingWideCharSpacer;

bool hidden(const vt::Cell& cell) { return cell.has(vt::flags::Hidden); }

// Bytes of one cell in the text: its character (a space when hidden) and its
// zero-width characters (none when hidden); spacers count nothing.
std::size_t cell_bytes(const vt::Term& term, vt::Point p) {
    const vt::Cell& cell = term.cell(p);
    if (cell.has(kSpacers)) return 0;
    if (hidden(cell)) return 1;
    std::size_t n = common::utf8::encoded_length(cell.ch);
    for (char32_t z : term.zerowidth(p)) n += common::utf8::encoded_length(z);
    return n;
}

// Must write exactly the bytes that cell_bytes counts: Walk::cell finds columns by adding those
// counts up, and any difference would shift every later match on the line.
void append_cell(const vt::Term& term, vt::Point p, std::string& out) {
    const vt::Cell& cell = term.cell(p);
    if (cell.has(kSpacers)) return;
    if (hidden(cell)) {
        out += ' ';
        return;
    }
    common::utf8::append(out, cell.ch);
    for (char32_t z : term.zerowidth(p)) common::utf8::append(out, z);
}

bool blank(const vt::Term& term, vt::Point p) {
    const vt::Cell& cell = term.cell(p);
    return hidden(cell) || (cell.ch == U' ' && term.zerowidth(p).empty());
}

// The logical line (between newlines) that holds byte `at`: its start and end.
std::pair<std::size_t, std::size_t> logical_line(const Found& found, std::size_t at) {
    const auto& nl = found.newlines;
    // A newline belongs to the line it ends. In "ab\ncd\n" the newlines are at 2 and 5: byte 2
    // gives the range 0 to 2, byte 3 gives 3 to 5.
    auto after = std::lower_bound(nl.begin(), nl.end(), at);
    std::size_t end = after == nl.end() ? found.text.size() : *after;
    std::size_t start = after == nl.begin() ? 0 : *std::prev(after) + 1;
    return {start, end};
}

std::string_view slice(const Found& found, std::pair<std::size_t, std::size_t> range) {
    return std::string_view(found.text).substr(range.first, range.second - range.first);
}

}  // namespace

// Walks forward only, going on from the line, column and offset of the last call, so bytes must be
// asked for in ascending order. This saves measuring a line again from its start for each match on
// it.
vt::Point Walk::cell(const vt::Term& term, std::size_t byte) {
    if (lines.empty()) return vt::Point{};
    // Jump to the last line whose text starts at or before the byte.
    auto later = std::upper_bound(lines.begin() + static_cast<std::ptrdiff_t>(index) + 1, lines.end(), byte,
                                  [](std::size_t b, const auto& entry) { return b < entry.first; });
    std::size_t target = static_cast<std::size_t>(later - lines.begin()) - 1;
    if (target != index) {
        index = target;
        column = 0;
        offset = lines[index].first;
    }
    const vt::Line line = lines[index].second;
    const uint32_t columns = term.columns();
    while (column < columns) {
        vt::Point p{line, vt::Column{column}};
        std::size_t n = cell_bytes(term, p);
        // Any byte of a cell's text leads to that cell: a two-byte character at offset 0 answers
        // for bytes 0 and 1. Spacers add 0 bytes and are passed over. The column does not advance
        // on a hit, so the same cell can be returned again.
        if (offset + n > byte) return p;
        offset += n;
        ++column;
    }
    // Reached for the newline of a line filled to its edge, which has no cell of its own; the last
    // column stands in for it.
    return vt::Point{line, vt::Column{columns == 0 ? 0 : columns - 1}};
}

std::expected<Found, std::string> Found::search(const vt::Term& term, std::string_view pattern, FindOptions options) {
    Found found;
    found.history = term.history_size();
    found.columns = term.columns();
    found.lines = term.screen_lines();
    // An empty pattern finds nothing, but the result still records the grid's size and history.
    if (pattern.empty()) return found;

    Walk walk;
    const int32_t top = term.topmost_line().value;
    const int32_t bottom = term.bottommost_line().value;
    walk.lines.reserve(static_cast<std::size_t>(bottom - top + 1));
    for (int32_t l = top; l <= bottom; ++l) {
        const vt::Line line{l};
        walk.lines.emplace_back(found.text.size(), line);
        const bool wraps = term.wrapped(line);
        uint32_t taken = found.columns;
        // Trailing blanks go only where the line really ends. A wrapped line keeps them and gets
        // no newline, since its text runs on into the next one and a match may span the two.
        if (!wraps) {
            while (taken > 0 && blank(term, vt::Point{line, vt::Column{taken - 1}})) --taken;
        }
        for (uint32_t c = 0; c < taken; ++c) append_cell(term, vt::Point{line, vt::Column{c}}, found.text);
        if (!wraps) found.text += '\n';
    }

    auto matches = nuvo_component::editor::find::find_all(found.text, pattern, options);
    if (!matches) return std::unexpected(std::move(matches.error()));
    found.ranges = std::move(*matches);
    found.points.reserve(found.ranges.size());
    for (const auto& r : found.ranges) {
        vt::Point first = walk.cell(term, r.start);
        // r.end is exclusive, so the last cell is the one that holds the byte before it.
        vt::Point last = walk.cell(term, r.end - 1);
        found.points.push_back({first, last});
    }
    // Collected in ascending order, as the binary search in logical_line needs.
    for (std::size_t i = 0; i < found.text.size(); ++i) {
        if (found.text[i] == '\n') found.newlines.push_back(i);
    }
    return found;
}

std::optional<std::string_view> Found::above(const Found& found, std::size_t line_start) {
    // The first line has none above. For others, line_start - 1 is the newline that ends the line
    // above, which logical_line counts as part of that line.
    if (line_start == 0 || line_start > found.text.size()) return std::nullopt;
    return slice(found, logical_line(found, line_start - 1));
}

std::optional<std::size_t> Found::follow(const Found& now, const Found& old, std::size_t current) {
    if (now.points.empty() || current >= old.ranges.size()) return std::nullopt;
    const std::size_t e = old.ranges[current].start;
    const auto old_line = logical_line(old, e);
    const std::string_view lo_text = slice(old, old_line);
    const std::size_t k = e - old_line.first;
    const auto old_above = above(old, old_line.first);
    const vt::Point old_first = old.points[current].first;

    int64_t shift = int64_t{now.history} - int64_t{old.history};
    // The history shrank without a resize (it was cleared): lines kept their numbers.
    if (now.columns == old.columns && now.lines == old.lines && shift < 0) shift = 0;

    std::optional<std::size_t> best;
    std::tuple<int, int64_t, int64_t> best_key{};
    for (std::size_t j = 0; j < now.points.size(); ++j) {
        const std::size_t ej = now.ranges[j].start;
        const auto line = logical_line(now, ej);
        const std::string_view lj_text = slice(now, line);
        const vt::Point first = now.points[j].first;
        // Lower is better: 0 is the same line text with the match at the same offset, 1 a line
        // that grew or was cut at its end, 4 anything else.
        int kind = 4;
        if (ej - line.first == k) {
            if (lj_text == lo_text) {
                kind = 0;
            } else if (lj_text.starts_with(lo_text) || lo_text.starts_with(lj_text)) {
                kind = 1;
            }
        }
        const int64_t y = int64_t{first.line.value} + shift;
        const bool moved = y != old_first.line.value || first.column != old_first.column;
        // Identical lines are common in a terminal, so a match that moved must also have the same
        // line above it, or it ranks as 2 or 3, behind those that do.
        if (kind < 4 && moved && above(now, line.first) != old_above) kind += 2;
        const int64_t dy = std::llabs(y - old_first.line.value);
        const int64_t dx = std::llabs(int64_t{first.column.value} - int64_t{old_first.column.value});
        // Compared in order: kind, then distance in lines, then in columns. Even when all are of
        // kind 4 the nearest match is taken, and a tie keeps the earlier one.
        std::tuple<int, int64_t, int64_t> key{kind, dy, dx};
        if (!best || key < best_key) {
            best = j;
            best_key = key;
        }
    }
    return best;
}

std::vector<frame::Highlight> highlights(const Found& found, std::optional<std::size_t> current, vt::Line top,
                                         vt::Line bottom, ui::Hsla colour) {
    std::vector<frame::Highlight> out;
    const auto& points = found.points;
    // Matches are in grid order, so their ends ascend too.
    auto from = std::partition_point(points.begin(), points.end(), [top](const Cells& m) { return m.last.line < top; });
    // Tests the last cell against the top and the first against the bottom, so a match that is
    // partly on screen is included.
    for (auto it = from; it != points.end() && it->first.line <= bottom; ++it) {
        const auto index = static_cast<std::size_t>(it - points.begin());
        ui::Hsla c = colour;
        // Scales the colour's own alpha, so the current match stands out whatever the theme's
        // opacity; with no current match all get the weaker factor.
        c.a *= current == index ? 0.55f : 0.25f;
        out.push_back(frame::Highlight{.start = it->first, .end = it->last, .color = c});
    }
    return out;
}

std::optional<std::size_t> step(std::optional<std::size_t> current, std::size_t count, bool forward) {
    if (!current || count == 0) return std::nullopt;
    // Adding count before taking 1 away keeps the unsigned value from wrapping below zero: from 0
    // of 5, a step back gives (0 + 5 - 1) % 5 = 4.
    return forward ? (*current + 1) % count : (*current + count - 1) % count;
}

}  // namespace nuvoterminal::term::find
