#include "src/term/session/pty.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <pthread.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "common/escape.h"
#include "src/term/session/unix.h"
#include "src/term/stream/tap/tap.h"
#include "ui/base/log.h"
#include "vt/read_ahead.h"

namespace nuvoterminal::term::pty {
namespace {

constexpr std::string_view kTarget = "nuvoterminal::term::pty";

// One dimension: `count` cells of `cell_px` pixels each must fit 16 bits, and
// the count itself stays within what a pseudo-terminal keeps.
std::size_t fit_one(std::size_t count, uint16_t cell_px) {
    const std::size_t limit = std::min({std::size_t{65535} / std::max<std::size_t>(cell_px, 1),
                                        std::min<std::size_t>(count, 65535), std::size_t{32767}});
    if (limit < count)
        ui::log::error(kTarget, "pty: {} cells of {} px pass what a pty holds; {} kept", count, cell_px, limit);
    return limit;
}

// Session threads (readers, and droppers of a child that failed to start) run
// detached, so nothing on the UI thread waits for them. At process exit they may
// still be hanging up and reaping their child while they log and send events,
// so the exit waits a moment for them before the statics they use go away.
class SessionThreads {
public:
    static SessionThreads& get() {
        // Made on the first spawn, after the logger's state, so it is destroyed before it.
        static SessionThreads threads;
        return threads;
    }
    // Long enough for every session to hang up, wait out its grace and kill what ignored it.
    static constexpr std::chrono::milliseconds kAtExit = unix::kHangupGrace + std::chrono::seconds(2);
    ~SessionThreads() { settle(kAtExit); }
    bool settle(std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex_);
        return ended_.wait_for(lock, limit, [this] { return live_ == 0; });
    }
    // Runs `body` on a detached thread that counts as live until `body` and its captures are gone.
    template <class F>
    void start(F body) {
        {
            std::lock_guard lock(mutex_);
            ++live_;
        }
        std::thread([this, body = std::move(body)]() mutable {
            {
                F run = std::move(body);
                run();
            }
            std::lock_guard lock(mutex_);
            if (--live_ == 0) ended_.notify_all();
        }).detach();
    }

private:
    SessionThreads() = default;
    std::mutex mutex_;
    std::condition_variable ended_;
    int live_ = 0;
};

// Dropping a unix::Pty waits for its child, so it never happens on the calling (UI) thread.
void drop_elsewhere(std::unique_ptr<unix::Pty> pty) {
    SessionThreads::get().start([p = std::move(pty)]() mutable { p.reset(); });
}

}  // namespace

bool settle(std::chrono::milliseconds limit) { return SessionThreads::get().settle(limit); }

bool settle_for_exit() { return SessionThreads::get().settle(SessionThreads::kAtExit); }

vt::WindowSize fit(std::size_t columns, std::size_t lines, uint16_t cell_width, uint16_t cell_height) {
    const std::size_t l = fit_one(std::max<std::size_t>(lines, 1), cell_height);
    const std::size_t c = fit_one(std::max<std::size_t>(columns, 2), cell_width);
    return vt::WindowSize{static_cast<uint16_t>(l), static_cast<uint16_t>(c), cell_width, cell_height};
}

std::map<std::string, std::string> environment(const Launch& launch) {
    std::map<std::string, std::string> env;
    env["TERM"] = "xterm-256color";
    env["COLORTERM"] = "truecolor";
    // An empty LANG counts as the user's choice.
    if (std::getenv("LANG") == nullptr) env["LANG"] = "en_US.UTF-8";
    for (const auto& [name, value] : launch.env) env[name] = value;
    return env;
}

void Listener::send_event(vt::Event event) {
    // The tap reports titles, with the session's own rules for the view.
    if (std::holds_alternative<vt::events::Title>(event) || std::holds_alternative<vt::events::ResetTitle>(event)) {
        return;
    }
    if (const auto* exit = std::get_if<vt::events::ChildExit>(&event)) {
        ui::log::info(kTarget, "pty {}: the program ended, {}", pid_, exit->status);
    }
    if (!outbox_.send(PtyEvent(std::move(event)))) {
        ui::log::debug(kTarget, "pty {}: an event after its session closed", pid_);
    }
}

Pty::Pty(vt::LoopSender sender, SharedTerm term, common::UniqueFd master, uint32_t pid, drop::Quote quote,
         vt::WindowSize size, common::UniqueFd gate)
    : sender_(std::move(sender)),
      term_(std::move(term)),
      master_(std::move(master)),
      pid_(pid),
      quote_(quote),
      size_(size),
      gate_(std::move(gate)) {}

Pty::Pty(Pty&& other) noexcept
    : sender_(other.sender_),
      term_(std::move(other.term_)),
      master_(std::move(other.master_)),
      pid_(other.pid_),
      quote_(other.quote_),
      size_(other.size_),
      gate_(std::move(other.gate_)) {
    other.moved_ = true;
}

