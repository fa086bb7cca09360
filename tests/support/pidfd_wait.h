#pragma once
// Waiting for a process that need not be our child (a grandchild, or a zombie
// waiting for its new parent): its pidfd reads ready once it has ended. The
// wait has a generous guard, so a process that never ends fails the test
// instead of hanging it.

#include <sys/types.h>

#include <chrono>

#include "common/unique_fd.h"

namespace test_support {

class ProcessWatch {
public:
    // Watches `pid` from now on, so that its number cannot be taken over by
    // another process meanwhile; a process already gone counts as ended.
    explicit ProcessWatch(pid_t pid);

    // Whether the process ends within `guard`.
    bool ends(std::chrono::milliseconds guard = std::chrono::seconds(30)) const;

private:
    common::UniqueFd fd_;
    int open_error_ = 0;
};

// Whether `pid` ends within the default guard.
bool process_ends(pid_t pid);

}  // namespace test_support
