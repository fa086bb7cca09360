// How long a window takes to answer an event: sends the window manager's
// liveness ping (_NET_WM_PING, which a toolkit answers from its event loop)
// every 20 ms and waits for each answer, for a given number of seconds.
//
//   ping WINDOW SECONDS [STOP_FILE]
//
// Stops early once STOP_FILE exists. Prints one line: "pings N answered M median_ms p99_ms max_ms". A ping still
// unanswered when the next is due keeps being waited for (it counts with its
// whole wait), so a window that stops answering shows as one long wait.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <poll.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: ping WINDOW SECONDS [STOP_FILE]\n");
        return 2;
    }
    const Window window = std::strtoul(argv[1], nullptr, 0);
    const double seconds = std::atof(argv[2]);
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "ping: no X display\n");
        return 1;
    }
    const Window root = DefaultRootWindow(display);
    // The answer is sent to the root window.
    XSelectInput(display, root, SubstructureNotifyMask);
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(display, "_NET_WM_PING", False);

    std::vector<double> waits;
    int sent = 0;
    const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    const char* stop = argc == 4 ? argv[3] : nullptr;
    while (Clock::now() < end && (stop == nullptr || access(stop, F_OK) != 0)) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = protocols;
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(ping);
        event.xclient.data.l[1] = ++sent;  // stands in for the timestamp; echoed back
        event.xclient.data.l[2] = static_cast<long>(window);
        const auto at = Clock::now();
        XSendEvent(display, window, False, NoEventMask, &event);
        XFlush(display);
        bool answered = false;
        // Waits for this ping's answer, at most 10 s.
        while (!answered && Clock::now() - at < std::chrono::seconds(10)) {
            while (XPending(display) > 0) {
                XEvent got;
                XNextEvent(display, &got);
                if (got.type == ClientMessage && got.xclient.message_type == protocols &&
                    static_cast<Atom>(got.xclient.data.l[0]) == ping && got.xclient.data.l[1] == sent) {
                    answered = true;
                }
            }
            if (answered) break;
            pollfd p{ConnectionNumber(display), POLLIN, 0};
            poll(&p, 1, 5);
        }
        const auto took = Clock::now() - at;
        waits.push_back(ms(took));
        if (!answered) break;
        const auto next = at + std::chrono::milliseconds(20);
        while (Clock::now() < next) {
            pollfd p{-1, 0, 0};
            poll(&p, 0, static_cast<int>(std::max(1.0, ms(next - Clock::now()))));
        }
    }
    std::vector<double> sorted = waits;
    std::sort(sorted.begin(), sorted.end());
    auto at = [&](double q) {
        return sorted.empty() ? 0.0 : sorted[static_cast<std::size_t>(q * (sorted.size() - 1))];
    };
    std::printf("pings %d answered %zu median_ms %.2f p99_ms %.2f max_ms %.2f\n", sent,
                static_cast<std::size_t>(std::count_if(waits.begin(), waits.end(), [](double w) { return w < 10000; })),
                at(0.5), at(0.99), sorted.empty() ? 0.0 : sorted.back());
    XCloseDisplay(display);
    return 0;
}
