#pragma once
// Background jobs on threads of their own, for work that may wait as long as
// something outside does (a look into a mount that stopped answering): on the
// pool such a job would hold one of its few workers, and every job queued
// behind it, as long.
//
// Nothing joins these threads. They are counted, so that the program's end can
// give them what is left of its bound and know how many it leaves behind
// (`wait`). Each holds the ApartThreads that started it, which so outlives
// the dispatcher that owns it for as long as one runs; its job's captures go
// before it counts as ended.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>

#include "ui/base/dispatcher.h"

namespace ui {

class ApartThreads : public std::enable_shared_from_this<ApartThreads> {
public:
    // Starts `job` on a thread of its own named `name` (at most 15 bytes, kept
    // as long as the thread runs) and returns true; when no thread can be
    // started, returns false and leaves `job` with the caller.
    bool start(const char* name, Runnable& job);

    // Waits until no thread started here runs, or until `deadline`; returns
    // how many still run then.
    std::size_t wait(std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt);

private:
    std::mutex mutex_;
    // A thread started here has ended.
    std::condition_variable ended_;
    std::size_t running_ = 0;
};

}  // namespace ui
