#pragma once
// The desktop platform: SDL2's event loop driving the App's dispatcher, and
// SDL windows drawn either with OpenGL 3.3 core (a context and renderer shared
// by the windows of one visual) or, on machines without a GPU, with the CPU
// into SDL's window surfaces.
//
// The loop sleeps until an event, a dispatched job or the next timer; then it
// runs the ready jobs and draws the windows that asked for a frame, at most
// once per display refresh. On X11 it sleeps in poll on the display connection
// and the dispatcher's eventfd, so a job queued by another thread (a session's
// output arriving) wakes it directly. Elsewhere, and before the first window
// gives the connection, it sleeps in SDL_WaitEventTimeout and the dispatcher's
// wake hook pushes an SDL event, which on X11 travels through the X server.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/backend/sdl/frame_pacer.h"
#include "ui/backend/sdl/x11_keys.h"
#include "ui/base/loop_dispatcher.h"
#include "ui/base/platform.h"
#include "ui/base/platform_window.h"

union SDL_Event;
struct SDL_Window;

namespace ui::gpu {
class Renderer;
class SoftwareRenderer;
}  // namespace ui::gpu

namespace ui::desktop {
class GioThread;
class AppearanceWatcher;
class X11Selections;
}  // namespace ui::desktop

namespace ui::sdl {

class SdlWindow;
class X11Desktop;
class X11DesktopWatcher;

// How windows are drawn.
enum class Drawing : uint8_t { Gpu, Software };

// The way of drawing: NUVO_RENDERER ("gl" or "software") decides when set;
// otherwise a machine whose kernel knows no GPU draws with the CPU, since its
// OpenGL would be a software rasteriser that is slower to start, heavier and
// no faster at our few kinds of primitives. `unknown` holds a value of
// NUVO_RENDERER that names neither, which is then ignored.
struct DrawingChoice {
    Drawing drawing = Drawing::Gpu;
    std::optional<std::string> unknown;
};
DrawingChoice choose_drawing(std::optional<std::string_view> requested, bool has_gpu);
// Whether the kernel offers a GPU: a DRM render or card node in `dri_folder`.
bool machine_has_gpu(const char* dri_folder = "/dev/dri");

// The folder offered to libX11 for its parsed compose tables while SDL starts
// (SDL opens an input method then, and libX11 otherwise parses the locale's
// compose table, some six thousand lines for UTF-8, on every start): `wanted`,
// made owner-only when missing. None where `xcomposecache` (the variable's
// value) already names one or `home` holds .compose-cache, which libX11 uses
// itself, or where `wanted` cannot be made.
std::optional<std::filesystem::path> compose_cache_folder(std::optional<std::string_view> xcomposecache,
                                                          std::optional<std::string_view> home,
                                                          const std::filesystem::path& wanted);

class SdlPlatform final : public Platform, public WindowPlatform, public std::enable_shared_from_this<SdlPlatform> {
public:
    // Starts SDL's video subsystem; fails without a display. `drawing` forces
    // a way of drawing (tests); otherwise `choose_drawing` picks it. With
    // `compose_cache`, libX11 keeps its parsed compose tables there (see
    // compose_cache_folder).
    static Result<std::shared_ptr<SdlPlatform>> create(
        std::optional<Drawing> drawing = std::nullopt,
        std::optional<std::filesystem::path> compose_cache = std::nullopt);
    ~SdlPlatform() override;

    // --- Platform ---
    std::shared_ptr<Dispatcher> dispatcher() override { return dispatcher_; }
    void run(std::move_only_function<void()> on_launch) override;
    void quit() override { quitting_ = true; }

    // --- WindowPlatform ---
    Result<std::unique_ptr<PlatformWindow>> open_window(const WindowOptions& options) override;
    std::vector<Display> displays() const override;
    std::optional<Display> primary_display() const override;
    Point mouse_location() const override;
    // On X11 the program holds its copies itself, on the selections' thread,
    // and gives a large one in pieces; elsewhere SDL takes them.
    void write_to_clipboard(const std::string& text) override;
    std::optional<std::string> read_from_clipboard() override;
    // On X11 the selections' thread reads it, in pieces when it is large;
    // elsewhere SDL reads it at once.
    ClipboardReading read_clipboard(std::function<void(ClipboardRead)> done) override;
    void write_to_primary(const std::string& text) override;
    std::optional<std::string> read_from_primary() override;
    WindowAppearance appearance() const override { return appearance_; }
    void on_appearance_changed(std::function<void()> cb) override { on_appearance_ = std::move(cb); }
    std::shared_ptr<TextSystem> text_system() override { return text_system_; }
    void set_asset_source(std::shared_ptr<const AssetSource> assets) override;
    // On X11 each window opened afterwards carries WM_CLASS (id, name).
    void set_app_identity(const AppIdentity& identity) override;

