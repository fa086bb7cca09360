#pragma once
// A FIFO that a reader may wait on for good, released by the test after a
// while: past `after` every FIFO given is opened for writing and closed again
// until the releaser is destroyed, so a reader blocked on one reads the end of
// the file. A test of a read that must end by itself then fails rather than
// hangs when the read does not.

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

namespace test_support {

class FifoRelease {
public:
    FifoRelease(std::vector<std::filesystem::path> fifos, std::chrono::steady_clock::duration after);

private:
    std::jthread releaser_;
};

}  // namespace test_support
