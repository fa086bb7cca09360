#pragma once
// A session's status and its notices to the system. The presenter keeps the
// session's agent-status records and the state its row last showed, and the
// notices it gave to the system: what it posted (so that a press, a close
// request or an expiry finds its notice), when it last posted (so that a burst
// shows once), and the identifiers notices are given under.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/term/stream/notify.h"
#include "src/term/stream/status.h"
#include "ui/base/clock.h"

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
    uint64_t count = 0;                     // how many notices the session had posted, this one included
    bool focus = true;                      // a press brings the session to the front
    bool report = false;                    // a press is reported to the program
};

// What a press on a notification means for one session.
enum class Pressed : uint8_t {
    Handled,    // this session's notice, nothing more to do
    Front,      // this session's notice: bring the session to the front
    Elsewhere,  // not this session's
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

// The session as a posting sees it at that moment.
struct Scene {
    ui::Clock::time_point now;
    bool in_view = false;    // shown in the active window: the user sees it already
    std::string_view title;  // the program's last title; empty for none
};

// Where a session's notices and status go: the desktop, the session's program
// and its workspace. The view implements it.
class Outlet {
public:
    virtual void show(const std::string& id, const std::string& title, const std::string& body) = 0;
    virtual void dismiss(const std::string& id) = 0;
    // OSC 99 replies to the program; a closed session drops them.
    virtual void write(std::string_view bytes) = 0;
    // Calls `Presenter::expired(id, count)` after `after`, or dismisses `id`
    // when the session is gone by then.
    virtual void expire_later(std::string id, uint64_t count, std::chrono::milliseconds after) = 0;
    // The state the session's row shows changed; none when no record shows.
    virtual void restated(std::optional<status::State> state) = 0;

protected:
    ~Outlet() = default;
};

class Presenter {
public:
    // Enough for any real burst of distinct notices; a program cannot grow it further.
    static constexpr std::size_t kMax = 64;
    // A session posts at most once in this long, so a chatty program cannot flood the desktop.
    static constexpr auto kQuiet = std::chrono::seconds(3);

    explicit Presenter(uint32_t pid) : pid_(pid) {}

    // The session's agent-status records. Whoever changes them restates.
    status::Records& records() { return records_; }
    const status::Records& records() const { return records_; }

    // Gives a notice to the system unless the session is in view or posted
    // within the last 3 s. `notice` is the program's request, none for status
    // and command notices.
    void post(std::string body, const notify::Notice* notice, const Scene& scene, Outlet& out);
    // A pressed system notification: whether it is this session's, and whether to show the session.
    Pressed pressed(std::string_view id, Outlet& out);
    // The expiry of the notice `id` posted as the `count`th.
    void expired(const std::string& id, uint64_t count, Outlet& out);
    // The program closes its notice `program_id`.
    void close(std::string_view program_id, Outlet& out);
    // The program ids of the kept notices that have one, in posting order.
    std::vector<std::string> alive() const;

    // Recomputes the state the session's row shows; tells the outlet and posts when it changed.
    void restate(const Scene& scene, Outlet& out);
    // The user answered the session by typing: finished and failed records go,
    // except herdr's, which herdr reports itself.
    void answered(const Scene& scene, Outlet& out);

private:
    uint32_t pid_;
    status::Records records_;
    std::optional<status::State> row_state_;
    std::vector<Posted> posted_;
    std::optional<ui::Clock::time_point> last_;
    uint64_t count_ = 0;
};

}  // namespace nuvoterminal::term::notices
