#pragma once
// The view as grid painting sees it for one frame: it fits the session's grid
// to the room that layout left, takes the picture again when that changed the
// grid's size, keeps where the grid was drawn, and hands the window the view's
// handler of typed text.
#include <cstddef>
#include <optional>

#include "src/term/paint/ink.h"
#include "src/term/paint/paint.h"
#include "src/term/view/caret.h"
#include "src/term/view/scrollbar.h"
#include "src/term/view/view.h"

namespace nuvoterminal::term::view {

class TerminalView::GridHost final : public paint::Host {
public:
    // `ink`, `warning` and `drawn` are the render's, so that a picture taken
    // again after a resize looks like the one it replaces; `scroll` is what the
    // render gave the scrollbar.
    GridHost(ui::WeakEntity<TerminalView> view, ink::Ink ink, ui::Hsla warning, caret::Drawn drawn,
             scrollbar::Scroll scroll)
        : view_(std::move(view)), ink_(std::move(ink)), warning_(warning), drawn_(drawn), scroll_(scroll) {}

    std::optional<paint::Picture> fit(std::size_t columns, std::size_t lines, ui::App& app) override;
    void placed(ui::Point origin, ui::Size cell, std::optional<ui::Bounds> caret, ui::App& app) override;
    void take_input(ui::Window& window, ui::App& app) override;

private:
    ui::WeakEntity<TerminalView> view_;
    ink::Ink ink_;
    ui::Hsla warning_;
    caret::Drawn drawn_;
    scrollbar::Scroll scroll_;
};

// The picture of a snapshot with the cursor as the caret draws it.
paint::Picture picture(frame::Frame frame, caret::Drawn drawn);

}  // namespace nuvoterminal::term::view
