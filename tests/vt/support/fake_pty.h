#pragma once
// A pseudo-terminal double over pipes: the test writes the program's output,
// reads what the loop writes, announces the child's exit, and sees the
// resizes. Optionally it reads the way a wrapping source does, taking only a
// small share of the buffer it is offered.

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "common/unique_fd.h"
#include "vt/pty_source.h"

namespace vt::test {

// The test's ends of the pipes and what the source reports back.
struct FakeWire {
    common::UniqueFd to_loop;    // the program's output: the test writes here
    common::UniqueFd from_loop;  // the program's input: the test reads here
    common::UniqueFd child;      // one byte here announces the child's exit
    std::atomic<int> exit_status{0};
    std::atomic<std::size_t> reads{0};
    std::atomic<std::size_t> bytes_read{0};
    std::mutex mutex;
    std::vector<WindowSize> resizes;

    void close_output() { to_loop.reset(); }
    std::vector<WindowSize> resizes_seen() {
        std::lock_guard guard(mutex);
        return resizes;
    }
};

enum class ReadStyle {
    Whole,  // reads as much as the buffer holds
    // Like a wrapping source that may expand what it passes on: keeps 4128
    // bytes of room aside, reads a 517th of the rest, and reads nothing when
    // that share is under one byte.
    Wrapped,
};

class FakePty : public PtySource {
public:
    FakePty(std::shared_ptr<FakeWire> wire, ReadStyle style) : wire_(std::move(wire)), style_(style) {
        int out[2], in[2], child[2];
        if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(child, O_CLOEXEC) != 0) std::abort();
        for (int fd : {out[0], in[1], child[0]}) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        output_.reset(out[0]);
        input_.reset(in[1]);
        child_.reset(child[0]);
        wire_->to_loop.reset(out[1]);
        wire_->from_loop.reset(in[0]);
        wire_->child.reset(child[1]);
    }

    IoResult read(std::span<uint8_t> buffer) override {
        wire_->reads++;
        std::size_t want = buffer.size();
        if (style_ == ReadStyle::Wrapped) {
            const std::size_t room = buffer.size() > 4128 ? buffer.size() - 4128 : 0;
            if (room < 517) return IoResult{};
            want = room / 517;
        }
        const ssize_t got = ::read(output_.get(), buffer.data(), want);
        if (got < 0) return IoResult::of_errno(errno);
        wire_->bytes_read += static_cast<std::size_t>(got);
        return IoResult{static_cast<std::size_t>(got), {}};
    }

    IoResult write(std::span<const uint8_t> bytes) override {
        const ssize_t put = ::write(input_.get(), bytes.data(), bytes.size());
        if (put < 0) return IoResult::of_errno(errno);
        return IoResult{static_cast<std::size_t>(put), {}};
    }

    PtyDescriptors descriptors() const override { return {output_.get(), input_.get(), child_.get()}; }

    std::optional<events::ChildExit> next_child_event() override {
        uint8_t byte = 0;
        if (::read(child_.get(), &byte, 1) != 1) return std::nullopt;
        return events::ChildExit{wire_->exit_status.load()};
    }

    void on_resize(WindowSize size) override {
        std::lock_guard guard(wire_->mutex);
        wire_->resizes.push_back(size);
    }

private:
    std::shared_ptr<FakeWire> wire_;
    ReadStyle style_;
    common::UniqueFd output_;
    common::UniqueFd input_;
    common::UniqueFd child_;
};

}  // namespace vt::test
