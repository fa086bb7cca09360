// Tests share a process when the suite runs in shards. A session that a test
// drops is let go on a thread of its own, which hangs its child up and logs
// that it did; left running, it would write into the next test's log capture
// and reap in the middle of the next test's waits. So a test ends only once the
// sessions it started have. One that keeps a session past the deadline fails.

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

#include "src/term/session/pty.h"

namespace nuvoterminal::term::pty {
namespace {

// The hang-up's grace and the kill after it fit well inside.
constexpr std::chrono::seconds kSessionsEnd{30};

class SessionsEndWithTheirTest : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo& test) override {
        if (settle(kSessionsEnd)) return;
        std::fprintf(stderr, "%s.%s left a session running past %lld s\n", test.test_suite_name(), test.name(),
                     static_cast<long long>(kSessionsEnd.count()));
        std::fflush(stderr);
        std::_Exit(1);
    }
};

[[maybe_unused]] const bool sessions_end_with_their_test = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new SessionsEndWithTheirTest);
    return true;
}();

}  // namespace
}  // namespace nuvoterminal::term::pty
