/*
 * Mounts a FUSE file system over a folder, with this process as its server, and leaves requests
 * waiting until release. A guard thread sleeps on a condition variable until that release, or
 * performs it itself at the deadline. With Answers::Looks a second thread serves the device and
 * takes one-byte orders from a pipe; otherwise nobody reads the device, and closing it is what
 * fails the waiters. The mutex covers the released flag and the single switch to failing. The
 * destructor releases, joins the guard, ends the server, and only then closes the device and
 * unmounts.
 */
#include "support/hung_mount.h"

#include <fcntl.h>
#include <linux/fuse.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <fmt/format.h>

namespace test_support {

namespace {

// What the server is told through its pipe.
constexpr char kFail = 'f';
constexpr char kEnd = 'e';

// Answers request `unique` with `body`, or with the error `error` alone.
void reply(int device, uint64_t unique, const void* body, std::size_t size, int error = 0) {
    // The kernel pairs an answer with its request by `unique`, and `len` must equal the bytes
    // written. An error travels negated and without a body, so ENOTCONN is a 16-byte header
    // holding -ENOTCONN.
    fuse_out_header header{};
    header.len = static_cast<uint32_t>(sizeof header + (error != 0 ? 0 : size));
    header.error = -error;
    header.unique = unique;
    iovec parts[2] = {{&header, sizeof header}, {const_cast<void*>(body), error != 0 ? 0 : size}};
    // One writev carries header and body together, because the device takes each write as one
    // whole answer.
    [[maybe_unused]] const ssize_t n = ::writev(device, parts, error != 0 ? 1 : 2);
}

}  // namespace

HungMount::HungMount(std::filesystem::path over, std::chrono::steady_clock::duration guard, Answers answers)
    : over_(std::move(over)) {
    device_ = common::UniqueFd(::open("/dev/fuse", O_RDWR | O_CLOEXEC));
    if (!device_) {
        // Each failure returns normally, so the destructor still runs; a filled `refused_` keeps
        // it from unmounting something this value never mounted.
        refused_ = fmt::format("/dev/fuse: {}", std::strerror(errno));
        return;
    }
    int tell[2];
    // `tell` is filled only with Answers::Looks, so each later use of it repeats that test.
    if (answers == Answers::Looks && ::pipe2(tell, O_CLOEXEC) != 0) {
        refused_ = fmt::format("pipe: {}", std::strerror(errno));
        device_.reset();
        return;
    }
    // Without Answers::Looks the kernel's first request, which would say what
    // the server can do, is never read: every look waits for its answer.
    const std::string options =
        fmt::format("fd={},rootmode=40000,user_id={},group_id={}", device_.get(), ::getuid(), ::getgid());
    // In the options, rootmode is octal: 40000 is S_IFDIR, which makes the mount's root a folder.
    if (::mount("nuvo-hung", over_.c_str(), "fuse", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
        refused_ = fmt::format("mount over {}: {}", over_.string(), std::strerror(errno));
        device_.reset();
        if (answers == Answers::Looks) {
            ::close(tell[0]);
            ::close(tell[1]);
        }
        return;
    }
    if (answers == Answers::Looks) {
        // The members take the pipe's ends before the thread starts, since its loop polls
        // `tell_rx_` at once.
        tell_rx_ = common::UniqueFd(tell[0]);
        tell_tx_ = common::UniqueFd(tell[1]);
        server_ = std::jthread([this] { answer_looks(); });
    }
    guard_ = std::jthread([this, until = std::chrono::steady_clock::now() + guard] {
        std::unique_lock lock(mutex_);
        // The predicate also covers a release that came before this wait began, and spurious
        // wake-ups.
        if (released_.wait_until(lock, until, [this] { return released_now_; })) return;
        // Set before the requests fail, so a test woken by a failing look already sees who
        // released it.
        guard_released_ = true;
        release_locked();
    });
}

void HungMount::answer_looks() {
    // Enough for any request while writes stay as small as the answer to the
    // first request says.
    std::vector<char> buffer(std::max<std::size_t>(FUSE_MIN_READ_BUFFER, 1 << 16));
    // Requests left waiting, by their `unique`. Only the server's thread touches them, so they
    // need no lock.
    std::vector<uint64_t> held;
    bool failing = false;
    for (;;) {
        pollfd ready[2] = {{device_.get(), POLLIN, 0}, {tell_rx_.get(), POLLIN, 0}};
        if (::poll(ready, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // Orders come before requests, so a request that arrives together with kFail is failed,
        // not held.
        if (ready[1].revents != 0) {
            char told = kEnd;
            // A closed or failing pipe ends the loop just as kEnd does.
            if (::read(tell_rx_.get(), &told, 1) != 1 || told == kEnd) return;
            failing = true;
            for (const uint64_t unique : held) reply(device_.get(), unique, nullptr, 0, ENOTCONN);
            held.clear();
            continue;
        }
        if ((ready[0].revents & POLLIN) == 0) return;
        const ssize_t n = ::read(device_.get(), buffer.data(), buffer.size());
        // ENOENT means the request was interrupted before it was read; the next one can still be
        // served.
        if (n < 0 && (errno == EINTR || errno == ENOENT || errno == EAGAIN)) continue;
        // The cast keeps the comparison signed, so the -1 of a failed read ends the loop too.
        if (n < static_cast<ssize_t>(sizeof(fuse_in_header))) return;
        fuse_in_header in{};
        std::memcpy(&in, buffer.data(), sizeof in);
        // An interruption, and a forgotten name, want no answer.
        if (in.opcode == FUSE_INTERRUPT || in.opcode == FUSE_FORGET || in.opcode == FUSE_BATCH_FORGET) continue;
        if (in.opcode == FUSE_INIT) {
            fuse_init_in asked{};
            // The copy stops at what was received, so fields that a shorter request lacks stay
            // zero.
            std::memcpy(&asked, buffer.data() + sizeof in,
                        std::min(sizeof asked, static_cast<std::size_t>(n) - sizeof in));
            fuse_init_out init{};
            init.major = FUSE_KERNEL_VERSION;
            init.minor = std::min<uint32_t>(asked.minor, FUSE_KERNEL_MINOR_VERSION);
            init.max_readahead = asked.max_readahead;
            init.max_background = 16;
            init.congestion_threshold = 12;
            init.max_write = 4096;
            init.time_gran = 1;
            reply(device_.get(), in.unique, &init, sizeof init);
        } else if (failing) {
            reply(device_.get(), in.unique, nullptr, 0, ENOTCONN);
        } else if (in.opcode == FUSE_GETATTR && in.nodeid == FUSE_ROOT_ID) {
            fuse_attr_out attr{};
            attr.attr_valid = 3600;
            attr.attr.ino = FUSE_ROOT_ID;
            attr.attr.mode = S_IFDIR | 0755;
            attr.attr.nlink = 2;
            attr.attr.uid = ::getuid();
            attr.attr.gid = ::getgid();
            reply(device_.get(), in.unique, &attr, sizeof attr);
        } else {
            held.push_back(in.unique);
        }
    }
}

void HungMount::release_locked() {
    if (released_now_) return;
    released_now_ = true;
    if (server_.joinable()) {
        [[maybe_unused]] const ssize_t n = ::write(tell_tx_.get(), &kFail, 1);
    } else {
        // Closing the server's end fails what waits on the mount.
        device_.reset();
    }
}

void HungMount::release() {
    {
        const std::lock_guard lock(mutex_);
        release_locked();
    }
    released_.notify_all();
}

// After release() the guard's wait is over, so its join is short, and afterwards no other thread
// of this value writes to the pipe. The pipe keeps its order: the server fails the held requests
// on kFail before it meets kEnd.
HungMount::~HungMount() {
    release();
    if (guard_.joinable()) guard_.join();
    if (server_.joinable()) {
        [[maybe_unused]] const ssize_t n = ::write(tell_tx_.get(), &kEnd, 1);
        server_.join();
    }
    device_.reset();
    // MNT_DETACH takes the mount out of the tree even while something still uses it.
    if (refused_.empty()) ::umount2(over_.c_str(), MNT_DETACH);
}

}  // namespace test_support
