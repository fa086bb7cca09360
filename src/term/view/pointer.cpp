/*
 * Turns pointer positions, clicks and wheel movement into grid cells, selection kinds and key
 * bytes, and tracks the link being hovered. Pointer works from the origin and cell size last given
 * to painted(), and carries held buttons and leftover wheel distance from one event to the next.
 * LinkHover runs in steps: rest() records the cell, show() stores a link with a snapshot of its
 * cells, and current() compares that snapshot with the grid before handing the link out.
 */
#include "src/term/view/pointer.h"

#include <algorithm>
#include <cmath>

#include "vt/term.h"

namespace nuvoterminal::term::pointer {

namespace {

// What a hovered link's cells hold: their text and the program link on its
// first cell, so that the same text under another link counts as changed.
std::string held(const vt::Term& term, const links::Span& span) {
    std::string out = term.text_between(span.first, span.last, false);
    // The NUL keeps text and URI apart, so that characters cannot move from one to the other and
    // still compare equal.
    out += '\0';
    if (const vt::Hyperlink* link = term.hyperlink(span.first)) out += link->uri;
    return out;
}

bool blank_cell(const vt::Term& term, vt::Point p) {
    const vt::Cell& cell = term.cell(p);
    // A space that carries zero-width characters has something to show, so it does not count as
    // blank.
    return (cell.ch == U' ' || cell.ch == U'\t') && term.zerowidth(p).empty();
}

}  // namespace

std::optional<mouse::Button> reported_button(ui::MouseButton button) {
    switch (button) {
        case ui::MouseButton::Left: return mouse::Button::Left;
        case ui::MouseButton::Middle: return mouse::Button::Middle;
        case ui::MouseButton::Right: return mouse::Button::Right;
        case ui::MouseButton::Back:
        case ui::MouseButton::Forward: return std::nullopt;
    }
    return std::nullopt;
}

mouse::Tracking reporting(mouse::MouseMode mode, const ui::Modifiers& modifiers) {
    return modifiers.shift ? mouse::Tracking::Off : mode.tracking;
}

vt::SelectionType kind_of(uint32_t clicks) {
    if (clicks == 2) return vt::SelectionType::Semantic;
    if (clicks >= 3) return vt::SelectionType::Lines;
    return vt::SelectionType::Simple;
}

std::string wheel_keys(int32_t lines, bool app_cursor) {
    const char* key = lines > 0 ? (app_cursor ? "\x1bOA" : "\x1b[A") : (app_cursor ? "\x1bOB" : "\x1b[B");
    // Negated in unsigned arithmetic because the lowest int32_t has no positive counterpart; -3
    // becomes 3.
    const uint32_t count = lines > 0 ? static_cast<uint32_t>(lines) : 0u - static_cast<uint32_t>(lines);
    std::string out;
    out.reserve(std::size_t{3} * count);
    for (uint32_t i = 0; i < count; ++i) out += key;
    return out;
}

std::optional<std::string> selected(const vt::Term& term) {
    auto text = term.selection_text();
    if (!text) return std::nullopt;
    // Only one line feed goes: "a\n\n" gives "a\n", and a lone "\n" ends as none.
    if (!text->empty() && text->back() == '\n') text->pop_back();
    if (text->empty()) return std::nullopt;
    return text;
}

std::optional<std::pair<vt::Point, vt::Point>> everything(const vt::Term& term) {
    const int32_t top = term.topmost_line().value;
    const int32_t bottom = term.bottommost_line().value;
    const uint32_t columns = term.columns();
    std::optional<vt::Point> first;
    for (int32_t l = top; l <= bottom && !first; ++l) {
        for (uint32_t c = 0; c < columns; ++c) {
            vt::Point p{vt::Line{l}, vt::Column{c}};
            if (!blank_cell(term, p)) {
                first = p;
                break;
            }
        }
    }
    if (!first) return std::nullopt;
    for (int32_t l = bottom; l >= top; --l) {
        // The test comes before the decrement, so with 80 columns c runs from 79 to 0 and does not
        // wrap inside the body.
        for (uint32_t c = columns; c-- > 0;) {
            vt::Point p{vt::Line{l}, vt::Column{c}};
            if (!blank_cell(term, p)) return std::pair{*first, p};
        }
    }
    return std::nullopt;
}

Spot Pointer::spot(ui::Point position, const Grid& grid) const {
    const uint32_t columns = std::max<uint32_t>(grid.columns, 1);
    const uint32_t rows = std::max<uint32_t>(grid.rows, 1);
    // A cell without width or height puts the position at 0 instead of dividing by zero; positions
    // left of or above the grid clamp to 0 too.
    const float x = grid_cell_.width > 0 ? std::max((position.x - grid_origin_.x) / grid_cell_.width, 0.0f) : 0.0f;
    const float y = grid_cell_.height > 0 ? std::max((position.y - grid_origin_.y) / grid_cell_.height, 0.0f) : 0.0f;
    // Compared as floats first: a position far past the grid must not overflow the cast.
    const uint32_t column = x >= static_cast<float>(columns - 1) ? columns - 1 : static_cast<uint32_t>(x);
    const uint32_t row = y >= static_cast<float>(rows - 1) ? rows - 1 : static_cast<uint32_t>(y);
    const bool right = x >= static_cast<float>(columns - 1) || x - std::floor(x) >= 0.5f;
    // Scrolled back by 5, visible row 2 is line -3.
    const int32_t line = static_cast<int32_t>(row) - static_cast<int32_t>(grid.display_offset);
    return Spot{.cell = {column, row},
                .side = right ? vt::Side::Right : vt::Side::Left,
                .point = vt::Point{vt::Line{line}, vt::Column{column}}};
}

std::optional<int32_t> Pointer::wheel(const ui::ScrollWheelEvent& event) {
    const float height = grid_cell_.height;
    if (!(height > 0)) return std::nullopt;
    // Precise deltas are added as they are; others count notches and are scaled to the unit of the
    // cell height.
    wheel_rest_ += event.precise ? event.delta.y : event.delta.y * height * ui::kLinesPerNotch;
    // An infinity or NaN would stay in the sum and spoil later events, so the rest starts over.
    if (!std::isfinite(wheel_rest_)) {
        wheel_rest_ = 0;
        return 0;
    }
    const float whole = std::trunc(wheel_rest_ / height);
    // A runaway delta must not overflow the line count; the engine clamps scrolling anyway.
    const float bounded = std::clamp(whole, -10000.0f, 10000.0f);
    // Takes off the unbounded count, so lines cut by the clamp are dropped rather than replayed.
    // With a height of 20 and a rest of 50, 2 lines go out and 10 stays.
    wheel_rest_ -= whole * height;
    return static_cast<int32_t>(bounded);
}

void Pointer::hold(mouse::Button button) {
    if (std::find(held_.begin(), held_.end(), button) == held_.end()) held_.push_back(button);
}

bool Pointer::release(mouse::Button button) {
    auto it = std::find(held_.begin(), held_.end(), button);
    if (it == held_.end()) return false;
    held_.erase(it);
    return true;
}

std::vector<mouse::Button> Pointer::release_all() { return std::exchange(held_, {}); }

bool LinkHover::rest(std::optional<mouse::Cell> cell) {
    if (cell == rest_) return false;
    rest_ = cell;
    return true;
}

bool LinkHover::show(std::optional<links::Span> link, const vt::Term& term) {
    if (link == link_) return false;
    link_ = std::move(link);
    text_ = link_ ? held(term, *link_) : std::string();
    return true;
}

bool LinkHover::covers(const vt::Term& term) const {
    const links::Span& span = *link_;
    // Lines leave the scrollback and a resize narrows the grid: only cells still there are read.
    if (span.first.line < term.topmost_line() || span.last.line > term.bottommost_line() ||
        span.first.column.value >= term.columns() || span.last.column.value >= term.columns()) {
        return false;
    }
    if (!rest_ || rest_->line >= term.screen_lines() || rest_->column >= term.columns()) return false;
    vt::Point under{vt::Line{static_cast<int32_t>(rest_->line) - static_cast<int32_t>(term.display_offset())},
                    vt::Column{rest_->column}};
    // The spacer cell of a wide character stands for the character one column to its left, so a
    // pointer at column 5 is tested as 4.
    if (under.column.value > 0 && term.cell(under).has(vt::flags::WideCharSpacer)) {
        under.column = vt::Column{under.column.value - 1};
    }
    return span.first <= under && under <= span.last && held(term, span) == text_;
}

const links::Span* LinkHover::current(const vt::Term& term) {
    if (!link_) return nullptr;
    if (covers(term)) return &*link_;
    link_.reset();
    text_.clear();
    // Forgetting the cell too makes rest() return true even for the same cell, which brings on a
    // new lookup.
    rest_.reset();
    return nullptr;
}

}  // namespace nuvoterminal::term::pointer
