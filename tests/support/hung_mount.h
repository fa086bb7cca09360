#pragma once
// A folder whose file system stops answering, as a network mount does when
// its server goes away: a FUSE mount over the folder whose server never
// answers, so that every look into it (stat, realpath, open, a listing)
// waits. Once released, each look that waited, and each one after, fails
// with ENOTCONN at once. The test releases it when it has seen what it
// wants to see while the folder hangs; past `guard` it releases itself, so
// that a test of a look that must not wait fails rather than hangs. The
// mount goes with the value; one whose test was killed stays behind, failing
// every look at once, until `umount` takes it away.
//
// Mounting needs /dev/fuse and the right to mount (root, as CI runs): where
// either is missing, `refused` says why and a test skips.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "common/unique_fd.h"

namespace test_support {

class HungMount {
public:
    HungMount(std::filesystem::path over, std::chrono::steady_clock::duration guard);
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
    std::filesystem::path over_;
    std::string refused_;
    std::mutex mutex_;
    std::condition_variable released_;
    common::UniqueFd device_;
    std::atomic<bool> guard_released_{false};
    std::jthread guard_;
};

}  // namespace test_support
