#pragma once

// The read loop of one terminal session: a thread that waits on the
// pseudo-terminal, parses its output into the shared emulator state in bounded
// bursts, writes the bytes the UI sends, applies resizes and reports the
// child's exit. The UI talks to it only through a `LoopSender`.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <system_error>
#include <thread>
#include <variant>
#include <vector>

#include "vt/event.h"
#include "vt/fair_mutex.h"
#include "vt/point.h"
#include "vt/pty_source.h"
#include "vt/term.h"

namespace vt {

namespace loop_msg {
// Bytes for the program, written in the order they were sent.
struct Input {
    std::vector<uint8_t> bytes;
};
// An answer to one of the program's queries, written in order with the input.
// The loop holds at most kMaxPendingReplies of them for a program that does
// not read; past it new answers are dropped.
struct Reply {
    std::vector<uint8_t> bytes;
};
struct Resize {
    WindowSize size;
};
// Input made a piece at a time as the program reads it (a long paste): `next`
// gives the next bytes, none once there are no more. The loop asks for a
// piece only when the one before has been written, so a paste of megabytes is
// never held whole as bytes for the program, and nothing sent after it goes in
// between its pieces. `next` runs on the loop's thread.
struct Pieces {
    std::move_only_function<std::vector<uint8_t>()> next;
};
// Ends the loop without reading what is left.
struct Shutdown {};
}  // namespace loop_msg

using LoopMsg = std::variant<loop_msg::Input, loop_msg::Reply, loop_msg::Pieces, loop_msg::Resize, loop_msg::Shutdown>;

namespace detail {
class LoopChannel;
}

// The UI side's handle on a read loop. Copies share one queue; any thread may
// send. Once the loop has ended every send is dropped and returns false.
//
// Input that finds nothing waiting ahead of it (no message queued, no bytes
// of the loop's own left to write) is written by the sending thread itself,
// as much as the source takes at once: a key's bytes reach the program without
// waiting for the loop's thread to wake. The rest queues for the loop, so
// bytes keep the order they were sent in.
class LoopSender {
public:
    bool send(LoopMsg msg) const;
    bool input(std::span<const uint8_t> bytes) const;
    bool input(std::string_view bytes) const;
    bool pieces(std::move_only_function<std::vector<uint8_t>()> next) const;
    bool reply(std::string_view bytes) const;
    bool resize(WindowSize size) const;
    bool shutdown() const;

private:
    friend class EventLoop;
    explicit LoopSender(std::shared_ptr<detail::LoopChannel> channel) : channel_(std::move(channel)) {}
    std::shared_ptr<detail::LoopChannel> channel_;
};

struct LoopOptions {
    // After the child exits, parse the output still buffered before reporting
    // the exit, so the program's last words reach the screen.
    bool drain_on_exit = false;
    // The loop writes the answers the engine can give alone (device attributes,
    // status, cursor and mode reports) itself, in order with the owner's, rather
    // than have them travel to the owner and back (see Term::keep_answers).
    bool answer_queries = false;
    // Stream recording: sees every byte handed to the parser, in order, on the
    // reader thread. Empty means off.
    std::function<void(std::span<const uint8_t>)> record;
    // Told, on the loop's thread, how many answers were dropped because the
    // program did not read them: once the program takes answers again, or
    // when the loop ends. Empty means nobody is told.
    std::function<void(std::size_t dropped)> replies_dropped;
};

class EventLoop {
public:
    // Fails only when the loop's wake-up descriptor cannot be made; `error`
    // then says why.
    static std::optional<EventLoop> create(std::shared_ptr<FairMutex<Term>> term,
                                           std::shared_ptr<EventListener> listener, std::unique_ptr<PtySource> source,
                                           LoopOptions options, std::error_code& error);

    EventLoop(EventLoop&&) noexcept;
    EventLoop& operator=(EventLoop&&) = delete;
    ~EventLoop();

    LoopSender sender() const;

    // Runs until a shutdown arrives or the child exits; then turns senders
    // away, sends `ChildExit` (when the child ended), drops the source and
    // sends `Exit`.
    void run();

    // Runs the loop on a new thread named "PTY reader", which owns the loop and
    // so drops the source there.
    static std::thread spawn(EventLoop loop);

    // The most the loop gathers while the UI holds the lock.
    static constexpr std::size_t kMaxGathered = 1 << 20;
    // The largest buffer handed to one `read`: what the loop gathers while the
    // UI holds the lock, the engine parsing every byte as it was read. The
    // buffer is allocated untouched, so only the pages bytes land on are ever
    // committed.
    static constexpr std::size_t kReadBufferSize = kMaxGathered;
    // Bytes parsed in one hold of the lock before the loop lets the UI in again;
    // a 64 KiB burst parses in well under a frame.
    static constexpr std::size_t kMaxLockedRead = 0xFFFF;
    // Most bytes read after the child's exit. More than any pseudo-terminal
    // buffers: past it the output comes from a program that is still running
    // (one that inherited the terminal), and the drain would never end.
    static constexpr std::size_t kDrainLimit = 4 << 20;
    // Answers held for a program that does not read its input. A program that
    // asks a million questions without reading would otherwise pile up every
    // answer here.
    static constexpr std::size_t kMaxPendingReplies = 64 << 10;

private:
    struct Pending {
        std::vector<uint8_t> bytes;
        bool reply = false;
        // Makes the bytes that follow once these are written (loop_msg::Pieces).
        std::move_only_function<std::vector<uint8_t>()> more;
    };
    struct Burst {
        std::size_t parsed = 0;
        bool ended = false;  // the output side is closed for good
    };

    EventLoop(std::shared_ptr<FairMutex<Term>> term, std::shared_ptr<EventListener> listener,
              std::unique_ptr<PtySource> source, LoopOptions options, std::shared_ptr<detail::LoopChannel> channel);

    Burst read_burst();
    void drain();
    // Applies queued messages; false when one of them was a shutdown.
    bool take_messages();
    void write_pending();
    void write_pending_bytes();
    void queue_reply(std::vector<uint8_t> bytes);
    void report_dropped();
    void send(Event event);

    std::shared_ptr<FairMutex<Term>> term_;
    std::shared_ptr<EventListener> listener_;
    std::unique_ptr<PtySource> source_;
    LoopOptions options_;
    std::shared_ptr<detail::LoopChannel> channel_;
    std::unique_ptr<uint8_t[]> buffer_;
    // Bytes for the program not yet taken by the source; `written_` of the
    // front one already went.
    std::deque<Pending> pending_;
    std::size_t written_ = 0;
    // Bytes of answers in `pending_`, and answers dropped since the last report.
    std::size_t pending_replies_ = 0;
    std::size_t dropped_replies_ = 0;
    bool output_open_ = true;
    // The source's descriptor beneath its output is polled (see PtyDescriptors).
    bool beneath_open_ = true;
    // A shutdown came while the loop took messages in the middle of a read.
    bool shut_down_ = false;
};

}  // namespace vt
