// The start's marks: one debug line under "start" per mark, with the CPU time
// and page faults so far, and nothing while the target is filtered out.
#include "ui/base/start_marks.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <regex>
#include <string>

#include "support/log_capture.h"

namespace {

using test_support::LogCapture;
using L = ui::log::Level;

struct Counts {
    double cpu = 0, thread_cpu = 0;
    long faults = 0, thread_faults = 0;
};

Counts parse(const std::string& message, const std::string& phase) {
    static const std::regex line(
        R"(start: (.+): ([0-9]+\.[0-9]) ms CPU \(([0-9]+\.[0-9]) on this thread\), ([0-9]+) page faults \(([0-9]+) on this thread\))");
    std::smatch m;
    EXPECT_TRUE(std::regex_match(message, m, line)) << message;
    if (m.empty()) return {};
    EXPECT_EQ(m[1].str(), phase);
    return {std::stod(m[2].str()), std::stod(m[3].str()), std::stol(m[4].str()), std::stol(m[5].str())};
}

TEST(StartMarks, EachMarkIsOneDebugLineWithTheCountsSoFar) {
    LogCapture log("start=debug");
    ui::start::mark("before");
    // Fresh pages, each written once: every one is a page fault of this thread.
    constexpr size_t kPages = 64, kPage = 4096;
    void* fresh = mmap(nullptr, kPages * kPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(fresh, MAP_FAILED);
    for (size_t i = 0; i < kPages; ++i) static_cast<volatile char*>(fresh)[i * kPage] = 1;
    munmap(fresh, kPages * kPage);
    ui::start::mark("after");

    auto lines = log.lines();
    ASSERT_EQ(lines.size(), 2u);
    for (const auto& l : lines) {
        EXPECT_EQ(l.level, L::Debug);
        EXPECT_EQ(l.target, "start");
    }
    const Counts before = parse(lines[0].message, "before"), after = parse(lines[1].message, "after");
    EXPECT_GE(before.cpu, before.thread_cpu);
    EXPECT_GE(before.faults, before.thread_faults);
    EXPECT_GE(after.thread_faults - before.thread_faults, long(kPages));
    EXPECT_GE(after.faults - before.faults, long(kPages));
    EXPECT_GE(after.cpu, before.cpu);
}

TEST(StartMarks, NothingIsWrittenWhileTheTargetIsFilteredOut) {
    LogCapture log("warn,ui=debug");
    ui::start::mark("unseen");
    EXPECT_TRUE(log.lines().empty());
}

}  // namespace
