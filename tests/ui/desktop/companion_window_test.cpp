// The companion-window service against a real X server: plain X windows stand
// for the main window and the companion.
// gtest first: Xlib defines None and Bool as macros.
#include <gtest/gtest.h>

#include "ui/desktop/companion_window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ui/backend/display_turn.h"

namespace ui::desktop {
namespace {

TEST(CompanionShape, RowsBecomeRectanglesAndEqualRowsMerge) {
    // 6 by 4: a 2 by 2 block, a lone pixel below the threshold, a row of two runs.
    const std::vector<uint8_t> alpha = {
        0, 255, 255, 0, 0,   0,    //
        0, 255, 200, 0, 50,  0,    //
        0, 0,   0,   0, 0,   0,    //
        9, 255, 0,   0, 255, 255,  //
    };
    std::vector<ShapeRect> want = {{1, 0, 2, 2}, {1, 3, 1, 1}, {4, 3, 2, 1}};
    EXPECT_EQ(covered_rects(alpha, 6, 4, 96), want);
    // A run that changes width starts a new rectangle.
    const std::vector<uint8_t> steps = {255, 255, 0, 255, 0, 0};
    EXPECT_EQ(covered_rects(steps, 3, 2, 96), (std::vector<ShapeRect>{{0, 0, 2, 1}, {0, 1, 1, 1}}));
    // Too few bytes for the size: nothing, rather than reading past them.
    EXPECT_TRUE(covered_rects(steps, 3, 3, 96).empty());
}

class CompanionWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* name = std::getenv("DISPLAY");
        if (!name) GTEST_SKIP() << "DISPLAY is not set (run the suite under xvfb-run)";
        turn_.emplace(name);
        d_ = XOpenDisplay(nullptr);
        if (!d_) GTEST_SKIP() << "the display cannot be opened";
        root_ = DefaultRootWindow(d_);
        // The work area is the root's, as a desktop without panels has it.
        set_workarea({0, 0, DisplayWidth(d_, 0), DisplayHeight(d_, 0)});
        main_ = XCreateSimpleWindow(d_, root_, 100, 300, 400, 300, 0, 0, 0);
        her_ = XCreateSimpleWindow(d_, root_, 0, 0, 112, 123, 0, 0, 0);
        XMapWindow(d_, main_);
        XSync(d_, False);
    }
    void TearDown() override {
        companion_.reset();
        if (!d_) return;
        XDeleteProperty(d_, root_, XInternAtom(d_, "_NET_WORKAREA", False));
        XDestroyWindow(d_, her_);
        XDestroyWindow(d_, main_);
        XCloseDisplay(d_);
    }

    void open() {
        auto opened = CompanionWindow::open(nullptr, {.window = her_, .main = main_, .changed = [this] {
                                                          std::lock_guard lock(mutex_);
                                                          ++changes_;
                                                          cv_.notify_all();
                                                      }});
        ASSERT_TRUE(opened) << opened.error().alternate();
        companion_ = std::move(*opened);
    }
    // Waits (a generous guard, not a pace) until the watcher has told of `n` changes.
    bool changes_reach(int n) {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, std::chrono::seconds(20), [&] { return changes_ >= n; });
    }
    int changes() {
        std::lock_guard lock(mutex_);
        return changes_;
    }
    void set_workarea(std::vector<long> area) {
        XChangeProperty(d_, root_, XInternAtom(d_, "_NET_WORKAREA", False), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(area.data()), int(area.size()));
        XSync(d_, False);
    }
    std::vector<Atom> atoms(Window w, const char* property) {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        std::vector<Atom> out;
        if (XGetWindowProperty(d_, w, XInternAtom(d_, property, False), 0, 64, False, XA_ATOM, &type, &format, &items,
                               &after, &data) == Success &&
            data) {
            const Atom* a = reinterpret_cast<const Atom*>(data);
            out.assign(a, a + items);
        }
        if (data) XFree(data);
        return out;
    }
    Atom atom(const char* name) { return XInternAtom(d_, name, False); }
    struct Where {
        int x, y;
        bool mapped;
    };
    Where where(Window w) {
        XSync(d_, False);
        XWindowAttributes a{};
        XGetWindowAttributes(d_, w, &a);
        int x = 0, y = 0;
        Window child = None;
        XTranslateCoordinates(d_, w, root_, 0, 0, &x, &y, &child);
        return {x, y, a.map_state != IsUnmapped};
    }

    // In a forked child of the test, on connections of its own. An error that
    // reaches Xlib's default handler ends the child with status 1.
    [[noreturn]] void close_after_her_window_went() {
        open();
        Display* own = XOpenDisplay(nullptr);
        if (!own) std::_Exit(4);
        XDestroyWindow(own, her_);
        XSync(own, False);
        std::vector<uint8_t> alpha(size_t(112) * 123, 255);
        FrameAlpha frame{alpha, 112, 123};
        companion_->shape(&frame);
        companion_.reset();
        std::_Exit(0);
    }

    std::optional<test::DisplayTurn> turn_;
    Display* d_ = nullptr;
    Window root_ = None, main_ = None, her_ = None;
    std::unique_ptr<CompanionWindow> companion_;
    std::mutex mutex_;
    std::condition_variable cv_;
    int changes_ = 0;
};

