/*
 * Redirects the program's log into a list for the life of the value and fails the running test
 * over warnings and errors nobody looked at. The sink appends each record as unread, and the query
 * methods mark what they return or match as read. Both sides take one mutex, so records may come
 * from other threads. The destructor detaches the sink before it restores the filter and limit and
 * reports what is left.
 */
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace test_support {

LogCapture::LogCapture(std::string_view filter, ui::log::Limit limit) : filter_before_(ui::log::filter()) {
    // The longest prefix wins, so the leading "warn" holds only where the test's filter says nothing.
    ui::log::set_filter("warn," + std::string(filter));
    // Filter and limit are in place before the sink, so the first record collected already follows
    // them.
    ui::log::set_limit(limit);
    ui::log::set_sink([this](const ui::log::Record& r) {
        std::lock_guard lock(mutex_);
        held_.push_back({{r.level, std::string(r.target), std::string(r.message)}});
    });
}

LogCapture::~LogCapture() {
    ui::log::set_sink({});
    ui::log::set_filter(filter_before_);
    ui::log::set_limit({});
    report_unread();
}

// Takes the mutex itself, so callers must not hold it. Lines below Warn are passed over, read or
// not.
void LogCapture::report_unread() {
    std::lock_guard lock(mutex_);
    for (const Held& h : held_) {
        const bool serious = h.line.level == ui::log::Level::Warn || h.line.level == ui::log::Level::Error;
        if (serious && !h.read) {
            ADD_FAILURE() << "unexpected " << ui::log::level_name(h.line.level) << " from " << h.line.target << ": "
                          << h.line.message;
        }
    }
}

// Marks every line read, so one call accounts for all warnings and errors so far; `held_` is
// mutable for this.
std::vector<LogCapture::Line> LogCapture::lines() const {
    std::lock_guard lock(mutex_);
    std::vector<Line> out;
    for (Held& h : held_) {
        h.read = true;
        out.push_back(h.line);
    }
    return out;
}

std::vector<std::string> LogCapture::messages() const {
    std::vector<std::string> out;
    // lines() does the locking and marking; holding the mutex here as well would deadlock.
    for (const Line& l : lines()) out.push_back(l.message);
    return out;
}

std::vector<std::string> LogCapture::messages(ui::log::Level level) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (Held& h : held_) {
        if (h.line.level != level) continue;
        h.read = true;
        out.push_back(h.line.message);
    }
    return out;
}

bool LogCapture::has(ui::log::Level level, std::string_view message) const {
    std::lock_guard lock(mutex_);
    bool found = false;
    for (Held& h : held_) {
        // The loop goes on after a match, so that repeats of the same line are marked read as
        // well.
        if (h.line.level == level && h.line.message == message) found = h.read = true;
    }
    return found;
}

std::size_t LogCapture::count(std::string_view message) const {
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    for (Held& h : held_) {
        if (h.line.message != message) continue;
        h.read = true;
        ++n;
    }
    return n;
}

namespace {

::testing::AssertionResult listed(::testing::AssertionResult result, const std::vector<std::string>& warnings) {
    result << warnings.size() << " warnings";
    for (const auto& w : warnings) result << "\n  " << w;
    return result;
}

}  // namespace

::testing::AssertionResult LogCapture::one_warning(std::string_view text, Match match) const {
    const auto warnings = messages(ui::log::Level::Warn);
    // The size is tested first, so warnings[0] is not touched when the list is empty.
    const bool matches =
        warnings.size() == 1 && (match == Match::Whole ? warnings[0] == text : warnings[0].starts_with(text));
    if (matches) return ::testing::AssertionSuccess();
    return listed(::testing::AssertionFailure() << "want one warning " << (match == Match::Prefix ? "beginning " : "")
                                                << '"' << text << "\", got ",
                  warnings);
}

::testing::AssertionResult LogCapture::no_warning() const {
    const auto warnings = messages(ui::log::Level::Warn);
    if (warnings.empty()) return ::testing::AssertionSuccess();
    return listed(::testing::AssertionFailure() << "want no warning, got ", warnings);
}

void LogCapture::clear() {
    report_unread();
    std::lock_guard lock(mutex_);
    held_.clear();
}

}  // namespace test_support
