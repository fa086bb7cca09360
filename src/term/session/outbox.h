#pragma once
// The queue from a session's reader side to its view: what the engine and the
// tap find in the program's output waits here until the UI thread takes it.
// A program can write far faster than the UI applies what it says, so the
// queue is bounded three ways:
// - repeats are merged as they arrive: of the bells, wake-ups and cursor-blink
//   changes waiting, one of each is kept, and of the titles and clipboard
//   writes waiting only the last is kept (a thousand bells ring once; only
//   the last title of a burst is applied);
// - answers to the program's queries waiting here are bounded in bytes; past
//   the bound new ones are dropped and counted in one log line;
// - past a bound on what waits, the reader stops reading the program's output
//   (`Gated`) until the UI has caught up, so the pseudo-terminal fills and
//   the kernel slows the writer.
// The UI is woken once for what arrives until it takes it, and while it holds
// the output (`OutputHold`) new output alone does not wake it at all.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "src/term/stream/pty_event.h"
#include "ui/base/channel.h"
#include "ui/base/task.h"
#include "vt/pty_source.h"

namespace nuvoterminal::term::outbox {

struct Limits {
    // What may wait before the reader stops: the events' rough size in bytes
    // (their text plus a fixed cost each).
    std::size_t waiting = 1 << 20;
    // Bytes of answers to the program that may wait.
    std::size_t answers = 64 << 10;
};

namespace detail {
struct State;
}

struct Ends;
// A queue for the session of program `pid` (the number its log lines carry).
Ends make(uint32_t pid, Limits limits = {});

// The reader side's end; copies share the queue. The UI side sees the end of
// the queue once every writer is gone.
class Writer {
public:
    // Queues `event`, merged with one like it where that is the rule; false
    // when the UI side is gone.
    bool send(pty::PtyEvent event) const;
    // Whether the UI is so far behind that the reader should stop reading. The
    // UI calls `on_caught_up` once it has taken what waits.
    bool behind() const;
    // What the UI side calls, from the UI thread, once a stopped reader may go on.
    void on_caught_up(std::function<void()> resume) const;
    // The program's number, which the queue's log lines carry.
    uint32_t pid() const;

private:
    friend Ends make(uint32_t pid, Limits limits);
    Writer(std::shared_ptr<detail::State> state, ui::Sender<std::monostate> nudge)
        : state_(std::move(state)), nudge_(std::move(nudge)) {}
    std::shared_ptr<detail::State> state_;
    ui::Sender<std::monostate> nudge_;
};

// The UI side's say over when new output wakes it. While the output is held,
// the engine's wake-ups wait (merged into one) without waking the UI; every
// other event still wakes it at once and takes the waiting wake-up along in
// its place. A view whose next frame is due later anyway holds the output
// until then, so a flood wakes the UI thread once a frame instead of once a
// burst. An empty hold does nothing. UI thread.
class OutputHold {
public:
    OutputHold() = default;
    void hold() const;
    // Ends the hold. True when something waits; the UI is then woken to take
    // it, unless it was already.
    bool release() const;

private:
    friend class Reader;
    OutputHold(std::shared_ptr<detail::State> state, ui::WeakSender<std::monostate> nudge)
        : state_(std::move(state)), nudge_(std::move(nudge)) {}
    std::shared_ptr<detail::State> state_;
    ui::WeakSender<std::monostate> nudge_;
};

// The UI side's end. Dropping it turns the writers away.
class Reader {
public:
    Reader(Reader&&) noexcept = default;
    Reader& operator=(Reader&&) noexcept = default;
    ~Reader();

    // Up to `max` waiting events in arrival order (merged ones in the place of
    // the first of their kind).
    std::vector<pty::PtyEvent> take(std::size_t max);
    // `co_await reader.arrival()`: resumes once something may wait (a later
    // `take` may still find nothing), or once every writer is gone. It is the
    // channel's own awaiter, so the task resumes in the job the writer's send
    // queued on the UI thread: what queued after that send runs after it.
    ui::Receiver<std::monostate>::RecvAwaiter arrival() { return nudge_.recv(); }
    // Every writer is gone and nothing is left to take.
    bool is_closed() const;
    // The hold over this queue's output; it may outlive the reader.
    OutputHold output_hold() const { return OutputHold(state_, weak_nudge_); }

private:
    friend Ends make(uint32_t pid, Limits limits);
    Reader(std::shared_ptr<detail::State> state, ui::Receiver<std::monostate> nudge,
           ui::WeakSender<std::monostate> weak_nudge)
        : state_(std::move(state)), nudge_(std::move(nudge)), weak_nudge_(std::move(weak_nudge)) {}
    std::shared_ptr<detail::State> state_;
    ui::Receiver<std::monostate> nudge_;
    ui::WeakSender<std::monostate> weak_nudge_;
};

struct Ends {
    Writer writer;
    Reader reader;
};

// A source that hides its output from the read loop while the UI is behind,
// so the loop stops reading; the writer's `on_caught_up` wakes the loop again.
class Gated final : public vt::PtySource {
public:
    Gated(std::unique_ptr<vt::PtySource> source, Writer writer)
        : source_(std::move(source)), writer_(std::move(writer)) {}
    Gated(const Gated&) = delete;
    Gated& operator=(const Gated&) = delete;
    // The loop is ending: nothing is left to wake.
    ~Gated() override { writer_.on_caught_up(nullptr); }

    // Both log what they moved at trace level: the latency bench times a key's
    // road through them.
    vt::IoResult read(std::span<std::uint8_t> buffer) override;
    vt::IoResult write(std::span<const std::uint8_t> bytes) override;
    vt::PtyDescriptors descriptors() const override;
    std::optional<vt::events::ChildExit> next_child_event() override { return source_->next_child_event(); }
    void on_resize(vt::WindowSize size) override { source_->on_resize(size); }

private:
    std::unique_ptr<vt::PtySource> source_;
    Writer writer_;
};

}  // namespace nuvoterminal::term::outbox
