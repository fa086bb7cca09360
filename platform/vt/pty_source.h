#pragma once

// What the read loop needs of a pseudo-terminal: bytes in and out, descriptors
// to wait on, the child's exit and the window size. The session's real
// pseudo-terminal implements it, and so can anything that wraps one to look at
// the output first (the read loop hands the parser whatever `read` places in
// its buffer), or a test double over pipes.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <system_error>

#include "vt/event.h"
#include "vt/point.h"

namespace vt {

// The outcome of a read or a write: a byte count, or the system's error.
// (Not std::expected: the engine also builds with clang for fuzzing, whose
// versions here cannot use libstdc++'s <expected>.)
struct IoResult {
    std::size_t bytes = 0;
    std::error_code error;

    static IoResult of_errno(int code) { return IoResult{0, std::error_code(code, std::system_category())}; }
    explicit operator bool() const { return !error; }
    // Failed only for now: nothing to read or no room to write yet.
    bool would_block() const {
        return error == std::errc::resource_unavailable_try_again || error == std::errc::operation_would_block;
    }
    bool interrupted() const { return error == std::errc::interrupted; }
};

// Descriptors the loop polls. Either may be -1: no output to wait for, no
// child events. `output` is polled for reading, `input` for writing; for a
// pseudo-terminal both are the master.
struct PtyDescriptors {
    int output = -1;
    int input = -1;
    int child_events = -1;
    // Also polled for reading while `output` is, when set: a wrapper that
    // reads ahead on a thread of its own names the pseudo-terminal under it,
    // so the loop wakes as soon as bytes arrive instead of after that thread
    // has moved them, and its `read` takes them from the pseudo-terminal.
    int output_beneath = -1;
};

class PtySource {
public:
    virtual ~PtySource() = default;

    // Places the program's next bytes at the start of `buffer` and returns how
    // many. Never blocks: with nothing to read it returns the would-block error
    // or 0. 0 alone does not mean the output has ended (a wrapper may hold bytes
    // back, or need more room than `buffer` offers); the end shows as an error
    // other than would-block (EIO on a Linux master whose other side closed) or
    // as a hang-up on the output descriptor.
    virtual IoResult read(std::span<std::uint8_t> buffer) = 0;

    // Writes some of `bytes` without blocking and returns how many were taken;
    // the would-block error when none could be. The read loop may call it from
    // a sender's thread while its own thread reads (never two writes at once).
    virtual IoResult write(std::span<const std::uint8_t> bytes) = 0;

    virtual PtyDescriptors descriptors() const = 0;

    // Called when `child_events` is readable: consumes the notification and says
    // whether the child has ended.
    virtual std::optional<events::ChildExit> next_child_event() = 0;

    virtual void on_resize(WindowSize size) = 0;
};

}  // namespace vt
