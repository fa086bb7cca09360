#pragma once
// The windows' own notices: what the program says in its windows about a
// user's own action that failed (a link or a file not opened, a paste that
// pasted nothing), seen whether or not the desktop runs a notification
// service. Each stands in the window where the user acted: the main window,
// or another (the settings window) while that one is open; one said for a
// window that closes moves to the main window. An application global; the
// windows show the notices they hold (notice_cards.h), and hear of each change
// as observers of the global.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/base/clock.h"
#include "ui/base/subscription.h"
#include "ui/base/task.h"
#include "ui/element/window_id.h"

namespace ui {
class App;
class AsyncApp;
}  // namespace ui

namespace nuvoterminal::services {

// How long a notice stands: a while, or for as long as what it tells lasts
// (a save that keeps failing, a paste still coming in), until it is dismissed
// or its sayer takes it away.
enum class Stands : uint8_t { Awhile, UntilTakenAway };

// What a notice tells: most tell of something that went wrong; some of
// something under way (a paste still coming in); a few that it has come right
// again (the settings saved after all).
enum class Tone : uint8_t { Trouble, Underway, Mended };

struct Notice {
    std::string id;  // a later notice with the same id takes this one's place
    std::string title;
    std::string body;
    std::optional<ui::Clock::time_point> until;  // when it goes by itself; never when none
    Tone tone = Tone::Trouble;
    // The window it stands in; none: the main window, which has no other
    // name here, so that its notices count against one limit whoever says them.
    std::optional<ui::WindowId> window;
};

class Notices {
public:
    // Long enough to read two sentences twice.
    static constexpr auto kStands = std::chrono::seconds(8);
    // More at once in one window would cover what they stand over; past it
    // a window shows its warnings of a loss that lasts, then its newest.
    static constexpr std::size_t kMost = 3;
    // Those that do not show are kept until they go, to show once there is
    // room; one said under an id they hold takes its place, so the program's
    // few ids keep far fewer. Past this many, the oldest that does not show
    // goes.
    static constexpr std::size_t kKept = 16;

    // Shows a notice for kStands (or, with Stands::UntilTakenAway, until
    // `dismiss`), or until it is dismissed, in the place of one with the same
    // id, in `window` (none: the main window).
    static void say(ui::App& cx, std::string id, std::string title, std::string body, Stands stands = Stands::Awhile,
                    Tone tone = Tone::Trouble, std::optional<ui::WindowId> window = std::nullopt);
    // Takes the notice `id` away, shown or not; nothing when there is none.
    static void dismiss(ui::App& cx, std::string_view id);
    // Says that `who` waits: a notice of something under way, under `id`,
    // that stands while anyone said under that id waits, and tells of the
    // newest of them (`title`, `body`, in `window`).
    static void waits(ui::App& cx, std::string id, uint64_t who, std::string title, std::string body,
                      std::optional<ui::WindowId> window = std::nullopt);
    // `who` no longer waits: the notice `id` goes with the last who waits, or
    // tells of the newest left.
    static void waited(ui::App& cx, std::string_view id, uint64_t who);
    // The notices shown, in every window, oldest first.
    static std::vector<Notice> shown(const ui::App& cx);
    // The notices shown in `window`, oldest first: of those said for it, and
    // in the main window (`main`) those said for no window too.
    static std::vector<Notice> shown_in(const ui::App& cx, ui::WindowId window, bool main);

private:
    // Moves the notices of windows that closed to the main window.
    static void closed(ui::App& cx);
    // Takes away the notices whose time has come.
    static void expire(ui::App& cx);
    // Waits for the next notice's time, or for nothing when none is shown.
    void schedule(ui::App& cx);
    static ui::Task<void> expiry(ui::Clock::time_point at, ui::AsyncApp acx);

    // Who waits, under the id of the notice that tells of them, oldest first.
    struct Waiting {
        uint64_t who = 0;
        Notice said;
    };
    std::vector<Waiting> waiting_;
    // Every notice said that has not gone, shown or not, oldest first.
    std::vector<Notice> said_;
    std::optional<ui::Task<void>> expiry_;
    ui::Subscription closes_;
};

// A name (of a file, a folder, an address) as a notice shows it: in quotes,
// with the characters that would not read escaped, whole up to about two lines.
std::string named(std::string_view what);

}  // namespace nuvoterminal::services
