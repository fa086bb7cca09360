/*
 * Turns a diff's stretches into a flat list of row places, small records of indices, and builds a
 * row's full content from one place at a time. The places function fixes the order and kind of the
 * rows, row resolves one place back into text and lines, and shown does so for the whole list. A
 * place means something only together with the stretches it was worked out from, so the two must
 * be kept in step. The later functions style, measure and speak single lines, with byte offsets
 * moved onto character boundaries first.
 */
#include "components/git/rows.h"

#include <algorithm>

#include "common/utf8.h"
#include "components/editor/layout.h"
#include "components/forms/highlight.h"

namespace nuvo_component::git::rows {

namespace {

// Mark backgrounds are strong enough to find a changed word and light enough
// to read its syntax colour on.
constexpr float kMarkOpacity = 0.25f;

using Kind = RowAt::Kind;

// A place stores 32-bit indices and uses UINT32_MAX as kNone, so an index must stay below that
// value to survive the cast and not read as an empty place.
uint32_t narrow(size_t index) { return static_cast<uint32_t>(index); }

// An opened run gets no header row. Two lines in stretch 3 give {3, 0, kNone} and {3, 1, kNone}
// when unified, and {3, 0, 0} and {3, 1, 1} when split.
void unchanged_lines(size_t count, size_t s, DiffLayout layout, std::vector<RowAt>& out) {
    for (size_t j = 0; j < count; ++j) {
        if (layout == DiffLayout::Unified) {
            out.push_back({narrow(s), narrow(j), RowAt::kNone, Kind::Line});
        } else {
            out.push_back({narrow(s), narrow(j), narrow(j), Kind::Pair});
        }
    }
}

void hunk_lines(const diff::Hunk& hunk, size_t s, DiffLayout layout, std::vector<RowAt>& out) {
    out.push_back({narrow(s), RowAt::kNone, RowAt::kNone, Kind::Header});
    if (layout == DiffLayout::Unified) {
        for (size_t j = 0; j < hunk.lines.size(); ++j) out.push_back({narrow(s), narrow(j), RowAt::kNone, Kind::Line});
        return;
    }
    // An absent index, or one past the hunk's lines, becomes kNone, so row never reads beyond the
    // lines through a paired place.
    auto side = [&](const std::optional<size_t>& j) { return j && *j < hunk.lines.size() ? narrow(*j) : RowAt::kNone; };
    for (const diff::Place& place : diff::pair_places(hunk.lines)) {
        out.push_back({narrow(s), side(place.first), side(place.second), Kind::Pair});
    }
}

// `pos` inside the text and moved back to the start of its character. A
// character has at most four bytes: past three continuation bytes the text is
// not UTF-8 there, and the position stays.
size_t snap(std::string_view text, size_t pos) {
    pos = std::min(pos, text.size());
    // The bound back <= pos keeps the subtraction from wrapping below zero. With a three-byte
    // character at bytes 4 to 6, position 6 steps back over 5 and returns 4.
    for (size_t back = 0; back <= 3 && back <= pos; ++back) {
        if (common::utf8::is_boundary(text, pos - back)) return pos - back;
    }
    return pos;
}

ui::TextStyleRefinement refinement(const ui::HighlightStyle& h) {
    ui::TextStyleRefinement r;
    r.color = h.color;
    r.background = h.background_color;
    r.font_weight = h.font_weight;
    r.font_style = h.font_style;
    r.underline = h.underline;
    r.strikethrough = h.strikethrough;
    return r;
}

}  // namespace

std::vector<RowAt> places(const std::vector<diff::Stretch>& stretches, DiffLayout layout,
                          std::span<const size_t> expanded) {
    // The caller may pass the indices in any order, while the binary search below needs them
    // sorted, so a copy is sorted.
    std::vector<size_t> open(expanded.begin(), expanded.end());
    std::sort(open.begin(), open.end());
    size_t rows = 0;
    // Room for each line plus one header per hunk. A folded run takes a single row, so this may
    // reserve more than is used.
    for (const diff::Stretch& st : stretches) rows += diff::lines_of(st).size() + 1;
    std::vector<RowAt> out;
    out.reserve(rows);
    for (size_t s = 0; s < stretches.size(); ++s) {
        if (const auto* hunk = std::get_if<diff::Hunk>(&stretches[s])) {
            hunk_lines(*hunk, s, layout, out);
            continue;
        }
        const size_t count = diff::lines_of(stretches[s]).size();
        if (std::binary_search(open.begin(), open.end(), s)) {
            unchanged_lines(count, s, layout, out);
        } else {
            out.push_back({narrow(s), RowAt::kNone, RowAt::kNone, Kind::Folded});
        }
    }
    return out;
}

// Expects a place made from these same stretches: the indices are not checked here, and a Header
// place on a stretch that is not a hunk makes std::get throw.
Shown row(const std::vector<diff::Stretch>& stretches, const RowAt& at) {
    const diff::Stretch& stretch = stretches[at.stretch];
    const auto& lines = diff::lines_of(stretch);
    switch (at.kind) {
        case Kind::Header: return Header{std::get<diff::Hunk>(stretch).header, at.stretch};
        case Kind::Line: return Line{lines[at.first], {at.stretch, at.first}};
        case Kind::Pair: {
            auto side = [&](uint32_t j) -> std::optional<Side> {
                if (j == RowAt::kNone) return std::nullopt;
                return Side{{at.stretch, j}, lines[j]};
            };
            return Pair{side(at.first), side(at.second)};
        }
        // Folded leaves the switch for the return below, which gives the function a result on
        // every path.
        case Kind::Folded: break;
    }
    return Folded{at.stretch, lines.size()};
}

std::vector<Shown> shown(const std::vector<diff::Stretch>& stretches, DiffLayout layout,
                         std::span<const size_t> expanded) {
    const std::vector<RowAt> all = places(stretches, layout, expanded);
    std::vector<Shown> out;
    out.reserve(all.size());
    for (const RowAt& at : all) out.push_back(row(stretches, at));
    return out;
}

// A missing number counts as 0. A largest number of 1234 gives 4 digits; 7, or a diff without
// lines, gives 2.
size_t number_digits(const std::vector<diff::Stretch>& stretches) {
    uint64_t largest = 0;
    for (const diff::Stretch& st : stretches) {
        for (const diff::DiffLine& l : diff::lines_of(st)) {
            largest = std::max({largest, l.old_line.value_or(0), l.new_line.value_or(0)});
        }
    }
    return std::max<size_t>(std::to_string(largest).size(), 2);
}

// Four digits at scale 1 give (4 * 0.62 + 0.8) * 11, about 36 px.
float number_width(size_t digits, float text_scale) {
    // 0.62 em is a monospace digit's advance; 0.8 em leaves room on both sides.
    return (static_cast<float>(digits) * 0.62f + 0.8f) * 11 * text_scale;
}

std::vector<ui::HighlightRange> highlights(const diff::DiffLine& line, const theme::palette::Palette& palette,
                                           const forms::syntax::Language* language) {
    std::vector<ui::HighlightRange> spans;
    if (language) spans = forms::code::code_highlights_with(line.text, *language, palette.syntax);
    if (line.kind != diff::LineKind::Context) {
        const ui::Hsla under =
            (line.kind == diff::LineKind::Added ? palette.success : palette.danger).faded(kMarkOpacity);
        for (const diff::Mark& m : line.marks) {
            // Marks come from outside readers too; one past the text marks nothing.
            // Marks come from outside readers too: they are kept inside the
            // text and on character boundaries, so no run splits a character.
            const size_t start = snap(line.text, m.start);
            const size_t end = snap(line.text, m.end);
            // Both ends of a mark at 12 to 15 over a 10-byte text move to 10, so it is dropped
            // here. A mark lying wholly inside one character collapses in the same way.
            if (start >= end) continue;
            spans.push_back({start, end, {.background_color = under}});
        }
    }
    // Syntax spans were pushed before the marks, and the stable sort keeps that order where both
    // start at the same byte, so the input to stack does not vary between runs.
    std::stable_sort(spans.begin(), spans.end(), [](const auto& a, const auto& b) { return a.start < b.start; });
    return editor::layout::stack(std::move(spans));
}

ui::Text code(const diff::DiffLine& line, const theme::palette::Palette& palette,
              const forms::syntax::Language* language) {
    if (line.text.size() > kShownBytes) {
        // snap only moves backwards, so the cut text is at most kShownBytes long and the call
        // below takes the uncut path: the recursion is one level deep.
        const size_t end = snap(line.text, kShownBytes);
        diff::DiffLine cut{line.old_line, line.new_line, {}, line.text.substr(0, end), line.kind};
        // Marks starting in the removed tail are left out. One that starts before the cut and ends
        // after it is kept whole, and highlights later pulls its end back to the cut text.
        for (const diff::Mark& m : line.marks)
            if (m.start < end) cut.marks.push_back(m);
        return code(cut, palette, language);
    }
    std::vector<ui::StyledRange> ranges;
    for (ui::HighlightRange& h : highlights(line, palette, language)) {
        ranges.push_back({h.start, h.end, refinement(h.style)});
    }
    ui::Text t(line.text);
    t.with_highlights(std::move(ranges));
    return t;
}

// A removed line with old number 12 and text "x" is read as "− 12 x"; a context line has no sign,
// only its new number.
std::string spoken(const diff::DiffLine& line) {
    std::string out;
    std::optional<uint64_t> number = line.new_line;
    switch (line.kind) {
        case diff::LineKind::Added: out = "+ "; break;
        case diff::LineKind::Removed:
            out = "\u2212 ";
            number = line.old_line;
            break;
        case diff::LineKind::Context: break;
    }
    if (number) out += std::to_string(*number) + " ";
    return out + line.text;
}

}  // namespace nuvo_component::git::rows
