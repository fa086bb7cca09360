// The shared log capture: what it keeps, and that a warning nobody checked fails the test.
#include "support/log_capture.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/base/log.h"

namespace {

using test_support::LogCapture;
using L = ui::log::Level;

// The inner block is the capture's whole life: it replaces the filter set here with its own and
// must put "before=info" back when it ends.
TEST(LogCapture, KeepsWhatTheFilterPassesAndEveryWarningAndRestoresTheFilter) {
    ui::log::set_filter("before=info");
    {
        LogCapture log("app=debug");
        ui::log::debug("app::x", "x: seen");
        ui::log::trace("app::x", "x: below the filter");
        ui::log::info("ui::gpu", "gpu: not asked for");
        ui::log::warn("ui::gpu", "gpu: a warning of another target");
        // A warning is kept although "app=debug" names another target; an info line of that target
        // is not. Reading with messages() also accepts the warning, without which the end of the
        // block would fail this test.
        EXPECT_EQ(log.messages(), (std::vector<std::string>{"x: seen", "gpu: a warning of another target"}));
    }
    EXPECT_EQ(ui::log::filter(), "before=info");
}

// The capture reports unread lines when it is destroyed, so each one lives in a block inside the
// macro, which catches only failures raised while its statement runs.
TEST(LogCapture, AWarningOrErrorNobodyCheckedFailsTheTest) {
    EXPECT_NONFATAL_FAILURE(
        {
            LogCapture log;
            ui::log::warn("app::x", "x: nobody looked");
        },
        "unexpected WARN from app::x: x: nobody looked");
    // clear() drops the line but not the duty to have read it.
    EXPECT_NONFATAL_FAILURE(
        {
            LogCapture log;
            ui::log::error("app::x", "x: dropped by clear");
            log.clear();
        },
        "unexpected ERROR from app::x: x: dropped by clear");
}

TEST(LogCapture, ReadingAWarningExpectsIt) {
    // Each way of reading accepts the lines it returns; has() only the line it names.
    {
        LogCapture log;
        ui::log::warn("app::x", "x: one");
        ui::log::error("app::x", "x: two");
        EXPECT_TRUE(log.has(L::Warn, "x: one"));
        // count() accepts the error, so nothing is left unread when the capture ends.
        EXPECT_EQ(log.count("x: two"), 1u);
    }
    {
        LogCapture log;
        ui::log::warn("app::x", "x: one");
        EXPECT_EQ(log.messages(L::Warn).size(), 1u);
    }
    // The macro wants exactly one failure: a report about "x: one", which has() accepted, would
    // break this as surely as none about "x: two".
    EXPECT_NONFATAL_FAILURE(
        {
            LogCapture log;
            ui::log::warn("app::x", "x: one");
            ui::log::warn("app::x", "x: two");
            EXPECT_TRUE(log.has(L::Warn, "x: one"));
        },
        "x: two");
}

TEST(LogCapture, ExactlyOneWarning) {
    {
        LogCapture log;
        EXPECT_TRUE(log.no_warning());
        EXPECT_FALSE(log.one_warning("x: one"));
        ui::log::warn("app::x", "x: one, and more");
        ui::log::info("app::x", "x: not a warning");
        EXPECT_TRUE(log.one_warning("x: one, and more"));
        EXPECT_TRUE(log.one_warning("x: one", LogCapture::Match::Prefix));
        // The match is exact unless Prefix is given, so the text before ", and more" is not enough
        // here.
        EXPECT_FALSE(log.one_warning("x: one"));
        EXPECT_FALSE(log.one_warning("x: two", LogCapture::Match::Prefix));
        EXPECT_FALSE(log.no_warning());
        ui::log::warn("app::x", "x: two");
        // The right text is not enough once a second warning exists. The result is kept to read
        // its message, and the failed check still accepts both warnings, since the capture ends
        // without a report.
        const auto twice = log.one_warning("x: one, and more");
        EXPECT_FALSE(twice);
        EXPECT_EQ(std::string(twice.message()),
                  "want one warning \"x: one, and more\", got 2 warnings\n  x: one, and more\n  x: two");
    }
    // Errors are not warnings: they stay unread, and fail the test.
    EXPECT_NONFATAL_FAILURE(
        {
            LogCapture log;
            ui::log::error("app::x", "x: an error");
            EXPECT_TRUE(log.no_warning());
        },
        "unexpected ERROR from app::x: x: an error");
}

}  // namespace
