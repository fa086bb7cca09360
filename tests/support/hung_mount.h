#pragma once
// A folder whose file system stops answering, as a network mount does when
// its server goes away: a FUSE mount over the folder whose server never
// answers, so that every look into it (stat, realpath, open, a listing)
// waits; or one that still answers a look at the folder itself, so that the
// folder reads as there while entering it, listing it or opening anything in
// it waits. Once released, each look that waited, and each one after, fails
// at once. The test releases it when it has seen what it wants to see while
// the folder hangs; past `guard` it releases itself, so that a test of a look
// that must not wait fails rather than hangs. The mount goes with the value;
// one whose test was killed stays behind, failing every look at once, until
// `umount` takes it away.
//
// Mounting needs /dev/fuse and the right to mount (root, as CI runs): where
// either is missing, `refused` says why and a test skips.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "common/unique_fd.h"

namespace test_support {

class HungMount {
public:
    // What the mount's server answers.
    enum class Answers : uint8_t {
        Nothing,  // every look waits, also at the folder itself
        Looks,    // a look at the folder itself (stat) finds a folder; all else waits
    };

    HungMount(std::filesystem::path over, std::chrono::steady_clock::duration guard,
              Answers answers = Answers::Nothing);
    ~HungMount();
    HungMount(const HungMount&) = delete;
    HungMount& operator=(const HungMount&) = delete;

    // Why it was not mounted; empty when it was.
    const std::string& refused() const { return refused_; }
    // Lets every look that waits, and every later one, fail.
    void release();
    // Whether the guard released it, before the test did.
    bool guard_released() const { return guard_released_.load(); }

private:
    // The server's loop with Answers::Looks: it answers the looks at the
    // folder, and once told to fail (a byte on `tell_rx_`) it fails every
    // request, those it held too, until told to end.
    void answer_looks();
    // With the mutex held.
    void release_locked();

    std::filesystem::path over_;
    std::string refused_;
    std::mutex mutex_;
    std::condition_variable released_;
    bool released_now_ = false;
    // The server's end of the mount. With Answers::Looks the server fails the
    // requests rather than the end closing: a child forked meanwhile may hold
    // a copy of it until it executes, which would keep the mount from failing.
    common::UniqueFd device_;
    common::UniqueFd tell_rx_;
    common::UniqueFd tell_tx_;
    std::atomic<bool> guard_released_{false};
    std::jthread server_;
    std::jthread guard_;
};

}  // namespace test_support
