#include "vt/event_loop.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <optional>

#include "common/unique_fd.h"

namespace vt {

namespace detail {

// The queue from senders to the loop, with an eventfd that wakes the loop's
// poll. It outlives the loop while senders remain, so a late send finds it
// closed instead of a dangling loop.
class LoopChannel {
public:
    explicit LoopChannel(common::UniqueFd wake_fd) : wake_fd_(std::move(wake_fd)) {}
    LoopChannel(const LoopChannel&) = delete;
    LoopChannel& operator=(const LoopChannel&) = delete;

    bool push(LoopMsg msg) {
        {
            std::lock_guard guard(mutex_);
            if (closed_) return false;
            // Empty input is still sent on: it wakes the loop to look at its descriptors again.
            auto* in = std::get_if<loop_msg::Input>(&msg);
            if (in != nullptr && !in->bytes.empty() && source_ != nullptr && !busy_ && queue_.empty()) {
                if (write_now(in->bytes)) return true;
            }
            queue_.push_back(std::move(msg));
        }
        const uint64_t one = 1;
        // Non-blocking: a full counter already means "wake up".
        [[maybe_unused]] const auto written = ::write(wake_fd_.get(), &one, sizeof one);
        return true;
    }

    // What is taken leaves the loop bytes to write until it says otherwise.
    std::vector<LoopMsg> take() {
        uint64_t count = 0;
        [[maybe_unused]] const auto got = ::read(wake_fd_.get(), &count, sizeof count);
        std::lock_guard guard(mutex_);
        if (!queue_.empty()) busy_ = true;
        return std::exchange(queue_, {});
    }

    // The loop's thread: the source senders may write to while the loop is not busy.
    void attach(PtySource* source) {
        std::lock_guard guard(mutex_);
        source_ = source;
    }
    // The loop's thread: whether it holds bytes of its own to write. Senders
    // write nothing themselves while it does.
    void set_busy(bool busy) {
        std::lock_guard guard(mutex_);
        busy_ = busy;
    }

    void close() {
        std::lock_guard guard(mutex_);
        closed_ = true;
        source_ = nullptr;
        queue_.clear();
    }

    int fd() const { return wake_fd_.get(); }

private:
    // With the lock held: writes what the source takes of `bytes` at once.
    // True when nothing is left for the loop: all went, or the program's side
    // is gone (as the loop would, it drops them then). Otherwise `bytes` keeps
    // the rest.
    bool write_now(std::vector<uint8_t>& bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const IoResult taken = source_->write(std::span<const uint8_t>(bytes).subspan(done));
            if (taken) {
                if (taken.bytes == 0) break;
                done += taken.bytes;
            } else if (!taken.interrupted()) {
                if (!taken.would_block()) return true;
                break;
            }
        }
        if (done == bytes.size()) return true;
        bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(done));
        return false;
    }

    std::mutex mutex_;
    std::vector<LoopMsg> queue_;
    bool closed_ = false;
    PtySource* source_ = nullptr;
    bool busy_ = false;
    common::UniqueFd wake_fd_;
};

}  // namespace detail

namespace {

constexpr short kHangup = POLLHUP | POLLERR | POLLNVAL;

}  // namespace

// --- LoopSender ---

bool LoopSender::send(LoopMsg msg) const { return channel_ != nullptr && channel_->push(std::move(msg)); }

bool LoopSender::input(std::span<const uint8_t> bytes) const {
    return send(loop_msg::Input{std::vector<uint8_t>(bytes.begin(), bytes.end())});
}

bool LoopSender::input(std::string_view bytes) const {
    return send(loop_msg::Input{std::vector<uint8_t>(bytes.begin(), bytes.end())});
}

bool LoopSender::pieces(std::move_only_function<std::vector<uint8_t>()> next) const {
    return send(loop_msg::Pieces{std::move(next)});
}

bool LoopSender::reply(std::string_view bytes) const {
    return send(loop_msg::Reply{std::vector<uint8_t>(bytes.begin(), bytes.end())});
}

bool LoopSender::resize(WindowSize size) const { return send(loop_msg::Resize{size}); }

bool LoopSender::shutdown() const { return send(loop_msg::Shutdown{}); }

// --- EventLoop ---

std::optional<EventLoop> EventLoop::create(std::shared_ptr<FairMutex<Term>> term,
                                           std::shared_ptr<EventListener> listener, std::unique_ptr<PtySource> source,
                                           LoopOptions options, std::error_code& error) {
    common::UniqueFd fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!fd) {
        error = std::error_code(errno, std::system_category());
        return std::nullopt;
    }
    error.clear();
    return EventLoop(std::move(term), std::move(listener), std::move(source), std::move(options),
                     std::make_shared<detail::LoopChannel>(std::move(fd)));
}

