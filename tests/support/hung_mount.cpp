#include "support/hung_mount.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

namespace test_support {

HungMount::HungMount(std::filesystem::path over, std::chrono::steady_clock::duration guard) : over_(std::move(over)) {
    device_ = common::UniqueFd(::open("/dev/fuse", O_RDWR | O_CLOEXEC));
    if (!device_) {
        refused_ = fmt::format("/dev/fuse: {}", std::strerror(errno));
        return;
    }
    // The kernel's first request, which would say what the server can do, is
    // never read: every look waits for its answer.
    const std::string options =
        fmt::format("fd={},rootmode=40000,user_id={},group_id={}", device_.get(), ::getuid(), ::getgid());
    if (::mount("nuvo-hung", over_.c_str(), "fuse", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
        refused_ = fmt::format("mount over {}: {}", over_.string(), std::strerror(errno));
        device_.reset();
        return;
    }
    guard_ = std::jthread([this, until = std::chrono::steady_clock::now() + guard] {
        std::unique_lock lock(mutex_);
        if (released_.wait_until(lock, until, [this] { return !device_; })) return;
        guard_released_ = true;
        // Closing the server's end fails what waits on the mount.
        device_.reset();
    });
}

void HungMount::release() {
    {
        const std::lock_guard lock(mutex_);
        device_.reset();
    }
    released_.notify_all();
}

HungMount::~HungMount() {
    release();
    if (guard_.joinable()) guard_.join();
    if (refused_.empty()) ::umount2(over_.c_str(), MNT_DETACH);
}

}  // namespace test_support
