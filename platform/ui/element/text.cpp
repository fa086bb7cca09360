/*
 * Turns a string with highlight ranges into styled runs, shapes them during layout and paints the
 * resulting lines. request_layout captures the inherited style and registers a measuring callback,
 * which leaves its lines in a shared record. paint reads that record and the saved style, so it
 * must follow a layout, and shapes again if the final width differs from the measured one.
 */
#include "ui/element/text.h"

#include <algorithm>
#include <cmath>

#include "ui/base/log.h"
#include "ui/element/window.h"
#include "ui/gpu/text_paint.h"
#include "ui/text/spans.h"
#include "ui/text/text_system.h"

namespace ui {

std::vector<TextRun> Text::runs(const TextStyle& base) const {
    // The text's two ends are boundaries too: two empty spans past the ranges.
    const size_t size = text_.size();
    // Indices below ranges_.size() are real ranges, clamped to the text; the next two are the
    // empty spans at 0 and at the end. A range 3 to 6 in a text of size 10 thus yields runs of 3,
    // 3 and 4.
    auto bounds = [&](size_t i) -> std::pair<size_t, size_t> {
        if (i == ranges_.size()) return {0, 0};
        if (i > ranges_.size()) return {size, size};
        return {std::min(ranges_[i].start, size), std::min(ranges_[i].end, size)};
    };
    std::vector<TextRun> out;
    sweep_spans(ranges_.size() + 2, bounds, [&](size_t a, size_t b, const std::set<size_t>& covering) {
        TextStyle s = base;
        // The set iterates in ascending order, so where ranges overlap the later one is applied
        // last.
        for (size_t i : covering) ranges_[i].style.apply_to(s);
        out.push_back(s.to_run(b - a));
    });
    // Empty text still gets one run, which carries the base style.
    if (out.empty()) out.push_back(base.to_run(0));
    return out;
}

LayoutId Text::request_layout(Window& window, App&) {
    style_ = window.text_style();
    const float rem = window.rem_size();
    const float font_size = style_.font_size_px(rem);
    const float line_height = style_.line_height_px(rem);
    const bool wrap = style_.white_space == WhiteSpace::Normal;
    auto system = window.text_system();
    auto shaped = shaped_;
    std::vector<TextRun> text_runs = runs(style_);
    std::string content = text_;
    LayoutStyle ls;
    // Captures copies and the shared record, not this, so the callback doesn't depend on the
    // element staying at its address.
    return window.request_measured_layout(ls, [=](KnownSize known, AvailableSize avail) -> Size {
        if (!system) return {0, line_height};
        // Stays unset for nowrap text or a max-content probe, meaning no wrap limit.
        std::optional<float> width;
        if (wrap) {
            if (known.width) {
                width = *known.width;
            } else if (avail.width.is_definite()) {
                width = avail.width.value;
            } else if (avail.width.kind == AvailableSpace::Kind::MinContent) {
                width = 0.0f;
            }
        }
        auto lines = system->shape_text(content, font_size, text_runs, width);
        if (!lines) {
            log::error("ui::text", "text: shaping failed: {}", lines.error().alternate());
            return {0, line_height};
        }
        Size size{0, 0};
        for (const WrappedLine& l : *lines) {
            Size s = l.size(line_height);
            size.width = std::max(size.width, wrap && width ? std::min(s.width, *width) : s.width);
            size.height += s.height;
        }
        // Widths round up so a text measured at its own width never wraps again.
        size.width = std::ceil(size.width);
        // Each successful measurement overwrites the record, so paint sees the last one.
        shaped->lines = std::move(*lines);
        shaped->line_height = line_height;
        shaped->wrap_width = width;
        shaped->valid = true;
        return size;
    });
}

void Text::paint(Bounds bounds, Window& window, App&) {
    if (!shaped_->valid || !window.text_system()) return;
    // The last measurement may have been at another width (a min-content probe);
    // shape again at the final width when it wraps differently.
    // Under a faded parent the glyphs fade in the scene.
    const bool wrap = style_.white_space == WhiteSpace::Normal;
    // An unset measured width also counts as different, so wrapping text last measured without a
    // limit is shaped again here.
    if (wrap && shaped_->wrap_width != bounds.size.width) {
        std::vector<TextRun> text_runs = runs(style_);
        std::optional<float> width;
        if (wrap) width = bounds.size.width;
        auto lines = window.text_system()->shape_text(text_, style_.font_size_px(window.rem_size()), text_runs, width);
        // If shaping fails, the measured lines are kept and painted.
        if (lines) shaped_->lines = std::move(*lines);
    }
    float y = bounds.origin.y;
    for (const WrappedLine& l : shaped_->lines) {
        float x = bounds.origin.x;
        if (style_.align != TextAlign::Left && l.wrap_boundaries().empty()) {
            float free = bounds.size.width - l.width();
            x += style_.align == TextAlign::Center ? free / 2 : free;
        }
        paint_text_background(window.scene(), l, {x, y}, shaped_->line_height);
        if (auto r = paint_text(window.scene(), l, {x, y}, shaped_->line_height); !r) {
            log::error("ui::text", "text: paint failed: {}", r.error().alternate());
        }
        // One shaped line may span several wrapped rows, so its full height is added.
        y += l.size(shaped_->line_height).height;
    }
}

}  // namespace ui
