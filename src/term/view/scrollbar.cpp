/*
 * Turns the scrollback position into a column of flex boxes, and a drag on that column back into a
 * scroll. `of` reads the counts, and `bar` lays out a spacer, the thumb and a second spacer in
 * proportion. The drag's payload carries where the thumb stood. Moves heard by the track go
 * through a weak handle to `drag_thumb`, which reads the grid afresh under the lock, maps the
 * pointer to an offset and scrolls by the difference. Layout and drag both take the thumb's length
 * from `share`, so the two must keep agreeing on it.
 */
#include "src/term/view/scrollbar.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "components/theme/color.h"
#include "components/theme/theme.h"
#include "src/term/view/view.h"
#include "ui/base/log.h"
#include "ui/element/div.h"
#include "ui/element/scrollbar.h"
#include "ui/element/window_basics.h"
#include "vt/term.h"

namespace nuvoterminal::term::scrollbar {

namespace {

// The look every scroll area of the window shares: the thumb is the
// interface's text colour, faint until the pointer is over it, and never
// shorter than the shortest thumb however long the scrollback.
using ui::scrollbar::kHoveredThumbAlpha;
using ui::scrollbar::kShortestThumb;
using ui::scrollbar::kThumbAlpha;
using ui::scrollbar::kThumbWidth;
using ui::scrollbar::kTrackInset;
using ui::scrollbar::kTrackWidth;

// The share of the track the screen's lines take.
float share(std::size_t history, std::size_t screen) {
    // An empty grid counts as wholly in view, which avoids 0/0. With 900 lines of history and a
    // screen of 100 the share is 0.1.
    const std::size_t lines = history + screen;
    return lines == 0 ? 1.0f : static_cast<float>(screen) / static_cast<float>(lines);
}

}  // namespace

Scroll of(const vt::Term& term) {
    return Scroll{.history = term.history_size(), .screen = term.screen_lines(), .offset = term.display_offset()};
}

std::optional<ui::AnyElement> bar(Scroll scroll, ui::Context<view::TerminalView>& cx) {
    // This also keeps the division below from having a zero divisor.
    if (scroll.history == 0) return std::nullopt;
    // The cap keeps `back` within 0 to 1, so neither spacer gets a negative grow factor. At offset
    // 225 of 900 it is 0.25: the upper spacer takes three quarters of the height the thumb leaves
    // free, the lower one quarter.
    const float back = static_cast<float>(std::min(scroll.offset, scroll.history)) / static_cast<float>(scroll.history);
    const ui::Hsla text = nuvo_component::theme::ActiveTheme::theme(cx.app()).palette.text;
    const ui::Hsla faint = nuvo_component::theme::with_alpha(text, text.a * kThumbAlpha);
    const ui::Hsla hovered = nuvo_component::theme::with_alpha(text, text.a * kHoveredThumbAlpha);

    ui::Div upper = ui::div();
    upper.flex_grow(1.0f - back).flex_basis(ui::px(0));
    ui::Div lower = ui::div();
    lower.flex_grow(back).flex_basis(ui::px(0));

    ui::Div thumb = ui::div();
    thumb.id("thumb")
        .w(ui::rems(kThumbWidth))
        .h(ui::relative(share(scroll.history, scroll.screen)))
        .min_h(ui::rems(kShortestThumb))
        .flex_shrink_0()
        .rounded(ui::px(9999))
        .bg(faint)
        .hover([hovered](ui::StyleRefinement& s) { s.bg(hovered); })
        .on_drag(
            ThumbDrag{.view = cx.entity_id(), .grab = std::make_shared<std::optional<float>>(), .start = 1.0f - back})
        // A press on the thumb is the scrollbar's: the grid under it neither
        // starts a selection nor tells the program of it.
        .on_any_mouse_down([](const ui::MouseDownEvent&, ui::Window& w, ui::App&) { ui::stop_propagation(w); });

    // A weak handle, so the track's handler does not keep the view alive; a move that comes after
    // the view is gone does nothing.
    auto self = cx.weak_entity();
    ui::Div track = ui::div();
    track.id("scrollbar")
        .absolute()
        .top(ui::px(0))
        .right(ui::px(0))
        .bottom(ui::px(0))
        .w(ui::rems(kTrackWidth))
        .pl(ui::rems(kTrackInset))
        .flex()
        .flex_col()
        .on_drag_move<ThumbDrag>([self](const ui::DragMoveEvent<ThumbDrag>& e, ui::Window& w, ui::App& app) {
            (void)self.update(
                app, [&](view::TerminalView& v, ui::Context<view::TerminalView>& c) { v.drag_thumb(e, w, c); });
        })
        .child(ui::AnyElement(std::move(upper)))
        .child(ui::AnyElement(std::move(thumb)))
        .child(ui::AnyElement(std::move(lower)));
    return ui::AnyElement(std::move(track));
}

}  // namespace nuvoterminal::term::scrollbar

namespace nuvoterminal::term::view {

void TerminalView::drag_thumb(const ui::DragMoveEvent<scrollbar::ThumbDrag>& event, ui::Window& window,
                              ui::Context<TerminalView>& cx) {
    const scrollbar::ThumbDrag& drag = event.payload;
    if (drag.view != cx.entity_id() || !drag.grab) return;
    // Kept outside the block because the lock ends with it, before the log line and the redraw
    // request.
    std::size_t offset = 0;
    {
        auto term = pty_.term()->lock();
        const std::size_t history = term->history_size();
        const float track = event.bounds.size.height;
        const float thumb =
            ui::scrollbar::thumb(track, scrollbar::share(history, term->screen_lines()), 0, ui::rem_size(window))
                .length;
        const float travel = track - thumb;
        // The negated test turns away NaN as well as zero and negative travel, any of which would
        // spoil the division below.
        if (history == 0 || !(travel > 0)) return;
        const float y = event.event.position.y - event.bounds.origin.y;
        // The payload is const here, so the first position is stored through the shared pointer.
        // That move yields `drag.start` itself, so the thumb does not jump to the pointer.
        if (!*drag.grab) *drag.grab = y;
        // With 450 px of travel and 900 lines of history, a drag from the bottom (start 1) 90 px
        // upwards gives 1 - 0.2 = 0.8, and so an offset of 180 lines.
        const float fraction = std::clamp((y - **drag.grab) / travel + drag.start, 0.0f, 1.0f);
        offset = static_cast<std::size_t>(std::round((1.0f - fraction) * static_cast<float>(history)));
        const std::size_t current = term->display_offset();
        if (offset == current) return;
        // Both sides become signed first: an unsigned difference would wrap when the display moves
        // down towards the live screen.
        const int64_t lines = static_cast<int64_t>(offset) - static_cast<int64_t>(current);
        term->scroll_display(vt::Scroll::delta(static_cast<int32_t>(
            std::clamp<int64_t>(lines, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()))));
    }
    ui::log::trace(scrollbar::kTarget, "terminal {}: the scrollbar shows {} lines up", pid(), offset);
    cx.notify();
}

}  // namespace nuvoterminal::term::view
