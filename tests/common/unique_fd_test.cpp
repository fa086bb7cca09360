/*
 * Follows real pipe descriptors through construction, move, release, reset and container storage,
 * asking the kernel along the way whether a number is still open. The tests start from raw pairs
 * that no owner holds, so what happens to a descriptor depends on the UniqueFd it is handed to.
 */
#include "common/unique_fd.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <vector>

namespace common {
namespace {

// F_GETFD fails on a closed number. A number taken again by a later open would pass as open, so
// the tests ask before they open anything more.
bool is_open(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

// A pipe's two ends, owned by nobody yet.
std::pair<int, int> raw_pipe() {
    int p[2];
    EXPECT_EQ(::pipe2(p, O_CLOEXEC), 0);
    return {p[0], p[1]};
}

TEST(UniqueFd, ClosesExactlyOnceWhereverOwnershipEnds) {
    auto [r, w] = raw_pipe();
    {
        UniqueFd a(r);
        UniqueFd b(w);
        UniqueFd moved(std::move(a));
        EXPECT_FALSE(a);
        EXPECT_EQ(moved.get(), r);
        // Assigning over an owner closes what it held.
        moved = std::move(b);
        EXPECT_FALSE(is_open(r));
        EXPECT_TRUE(is_open(w));
        EXPECT_EQ(moved.get(), w);
    }
    EXPECT_FALSE(is_open(w));
}

TEST(UniqueFd, ReleaseAndResetHandOverOwnership) {
    auto [r, w] = raw_pipe();
    int kept = -1;
    {
        UniqueFd a(r);
        kept = a.release();
        EXPECT_FALSE(a);
        a.reset(w);
        EXPECT_EQ(a.get(), w);
        a.reset();
        EXPECT_FALSE(is_open(w));
        // Resetting to the descriptor already held keeps it open.
        UniqueFd b(kept);
        b.reset(kept);
        EXPECT_TRUE(is_open(kept));
        kept = b.release();
    }
    EXPECT_TRUE(is_open(kept));
    ::close(kept);
    // A negative number other than -1 counts as empty too.
    EXPECT_FALSE(UniqueFd(-5));
}

TEST(UniqueFd, LivesInContainers) {
    std::vector<UniqueFd> fds;
    std::vector<int> raw;
    for (int i = 0; i < 8; ++i) {
        auto [r, w] = raw_pipe();
        fds.emplace_back(r);
        fds.emplace_back(w);
        raw.push_back(r);
        raw.push_back(w);
    }
    fds.erase(fds.begin());
    EXPECT_FALSE(is_open(raw[0]));
    fds.clear();
    for (int fd : raw) EXPECT_FALSE(is_open(fd));
}

}  // namespace
}  // namespace common
