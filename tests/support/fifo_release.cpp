#include "support/fifo_release.h"

#include <fcntl.h>
#include <unistd.h>

namespace test_support {

FifoRelease::FifoRelease(std::vector<std::filesystem::path> fifos, std::chrono::steady_clock::duration after)
    : releaser_([fifos = std::move(fifos), after](std::stop_token stop) {
          using namespace std::chrono_literals;
          const auto from = std::chrono::steady_clock::now() + after;
          while (!stop.stop_requested() && std::chrono::steady_clock::now() < from) std::this_thread::sleep_for(20ms);
          while (!stop.stop_requested()) {
              for (const auto& fifo : fifos) {
                  // Opens only while a reader waits on it; the close is that reader's end of file.
                  const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                  if (fd >= 0) ::close(fd);
              }
              std::this_thread::sleep_for(20ms);
          }
      }) {}

}  // namespace test_support