EventLoop::EventLoop(std::shared_ptr<FairMutex<Term>> term, std::shared_ptr<EventListener> listener,
                     std::unique_ptr<PtySource> source, LoopOptions options,
                     std::shared_ptr<detail::LoopChannel> channel)
    : term_(std::move(term)),
      listener_(std::move(listener)),
      source_(std::move(source)),
      options_(std::move(options)),
      channel_(std::move(channel)),
      // Default-initialised: the pages stay uncommitted until bytes land on them.
      buffer_(new uint8_t[kReadBufferSize]) {
    if (options_.answer_queries) term_->lock()->keep_answers(true);
}

EventLoop::EventLoop(EventLoop&&) noexcept = default;

EventLoop::~EventLoop() {
    // A loop dropped without running still turns its senders away.
    if (channel_ != nullptr) channel_->close();
}

LoopSender EventLoop::sender() const { return LoopSender(channel_); }

std::thread EventLoop::spawn(EventLoop loop) {
    return std::thread([loop = std::move(loop)]() mutable {
        ::pthread_setname_np(::pthread_self(), "PTY reader");
        loop.run();
    });
}

void EventLoop::send(Event event) {
    if (listener_ != nullptr) listener_->send_event(std::move(event));
}

void EventLoop::run() {
    std::optional<events::ChildExit> exited;
    bool child_open = true;
    channel_->attach(source_.get());
    for (;;) {
        const PtyDescriptors fds = source_->descriptors();
        pollfd polled[5] = {};
        nfds_t count = 0;
        polled[count++] = {channel_->fd(), POLLIN, 0};
        int output = -1;
        int beneath = -1;
        int input = -1;
        int child = -1;
        if (output_open_ && fds.output >= 0) {
            output = static_cast<int>(count);
            polled[count++] = {fds.output, POLLIN, 0};
            if (beneath_open_ && fds.output_beneath >= 0) {
                beneath = static_cast<int>(count);
                polled[count++] = {fds.output_beneath, POLLIN, 0};
            }
        }
        if (!pending_.empty() && fds.input >= 0) {
            if (output >= 0 && fds.input == fds.output) {
                input = output;
                polled[output].events |= POLLOUT;
            } else {
                input = static_cast<int>(count);
                polled[count++] = {fds.input, POLLOUT, 0};
            }
        }
        if (child_open && fds.child_events >= 0) {
            child = static_cast<int>(count);
            polled[count++] = {fds.child_events, POLLIN, 0};
        }

        if (::poll(polled, count, -1) < 0) {
            if (errno == EINTR) continue;
            break;  // nothing left to wait with; end as after a shutdown
        }

        if ((polled[0].revents & POLLIN) != 0 && !take_messages()) break;

        // Only bytes beneath wake a read here. Its hang-up is the wrapper's to
        // find and report through `output`; polled on, it would only spin.
        bool from_beneath = false;
        if (beneath >= 0) {
            from_beneath = (polled[beneath].revents & POLLIN) != 0;
            if (!from_beneath && (polled[beneath].revents & kHangup) != 0) beneath_open_ = false;
        }
        if (output >= 0 && ((polled[output].revents & (POLLIN | kHangup)) != 0 || from_beneath)) {
            const Burst burst = read_burst();
            if (shut_down_) break;
            // A hang-up with nothing left to read is the end even when the source
            // reports no error; polling it again would only spin.
            const bool hung_up = (polled[output].revents & kHangup) != 0;
            if (burst.ended || (hung_up && burst.parsed == 0)) output_open_ = false;
        }

        if (input >= 0 && (polled[input].revents & (POLLOUT | kHangup)) != 0) write_pending();

        if (child >= 0 && (polled[child].revents & (POLLIN | kHangup)) != 0) {
            exited = source_->next_child_event();
            if (exited) {
                if (options_.drain_on_exit) drain();
                break;
            }
            if ((polled[child].revents & kHangup) != 0) child_open = false;
        }
    }

    channel_->close();
    report_dropped();
    if (exited) send(*exited);
    // The source goes on this thread: a pseudo-terminal hangs up and reaps its
    // child when dropped, which may wait.
    source_.reset();
    send(events::Exit{});
}

