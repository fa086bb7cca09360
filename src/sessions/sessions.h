#pragma once
// One entry of the sessions column and how it is shown: the session record,
// its look and whether its orb still moves, the status texts of its tooltip,
// folders as the interface shows them, and the row itself (title, folder,
// status mark, bell, close button, in-place rename field).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "components/forms/text/text_input.h"
#include "components/primitives/shared_string.h"
#include "src/sessions/look.h"
#include "src/term/stream/status.h"
#include "src/term/view/view.h"
#include "ui/app/app.h"
#include "ui/base/clock.h"
#include "ui/base/subscription.h"
#include "ui/element/element.h"

namespace nuvoterminal::sessions {

using nuvo_component::SharedString;

// The in-place rename box of a session: its field and the workspace's
// subscription to the field's events.
struct Rename {
    ui::Entity<nuvo_component::forms::text::TextInput> input;
    ui::Subscription events;
};

// A look and the instant it began.
using Noted = std::optional<std::pair<SessionLook, ui::Clock::time_point>>;

// Brings `noted` up to `look` at `now` (a new look, or a working progress
// that changed, begins at `now`); true while that look's orb moves.
bool note(Noted& noted, const std::optional<SessionLook>& look, ui::Clock::time_point now);
// Whether the orb of the look `noted` still moves at `now`.
bool moves(const Noted& noted, ui::Clock::time_point now);

struct Session {
    std::string title;  // what the program called itself; empty until it does
    std::string name;   // what the user called it; empty means none
    std::filesystem::path folder;
    ui::Entity<term::TerminalView> view;
    // Its program's process id, kept apart from the view so that the row,
    // which names its elements by it, does not read the view: a row must not
    // be drawn again for every frame of the terminal.
    uint32_t pid = 0;
    ui::Subscription events;
    // The workspace's watch of the view's frames, after which its look may differ.
    ui::Subscription frames;
    bool reports_folder = false;
    bool bell = false;   // rang while not shown
    bool waits = false;  // turned blocked while not shown
    // The look the row shows and when that look began; written only by `note`.
    Noted noted;
    std::optional<Rename> rename;

    // The name the user gave, else the program's title, else the product's name.
    std::string label() const;
    // The label as the row, the terminal column and the window title show it:
    // a program's title may carry controls and direction marks.
    std::string heading() const;
    // The session's look from its view's status records and last command.
    std::optional<SessionLook> looks(const ui::App& cx) const;
    // Brings `noted` up to date at `now`; true while the session's orb moves.
    bool note(ui::Clock::time_point now, const ui::App& cx);
};

// A folder as the interface shows it: "~" for the home folder and below it,
// with controls as their pictures and invisible format characters dropped.
std::string shown(const std::filesystem::path& path, const std::optional<std::filesystem::path>& home);

// The status mark's tooltip: the first ten records' lines, how many more, and
// the last command's failure when one is given.
std::vector<SharedString> hover(const term::status::Records& records, std::optional<int32_t> last_exit);

// What a row asks of the column's owner, the workspace: show, rename or close
// the session at a place, or end a rename without keeping the typed name.
struct RowCalls {
    using AtPlace = std::function<void(std::size_t place, ui::Window&, ui::App&)>;
    AtPlace select;
    AtPlace rename;
    AtPlace close;
    std::function<void(ui::EntityId view, ui::Window&, ui::App&)> cancel_rename;
};

// The row of the session at `index` for the sessions column's list.
ui::AnyElement row(const std::shared_ptr<const RowCalls>& calls, std::size_t index, const Session& session,
                   bool selected, const std::optional<std::filesystem::path>& home, ui::Clock::time_point now,
                   ui::App& cx);

}  // namespace nuvoterminal::sessions