    // Told by the desktop's settings watcher (UI thread).
    void set_appearance(WindowAppearance appearance);
    // The GLib thread for D-Bus services (notifications, portals), shared with the App.
    std::shared_ptr<desktop::GioThread> gio_thread();

    // Runs one pass of the loop without sleeping (tests).
    void pump();

    // On X11: the desktop's scale (device pixels per logical pixel), which every
    // window takes; when it changes, windows report the new one and redraw.
    float desktop_scale() const { return desktop_scale_; }
    void set_desktop_scale(float scale);
    // The X11 desktop's facts, when the video driver is X11 (none elsewhere).
    X11Desktop* x11_desktop() const { return x11_.get(); }
    // Whether a compositor runs now: see-through windows show the desktop only
    // then, and draw opaque otherwise. Followed as compositors come and go.
    bool compositor_running() const { return compositor_running_; }
    void set_compositor_running(bool running);
    // How windows opened from now on are drawn. Starts as chosen; turns to
    // Software for good when OpenGL cannot make a window or context.
    Drawing drawing() const { return drawing_; }

private:
    friend class SdlWindow;
    SdlPlatform();
    void start_x11(std::unique_ptr<X11Desktop> desktop);
    void handle(const SDL_Event& event);
    SdlWindow* window_by_id(uint32_t id) const;
    void draw_due_windows();
    // Until when a window's key holds the other windows' frames; none when no key does.
    std::optional<FramePacer::Clock::time_point> key_frame_hold(FramePacer::Clock::time_point now) const;
    // Waits up to `timeout_ms` (-1: no limit) for an event, which it puts in
    // `event`, or for a job; true when it put an event.
    bool wait(SDL_Event& event, int timeout_ms);
    // On X11, once a window gives the display connection: wakes by the
    // dispatcher's eventfd from then on.
    void wait_on_connection();
    // Handles the events already queued, runs the jobs that are ready and draws the frames that are due.
    void run_queued();
    // A context and renderer shared by the windows of one kind of visual, made
    // with the first such window: GLX binds a context only to windows of the
    // visual it was made for, so windows with alpha get their own.
    struct GlContext {
        SDL_Window* window = nullptr;
        void* context = nullptr;
        std::unique_ptr<gpu::Renderer> renderer;
    };
    Result<GlContext*> ensure_renderer(std::optional<unsigned long> alpha_visual);
    // The CPU renderer every software-drawn window shares, made when first used.
    gpu::SoftwareRenderer& software_renderer();

    std::shared_ptr<LoopDispatcher> dispatcher_;
    std::shared_ptr<TextSystem> text_system_;
    std::shared_ptr<const AssetSource> assets_;
    std::map<uint32_t, SdlWindow*> windows_;
    // Each context lives on a hidden window of its own, so it outlasts every
    // real window. [0]: SDL's visual; [1]: the visual with alpha.
    GlContext contexts_[2];
    Drawing drawing_ = Drawing::Gpu;
    std::unique_ptr<gpu::SoftwareRenderer> software_;
    uint32_t wake_event_ = 0;
    // The X11 display connection the loop polls; -1 while it waits in SDL.
    int x11_connection_ = -1;
    bool quitting_ = false;
    WindowAppearance appearance_ = WindowAppearance::Light;
    std::function<void()> on_appearance_;
    // Files arriving between SDL_DROPBEGIN and SDL_DROPCOMPLETE.
    std::vector<std::string> dropping_;
    // What the X key event just before told of its key, for the SDL key
    // event made of it, which takes AltGr for the right Alt and knows only
    // the key's character without modifiers.
    std::optional<X11Key> x11_key_;
    std::shared_ptr<desktop::GioThread> gio_;
    std::unique_ptr<desktop::AppearanceWatcher> appearance_watcher_;
    std::unique_ptr<X11Desktop> x11_;
    std::unique_ptr<X11DesktopWatcher> x11_watcher_;
    std::unique_ptr<desktop::X11Selections> x11_selections_;
    float desktop_scale_ = 1;
    bool told_opaque_ = false;
    bool compositor_running_ = false;
    // A window or context with alpha could not be made once; none is tried again.
    bool alpha_failed_ = false;
    std::optional<AppIdentity> identity_;
};

}  // namespace ui::sdl
