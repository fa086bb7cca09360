#pragma once
// The pointer over a session's grid: the view's part for mouse input. It knows
// where grid painting last put the grid and the cell size it used, which turns
// a pointer position into a grid cell, and it keeps what a gesture leaves
// between events: the buttons whose press a program was told of, the cell of
// the last report, a plain press that may move the shell's cursor, a drag
// selection in progress, and wheel distance not yet worth a line.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "src/term/stream/mouse.h"
#include "src/term/view/links.h"
#include "ui/base/geometry.h"
#include "ui/base/input.h"
#include "vt/point.h"
#include "vt/selection.h"

namespace vt {
class Term;
}

namespace nuvoterminal::term::pointer {

inline constexpr const char* kTarget = "nuvoterminal::term::pointer";

// The grid as the pointer needs it: its size and how far it is scrolled back.
struct Grid {
    uint32_t columns = 1;
    uint32_t rows = 1;
    uint32_t display_offset = 0;
};

// The cell under the pointer: its place on the visible screen (for reports),
// the half of it the pointer is on, and its grid point (for selections; lines
// in the scrollback are negative).
struct Spot {
    mouse::Cell cell;
    vt::Side side = vt::Side::Left;
    vt::Point point;
};

// A program's view of a button: the three it can be told of; none for the others.
std::optional<mouse::Button> reported_button(ui::MouseButton button);

// The tracking a press or the wheel reports with: Shift keeps the pointer for
// the user (select, scroll back) even in programs that track the mouse.
mouse::Tracking reporting(mouse::MouseMode mode, const ui::Modifiers& modifiers);

// The selection kind of a left press by its click count.
vt::SelectionType kind_of(uint32_t clicks);

// Arrow keys for `lines` of wheel in a full-screen program that wants them
// (alternate screen with alternate scroll): up for positive lines.
std::string wheel_keys(int32_t lines, bool app_cursor);

// The selected text. A single trailing line feed is dropped (a line selection
// ends in one); an empty text is none. The caller holds the emulator lock.
std::optional<std::string> selected(const vt::Term& term);

// From the first to the last non-blank cell of the whole grid, scrollback
// included; none when every cell is blank. The caller holds the emulator lock.
std::optional<std::pair<vt::Point, vt::Point>> everything(const vt::Term& term);

class Pointer {
public:
    // Grid painting tells where it drew the grid and with which cell size.
    void painted(ui::Point origin, ui::Size cell) {
        grid_origin_ = origin;
        grid_cell_ = cell;
    }

    // The cell under a window position, clamped to the grid.
    Spot spot(ui::Point position, const Grid& grid) const;

    // Whole lines of wheel for a scroll event (positive toward older output);
    // what falls short of a line is kept for the next event. None while no
    // grid was painted.
    std::optional<int32_t> wheel(const ui::ScrollWheelEvent& event);

    // A program was told of a press of `button` at `cell` (held once).
    void hold(mouse::Button button);
    // Forgets a held button; whether it was held, so its release is reported.
    bool release(mouse::Button button);
    // Every held button in the order they were pressed; none is held after.
    std::vector<mouse::Button> release_all();

    // The cell of the last report sent to the program.
    const std::optional<mouse::Cell>& reported() const { return reported_; }
    void set_reported(mouse::Cell cell) { reported_ = cell; }

    // A plain single left press waiting to see whether it moves the shell's cursor.
    const std::optional<vt::Point>& press() const { return press_; }
    void set_press(std::optional<vt::Point> point) { press_ = point; }
    std::optional<vt::Point> take_press() { return std::exchange(press_, std::nullopt); }

    // A left-button drag selection.
    bool selecting() const { return selecting_; }
    void start_selecting() { selecting_ = true; }
    // Ends a drag; whether one was in progress.
    bool stop_selecting() { return std::exchange(selecting_, false); }

private:
    ui::Point grid_origin_;
    ui::Size grid_cell_;
    std::vector<mouse::Button> held_;
    std::optional<mouse::Cell> reported_;
    std::optional<vt::Point> press_;
    bool selecting_ = false;
    float wheel_rest_ = 0.0f;
};

// The link under a resting pointer, whose cells are drawn underlined and whose
// target is shown. It keeps the text of those cells: once output or scrolling
// has put other text there, or the pointer has left them, the link goes
// rather than mark cells it no longer covers.
class LinkHover {
public:
    // The pointer rests over `cell` of the visible screen; none when it is not
    // over the grid. Whether that is another cell, and so the link under it is
    // to be looked up again (`show`).
    bool rest(std::optional<mouse::Cell> cell);
    const std::optional<mouse::Cell>& resting() const { return rest_; }

    // The link under the resting cell, none for no link; whether what is
    // shown changed. The caller holds the emulator lock.
    bool show(std::optional<links::Span> link, const vt::Term& term);

    // The link as the grid stands now: none when the pointer is no longer over
    // its cells or they hold other text (it is then forgotten, and looked up
    // again when the pointer next moves). The caller holds the emulator lock.
    const links::Span* current(const vt::Term& term);

private:
    bool covers(const vt::Term& term) const;

    std::optional<mouse::Cell> rest_;
    std::optional<links::Span> link_;
    std::string text_;
};

}  // namespace nuvoterminal::term::pointer