TEST_F(CompanionWindowTest, MakesHerAnUndecoratedUnfocusedTransientUtilityWindow) {
    open();
    EXPECT_EQ(atoms(her_, "_NET_WM_WINDOW_TYPE"), std::vector<Atom>{atom("_NET_WM_WINDOW_TYPE_UTILITY")});
    EXPECT_EQ(atoms(her_, "_NET_WM_STATE"),
              (std::vector<Atom>{atom("_NET_WM_STATE_SKIP_TASKBAR"), atom("_NET_WM_STATE_SKIP_PAGER")}));
    Window transient = None;
    ASSERT_TRUE(XGetTransientForHint(d_, her_, &transient));
    EXPECT_EQ(transient, main_);
    XWMHints* hints = XGetWMHints(d_, her_);
    ASSERT_NE(hints, nullptr);
    EXPECT_TRUE(hints->flags & InputHint);
    EXPECT_FALSE(hints->input);
    XFree(hints);
    XSizeHints size{};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(d_, her_, &size, &supplied));
    EXPECT_EQ(size.flags & (PMinSize | PMaxSize), PMinSize | PMaxSize);
    EXPECT_EQ(size.min_width, 112);
    EXPECT_EQ(size.max_height, 123);
    // Motif hints: decorations flag set, no decorations.
    Atom motif = atom("_MOTIF_WM_HINTS"), type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    ASSERT_EQ(XGetWindowProperty(d_, her_, motif, 0, 5, False, motif, &type, &format, &items, &after, &data), Success);
    ASSERT_EQ(items, 5u);
    const long* m = reinterpret_cast<const long*>(data);
    EXPECT_EQ(m[0], 2);
    EXPECT_EQ(m[2], 0);
    XFree(data);
}

TEST_F(CompanionWindowTest, StandsOnTheMainWindowAndFollowsIt) {
    open();
    EXPECT_FALSE(where(her_).mapped);  // mapped once she stands in place
    auto spot = companion_->place(140);
    ASSERT_TRUE(spot) << spot.error().alternate();
    EXPECT_EQ(spot->edge, CompanionEdge::Top);
    Where w = where(her_);
    EXPECT_EQ(w.x, 240);
    EXPECT_EQ(w.y, 300 - 123);
    EXPECT_TRUE(w.mapped);
    auto x = companion_->screen_x(10.5f);
    ASSERT_TRUE(x) << x.error().alternate();
    EXPECT_FLOAT_EQ(*x, 250.5f);

    // A move of the main window is heard (ConfigureNotify), and placing follows it.
    // Each count is read before a place: a change heard late from opening can
    // only add to it then, and the place lets the next change through.
    int before = changes();
    ASSERT_TRUE(companion_->place(140));
    XMoveWindow(d_, main_, 200, 50);
    XSync(d_, False);
    ASSERT_TRUE(changes_reach(before + 1));
    spot = companion_->place(140);
    ASSERT_TRUE(spot);
    EXPECT_EQ(spot->edge, CompanionEdge::Bottom);  // 50 points above it is too little room
    w = where(her_);
    EXPECT_EQ(w.x, 340);
    EXPECT_EQ(w.y, 50 + 300 - 123);

    // The work area, not the screen, bounds the room above.
    set_workarea({0, 0, DisplayWidth(d_, 0), DisplayHeight(d_, 0), 0, 0, 10, 10});
    XMoveWindow(d_, main_, 200, 200);
    XSync(d_, False);
    EXPECT_EQ(companion_->place(140)->edge, CompanionEdge::Top);
    set_workarea({0, 100, DisplayWidth(d_, 0), DisplayHeight(d_, 0) - 100});
    EXPECT_EQ(companion_->place(140)->edge, CompanionEdge::Bottom);

    // She goes while the main window is unmapped, and comes back with it.
    before = changes();
    ASSERT_TRUE(companion_->place(140));
    XUnmapWindow(d_, main_);
    XSync(d_, False);
    ASSERT_TRUE(changes_reach(before + 1));
    ASSERT_TRUE(companion_->place(140));
    EXPECT_FALSE(where(her_).mapped);
    XMapWindow(d_, main_);
    XSync(d_, False);
    ASSERT_TRUE(companion_->place(140));
    EXPECT_TRUE(where(her_).mapped);
}

