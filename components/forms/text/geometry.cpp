/*
 * Converts between text offsets and places in the window, using the lines of a finished layout. A
 * text offset becomes a shown offset, then a point found by walking down the lines and adding up
 * their heights, and last a window position by adding the origin and taking off the scroll; a
 * pointer position goes the opposite way. Selection rectangles use the same walk but stay relative
 * to the text. Nothing here changes the field.
 */
#include "components/forms/text/geometry.h"

#include <algorithm>

#include "components/forms/text/motion.h"
#include "components/forms/text/text_input.h"

namespace nuvo_component::forms::text::geometry {

size_t to_shown(std::string_view text, bool masked, size_t offset) {
    if (!masked) return offset;
    // With "éa", where é is one two-byte grapheme, offset 2 has one grapheme before it and becomes
    // 3.
    return kBulletBytes * edit::graphemes_before(text, offset);
}

size_t from_shown(std::string_view text, bool masked, size_t shown) {
    if (!masked) return shown;
    // The division rounds down, so an offset inside a bullet falls back to that bullet's start: 7
    // / 3 gives 2.
    return edit::grapheme_start(text, shown / kBulletBytes);
}

std::optional<ui::Point> caret_position(const Layout& layout, size_t shown) {
    if (layout.placeholder) return ui::Point{0, 0};
    float top = 0;
    for (const LaidLine& l : *layout.lines) {
        // `>=` lets an offset at a line's end belong to that line and not to the next.
        if (l.start + l.line.len() >= shown) {
            // The `min` keeps the unsigned subtraction from wrapping when the offset lies before
            // this line's start: 2 against 4 gives 0.
            auto p = l.line.position_for_index(shown - std::min(shown, l.start), layout.line_height);
            if (!p) return std::nullopt;
            return ui::Point{p->x, top + p->y};
        }
        top += l.line.size(layout.line_height).height;
    }
    return std::nullopt;
}

std::optional<ui::Bounds> bounds_for(const TextInput& field, size_t offset) {
    const auto& layout = field.layout();
    if (!layout) return std::nullopt;
    size_t shown = to_shown(field.text(), field.is_masked(), offset);
    if (!layout->lines->empty()) {
        const LaidLine& last = layout->lines->back();
        // An offset past the laid-out lines is shown at the end of the last one.
        shown = std::min(shown, last.start + last.line.len());
    }
    auto p = caret_position(*layout, shown);
    if (!p) return std::nullopt;
    ui::Point origin = *p + layout->bounds.origin - field.scroll();
    return ui::Bounds{origin, {0, layout->line_height}};
}

size_t offset_for_point(const TextInput& field, ui::Point point) {
    const auto& layout = field.layout();
    // A placeholder is not the field's text, so a point on it means offset 0.
    if (!layout || layout->placeholder) return 0;
    float y = point.y - layout->bounds.origin.y + field.scroll().y;
    if (y < 0) return 0;
    float x = std::max(0.0f, point.x - layout->bounds.origin.x + field.scroll().x);
    float top = 0;
    for (const LaidLine& l : *layout->lines) {
        float bottom = top + l.line.size(layout->line_height).height;
        // Strict, so a point exactly on the border belongs to the lower line.
        if (bottom > y) {
            auto found = l.line.closest_index_for_position({x, y - top}, layout->line_height);
            // The error value carries an index too, so both outcomes are used, capped at the
            // line's length.
            size_t index = std::min(found ? *found : found.error(), l.line.len());
            return from_shown(field.text(), field.is_masked(), l.start + index);
        }
        top = bottom;
    }
    // Below every row: the end of what was laid out, the text's end unless a
    // window of a long text ends before it (a masked field lays out all of it).
    if (!field.is_masked() && !layout->placeholder) return std::min(layout->window.end, field.text().size());
    return field.text().size();
}

}  // namespace nuvo_component::forms::text::geometry

namespace nuvo_component::forms::text::element {

std::vector<ui::Bounds> selection_rects(const std::vector<LaidLine>& lines, size_t start, size_t end, float line_height,
                                        float width) {
    std::vector<ui::Bounds> out;
    float top = 0;
    for (const LaidLine& l : lines) {
        const size_t line_end = l.start + l.line.len();
        const size_t lo = std::max(start, l.start);
        const size_t hi = std::min(end, line_end);
        const float height = l.line.size(line_height).height;
        // Equality is let through so that an empty line within the selection still gets a
        // rectangle; a line wholly outside has lo > hi.
        if (lo <= hi) {
            ui::Point a = l.line.position_for_index(lo - l.start, line_height).value_or(ui::Point{0, 0});
            ui::Point b = l.line.position_for_index(hi - l.start, line_height).value_or(ui::Point{0, 0});
            // The selection runs on past this line, so it is painted to the full width.
            const float right = line_end < end ? width : b.x;
            if (a.y == b.y) {
                out.push_back({{a.x, top + a.y}, {std::max(right, a.x) - a.x, line_height}});
            } else {
                // A wrapped line: the first row runs to the right edge, the rows between are full,
                // and the last starts at 0. With rows 20 high, a.y 0 and b.y 60, the full rows are
                // at 20 and 40.
                out.push_back({{a.x, top + a.y}, {width - a.x, line_height}});
                for (float y = a.y + line_height; y < b.y; y += line_height) {
                    out.push_back({{0, top + y}, {width, line_height}});
                }
                out.push_back({{0, top + b.y}, {right, line_height}});
            }
        }
        top += height;
    }
    return out;
}

}  // namespace nuvo_component::forms::text::element
