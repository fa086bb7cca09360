#pragma once
// A companion window: a small borderless window that stands on another
// window's edge (the "main" window) and goes where it goes. On X11 a window
// manager moves nothing with its transient windows, so the companion follows
// the main window's ConfigureNotify, MapNotify and UnmapNotify itself, reads
// the work area of the monitor that holds it, and, where no compositor shows
// its transparency, cuts its window to the pixels each frame covers (XShape)
// so that it is never a black box.
//
// The X11 side uses two display connections of its own: one on the UI thread
// for requests, and one on a watcher thread that only waits for events.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "common/unique_fd.h"
#include "ui/base/error.h"
#include "ui/base/geometry.h"

namespace ui::desktop {

enum class CompanionEdge : uint8_t { Top, Bottom };

struct CompanionSpot {
    Point origin;  // the companion's top-left corner
    CompanionEdge edge = CompanionEdge::Top;
    friend bool operator==(const CompanionSpot&, const CompanionSpot&) = default;
};

// Where a companion of `size` stands on the frame `main`, `left` in from its
// left edge (kept within the frame's width, never below 0): on the top edge,
// outside, when `work_area` has room for its height above the frame; otherwise
// inside the frame, on its bottom edge. All in one unit and one space.
CompanionSpot companion_spot(Bounds main, Bounds work_area, float left, Size size);

// The shape of a frame: for each row, the runs of pixels whose alpha is at
// least `threshold`, as rectangles; runs of neighbouring rows that match are
// merged into one taller rectangle.
struct ShapeRect {
    int32_t x = 0;
    int32_t y = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    friend bool operator==(const ShapeRect&, const ShapeRect&) = default;
};
std::vector<ShapeRect> covered_rects(std::span<const uint8_t> alpha, uint32_t width, uint32_t height,
                                     uint8_t threshold);

// One drawn frame's coverage, one byte a device pixel, rows top first.
struct FrameAlpha {
    std::span<const uint8_t> alpha;
    uint32_t width = 0;
    uint32_t height = 0;
};

class CompanionWindow {
public:
    struct Options {
        unsigned long window = 0;  // the companion, created and not yet mapped
        unsigned long main = 0;    // the window it stands on
        // Called on the watcher thread when the main window moved, changed size,
        // was mapped or unmapped, or the work area changed. Calls do not pile
        // up: after one, the next comes only once `place` has run.
        std::function<void()> changed;
    };

    // Makes `window` a companion of `main` on the display (none: $DISPLAY):
    // without decorations (Motif hints), never focused (WM_HINTS input off), a
    // utility window kept out of the taskbar and the pager, of a fixed size,
    // transient for `main`. Fails when the display or either window cannot be
    // read; then nothing was changed.
    static Result<std::unique_ptr<CompanionWindow>> open(const char* display, Options options);
    ~CompanionWindow();
    CompanionWindow(const CompanionWindow&) = delete;
    CompanionWindow& operator=(const CompanionWindow&) = delete;

    // Stands the companion `left` pixels in on the main window's frame (its
    // decorations included), with the work area of the monitor that holds it;
    // maps it while the main window is mapped and unmaps it while not. Fails
    // when the main window cannot be read.
    Result<CompanionSpot> place(float left);
    // The main window's frame on the screen, pixels.
    Result<Bounds> main_frame() const;
    // The pointer's x on the screen, pixels.
    Result<float> pointer_x() const;
    // Where `x` pixels in from the companion's left edge lies on the screen, pixels.
    Result<float> screen_x(float x) const;
    // Whether the first pointer button is held now.
    Result<bool> left_button_held() const;
    // Whether a compositing manager runs now (it owns _NET_WM_CM_S<screen>).
    bool compositor_running() const;
    // Cuts the window to what a frame covers; with none, shows all of it again.
    // A shape equal to the last one is not sent again.
    void shape(const FrameAlpha* frame);

private:
    CompanionWindow() = default;
    void watch();

    struct X;
    std::unique_ptr<X> x_;
    Options options_;
    std::vector<ShapeRect> shaped_;
    bool is_shaped_ = false;
    std::atomic<bool> pending_{false};
    common::UniqueFd stop_fd_;
    std::thread watcher_;
};

}  // namespace ui::desktop
