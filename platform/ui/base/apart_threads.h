#pragma once
// Background jobs on threads of their own, for work that may wait as long as
// something outside does (a look into a mount that stopped answering): on the
// pool such a job would hold one of its few workers, and every job queued
// behind it, as long. A job runs alone on its thread (`start`), or in a line
// (`queue`): the jobs of a line run one at a time, in the order they were
// queued, on a thread that ends once its line is empty, while lines go on side
// by side, so that a line whose job hangs holds up its own jobs alone.
//
// Nothing joins these threads. They are counted, so that the program's end can
// give them what is left of its bound and know how many it leaves behind
// (`wait`). Each holds the ApartThreads that started it, which so outlives
// the dispatcher that owns it for as long as one runs; its job's captures go
// before it counts as ended.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "ui/base/dispatcher.h"

namespace ui {

namespace detail {
class TaskStateBase;
}

class ApartThreads : public std::enable_shared_from_this<ApartThreads> {
public:
    // The lines that have a thread of their own at once. A line queued past
    // them runs its jobs on the pool, one at a time as ever, rather than wait
    // for a thread: lines wait only where a folder that stopped answering
    // holds this many, and the pool serves everything else meanwhile. Each
    // line holds its thread only while it has jobs, and a folder that stops
    // answering holds one for each kind of work done there.
    static constexpr std::size_t kMostLines = 64;

    // Starts `job` on a thread of its own named `name` (at most 15 bytes, kept
    // as long as the thread runs) and returns true; when no thread can be
    // started, returns false and leaves `job` with the caller.
    bool start(const char* name, Runnable& job);

    // Queues `job`, which does `task`'s work, in the line of `name` and `key`
    // (each kind of work in lines of its own, one for each folder it is done
    // in): it runs once those queued before it have, on a thread named
    // `name`, or on `fallback`'s pool when no thread can be started or
    // kMostLines lines have one. A job whose task is cancelled before it
    // begins never runs, and leaves its line when a job is queued there next.
    void queue(const char* name, const std::string& key, std::shared_ptr<const detail::TaskStateBase> task,
               Runnable job, Dispatcher& fallback);

    // Waits until no thread started here runs, or until `deadline`; returns
    // how many still run then.
    std::size_t wait(std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt);

private:
    struct Queued {
        std::shared_ptr<const detail::TaskStateBase> task;
        Runnable job;
    };
    // A line by its kind of work and its key.
    using Line = std::pair<std::string, std::string>;

    // Runs the line's jobs until it is empty, which ends the line.
    void drain(const Line& line, bool own_thread);

    std::mutex mutex_;
    // A thread started here has ended.
    std::condition_variable ended_;
    std::size_t running_ = 0;
    // The lines that have jobs, each with one thread or pool job running them.
    std::map<Line, std::deque<Queued>> lines_;
    // Of those, the lines running on a thread of their own.
    std::size_t line_threads_ = 0;
};

}  // namespace ui
