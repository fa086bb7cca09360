#pragma once

// What the read loop needs of a pseudo-terminal: bytes in and out, descriptors
// to wait on, the child's exit and the window size. The session's real
// pseudo-terminal implements it, and so can anything that wraps one to look at
// the output first (the read loop hands the parser whatever `read` places in
// its buffer), or a test double over pipes.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <system_error>

namespace vt {

// The terminal's size as the pseudo-terminal is told it. Pixel sizes are per cell.
struct WindowSize {
  std::uint16_t lines = 0;
  std::uint16_t columns = 0;
  std::uint16_t cell_width = 0;
  std::uint16_t cell_height = 0;

  friend bool operator==(const WindowSize&, const WindowSize&) = default;
};

// The child program has ended; `status` is the platform's wait status.
struct ChildExit {
  int status = 0;
};

// Descriptors the loop polls. Either may be -1: no output to wait for, no
// child events. `output` is polled for reading, `input` for writing; for a
// pseudo-terminal both are the master.
struct PtyDescriptors {
  int output = -1;
  int input = -1;
  int child_events = -1;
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
  virtual std::expected<std::size_t, std::error_code> read(std::span<std::uint8_t> buffer) = 0;

  // Writes some of `bytes` without blocking and returns how many were taken;
  // the would-block error when none could be.
  virtual std::expected<std::size_t, std::error_code> write(std::span<const std::uint8_t> bytes) = 0;

  virtual PtyDescriptors descriptors() const = 0;

  // Called when `child_events` is readable: consumes the notification and says
  // whether the child has ended.
  virtual std::optional<ChildExit> next_child_event() = 0;

  virtual void on_resize(WindowSize size) = 0;
};

}  // namespace vt