TEST_F(CompanionWindowTest, ChangesDoNotPileUpBeforeAPlace) {
    open();
    ASSERT_TRUE(companion_->place(0));
    int before = changes();
    for (int i = 0; i < 20; ++i) XMoveWindow(d_, main_, 100 + i, 300);
    XSync(d_, False);
    ASSERT_TRUE(changes_reach(before + 1));
    // However many moves came, no second call comes before a place.
    EXPECT_EQ(changes(), before + 1);
    ASSERT_TRUE(companion_->place(0));
    XMoveWindow(d_, main_, 150, 300);
    XSync(d_, False);
    EXPECT_TRUE(changes_reach(before + 2));
}

TEST_F(CompanionWindowTest, IsCutToTheFramesShapeAndWholeAgain) {
    int event_base = 0, error_base = 0;
    if (!XShapeQueryExtension(d_, &event_base, &error_base)) GTEST_SKIP() << "no XShape on this server";
    open();
    ASSERT_TRUE(companion_->place(140));
    std::vector<uint8_t> alpha(112 * 123, 0);
    for (int y = 20; y < 60; ++y)
        for (int x = 30; x < 80; ++x) alpha[size_t(y) * 112 + x] = 255;
    FrameAlpha frame{alpha, 112, 123};
    auto rects = [&] {
        int count = 0, ordering = 0;
        XRectangle* r = XShapeGetRectangles(d_, her_, ShapeBounding, &count, &ordering);
        std::vector<XRectangle> out(r, r + count);
        if (r) XFree(r);
        return out;
    };
    // The service's requests go on a connection of its own: the server takes
    // them in its own time, so the test waits (a generous guard) to see them.
    auto shows = [&](int x, int y, int width, int height) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            auto r = rects();
            if (r.size() == 1 && r[0].x == x && r[0].y == y && r[0].width == width && r[0].height == height)
                return true;
        }
        return false;
    };
    companion_->shape(&frame);
    EXPECT_TRUE(shows(30, 20, 50, 40));
    companion_->shape(nullptr);
    EXPECT_TRUE(shows(0, 0, 112, 123));
}

// Xlib's default handler ends the program on an error, so an error from a
// request on her window, destroyed while the program shuts down, must be taken
// by the service even when it arrives as the service closes its connection.
TEST_F(CompanionWindowTest, AnErrorStillOnItsWayAtCloseIsTakenNotFatal) {
    int event_base = 0, error_base = 0;
    if (!XShapeQueryExtension(d_, &event_base, &error_base)) GTEST_SKIP() << "no XShape on this server";
    // Forked as it is: the child shares the fixture's turn on the display.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(close_after_her_window_went(), ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
    her_ = XCreateSimpleWindow(d_, root_, 0, 0, 10, 10, 0, 0, 0);  // for TearDown
}

TEST_F(CompanionWindowTest, AMainWindowThatIsGoneFailsPlainly) {
    open();
    XDestroyWindow(d_, main_);
    XSync(d_, False);
    main_ = XCreateSimpleWindow(d_, root_, 0, 0, 10, 10, 0, 0, 0);  // for TearDown
    auto spot = companion_->place(140);
    ASSERT_FALSE(spot);
    EXPECT_EQ(spot.error().message(), "desktop: the main window cannot be read");
    EXPECT_FALSE(CompanionWindow::open(nullptr, {.window = her_, .main = 0x7fffffff}));
}

// Xlib has one error handler for the whole process. One that another part of
// the program put in front after an earlier companion (SDL's, say) and that
// hands no error on must not take the errors that tell the companion its main
// window is gone.
int swallow_x_error(::Display*, XErrorEvent*) { return 0; }

TEST_F(CompanionWindowTest, AMainWindowGoneIsSeenWhateverHandlerCameInFrontSince) {
    open();
    companion_.reset();
    const XErrorHandler before = XSetErrorHandler(swallow_x_error);
    open();
    XDestroyWindow(d_, main_);
    XSync(d_, False);
    main_ = XCreateSimpleWindow(d_, root_, 0, 0, 10, 10, 0, 0, 0);  // for TearDown
    auto spot = companion_->place(140);
    companion_.reset();
    XSetErrorHandler(before);
    ASSERT_FALSE(spot);
    EXPECT_EQ(spot.error().message(), "desktop: the main window cannot be read");
}

}  // namespace
}  // namespace ui::desktop
