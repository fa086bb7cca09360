#pragma once
// Running an outside program to its end: its arguments go over as a list
// (never through a shell), bytes go to its standard input, and both output
// streams come back whole with its exit status.
//
// One poll loop writes the input and drains both outputs together, so a child
// that reads slowly while it prints a lot never deadlocks against us. Every
// descriptor we open is close-on-exec and the child closes any other it
// inherits, so nothing of ours (a session's pseudo-terminal, a socket) leaks
// into it or into what it starts. The child gets default signal dispositions,
// an empty signal mask and a process group of its own: stopping a run kills
// the whole group (the program and anything it started, hooks included) and
// reaps the program. The child is killed when this process ends, however it
// ends (a SIGKILL, a crash), so none is left behind blocked for good. A write to a pipe the child closed is an error
// value, not a SIGPIPE, whatever this process does with that signal.
//
// `run_child` blocks until the child has ended (or its time limit has passed);
// call it on a background thread.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/unique_fd.h"
#include "ui/base/error.h"

namespace ui::desktop {

// Asks a running child to be stopped, from any thread. Its descriptor becomes
// readable once asked, so the run's poll loop wakes at once.
class StopFlag {
public:
    StopFlag();
    StopFlag(const StopFlag&) = delete;
    StopFlag& operator=(const StopFlag&) = delete;
    ~StopFlag();

    void stop();
    bool stopped() const { return stopped_.load(std::memory_order_acquire); }
    // -1 when the descriptor could not be made; the run then looks at `stopped` between waits.
    int fd() const { return fd_.get(); }

private:
    std::atomic<bool> stopped_{false};
    common::UniqueFd fd_;
};

struct ChildRun {
    // A name without "/" is searched on PATH.
    std::string program;
    // The arguments after the program's name, passed byte for byte.
    std::vector<std::string> arguments;
    // The child's working folder; none keeps ours.
    std::optional<std::string> folder;
    // Environment variables removed from ours, then those set (replacing ours).
    std::vector<std::string> unset;
    std::vector<std::pair<std::string, std::string>> set;
    // Written to standard input, which is then closed; empty makes it the null device.
    std::string input;
    // Standard output past this many bytes ends the run with an error; the
    // child is killed. Standard error keeps only its last `error_limit` bytes.
    std::size_t output_limit = std::size_t{256} << 20;
    std::size_t error_limit = std::size_t{1} << 20;
    // Ends the run early when stopped; may be null.
    const StopFlag* stop = nullptr;
    // A child still running this long after its start is killed, with what
    // it started, and the run ends with an error; none waits as long as it takes.
    std::optional<std::chrono::milliseconds> time_limit;
};

// How a child ended, as waitpid reports it.
class ExitStatus {
public:
    explicit ExitStatus(int wait_status) : raw_(wait_status) {}
    bool success() const;
    // The exit code; none when a signal ended the child.
    std::optional<int> code() const;
    // "exit status: 1", or "signal: 9 (SIGKILL)" (with " (core dumped)" when it dumped).
    std::string text() const;
    int raw() const { return raw_; }

private:
    int raw_;
};

struct Captured {
    ExitStatus status;
    std::string out;
    std::string err;
    // Set when the input could not be written whole (the child closed its end,
    // or the write failed): the cause, for callers that care.
    std::optional<Error> input_error;
};

// Where a run failed: before the child ran, or while we waited for it
// (stopped, too much output, a failing wait).
enum class ChildStep { Start, Wait };

struct ChildError {
    ChildStep step;
    Error error;
};

std::expected<Captured, ChildError> run_child(const ChildRun& run);

}  // namespace ui::desktop
