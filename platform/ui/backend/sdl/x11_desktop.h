#pragma once
// What SDL2 does not tell about an X11 desktop: whether a compositing manager
// runs (so windows may be see-through), which visual gives a GL window an
// alpha channel the compositor uses, and the resource database where the
// desktop publishes its scale. Uses a display connection of its own, on the
// UI thread; X11DesktopWatcher follows changes to the resources on another.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "common/unique_fd.h"
#include "ui/base/platform_window.h"

struct SDL_Window;

namespace ui::sdl {

using VisualId = unsigned long;

// The X11 window id of an SDL window; 0 on other video drivers.
unsigned long x11_window_of(SDL_Window* window);
// The descriptor of the display connection SDL reads `window`'s events from;
// -1 on other video drivers.
int x11_connection_of(SDL_Window* window);

// Names `window` for the window manager: _NET_WM_NAME takes `title` as it
// is (UTF-8), WM_NAME its Latin-1 form (latin1_title). Written on SDL's own
// connection after SDL's title, whose WM_NAME is in the locale's encoding
// and whose _NET_WM_NAME Xlib drops when it cannot convert a character.
// Nothing on other video drivers.
void set_x11_title(SDL_Window* window, std::string_view title);
// A title as an ICCCM STRING property holds it: Latin-1. Composed first, so
// "e" and a combining acute are one é; marks left over are dropped, and
// characters Latin-1 lacks become "?".
std::string latin1_title(std::string_view title);

// An OpenGL 3.3 core context (a GLXContext) for windows of `visual`, on the
// display connection of SDL's `window`, which must have that visual. SDL2
// makes its contexts with the first matching configuration, whose visual
// need not be the window's, and GLX then refuses to show the frames.
void* create_gl_context_for_visual(SDL_Window* window, VisualId visual);

// Whether OpenGL frames of SDL's `window` can be shown a part at a time
// without a swap (GLX_MESA_copy_sub_buffer), so its back buffer keeps each
// frame for the next to draw over.
bool gl_copy_sub_buffer_offered(SDL_Window* window);
// Shows a rectangle of the back buffer of `window`, the current drawable:
// x and y from the bottom left, in device pixels.
void gl_copy_sub_buffer(SDL_Window* window, int x, int y, int width, int height);

// The visual a new window is created with: none keeps SDL's own choice.
// A see-through background takes a visual with alpha whether or not a
// compositor runs now, since a visual is fixed for the window's life and the
// compositor may come later (the window draws opaque until it does). Without
// such a visual the window stays opaque and `opaque_fallback` says so.
struct VisualChoice {
    std::optional<VisualId> visual;
    bool opaque_fallback = false;
};
VisualChoice choose_visual(WindowBackground background, std::optional<VisualId> argb_visual);

class X11Desktop {
public:
    // Fails (none) when the display cannot be opened.
    static std::unique_ptr<X11Desktop> open(const char* display_name);
    ~X11Desktop();
    X11Desktop(const X11Desktop&) = delete;
    X11Desktop& operator=(const X11Desktop&) = delete;

    // A compositing manager owns _NET_WM_CM_S<screen>.
    bool compositor_running() const;
    // A TrueColor visual of depth 32 (ARGB) on the default screen, looked up
    // once: for OpenGL, one of a double-buffered GL configuration (asking loads
    // the GL driver); for windows drawn with the CPU, any such visual.
    std::optional<VisualId> argb_visual(bool for_gl = true);
    // The RESOURCE_MANAGER property of the root window, as it is now.
    std::optional<std::string> resources() const;
    // The depth of a window's visual; -1 when it cannot be read.
    int window_depth(unsigned long window) const;
    // A pixel of a window as the X server holds it (ARGB in a depth 32 window); none when unreadable.
    std::optional<uint32_t> window_pixel(unsigned long window, int x, int y) const;
    // Claims the compositor selection as a compositor would, and gives it up (tests).
    void claim_compositor_selection();
    void release_compositor_selection();
    // Makes argb_visual() answer `visual` (tests: a visual no context can be made for).
    void override_argb_visual(std::optional<VisualId> visual);

    // The window's WM_CLASS (instance, class), by which window managers group
    // windows and match launcher entries; set it before the window is mapped.
    void set_window_class(unsigned long window, const std::string& instance, const std::string& class_name);
    // Whether the compositor takes _KDE_NET_WM_BLUR_BEHIND_REGION (it lists the
    // atom among the root window's properties while its blur is on), and
    // setting or removing that request on a window (no region: all of it).
    bool blur_behind_offered() const;
    void set_blur_behind(unsigned long window, bool on);
    // Whether a window carries the blur request now (tests).
    bool has_blur_behind(unsigned long window) const;
    // Announces or withdraws the request on the root window, as a compositor
    // with blur does (tests).
    void offer_blur_behind(bool offered);

private:
    X11Desktop() = default;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Opens an X11Desktop on a thread of its own, so that its connection (a few
// round trips to the server) is made while the UI thread does other work, such
// as SDL's start; take() waits for it. One not taken is closed.
class X11DesktopOpening {
public:
    explicit X11DesktopOpening(const char* display_name);
    ~X11DesktopOpening();
    X11DesktopOpening(const X11DesktopOpening&) = delete;
    X11DesktopOpening& operator=(const X11DesktopOpening&) = delete;

    // None when the display could not be opened.
    std::unique_ptr<X11Desktop> take();

private:
    std::unique_ptr<X11Desktop> desktop_;
    std::thread thread_;
};

// Calls `changed` with the new resource database whenever the root window's
// RESOURCE_MANAGER property changes, and `compositor` with whether a compositor
// runs whenever the owner of _NET_WM_CM_S<screen> changes (through XFixes;
// without it compositors are not followed), from a thread of its own, which
// also makes the watcher's connection to the display.
class X11DesktopWatcher {
public:
    static std::unique_ptr<X11DesktopWatcher> start(const char* display_name,
                                                    std::function<void(std::string resources)> changed,
                                                    std::function<void(bool running)> compositor = {});
    ~X11DesktopWatcher();
    X11DesktopWatcher(const X11DesktopWatcher&) = delete;
    X11DesktopWatcher& operator=(const X11DesktopWatcher&) = delete;

private:
    X11DesktopWatcher() = default;
    // Subscribes on `display` (a ::Display*) and reports until stopped.
    void watch(void* display);
    common::UniqueFd stop_fd_;
    std::function<void(std::string)> changed_;
    std::function<void(bool)> compositor_;
    std::thread thread_;
};

}  // namespace ui::sdl
