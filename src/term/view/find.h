#pragma once
// Find in a session's whole grid, scrollback included: the grid read into one
// searchable text (a logical line per text line, trailing blanks cut, a wide
// character once), the kit's matcher over it, and every match mapped back to
// the grid cells it covers. When output changes the grid, `follow` picks the
// new match that stands for the one the user was on.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "components/editor/find_all.h"
#include "components/editor/find_options.h"
#include "src/term/paint/frame.h"
#include "src/term/session/pty.h"
#include "ui/base/color.h"
#include "ui/element/element.h"
#include "ui/element/element_id.h"
#include "ui/element/focus.h"
#include "vt/point.h"

namespace vt {
class Term;
}
namespace ui {
class App;
class Window;
}  // namespace ui

namespace nuvoterminal::term::find {

using nuvo_component::editor::find::FindOptions;

inline constexpr const char* kTarget = "nuvoterminal::term::find";

// A match's cells, first to last inclusive, in the engine's line numbering
// (0 the top screen line, scrollback negative).
struct Cells {
    vt::Point first;
    vt::Point last;
    friend bool operator==(const Cells&, const Cells&) = default;
};

struct Found {
    std::string text;                                             // the searchable text of the whole grid
    std::vector<std::size_t> newlines;                            // byte offsets of every "\n" in `text`, ascending
    std::vector<Cells> points;                                    // per match, in text order
    std::vector<nuvo_component::editor::find::ByteRange> ranges;  // per match: its bytes in `text`
    uint32_t history = 0;                                         // scrollback lines at search time
    uint32_t columns = 0;
    uint32_t lines = 0;  // screen lines at search time

    std::size_t size() const { return points.size(); }

    // The caller holds the emulator lock. An empty pattern finds nothing; a
    // pattern the matcher refuses gives its message.
    static std::expected<Found, std::string> search(const vt::Term& term, std::string_view pattern,
                                                    FindOptions options);
    // The logical line above the one starting at byte `line_start`; none for 0.
    static std::optional<std::string_view> above(const Found& found, std::size_t line_start);
    // Which match of `now` stands for match `current` of `old`: same place in
    // the same (or a continued) line first, then the nearest. None when `now`
    // found nothing.
    static std::optional<std::size_t> follow(const Found& now, const Found& old, std::size_t current);
};

// Maps byte offsets of a Found's text back to cells. It only moves forward, so
// the ends of all matches are mapped in one pass over the grid.
struct Walk {
    std::vector<std::pair<std::size_t, vt::Line>> lines;  // per grid line: where its text starts
    std::size_t index = 0;                                // the entry of `lines` the walker is in
    uint32_t column = 0;                                  // the next cell of that line to measure
    std::size_t offset = 0;                               // where that cell's text starts

    // The cell whose text holds byte `offset`; the caller holds the emulator lock.
    vt::Point cell(const vt::Term& term, std::size_t byte);
};

// The matches that touch the visible lines `top` to `bottom`, in `colour` with
// its alpha at 0.55 for the `current` match and 0.25 for the others. The
// cut-off at both ends keeps the cost independent of the matches out of view.
std::vector<frame::Highlight> highlights(const Found& found, std::optional<std::size_t> current, vt::Line top,
                                         vt::Line bottom, ui::Hsla colour);

// The next (`forward`) or previous match of `count`, wrapping; none stays none.
std::optional<std::size_t> step(std::optional<std::size_t> current, std::size_t count, bool forward);

// A session's find box: it opens with an empty pattern field, searches the
// grid as the user types, keeps a current match through output, steps with
// wrap-around, scrolls the grid to the current match and closes. The box's own
// controls act on it directly and then call the owner's `changed`; the owner
// re-renders after the calls it makes itself. Like every typed text, the
// pattern stays out of the logs; they count its bytes.
class Controller {
public:
    Controller(pty::SharedTerm term, uint32_t pid);

    // Opens the box, or selects the pattern of the open box so that typing
    // replaces it; the pattern field takes the keyboard. Closing gives it back
    // to `back`; `changed` asks the owner for a new frame.
    void open(ui::Window& window, ui::App& app, ui::FocusHandle back, std::function<void(ui::App&)> changed);
    // The grid changed: the matches follow it, the current one staying on its
    // line; the grid does not scroll. Nothing while the box is closed.
    void refresh(ui::App& app);
    // The matches on the visible lines `top` to `bottom`, for painting.
    std::vector<frame::Highlight> highlights(vt::Line top, vt::Line bottom, ui::Hsla colour) const;
    // The box over the grid; none while closed.
    std::optional<ui::AnyElement> box(ui::ElementId id, ui::Window& window, ui::App& app);
    bool is_open() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace nuvoterminal::term::find
