#pragma once
// The thin scrollbar along a terminal's right edge: it shows where the display
// stands in the scrollback, and its thumb drags the display there. It exists
// only while the session has scrollback, is made every frame from three
// numbers read under the emulator lock, and has no paging on its track and no
// arrows.
#include <cstddef>
#include <memory>
#include <optional>

#include "ui/app/entity.h"
#include "ui/element/element.h"

namespace vt {
class Term;
}
namespace nuvoterminal::term::view {
class TerminalView;
}

namespace nuvoterminal::term::scrollbar {

inline constexpr const char* kTarget = "nuvoterminal::term::scrollbar";

// Where the display stands in the scrollback.
struct Scroll {
    std::size_t history = 0;  // lines held above the screen
    std::size_t screen = 0;   // lines on the screen
    std::size_t offset = 0;   // lines scrolled back: 0 at the live screen, at most history
    friend bool operator==(const Scroll&, const Scroll&) = default;
};

// The grid's numbers as they stand. The caller holds the emulator lock.
Scroll of(const vt::Term& term);

// What a drag on a thumb carries. The track of every terminal in the window
// hears its moves; only the view it names follows them.
struct ThumbDrag {
    ui::EntityId view;
    // The pointer's offset within the track at the drag's first move; empty until then.
    std::shared_ptr<std::optional<float>> grab;
    // Where the thumb stood when the drag began: 0 at the top, 1 at the bottom.
    float start = 1;
};

// The track with its thumb over the right edge of the terminal's wrapper;
// none while there is no scrollback.
std::optional<ui::AnyElement> bar(Scroll scroll, ui::Context<view::TerminalView>& cx);

}  // namespace nuvoterminal::term::scrollbar
