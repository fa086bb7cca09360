#include "ui/desktop/x11_errors.h"

#include <X11/Xlib.h>

#include <map>
#include <mutex>

namespace ui::desktop {

namespace {

struct WatchedConnections {
    std::mutex mutex;
    std::map<::Display*, unsigned long*> counts;
    // The handler that errors of other connections go to.
    XErrorHandler before = nullptr;
};

WatchedConnections& watched_connections() {
    static WatchedConnections* all = new WatchedConnections();  // outlives every thread's last error
    return *all;
}

// Set while an error is with the handler before: one that hands errors back
// down to this one (as SDL's hands them to the one it found) meets it here.
thread_local bool handing_x_error_on = false;

int count_or_hand_on_x_error(::Display* d, XErrorEvent* e) {
    if (handing_x_error_on) return 0;
    WatchedConnections& all = watched_connections();
    XErrorHandler before = nullptr;
    {
        std::lock_guard lock(all.mutex);
        if (const auto it = all.counts.find(d); it != all.counts.end()) {
            ++*it->second;
            return 0;
        }
        before = all.before;
    }
    if (!before) return 0;
    handing_x_error_on = true;
    const int result = before(d, e);
    handing_x_error_on = false;
    return result;
}

}  // namespace

void watch_x_errors(::Display* d, unsigned long* count) {
    WatchedConnections& all = watched_connections();
    std::lock_guard lock(all.mutex);
    all.counts[d] = count;
    const XErrorHandler found = XSetErrorHandler(count_or_hand_on_x_error);
    if (found != count_or_hand_on_x_error) all.before = found;
}

void unwatch_x_errors(::Display* d) {
    WatchedConnections& all = watched_connections();
    std::lock_guard lock(all.mutex);
    all.counts.erase(d);
}

}  // namespace ui::desktop
