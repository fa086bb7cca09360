#pragma once
// The window a backend gives the window layer: it reports its state and input,
// and presents scenes. `WindowPlatform` opens such windows and holds what
// windows share (displays, clipboard, cursor, appearance, the text system).
//
// The SDL backend (backend/sdl) opens real windows drawn with OpenGL; the
// headless backend (backend/headless) opens windows with no display that render
// into an image for tests. Everything here is used on the UI thread.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ui/base/asset_source.h"
#include "ui/base/clipboard.h"
#include "ui/base/color.h"
#include "ui/base/cursor_style.h"
#include "ui/base/error.h"
#include "ui/base/geometry.h"
#include "ui/base/input.h"

namespace ui {

class Scene;
class TextSystem;

enum class WindowKind : uint8_t {
    Normal,
    // A small always-on-top window without a taskbar entry that does not take
    // the focus when shown (the companion's window).
    Utility,
};

enum class WindowBackground : uint8_t { Opaque, Transparent, Blurred };

enum class WindowAppearance : uint8_t { Light, Dark };

struct WindowOptions {
    std::string title;
    Size size{800, 600};
    std::optional<Size> min_size;
    std::optional<Point> position;  // screen coordinates; none lets the system place it
    bool decorations = true;        // false: no title bar or frame from the system
    WindowKind kind = WindowKind::Normal;
    bool focus = true;  // take the focus when shown
    bool show = true;
    bool resizable = true;
    WindowBackground background = WindowBackground::Opaque;
    // The shortest time from the start of one frame to the start of the next
    // (an animation that needs no more than so many frames a second); zero:
    // the platform's pace. Each window keeps its own pace.
    std::chrono::nanoseconds frame_interval{0};
};

enum class ResizeEdge : uint8_t { Top, TopRight, Right, BottomRight, Bottom, BottomLeft, Left, TopLeft };

// Which sides of a window that draws its own frame lie against a screen edge or
// another window (maximized, tiled): those sides get no resize band or rounding.
struct Tiling {
    bool top = false;
    bool left = false;
    bool right = false;
    bool bottom = false;
    bool any() const { return top || left || right || bottom; }
    friend bool operator==(const Tiling&, const Tiling&) = default;
};

// The window buttons the platform offers a window that draws its own.
struct WindowControlsOffered {
    bool minimize = true;
    bool maximize = true;
};

// Who the application is, for the desktop: window managers group its windows
// and find its launcher entry by it.
struct AppIdentity {
    std::string id;    // reverse-DNS ("com.example.app")
    std::string name;  // the shown name
    friend bool operator==(const AppIdentity&, const AppIdentity&) = default;
};

struct Display {
    uint32_t id = 0;
    Bounds bounds;     // screen coordinates, logical pixels
    Bounds work_area;  // without panels and docks
    float scale_factor = 1;
};

class PlatformWindow {
public:
    virtual ~PlatformWindow() = default;

    // --- state ---
    // Position on screen and size of the content, logical pixels.
    virtual Bounds bounds() const = 0;
    virtual Size content_size() const = 0;
    virtual float scale_factor() const = 0;
    virtual bool is_active() const = 0;
    virtual bool is_visible() const = 0;
    virtual bool is_maximized() const = 0;
    virtual bool is_fullscreen() const = 0;
    virtual bool is_minimized() const = 0;
    virtual WindowAppearance appearance() const = 0;
    virtual std::optional<Display> display() const = 0;
    // The pointer in window coordinates, and the modifiers held now.
    virtual Point mouse_position() const = 0;
    virtual Modifiers modifiers() const = 0;
    // Whether the system draws the title bar and frame.
    virtual bool has_decorations() const = 0;
    // For a window that draws its own frame: its tiled sides, and the buttons offered.
    virtual Tiling tiling() const { return {}; }
    virtual WindowControlsOffered window_controls() const { return {}; }
    // The window's X11 id; 0 where it is no X11 window.
    virtual unsigned long x11_window() const { return 0; }

