#pragma once
// A running session: the child program on its pseudo-terminal, the engine's
// emulator state shared with the session's "PTY reader" thread, and the loop
// sender the view writes through. `spawn` returns the Pty with the UI's end of
// the session's outbox of PtyEvents, which the view's pump drains.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "common/unique_fd.h"
#include "src/term/session/drop.h"
#include "src/term/session/launch.h"
#include "src/term/session/outbox.h"
#include "src/term/stream/pty_event.h"
#include "ui/base/error.h"
#include "vt/event.h"
#include "vt/event_loop.h"
#include "vt/fair_mutex.h"
#include "vt/options.h"
#include "vt/term.h"

namespace nuvoterminal::term::pty {

using SharedTerm = std::shared_ptr<vt::FairMutex<vt::Term>>;

// The engine's event listener: forwards every engine event to the view. It
// runs on whichever thread drives the emulator and never blocks.
class Listener final : public vt::EventListener {
public:
    Listener(outbox::Writer outbox, uint32_t pid) : outbox_(std::move(outbox)), pid_(pid) {}
    void send_event(vt::Event event) override;

private:
    outbox::Writer outbox_;
    uint32_t pid_;
};

class Pty {
public:
    // `gate`: the write end of a held child's gate (`unix::Pty::take_gate`), empty when it runs already.
    Pty(vt::LoopSender sender, SharedTerm term, common::UniqueFd master, uint32_t pid, drop::Quote quote,
        vt::WindowSize size, common::UniqueFd gate = {});
    Pty(Pty&& other) noexcept;
    Pty& operator=(Pty&&) = delete;
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;
    // Ends the session: the loop shuts down, and the reader thread hangs up and reaps the child.
    ~Pty();

    // Tells the pseudo-terminal and the emulator a new size (fitted first).
    void resize(std::size_t columns, std::size_t lines, uint16_t cell_width, uint16_t cell_height);
    // Lets a held program run, on a pseudo-terminal that already has the last
    // size given; nothing for a program that runs already.
    void start();

    const vt::LoopSender& sender() const { return sender_; }
    const SharedTerm& term() const { return term_; }
    // A copy of the pseudo-terminal master, for asking its foreground process group.
    int master() const { return master_.get(); }
    uint32_t pid() const { return pid_; }
    drop::Quote quote() const { return quote_; }

private:
    vt::LoopSender sender_;
    SharedTerm term_;
    common::UniqueFd master_;
    uint32_t pid_ = 0;
    drop::Quote quote_ = drop::Quote::Posix;
    vt::WindowSize size_;
    common::UniqueFd gate_;
    bool moved_ = false;
};

struct Spawned {
    Pty pty;
    outbox::Reader events;
};

// Starts the launch's program on a new pseudo-terminal of the fitted size and
// its read loop on a thread of its own. A held program (Start::Held) waits for
// `Pty::start`, so that it reads the size of the grid as first laid out.
ui::Result<Spawned> spawn(Launch launch, std::size_t columns, std::size_t lines, uint16_t cell_width,
                          uint16_t cell_height, vt::Options config, Start start = Start::Now);

// Waits until every session's threads have ended, each read loop and each
// child being let go with what it logs, or until `limit` has passed; true
// when none is left. The process's exit waits for them in the same way.
bool settle(std::chrono::milliseconds limit);
// Waits as the process's exit does: long enough for every session to hang up,
// wait out its grace and kill what ignored it. For an end that skips the exit's
// own work.
bool settle_for_exit();

// The window size a pseudo-terminal can hold for this grid: at least 2 columns
// and 1 line, and few enough that the pixel sizes fit 16 bits.
vt::WindowSize fit(std::size_t columns, std::size_t lines, uint16_t cell_width, uint16_t cell_height);

// The child's environment pairs over the inherited environment: TERM,
// COLORTERM, LANG when the terminal has none, then the launch's pairs in order.
std::map<std::string, std::string> environment(const Launch& launch);

}  // namespace nuvoterminal::term::pty