Pty::~Pty() {
    if (moved_) return;
    if (sender_.shutdown()) {
        ui::log::info(kTarget, "pty {}: closing", pid_);
    } else {
        ui::log::debug(kTarget, "pty {}: the event loop had already stopped", pid_);
    }
}

void Pty::resize(std::size_t columns, std::size_t lines, uint16_t cell_width, uint16_t cell_height) {
    const vt::WindowSize size = fit(columns, lines, cell_width, cell_height);
    size_ = size;
    sender_.resize(size);
    auto term = term_->lock();
    term->resize(vt::TermSize{size.columns, size.lines});
}

void Pty::start() {
    if (!gate_) return;
    // The loop applies resizes on its own thread, maybe after the program has
    // read its size; this copy of the master gets it there first.
    if (!unix::set_size(master_.get(), size_)) {
        ui::log::error(kTarget, "pty {}: resize failed: {}", pid_, ui::os_error(errno));
    }
    const char go = 1;
    ssize_t n;
    do {
        n = ::send(gate_.get(), &go, 1, MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    const int error = errno;
    gate_.reset();
    if (n != 1 && (error == EPIPE || error == ECONNRESET)) {
        // The window took longer to lay out than the program waits, or it ended first.
        ui::log::debug(kTarget, "pty {}: the program no longer waited to start", pid_);
        return;
    }
    if (n != 1) {
        ui::log::error(kTarget, "pty {}: the program could not be told to start: {}", pid_, ui::os_error(error));
        return;
    }
    ui::log::debug(kTarget, "pty {}: the program starts at {} by {}", pid_, size_.columns, size_.lines);
}

ui::Result<Spawned> spawn(Launch launch, std::size_t columns, std::size_t lines, uint16_t cell_width,
                          uint16_t cell_height, vt::Options config, Start start) {
    const std::map<std::string, std::string> env = environment(launch);
    const vt::WindowSize size = fit(columns, lines, cell_width, cell_height);
    const std::string shown = describe(launch.command);

    auto started = unix::spawn(launch.command, launch.folder, env, size, start, launch.entered);
    if (!started) {
        // The system's errno stays with it, for the window's words.
        return ui::fail(
            started.error().context(fmt::format("pty: cannot start {} in {}", shown, common::escaped(launch.folder))));
    }
    auto child = std::make_unique<unix::Pty>(std::move(*started));
    const uint32_t pid = child->pid();
    common::UniqueFd gate = child->take_gate();
    common::UniqueFd master(::fcntl(child->master(), F_DUPFD_CLOEXEC, 0));
    if (!master) {
        const int error = errno;
        drop_elsewhere(std::move(child));
        return ui::fail("pty {}: no copy of the master: {}", pid, ui::os_error(error));
    }
    ui::log::info(kTarget, "pty {}: started {} in {}", pid, shown, common::escaped(launch.folder));

    auto [writer, reader] = outbox::make(pid);
    auto term = std::make_shared<vt::FairMutex<vt::Term>>(vt::TermSize{size.columns, size.lines}, std::move(config),
                                                          std::make_shared<Listener>(writer, pid));
    std::error_code ahead_error;
    std::unique_ptr<vt::PtySource> source = vt::ReadAhead::wrap(std::move(child), ahead_error);
    if (ahead_error) {
        ui::log::warn(kTarget, "pty {}: read on the loop's own thread, no read-ahead: {}", pid, ahead_error.message());
    }
    // The tap watches the engine's parse for what the view needs beyond the screen.
    {
        auto state = term->lock();
        state->set_observer(
            std::make_shared<tap::Tap>([tx = writer](PtyEvent e) { return tx.send(std::move(e)); }, pid));
    }
    auto gated = std::make_unique<outbox::Gated>(std::move(source), writer);

    std::error_code error;
    auto loop = vt::EventLoop::create(term, std::make_shared<Listener>(writer, pid), std::move(gated),
                                      vt::LoopOptions{.drain_on_exit = true,
                                                      .answer_queries = true,
                                                      .replies_dropped =
                                                          [pid](std::size_t dropped) {
                                                              ui::log::warn(kTarget,
                                                                            "pty {}: the program did not read its "
                                                                            "answers; {} dropped",
                                                                            pid, dropped);
                                                          }},
                                      error);
    if (!loop) {
        return ui::fail("pty {}: no read loop: {}", pid, error.message());
    }
    vt::LoopSender loop_sender = loop->sender();
    // An empty input wakes the loop, which then looks at its descriptors again.
    writer.on_caught_up([wake = loop_sender] { (void)wake.input(std::string_view{}); });
    // The thread owns the loop and ends with it; only the process exit waits for it.
    SessionThreads::get().start([loop = std::move(*loop)]() mutable {
        ::pthread_setname_np(::pthread_self(), "PTY reader");
        vt::EventLoop running = std::move(loop);
        running.run();
    });
    return Spawned{
        Pty(std::move(loop_sender), std::move(term), std::move(master), pid, launch.quote, size, std::move(gate)),
        std::move(reader)};
}

}  // namespace nuvoterminal::term::pty