    // --- requests ---
    virtual void set_title(const std::string& title) = 0;
    virtual void activate() = 0;
    virtual void minimize() = 0;
    // The maximize toggle.
    virtual void zoom() = 0;
    virtual void toggle_fullscreen() = 0;
    virtual void resize(Size size) = 0;
    virtual void move_to(Point screen_position) = 0;
    // A background other than Blurred also withdraws the blur request below.
    virtual void set_background(WindowBackground background) = 0;
    // The colour under the scene wherever nothing shows through the window:
    // all of an opaque window, and a see-through one while no compositor runs
    // (the screen would otherwise show its translucent colours over black).
    // Its alpha is ignored. Black until set.
    virtual void set_base_color(Rgba color) = 0;
    // Asks the compositor to blur what lies behind the window (on: all of it;
    // off: nothing). False when the desktop offers no such request: a
    // see-through background then stays unblurred.
    virtual bool set_blur_behind(bool on) {
        (void)on;
        return false;
    }
    // Whether set_blur_behind would take now (a window with alpha on a desktop
    // whose compositor offers the request), asked without changing anything.
    virtual bool can_blur_behind() const { return false; }
    // Moves or resizes the window with the pointer, as a title bar or frame would.
    virtual void start_window_move() = 0;
    virtual void start_window_resize(ResizeEdge edge) = 0;
    // What a double click on a title bar does (maximize toggle here).
    virtual void title_bar_double_click() = 0;
    // The band around the content that a window drawing its own frame keeps for
    // shadows and resizing, px; platforms without client-side frames ignore it.
    virtual void set_client_inset(float inset) { (void)inset; }
    virtual void set_cursor(CursorStyle style) = 0;
    // Asks the window to close, as the close button would: the should-close hook
    // may refuse.
    virtual void request_close() = 0;

    // --- text input ---
    virtual void set_input_handler(std::shared_ptr<PlatformInputHandler> handler) = 0;
    virtual std::shared_ptr<PlatformInputHandler> input_handler() const = 0;
    // Drops the input method's pending composition, for a field that ended it
    // itself (undo, a new text, losing focus).
    virtual void clear_composition() = 0;

    // --- drawing ---
    // Renders the scene and shows it. Fails when the GPU context is lost.
    virtual Result<void> draw(Scene& scene) = 0;
    // Asks for a frame soon: on_request_frame will be called.
    virtual void request_frame() = 0;
    // For a window with a see-through background whose transparency shows only
    // where a compositor runs (a window cut to the shape of its drawing when
    // none does): after each frame drawn while no compositor shows it, the
    // frame's alpha, one byte a device pixel, rows top first; once, with an
    // empty span, when a compositor has taken over. Such frames keep their
    // alpha while the callback is set.
    using FrameAlphaFn = std::function<void(std::span<const uint8_t> alpha, uint32_t width, uint32_t height)>;
    virtual void on_uncomposited_frame(FrameAlphaFn callback) { (void)callback; }

    // --- observers (one each; a new one replaces the old) ---
    // Time to draw (the window was exposed, resized, or a frame was requested).
    virtual void on_request_frame(std::function<void()> callback) = 0;
    // Input; return true when it was handled. A key down that is not handled and
    // types text has that text committed to the input handler.
    virtual void on_input(std::function<bool(const PlatformInput&)> callback) = 0;
    virtual void on_active_status_change(std::function<void(bool active)> callback) = 0;
    virtual void on_hover_status_change(std::function<void(bool hovered)> callback) = 0;
    virtual void on_resize(std::function<void(Size content, float scale_factor)> callback) = 0;
    virtual void on_moved(std::function<void()> callback) = 0;
    virtual void on_appearance_changed(std::function<void()> callback) = 0;
    // Asked when the user or request_close() wants the window closed; false keeps it.
    virtual void on_should_close(std::function<bool()> callback) = 0;
    // The window has closed (it stays readable but shows nothing more).
    virtual void on_close(std::function<void()> callback) = 0;
};

class WindowPlatform {
public:
    virtual ~WindowPlatform() = default;

    virtual Result<std::unique_ptr<PlatformWindow>> open_window(const WindowOptions& options) = 0;
    // Tells the desktop who the application is; windows opened afterwards carry it.
    virtual void set_app_identity(const AppIdentity& identity) { (void)identity; }

    virtual std::vector<Display> displays() const = 0;
    virtual std::optional<Display> primary_display() const = 0;
    // The pointer on screen, logical pixels.
    virtual Point mouse_location() const = 0;

    // The clipboard, and on X11 the primary selection.
    virtual void write_to_clipboard(const std::string& text) = 0;
    virtual std::optional<std::string> read_from_clipboard() = 0;
    // Reads the clipboard's text for a paste: `done` gets it, or why there is
    // none, once, on another thread or before this returns. A backend that
    // can reads it off the UI thread, however long its owner takes and
    // however large the text, and ends the read when the owner stops
    // answering or sends too slowly. The hold returned gives the read up.
    virtual ClipboardReading read_clipboard(std::function<void(ClipboardRead)> done) = 0;
    virtual void write_to_primary(const std::string& text) = 0;
    virtual std::optional<std::string> read_from_primary() = 0;

    // Light or dark, as the desktop prefers; light when it does not say.
    virtual WindowAppearance appearance() const = 0;
    virtual void on_appearance_changed(std::function<void()> callback) = 0;

    // Shared by every window: measuring and shaping text, and rasterising it.
    virtual std::shared_ptr<TextSystem> text_system() = 0;
    // Where SVG sprites are loaded from (the App's asset source).
    virtual void set_asset_source(std::shared_ptr<const AssetSource> assets) = 0;
};

}  // namespace ui
