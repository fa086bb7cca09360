#pragma once
// The window's own notices: what the program says in its main window about a
// user's own action that failed (a link or a file not opened, a paste that
// pasted nothing), seen whether or not the desktop runs a notification
// service. An application global; the workspace shows the notices it holds,
// and hears of each change as an observer of the global.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/base/clock.h"
#include "ui/base/task.h"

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
};

class Notices {
public:
    // Long enough to read two sentences twice.
    static constexpr auto kStands = std::chrono::seconds(8);
    // More at once would cover the terminal they stand over; past it the oldest
    // goes, a timed one before one that stands until taken away.
    static constexpr std::size_t kMost = 3;

    // Shows a notice for kStands (or, with Stands::UntilTakenAway, until
    // `dismiss`), or until it is dismissed, in the place of one with the same id.
    static void say(ui::App& cx, std::string id, std::string title, std::string body, Stands stands = Stands::Awhile,
                    Tone tone = Tone::Trouble);
    // Takes the notice `id` away; nothing when none is shown.
    static void dismiss(ui::App& cx, std::string_view id);
    // The notices shown, oldest first.
    static std::span<const Notice> shown(const ui::App& cx);

private:
    // Takes away the notices whose time has come.
    static void expire(ui::App& cx);
    // Waits for the next notice's time, or for nothing when none is shown.
    void schedule(ui::App& cx);
    static ui::Task<void> expiry(ui::Clock::time_point at, ui::AsyncApp acx);

    std::vector<Notice> shown_;
    std::optional<ui::Task<void>> expiry_;
};

}  // namespace nuvoterminal::services
