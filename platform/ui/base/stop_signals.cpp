/*
 * Puts a time limit on a graceful quit. end_after saves each live stop handler in g_previous and
 * installs on_stop over it; on_stop records the first signal in g_stop, arms SIGALRM and passes
 * the signal on to the saved handler. If the process still runs when the alarm fires, on_alarm
 * ends it with the recorded signal.
 */
#include "ui/base/stop_signals.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>

namespace ui::stop_signals {
namespace {

// Only what a signal handler may touch: set before the handlers are installed, read in them.
constexpr std::array<int, 2> kStops = {SIGINT, SIGTERM};
std::array<struct sigaction, 2> g_previous{};
unsigned g_grace = 3;
volatile sig_atomic_t g_stop = 0;

// Raises the signal again under its default action, so the parent sees a death by that signal. It
// is unblocked first because the alarm may interrupt on_stop, during which the signal is blocked
// and a raise would only stay pending.
[[noreturn]] void end(int sig) {
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    ::sigaction(sig, &dfl, nullptr);
    sigset_t set;
    ::sigemptyset(&set);
    ::sigaddset(&set, sig);
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(sig);
    ::_exit(128 + sig);  // not reached: the default action of both signals ends the program
}

void on_alarm(int) { end(g_stop); }

void on_stop(int sig, siginfo_t* info, void* context) {
    // Only the first signal arms the alarm; a repeat is still forwarded but cannot extend the
    // grace period.
    if (g_stop == 0) {
        g_stop = sig;
        struct sigaction alarm {};
        alarm.sa_handler = on_alarm;
        ::sigemptyset(&alarm.sa_mask);
        ::sigaction(SIGALRM, &alarm, nullptr);
        ::alarm(g_grace);
    }
    const struct sigaction& previous = g_previous[sig == kStops[0] ? 0 : 1];
    if ((previous.sa_flags & SA_SIGINFO) != 0) {
        previous.sa_sigaction(sig, info, context);
    } else {
        previous.sa_handler(sig);
    }
}

}  // namespace

void end_after(std::chrono::seconds grace) {
    // At least 1, since alarm(0) would schedule nothing.
    g_grace = static_cast<unsigned>(std::max<std::chrono::seconds::rep>(1, grace.count()));
    for (std::size_t i = 0; i < kStops.size(); ++i) {
        struct sigaction current {};
        ::sigaction(kStops[i], nullptr, &current);
        const bool handled = (current.sa_flags & SA_SIGINFO) != 0
                                 ? current.sa_sigaction != nullptr
                                 : current.sa_handler != SIG_DFL && current.sa_handler != SIG_IGN;
        // On a second call, saving on_stop as its own predecessor would make it call itself
        // without end.
        if (!handled || current.sa_sigaction == on_stop) continue;
        // Saved before installing, as a signal may arrive right after.
        g_previous[i] = current;
        struct sigaction ours {};
        ours.sa_sigaction = on_stop;
        ours.sa_flags = SA_SIGINFO | SA_RESTART;
        ::sigemptyset(&ours.sa_mask);
        ::sigaction(kStops[i], &ours, nullptr);
    }
}

}  // namespace ui::stop_signals
