#include "src/term/session/sigchld.h"

#include <unistd.h>
#include <cerrno>
#include <csignal>

#include <sched.h>
#include <array>
#include <atomic>
#include <mutex>

namespace nuvoterminal::term::unix::sigchld {
namespace {

// One slot per live session; far more sessions than anyone keeps open.
constexpr int kSlots = 1024;
// Each slot holds its descriptor plus one, so the zero-initialised array starts empty.
std::array<std::atomic<int>, kSlots> g_fds{};
std::once_flag g_installed;
// Handlers running now; remove() waits for them, so no handler writes to a
// descriptor that was closed (and maybe reused) after its removal.
std::atomic<int> g_active{0};

// The handler that was installed before ours; it still runs, so code that
// waits for its own children through SIGCHLD keeps working.
struct sigaction g_previous {};

// Async-signal-safe: atomic loads and write(2) only; errno is kept for the interrupted code.
void on_sigchld(int sig, siginfo_t* info, void* context) {
    const int saved = errno;
    g_active.fetch_add(1, std::memory_order_seq_cst);
    for (auto& slot : g_fds) {
        const int fd = slot.load(std::memory_order_seq_cst) - 1;
        if (fd >= 0) {
            const char byte = 1;
            // A full socket already holds a wake-up, so a failed write loses nothing.
            [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
        }
    }
    g_active.fetch_sub(1, std::memory_order_seq_cst);
    errno = saved;
    if (g_previous.sa_flags & SA_SIGINFO) {
        if (g_previous.sa_sigaction) g_previous.sa_sigaction(sig, info, context);
    } else if (g_previous.sa_handler != SIG_DFL && g_previous.sa_handler != SIG_IGN && g_previous.sa_handler) {
        g_previous.sa_handler(sig);
    }
}

void install() {
    struct sigaction sa {};
    sa.sa_sigaction = on_sigchld;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART | SA_NOCLDSTOP | SA_SIGINFO;
    ::sigaction(SIGCHLD, &sa, &g_previous);
}

}  // namespace

int add(int fd) {
    std::call_once(g_installed, install);
    for (int i = 0; i < kSlots; ++i) {
        int expected = 0;
        if (g_fds[static_cast<std::size_t>(i)].compare_exchange_strong(expected, fd + 1)) return i;
    }
    return -1;
}

void remove(int slot) {
    if (slot < 0 || slot >= kSlots) return;
    g_fds[static_cast<std::size_t>(slot)].store(0, std::memory_order_seq_cst);
    while (g_active.load(std::memory_order_seq_cst) != 0) sched_yield();
}

}  // namespace nuvoterminal::term::unix::sigchld
