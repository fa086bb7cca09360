#pragma once

// A pseudo-terminal read on a thread of its own, so the kernel keeps moving
// while the read loop parses. A Linux pty hands over at most 4 KiB per read,
// and a read that finds it empty waits for the kernel's flush worker; a loop
// that reads and parses in turn leaves the writer, the kernel and itself
// idle part of every round. Here a thread named "PTY read-ahead" drains the
// master into a bounded ring, and the loop takes its bytes from the ring.
//
// It is a source like the one it wraps: `read` never blocks, the output
// descriptor is an eventfd that is readable while bytes wait or the output
// has ended, and everything but reading goes straight to the wrapped source.
// The wrapped source's output descriptor is offered as the one beneath: a
// loop that polls it too takes a quiet session's next few bytes (a key's
// echo) itself, one thread's wake-up sooner than through the ring.
// Every read of the wrapped source happens under the ring's lock, so bytes
// keep their order even when the loop reads past an empty ring itself (which
// it does to learn that the kernel holds nothing more, as the drain after the
// child's exit needs).

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "common/unique_fd.h"
#include "vt/pty_source.h"

namespace vt {

class ReadAhead final : public PtySource {
public:
    // Bytes the ring holds; past this the thread stops reading and the writer
    // feels the pseudo-terminal fill up, as it would with no ring.
    static constexpr std::size_t kCapacity = 256 << 10;

    // Starts reading `source`; without an eventfd or a thread it returns
    // `source` as it was, unwrapped, and sets `error`.
    static std::unique_ptr<PtySource> wrap(std::unique_ptr<PtySource> source, std::error_code& error);

    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;
    // Stops the thread, then drops the wrapped source.
    ~ReadAhead() override;

    IoResult read(std::span<std::uint8_t> buffer) override;
    IoResult write(std::span<const std::uint8_t> bytes) override { return source_->write(bytes); }
    PtyDescriptors descriptors() const override;
    std::optional<events::ChildExit> next_child_event() override { return source_->next_child_event(); }
    void on_resize(WindowSize size) override { source_->on_resize(size); }

private:
    ReadAhead(std::unique_ptr<PtySource> source, common::UniqueFd ready_fd, common::UniqueFd stop_fd);
    void run();
    // With the lock held: reads the wrapped source into the ring's free space.
    // False once the output has ended.
    bool fill_locked(bool hung_up);
    void set_ready_locked(bool ready);

    std::unique_ptr<PtySource> source_;
    common::UniqueFd ready_fd_;
    common::UniqueFd stop_fd_;
    std::unique_ptr<std::uint8_t[]> ring_;

    std::mutex mutex_;
    std::condition_variable room_;
    std::size_t head_ = 0;  // the oldest byte
    std::size_t size_ = 0;
    std::error_code end_;  // the error that ended the output, once it has
    bool ready_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace vt