bool EventLoop::take_messages() {
    for (LoopMsg& msg : channel_->take()) {
        if (auto* in = std::get_if<loop_msg::Input>(&msg)) {
            if (!in->bytes.empty()) pending_.push_back(Pending{std::move(in->bytes)});
        } else if (auto* pieces = std::get_if<loop_msg::Pieces>(&msg)) {
            if (pieces->next) pending_.push_back(Pending{{}, false, std::move(pieces->next)});
        } else if (auto* reply = std::get_if<loop_msg::Reply>(&msg)) {
            queue_reply(std::move(reply->bytes));
        } else if (auto* resize = std::get_if<loop_msg::Resize>(&msg)) {
            source_->on_resize(resize->size);
        } else {
            return false;
        }
    }
    // Most writes go through at once; waiting for the next poll would add a round.
    write_pending();
    return true;
}

void EventLoop::queue_reply(std::vector<uint8_t> bytes) {
    if (bytes.empty()) return;
    if (pending_replies_ + bytes.size() > kMaxPendingReplies) {
        ++dropped_replies_;
        return;
    }
    // The program reads again: the run of dropped answers is over.
    report_dropped();
    pending_replies_ += bytes.size();
    // Before it is queued: a sender writing now would go ahead of it.
    channel_->set_busy(true);
    pending_.push_back(Pending{std::move(bytes), true});
}

void EventLoop::report_dropped() {
    if (dropped_replies_ == 0) return;
    if (options_.replies_dropped) options_.replies_dropped(dropped_replies_);
    dropped_replies_ = 0;
}

void EventLoop::write_pending() {
    write_pending_bytes();
    // Senders write themselves again once nothing of the loop's waits.
    if (pending_.empty()) channel_->set_busy(false);
}

void EventLoop::write_pending_bytes() {
    while (!pending_.empty()) {
        Pending& front = pending_.front();
        if (written_ == front.bytes.size()) {
            // Written whole: the next piece of the same input, or the next input.
            if (front.reply) pending_replies_ -= front.bytes.size();
            written_ = 0;
            if (front.more) {
                front.bytes = front.more();
                if (!front.bytes.empty()) continue;
            }
            pending_.pop_front();
            continue;
        }
        const IoResult taken = source_->write(std::span<const uint8_t>(front.bytes).subspan(written_));
        if (!taken) {
            if (taken.interrupted()) continue;
            if (taken.would_block()) return;
            // The program's side is gone: nothing sent later can arrive either.
            pending_.clear();
            written_ = 0;
            pending_replies_ = 0;
            return;
        }
        if (taken.bytes == 0) return;
        written_ += taken.bytes;
    }
}

EventLoop::Burst EventLoop::read_burst() {
    Burst burst;
    std::string answers;
    std::size_t dropped = 0;
    {
        auto lease = term_->lease();
        std::optional<FairMutex<Term>::Guard> state;
        std::size_t unprocessed = 0;
        for (;;) {
            bool more = true;  // the source may have more at once
            const IoResult got =
                source_->read(std::span<uint8_t>(buffer_.get() + unprocessed, kReadBufferSize - unprocessed));
            if (got) {
                unprocessed += got.bytes;
                more = got.bytes > 0;
            } else if (got.interrupted()) {
                continue;
            } else {
                burst.ended = !got.would_block();
                more = false;
            }
            if (unprocessed == 0) break;

            if (!state) {
                state = term_->try_lock_unfair();
                if (!state) {
                    // The UI holds the state: keep reading until there is no more or
                    // no room, then wait for it.
                    if (more && unprocessed < kMaxGathered) continue;
                    state.emplace(term_->lock_unfair());
                }
            }
            const std::span<const uint8_t> bytes(buffer_.get(), unprocessed);
            if (options_.record) options_.record(bytes);
            (*state)->advance(bytes);
            burst.parsed += unprocessed;
            unprocessed = 0;
            if (!more || burst.parsed >= kMaxLockedRead) break;
        }
        if (state && options_.answer_queries) answers = (*state)->take_answers(dropped);
    }
    if (!answers.empty() || dropped > 0) {
        dropped_replies_ += dropped;
        // The engine kept these only while no answer of the owner's was due, so
        // every earlier one of those is already in the channel: it goes first.
        if (!take_messages()) shut_down_ = true;
        queue_reply(std::vector<uint8_t>(answers.begin(), answers.end()));
        write_pending();
    }
    if (burst.parsed > 0) send(events::Wakeup{});
    return burst;
}

void EventLoop::drain() {
    std::size_t total = 0;
    while (output_open_ && total < kDrainLimit) {
        const Burst burst = read_burst();
        if (shut_down_) break;
        total += burst.parsed;
        if (burst.ended) output_open_ = false;
        if (burst.parsed == 0) break;
    }
}

}  // namespace vt
