/*
 * Turns a snapshot of the grid into a picture and carries the calls of grid painting to the
 * terminal view. When the room given changes the grid's size, the view is asked for a new
 * snapshot, drawn with the ink, warning colour and caret state kept from the render. The view is
 * held weakly, so the host does not keep it alive.
 */
#include "src/term/view/grid_host.h"

#include "src/term/view/input.h"
#include "ui/element/window.h"
#include "ui/element/window_focus.h"

namespace nuvoterminal::term::view {

// No cursor is drawn when the snapshot has none or the caret is off; a hollow caret overrides the
// shape the snapshot asks for. The cursor is built first because the frame is moved away in the
// return.
paint::Picture picture(frame::Frame frame, caret::Drawn drawn) {
    std::optional<paint::Cursor> cursor;
    if (frame.cursor_text && drawn != caret::Drawn::Off) {
        cursor =
            paint::Cursor{.text = frame.cursor_text,
                          .style = frame.cursor_style,
                          .row = frame.cursor_row,
                          .column = frame.cursor_column,
                          .wide = frame.cursor_wide,
                          .shape = drawn == caret::Drawn::Hollow ? vt::CursorShape::HollowBlock : frame.cursor_shape};
    }
    return paint::Picture{.frame = std::move(frame), .cursor = std::move(cursor)};
}

std::optional<paint::Picture> TerminalView::GridHost::fit(std::size_t columns, std::size_t lines, ui::App& app) {
    std::optional<paint::Picture> refitted;
    (void)view_.update(app, [&](TerminalView& v, ui::Context<TerminalView>& cx) {
        // Size unchanged: the empty result tells the caller there is no new picture.
        if (!v.fit(columns, lines, cx)) return;
        // The label of a hovered link keeps the render's until the next frame.
        std::optional<std::string> target;
        frame::Frame frame;
        scrollbar::Scroll scroll;
        {
            auto term = v.pty_.term()->lock();
            frame = v.take_frame(*term, ink_, warning_, target);
            // Read under the same lock as the frame, so both describe one state of the grid. A
            // history going from 0 to 12 asks for another frame below; 0 on both sides does not,
            // even if the rest differs.
            scroll = scrollbar::of(*term);
        }
        refitted = picture(std::move(frame), drawn_);
        // The scrollbar was laid out before the grid refitted; when the new size
        // moved the scrollback, the next frame shows it where it now stands.
        if (scroll != scroll_ && (scroll.history > 0 || scroll_.history > 0)) cx.notify();
    });
    return refitted;
}

void TerminalView::GridHost::placed(ui::Point origin, ui::Size cell, std::optional<ui::Bounds> caret, ui::App& app) {
    (void)view_.update(app, [&](TerminalView& v, ui::Context<TerminalView>&) { v.painted(origin, cell, caret); });
}

void TerminalView::GridHost::take_input(ui::Window& window, ui::App& app) {
    auto view = view_.upgrade();
    if (!view) return;
    // The handler gets the weak reference, not the upgraded `view`, which lasts only for this
    // call.
    window.focus_order().handle_input(view->read(app).focus().id(), input::handler(view_, app));
}

}  // namespace nuvoterminal::term::view
