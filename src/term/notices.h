#pragma once
// A session's notices to the system: what it posted (so that a press, a close
// request or an expiry finds its notice), when it last posted (so that a burst
// shows once), and the identifiers notices are given under. The view's
// operations that use these (post, pressed, restate, expire) live in notices.cpp.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/term/notify.h"
#include "ui/app/clock.h"

namespace ui {
class App;
namespace desktop {
class Notifications;
}
}  // namespace ui

namespace nuvoterminal::term::notices {

inline constexpr const char* kTarget = "nuvoterminal::term::reports";

// One notice given to the system.
struct Posted {
    std::optional<std::string> program_id;  // the program's own id (OSC 99 i=)
    std::string id;                         // the identifier the system knows it by
    uint64_t count = 0;                     // Notices::count after this posting
    bool focus = true;                      // a press brings the session to the front
    bool report = false;                    // a press is reported to the program
};

struct Notices {
    // Enough for any real burst of distinct notices; a program cannot grow it further.
    static constexpr std::size_t kMax = 64;
    // A session posts at most once in this long, so a chatty program cannot flood the desktop.
    static constexpr auto kQuiet = std::chrono::seconds(3);

    std::vector<Posted> posted;
    std::optional<ui::Clock::time_point> last;
    uint64_t count = 0;
};

// What a press on a notification means for one session.
enum class Pressed : uint8_t {
    Handled = 0,    // this session's notice, nothing more to do
    Front = 1,      // this session's notice: bring the session to the front
    Elsewhere = 2,  // not this session's
};

// The identifier of a notice posted as the `count`th of session `pid`: the pid
// alone without a Notice (status and command notices replace each other),
// pid:id for a Notice with an id, pid#count for one without.
std::string identifier(uint32_t pid, const notify::Notice* notice, uint64_t count);

// Whether `id` is one of session `pid`'s identifiers: the pid alone, or the pid
// followed at once by "#" or ":" (so 421#3 is not session 42's).
bool names_session(std::string_view id, uint32_t pid);

// The system's notification service as sessions use it. Start-up installs it as
// a global around the desktop's notifications; without it nothing is shown.
struct Desk {
    std::function<void(const std::string& id, const std::string& title, const std::string& body)> show;
    std::function<void(const std::string& id)> dismiss;

    // The desk over the desktop's notification service.
    static Desk over(std::shared_ptr<ui::desktop::Notifications> service);
};

void show(ui::App& app, const std::string& id, const std::string& title, const std::string& body);
void dismiss(ui::App& app, const std::string& id);

// `text` in double quotes with quotes, backslashes and controls escaped, for log lines.
std::string quoted(std::string_view text);

}  // namespace nuvoterminal::term::notices
