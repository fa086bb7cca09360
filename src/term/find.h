#pragma once
// Find in a session's whole grid, scrollback included: the grid read into one
// searchable text (a logical line per text line, trailing blanks cut, a wide
// character once), the kit's matcher over it, and every match mapped back to
// the grid cells it covers. When output changes the grid, `follow` picks the
// new match that stands for the one the user was on.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "components/editor/find_all.h"
#include "components/editor/find_options.h"
#include "components/forms/text/text_input.h"
#include "src/term/frame.h"
#include "ui/app/entity.h"
#include "ui/app/subscription.h"
#include "ui/gpu/color.h"
#include "vt/point.h"

namespace vt {
class Term;
}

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

// The open find box's state, kept by the view.
struct Finder {
    std::optional<std::size_t> current;  // always below found.size() when present
    Found found;
    std::optional<std::string> error;  // why the last pattern cannot be searched
    ui::Entity<nuvo_component::forms::text::TextInput> input;
    ui::Subscription subscription;
    FindOptions options;
};

// The matches that touch the visible lines `top` to `bottom`, in `colour` with
// its alpha at 0.55 for the current match and 0.25 for the others. The cut-off
// at both ends keeps the cost independent of the matches out of view.
std::vector<frame::Highlight> highlights(const Finder& finder, vt::Line top, vt::Line bottom, ui::Hsla colour);

// The next (`forward`) or previous match of `count`, wrapping; none stays none.
std::optional<std::size_t> step(std::optional<std::size_t> current, std::size_t count, bool forward);

}  // namespace nuvoterminal::term::find
