#pragma once
// Collects the log records of one test. Warnings and errors of every target
// are always collected, whatever the filter says of lower levels, and each one
// the test did not read (through has, count, messages or lines) fails the test
// when the capture ends: a test that expects a warning says so by checking it.

#include <gtest/gtest.h>

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "ui/base/log.h"

namespace test_support {

class LogCapture {
public:
    struct Line {
        ui::log::Level level;
        std::string target;
        std::string message;
    };

    // `filter` as NUVO_LOG takes it; the filter and the writer in force before
    // are restored at the end. The limited lines are counted afresh under
    // `limit`, and under the program's limit again after the capture.
    explicit LogCapture(std::string_view filter = "trace", ui::log::Limit limit = {});
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Every line so far, in order.
    std::vector<Line> lines() const;
    // The messages of every line so far, or of one level.
    std::vector<std::string> messages() const;
    std::vector<std::string> messages(ui::log::Level level) const;
    bool has(ui::log::Level level, std::string_view message) const;
    // How many lines, of any level, carry exactly `message`.
    std::size_t count(std::string_view message) const;

    enum class Match { Whole, Prefix };
    // Exactly one warning so far, and it is `text` (with Prefix: it begins
    // with `text`). Reads every warning; a failure lists them.
    ::testing::AssertionResult one_warning(std::string_view text, Match match = Match::Whole) const;
    // No warning so far; a failure lists them.
    ::testing::AssertionResult no_warning() const;
    // Forgets the lines so far; warnings and errors among them not read fail the test.
    void clear();

private:
    struct Held {
        Line line;
        bool read = false;
    };
    void report_unread();

    std::string filter_before_;
    mutable std::mutex mutex_;
    mutable std::vector<Held> held_;
};

}  // namespace test_support
