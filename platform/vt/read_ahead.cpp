/*
 * Runs a background loop that waits for room in the ring, polls the wrapped source and appends
 * what it reads, while `read` on the caller's thread takes bytes from the other end. The mutex
 * guards the ring's position and size, the end error and the ready and stopping flags; `poll` runs
 * outside it, so a waiting thread never holds up `read`. Either side may find the end of the
 * output and record it for the other.
 */
#include "vt/read_ahead.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace vt {

namespace {

std::error_code last_error() { return std::error_code(errno, std::system_category()); }

}  // namespace

std::unique_ptr<PtySource> ReadAhead::wrap(std::unique_ptr<PtySource> source, std::error_code& error) {
    common::UniqueFd ready(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!ready) {
        error = last_error();
        return source;
    }
    common::UniqueFd stop(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!stop) {
        error = last_error();
        return source;
    }
    // From here the wrapper owns the source, so a failed thread start has to take it back out of
    // `source_`. The destructor then finds no joinable thread and nothing left to drop.
    std::unique_ptr<ReadAhead> ahead(new ReadAhead(std::move(source), std::move(ready), std::move(stop)));
    try {
        ahead->thread_ = std::thread([self = ahead.get()] {
            ::pthread_setname_np(::pthread_self(), "PTY read-ahead");
            self->run();
        });
    } catch (const std::system_error& e) {
        error = e.code();
        return std::move(ahead->source_);
    }
    return ahead;
}

ReadAhead::ReadAhead(std::unique_ptr<PtySource> source, common::UniqueFd ready_fd, common::UniqueFd stop_fd)
    : source_(std::move(source)),
      ready_fd_(std::move(ready_fd)),
      stop_fd_(std::move(stop_fd)),
      // Default-initialised: a quiet session never commits the ring's pages.
      ring_(new std::uint8_t[kCapacity]) {}

// The thread can be waiting in two places, and each needs its own wake-up: the flag and `room_`
// for a full ring, the eventfd for `poll`. The join comes before the descriptors and the source
// go, since the thread uses them.
ReadAhead::~ReadAhead() {
    if (thread_.joinable()) {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        room_.notify_all();
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(stop_fd_.get(), &one, sizeof one);
        thread_.join();
    }
    ready_fd_.reset();
    stop_fd_.reset();
    // The wrapped source goes last: a pseudo-terminal may wait for its child when dropped.
    source_.reset();
}

PtyDescriptors ReadAhead::descriptors() const {
    PtyDescriptors inner = source_->descriptors();
    return PtyDescriptors{.output = ready_fd_.get(),
                          .input = inner.input,
                          .child_events = inner.child_events,
                          .output_beneath = inner.output};
}

void ReadAhead::run() {
    const int output = source_->descriptors().output;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            room_.wait(lock, [&] { return stopping_ || size_ < kCapacity; });
            if (stopping_ || end_) return;
        }
        pollfd polled[2] = {{output, POLLIN, 0}, {stop_fd_.get(), POLLIN, 0}};
        if (::poll(polled, 2, -1) < 0) {
            if (errno == EINTR) continue;
            std::lock_guard lock(mutex_);
            if (!end_) end_ = last_error();
            set_ready_locked(true);
            return;
        }
        if (polled[1].revents != 0) return;
        const bool hung_up = (polled[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
        std::lock_guard lock(mutex_);
        // `stopping_` may have been set between `poll` returning and the lock being taken.
        if (stopping_ || !fill_locked(hung_up)) return;
    }
}

bool ReadAhead::fill_locked(bool hung_up) {
    if (end_) return false;
    if (size_ == 0) head_ = 0;  // an empty ring starts over, so a read gets the longest run of room
    const std::size_t tail = (head_ + size_) % kCapacity;
    // Only one contiguous run is offered. With `head_` 200000 and `size_` 100000, `tail` is 37856
    // and `room` 162144. A full ring would also give `tail == head_` and look free, so the wait in
    // `run` must come first.
    const std::size_t room = tail >= head_ ? kCapacity - tail : head_ - tail;
    const IoResult got = source_->read(std::span<std::uint8_t>(ring_.get() + tail, room));
    if (got && got.bytes > 0) {
        size_ += got.bytes;
        set_ready_locked(true);
        return true;
    }
    if (got || got.would_block() || got.interrupted()) {
        // Nothing now. With the other side gone, nothing ever: the end a Linux master reports.
        if (!hung_up) return true;
        end_ = std::make_error_code(std::errc::io_error);
    } else {
        end_ = got.error;
    }
    set_ready_locked(true);
    return false;
}

// Call with the lock held. `ready_` mirrors the eventfd's counter, which stays at 0 or 1 and costs
// a system call only on a change.
void ReadAhead::set_ready_locked(bool ready) {
    if (ready == ready_) return;
    ready_ = ready;
    if (ready) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(ready_fd_.get(), &one, sizeof one);
    } else {
        std::uint64_t count = 0;
        [[maybe_unused]] const auto taken = ::read(ready_fd_.get(), &count, sizeof count);
    }
}

IoResult ReadAhead::read(std::span<std::uint8_t> buffer) {
    if (buffer.empty()) return IoResult{};
    std::lock_guard lock(mutex_);
    if (size_ == 0) {
        if (end_) return IoResult{0, end_};
        // The ring is empty, but the kernel may not be: read it here, under the
        // lock, so these bytes cannot overtake any the thread is about to add.
        const IoResult got = source_->read(buffer);
        if (!got && !got.would_block() && !got.interrupted()) {
            end_ = got.error;
            set_ready_locked(true);
        }
        return got;
    }
    const std::size_t n = std::min(buffer.size(), size_);
    // The bytes may wrap: with `head_` 262000 and `n` 500, 144 come from the ring's end and 356
    // from its start.
    const std::size_t first = std::min(n, kCapacity - head_);
    std::memcpy(buffer.data(), ring_.get() + head_, first);
    std::memcpy(buffer.data() + first, ring_.get(), n - first);
    head_ = (head_ + n) % kCapacity;
    size_ -= n;
    // After the end the descriptor stays readable, so the caller returns to collect the error once
    // the ring is empty.
    if (size_ == 0 && !end_) set_ready_locked(false);
    room_.notify_one();
    return IoResult{n, {}};
}

}  // namespace vt
