// X errors on the program's own connections end nothing, while errors on
// others still reach the handler before, as SDL's do: against a real X server,
// with requests that fail (a window that does not exist destroyed).
// gtest first: Xlib defines None and Bool as macros.
#include <gtest/gtest.h>

#include "ui/desktop/x11_errors.h"

#include <X11/Xlib.h>

#include <cstdlib>

namespace ui::desktop {
namespace {

int errors_passed_on = 0;
int pass_on(::Display*, XErrorEvent*) {
    ++errors_passed_on;
    return 0;
}

// Stands for SDL's handler, which hands each error to the one it found.
XErrorHandler found_under = nullptr;
int hand_down(::Display* d, XErrorEvent* e) {
    ++errors_passed_on;
    return found_under ? found_under(d, e) : 0;
}

class X11Errors : public ::testing::Test {
protected:
    void SetUp() override {
        const char* name = std::getenv("DISPLAY");
        if (!name || !*name) GTEST_SKIP() << "DISPLAY is not set (run the suite under xvfb-run)";
        ours_ = XOpenDisplay(nullptr);
        theirs_ = XOpenDisplay(nullptr);
        if (!ours_ || !theirs_) GTEST_SKIP() << "the display cannot be opened";
        errors_passed_on = 0;
        before_ = XSetErrorHandler(pass_on);
    }
    void TearDown() override {
        if (ours_) {
            XSync(ours_, False);
            unwatch_x_errors(ours_);
            XCloseDisplay(ours_);
        }
        if (theirs_) XCloseDisplay(theirs_);
        XSetErrorHandler(before_);
    }
    // A request that fails: no window has that id.
    static void fail_on(::Display* d) {
        XDestroyWindow(d, 0x1FFFFFFF);
        XSync(d, False);
    }

    ::Display* ours_ = nullptr;
    ::Display* theirs_ = nullptr;
    XErrorHandler before_ = nullptr;
};

TEST_F(X11Errors, OursAreCountedAndOthersGoToTheHandlerBefore) {
    unsigned long count = 0;
    watch_x_errors(ours_, &count);
    fail_on(ours_);
    fail_on(ours_);
    EXPECT_EQ(count, 2U);
    EXPECT_EQ(errors_passed_on, 0);
    fail_on(theirs_);
    EXPECT_EQ(count, 2U);
    EXPECT_EQ(errors_passed_on, 1);
}

// A handler that took this one's place (SDL puts back, when it quits, the one
// it found when it started) gives way at the next watch, and errors on other
// connections go on to it; one that hands errors back down to this one does
// not send them round for ever.
TEST_F(X11Errors, AWatchPutsTheHandlerBackInFront) {
    unsigned long count = 0;
    watch_x_errors(ours_, &count);
    XSetErrorHandler(pass_on);
    fail_on(theirs_);
    EXPECT_EQ(errors_passed_on, 1);

    unsigned long later = 0;
    ::Display* again = XOpenDisplay(nullptr);
    ASSERT_NE(again, nullptr);
    watch_x_errors(again, &later);
    fail_on(ours_);
    EXPECT_EQ(count, 1U);
    EXPECT_EQ(errors_passed_on, 1);

    found_under = XSetErrorHandler(hand_down);
    watch_x_errors(again, &later);
    fail_on(theirs_);
    EXPECT_EQ(errors_passed_on, 2) << "once through the handler before, and no further";
    fail_on(again);
    EXPECT_EQ(later, 1U);
    unwatch_x_errors(again);
    XCloseDisplay(again);
}

}  // namespace
}  // namespace ui::desktop
