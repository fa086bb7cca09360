// Selections: expansion of the anchors into a range, text extraction, and
// keeping the anchors on their content while the grid scrolls.

#include <algorithm>

#include "common/utf8.h"
#include "vt/term.h"

namespace vt {

namespace {
Point clamp_point(Point p, int32_t top, int32_t bottom, uint32_t columns) {
    p.line.value = std::clamp(p.line.value, top, bottom);
    p.column.value = std::min(p.column.value, columns - 1);
    return p;
}
}  // namespace

// Both anchors begin equal, so a Simple selection covers nothing until its end moves, while a
// Semantic or Lines one already covers the word or line under the point.
void Term::start_selection(SelectionType type, Point p, Side side) {
    p = clamp_point(p, topmost_line().value, bottommost_line().value, columns());
    selection_ = Selection{type, Anchor{p, side}, Anchor{p, side}};
}

// Only the end moves, and it may land before the start; `selection_range` puts the two in order
// each time it is asked.
void Term::update_selection(Point p, Side side) {
    if (!selection_) return;
    p = clamp_point(p, topmost_line().value, bottommost_line().value, columns());
    selection_->end = Anchor{p, side};
}

// A wrapped row continues on the row below, so row `l` belongs to the line above when `l - 1` is
// wrapped. The bound is tested first so that no row above the oldest one is read.
Line Term::logical_start(Line l) const {
    while (l > topmost_line() && wrapped(l - 1)) l = l - 1;
    return l;
}

Line Term::logical_end(Line l) const {
    while (l < bottommost_line() && wrapped(l)) l = l + 1;
    return l;
}

// Walks left from `p`, through wrapped rows, until the next cell would be a separator or the line
// begins. A point on a separator selects just that character.
Point Term::semantic_start(Point p) const {
    const auto is_sep = [&](const Cell& c) {
        return options_.semantic_escape_chars.find(c.ch) != std::u32string::npos;
    };
    // On the right half of a wide character, begin at the character itself, so the separator test
    // looks at its code.
    if (cell(p).has(flags::WideCharSpacer) && p.column.value > 0) p.column.value -= 1;
    if (is_sep(cell(p))) return p;
    Point cur = p;
    for (;;) {
        Point prev = cur;
        if (prev.column.value > 0) {
            prev.column.value -= 1;
        } else if (prev.line > topmost_line() && wrapped(prev.line - 1)) {
            prev = Point{prev.line - 1, Column{columns() - 1}};
        } else {
            break;
        }
        const Cell& c = cell(prev);
        // Spacers are passed without a separator test, because the character they belong to comes
        // only at a later step.
        if (c.has(flags::WideCharSpacer | flags::LeadingWideCharSpacer)) {
            cur = prev;
            continue;
        }
        if (is_sep(c)) break;
        cur = prev;
    }
    // With a wide separator at column 4, its spacer at 5 and a word from 6, the walk stops with
    // `cur` at 5; this moves it to 6.
    if (cell(cur).has(flags::WideCharSpacer | flags::LeadingWideCharSpacer)) {
        // Stepped onto a spacer that belongs to the separator before it: step back right.
        while (cur < p && cell(cur).has(flags::WideCharSpacer | flags::LeadingWideCharSpacer)) {
            if (cur.column.value + 1 < columns())
                cur.column.value += 1;
            else
                cur = Point{cur.line + 1, Column{0}};
        }
    }
    return cur;
}

// The same walk to the right. It is skipped when `p` is on a separator, which then stands alone.
Point Term::semantic_end(Point p) const {
    const auto is_sep = [&](const Cell& c) {
        return options_.semantic_escape_chars.find(c.ch) != std::u32string::npos;
    };
    if (cell(p).has(flags::WideCharSpacer) && p.column.value > 0) p.column.value -= 1;
    Point cur = p;
    if (!is_sep(cell(p))) {
        for (;;) {
            Point next = cur;
            if (next.column.value + 1 < columns()) {
                next.column.value += 1;
            } else if (next.line < bottommost_line() && wrapped(next.line)) {
                next = Point{next.line + 1, Column{0}};
            } else {
                break;
            }
            const Cell& c = cell(next);
            if (c.has(flags::WideCharSpacer | flags::LeadingWideCharSpacer)) {
                cur = next;
                continue;
            }
            if (is_sep(c)) break;
            cur = next;
        }
    }
    // Takes in the spacer of a wide separator, for which the walk did not run, so that the range
    // holds both halves.
    if (cell(cur).has(flags::WideChar) && cur.column.value + 1 < columns()) cur.column.value += 1;
    return cur;
}

// Works on copies, so the stored anchors keep the order in which they were made. Both ends of the
// result are inclusive, and nullopt means no cell is covered.
std::optional<SelectionRange> Term::selection_range() const {
    if (!selection_) return std::nullopt;
    Anchor s = selection_->start;
    Anchor e = selection_->end;
    const uint32_t cols = columns();
    switch (selection_->type) {
        case SelectionType::Simple: {
            // Reading order, and within one cell the left side comes before the right one.
            if (e.point < s.point || (e.point == s.point && s.side == Side::Right && e.side == Side::Left))
                std::swap(s, e);
            if (s == e) return std::nullopt;
            Point start = s.point;
            Point end = e.point;
            // A side says which edge of the cell the anchor is on, so a start on the right edge
            // leaves its cell out, as does an end on the left edge. Start at column 3 Right and
            // end at 7 Left give columns 4 to 6.
            if (s.side == Side::Right) {
                if (start.column.value + 1 < cols)
                    start.column.value += 1;
                else if (start.line < bottommost_line())
                    start = Point{start.line + 1, Column{0}};
                else
                    return std::nullopt;
            }
            if (e.side == Side::Left) {
                if (end.column.value > 0)
                    end.column.value -= 1;
                else if (end.line > topmost_line())
                    end = Point{end.line - 1, Column{cols - 1}};
                else
                    return std::nullopt;
            }
            // The anchors can be in order and still enclose no cell: 3 Right and 4 Left give a
            // start of 4 and an end of 3.
            if (end < start) return std::nullopt;
            // Widen the range so that it never begins or ends halfway through a wide character.
            if (cell(start).has(flags::WideCharSpacer) && start.column.value > 0) start.column.value -= 1;
            if (cell(end).has(flags::WideChar) && end.column.value + 1 < cols) end.column.value += 1;
            return SelectionRange{start, end, false};
        }
        case SelectionType::Block: {
            const Anchor& left = s.point.column <= e.point.column ? s : e;
            const Anchor& right = s.point.column <= e.point.column ? e : s;
            // Each side goes with its column, whichever line is higher: 2 Right and 6 Left give
            // columns 3 to 5. The sums are signed so that column 0 with Left becomes -1 and fails
            // the test below instead of wrapping.
            int64_t lc = left.point.column.value + (left.side == Side::Right ? 1 : 0);
            int64_t rc = static_cast<int64_t>(right.point.column.value) - (right.side == Side::Left ? 1 : 0);
            if (left.point.column == right.point.column && s.side == e.side) return std::nullopt;
            if (rc < lc) return std::nullopt;
            const Line top = std::min(s.point.line, e.point.line);
            const Line bottom = std::max(s.point.line, e.point.line);
            return SelectionRange{Point{top, Column{static_cast<uint32_t>(lc)}},
                                  Point{bottom, Column{static_cast<uint32_t>(rc)}}, true};
        }
        // Sides play no part here or for Lines, where whole words or lines are taken.
        case SelectionType::Semantic: {
            if (e.point < s.point) std::swap(s, e);
            return SelectionRange{semantic_start(s.point), semantic_end(e.point), false};
        }
        case SelectionType::Lines: {
            if (e.point < s.point) std::swap(s, e);
            return SelectionRange{Point{logical_start(s.point.line), Column{0}},
                                  Point{logical_end(e.point.line), Column{cols - 1}}, false};
        }
    }
    return std::nullopt;
}

std::optional<std::string> Term::selection_text() const {
    auto r = selection_range();
    if (!r) return std::nullopt;
    return text_between(r->start, r->end, r->is_block);
}

// Both ends are inclusive and are clamped to the grid first. In a block every row uses the same
// two columns; otherwise only the first and last rows are cut.
std::string Term::text_between(Point start, Point end, bool block) const {
    std::string out;
    const uint32_t cols = columns();
    start = clamp_point(start, topmost_line().value, bottommost_line().value, cols);
    end = clamp_point(end, topmost_line().value, bottommost_line().value, cols);
    for (Line line = start.line; line <= end.line; line = line + 1) {
        const uint32_t first = (block || line == start.line) ? start.column.value : 0;
        const uint32_t last = (block || line == end.line) ? end.column.value : cols - 1;
        std::string text;
        const Row& r = grid().row(line.value);
        for (uint32_t c = first; c <= last && c < cols; ++c) {
            const Cell& cell = this->cell(Point{line, Column{c}});
            if (cell.has(flags::WideCharSpacer | flags::LeadingWideCharSpacer)) continue;
            common::utf8::append(text, cell.ch);
            // An extra id is an index into the side table of the cell's own row, so it must be
            // looked up through `r`.
            if (const CellExtra* e = r.extra(cell))
                for (char32_t z : e->zerowidth) common::utf8::append(text, z);
        }
        // A wrapped row taken to its edge runs on into the next: it gets no newline and keeps its
        // trailing spaces, which may separate two words. "foo " at the edge followed by "bar"
        // gives "foo bar".
        const bool joins = !block && last == cols - 1 && r.wrapped() && line < end.line;
        if (!joins) {
            while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
        }
        out += text;
        // A block has newlines only between its rows. Other ranges get one after each unjoined row
        // taken to the last column, the final row included, so a Lines selection ends with a
        // newline.
        if (block) {
            if (line < end.line) out += '\n';
        } else if (!joins && last == cols - 1) {
            out += '\n';
        }
    }
    return out;
}

bool Term::selection_touches(int32_t line) const {
    if (!selection_) return false;
    const int32_t a = selection_->start.point.line.value;
    const int32_t b = selection_->end.point.line.value;
    return std::min(a, b) <= line && line <= std::max(a, b);
}

// Moves the anchors with their text when rows `top` to `bottom`, both inclusive, scroll by
// `lines`; a negative count moves them up.
void Term::rotate_selection(int32_t lines, int32_t top, int32_t bottom) {
    if (!selection_ || lines == 0) return;
    Anchor& a = selection_->start;
    Anchor& b = selection_->end;
    const int32_t lo = std::min(a.point.line.value, b.point.line.value);
    const int32_t hi = std::max(a.point.line.value, b.point.line.value);
    if (hi < top || lo > bottom) return;  // outside the region: not moved
    if (lo < top || hi > bottom) {
        // Straddles the region's edge: it no longer describes one piece of text.
        selection_.reset();
        return;
    }
    a.point.line.value += lines;
    b.point.line.value += lines;
    if (std::min(a.point.line.value, b.point.line.value) < top ||
        std::max(a.point.line.value, b.point.line.value) > bottom)
        selection_.reset();
}

// Call after history rows were discarded. When both anchors are above the oldest row, nothing
// selected is left.
void Term::clamp_selection_to_history() {
    if (!selection_) return;
    const int32_t top = -static_cast<int32_t>(primary_.history());
    Anchor& a = selection_->start;
    Anchor& b = selection_->end;
    if (a.point.line.value < top && b.point.line.value < top) {
        selection_.reset();
        return;
    }
    // The one lost anchor moves to the very start of the oldest row: with 100 rows of history,
    // line -103 becomes -100. Side Left keeps that row's first cell in a selection that begins
    // there.
    for (Anchor* x : {&a, &b})
        if (x->point.line.value < top) *x = Anchor{Point{Line{top}, Column{0}}, Side::Left};
}

}  // namespace vt
