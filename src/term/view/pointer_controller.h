#pragma once
// The pointer's side of a terminal view: presses, drags and releases select
// text, open links with Command, or go to programs that track the mouse; the
// wheel scrolls the scrollback, or goes to the program as reports or arrow
// keys; a plain click on the command line moves the shell's cursor; dropped
// files are typed; a link under a resting pointer is underlined. The view
// hands each event on with the session it shows and its own roads out.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/term/session/pty.h"
#include "src/term/view/pointer.h"
#include "src/term/view/pump.h"
#include "ui/base/geometry.h"
#include "ui/base/input.h"

namespace nuvoterminal::term::pointer {

// The session under the pointer, for one event.
struct Target {
    const pty::Pty& pty;
    const pump::Program& program;
    bool herdr = false;  // herdr runs in the session
    bool copy_on_select = false;
};

// The view's roads out of the pointer, for one event.
class Outlet {
public:
    // Bytes for the program by the view's one road of typed input.
    virtual void type(std::string_view bytes) = 0;
    // Text pasted as the clipboard's is, bracketed when the program asked.
    virtual void paste(std::string_view text) = 0;
    // A selection's text for the clipboard and the primary selection.
    virtual void copy(std::string_view text) = 0;
    // The bytes of the arrow keys that move the cursor `count` cells (right
    // when positive), in the terminal's current key encoding.
    virtual std::string arrows(int64_t count) = 0;
    virtual void open(const std::string& uri) = 0;
    // What the grid shows changed.
    virtual void changed() = 0;

protected:
    ~Outlet() = default;
};

class Controller {
public:
    // Grid painting tells where it drew the grid and with which cell size.
    void painted(ui::Point origin, ui::Size cell) { pointer_.painted(origin, cell); }

    void down(const ui::MouseDownEvent& event, const Target& target, Outlet& out);
    void move(const ui::MouseMoveEvent& event, ui::Bounds bounds, const Target& target, Outlet& out);
    void up(const ui::MouseUpEvent& event, const Target& target, Outlet& out);
    // Whether the wheel was the terminal's: then it goes no further.
    bool wheel(const ui::ScrollWheelEvent& event, const Target& target, Outlet& out);
    void drop(const std::vector<std::string>& paths, const Target& target, Outlet& out);
    // The pointer left the grid.
    void leave(const Target& target, Outlet& out) { rest(std::nullopt, target, out); }
    // Releases what the pointer holds: the drag, the press, the buttons a
    // program was told of (a hidden view gets no release).
    void let_go(const Target& target, Outlet& out);

    // The link under a resting pointer as the grid stands now (see LinkHover).
    // The caller holds the emulator lock.
    const links::Span* hovered(const vt::Term& term) { return hover_.current(term); }
    // The cell the pointer rests on; none when it is not over the grid.
    const std::optional<mouse::Cell>& resting() const { return hover_.resting(); }

private:
    void rest(std::optional<Spot> spot, const Target& target, Outlet& out);
    Spot spot(ui::Point position, const Target& target) const;
    // Sends the program one mouse report; whether the tracking admitted it and the format held it.
    bool report(std::optional<mouse::Button> button, mouse::Gesture gesture, mouse::Cell cell,
                const ui::Modifiers& modifiers, mouse::Tracking tracking, const Target& target);
    // Ends a drag selection; copies on select.
    void end_selection(const Target& target, Outlet& out);
    // A plain click on the command line the shell reads moves its cursor there.
    void click_to_move(vt::Point point, const Target& target, Outlet& out);

    Pointer pointer_;
    LinkHover hover_;
};

}  // namespace nuvoterminal::term::pointer
