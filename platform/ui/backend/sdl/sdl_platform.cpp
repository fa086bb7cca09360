#include "ui/backend/sdl/sdl_platform.h"

#include <SDL2/SDL.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>

#include "common/escape.h"
#include "ui/backend/sdl/sdl_window.h"
#include "ui/backend/sdl/x11_desktop.h"
#include "ui/backend/sdl/x11_keys.h"
#include "ui/backend/sdl/x11_scale.h"
#include "ui/base/log.h"
#include "ui/base/start_marks.h"
#include "ui/base/stop_signals.h"
#include "ui/desktop/appearance.h"
#include "ui/desktop/gio_thread.h"
#include "ui/desktop/x11_selection.h"
#include "ui/gpu/renderer.h"
#include "ui/gpu/software_renderer.h"
#include "ui/text/text_system.h"

namespace ui::sdl {

namespace {
constexpr std::string_view kTarget = "ui::backend::sdl";
}  // namespace

DrawingChoice choose_drawing(std::optional<std::string_view> requested, bool has_gpu) {
    DrawingChoice out;
    if (requested && !requested->empty()) {
        if (*requested == "gl") return out;
        if (*requested == "software") {
            out.drawing = Drawing::Software;
            return out;
        }
        out.unknown = std::string(*requested);
    }
    out.drawing = has_gpu ? Drawing::Gpu : Drawing::Software;
    return out;
}

bool machine_has_gpu(const char* dri_folder) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dri_folder, ec)) {
        std::string name = entry.path().filename().string();
        if (name.starts_with("renderD") || name.starts_with("card")) return true;
    }
    return false;
}

std::optional<std::filesystem::path> compose_cache_folder(std::optional<std::string_view> xcomposecache,
                                                          std::optional<std::string_view> home,
                                                          const std::filesystem::path& wanted) {
    if (xcomposecache && !xcomposecache->empty()) return std::nullopt;
    std::error_code ec;
    if (home && !home->empty() && std::filesystem::is_directory(std::filesystem::path(*home) / ".compose-cache", ec))
        return std::nullopt;
    if (wanted.empty() || !wanted.is_absolute()) return std::nullopt;
    if (!std::filesystem::is_directory(wanted, ec)) {
        if (!std::filesystem::create_directories(wanted, ec) && !std::filesystem::is_directory(wanted, ec)) {
            log::debug(kTarget, "display: no folder for the compose tables at {}: {}", common::escaped(wanted.string()),
                       ec.message());
            return std::nullopt;
        }
        std::filesystem::permissions(wanted, std::filesystem::perms::owner_all, ec);
    }
    return wanted;
}

SdlPlatform::SdlPlatform()
    : dispatcher_(std::make_shared<LoopDispatcher>()), text_system_(std::make_shared<TextSystem>()) {}

Result<std::shared_ptr<SdlPlatform>> SdlPlatform::create(std::optional<Drawing> forced,
                                                         std::optional<std::filesystem::path> compose_cache) {
    std::optional<std::string> unknown_renderer;
    Drawing drawing;
    if (forced) {
        drawing = *forced;
    } else {
        const char* requested = std::getenv("NUVO_RENDERER");
        DrawingChoice choice =
            choose_drawing(requested ? std::optional<std::string_view>(requested) : std::nullopt, machine_has_gpu());
        drawing = choice.drawing;
        unknown_renderer = std::move(choice.unknown);
    }
    // libX11 reads the compose cache's folder from the environment, and only
    // while SDL starts; the variable is set before and removed after the only
    // other thread then (the desktop's connection, below, which reads the
    // environment too), and children never see it.
    std::optional<std::filesystem::path> compose;
    // libX11 keeps no compose cache for root.
    if (compose_cache && geteuid() != 0) {
        auto env = [](const char* name) -> std::optional<std::string_view> {
            const char* v = std::getenv(name);
            return v ? std::optional<std::string_view>(v) : std::nullopt;
        };
        compose = compose_cache_folder(env("XCOMPOSECACHE"), env("HOME"), *compose_cache);
    }
    if (compose) setenv("XCOMPOSECACHE", compose->c_str(), 1);
    // Window surfaces are X11 shared-memory images; left to itself SDL may
    // stand a GL texture in for them, loading the very driver we avoid.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1");
    // Long compositions arrive whole (SDL_TEXTEDITING_EXT) rather than cut short.
    SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
    // Windows close through their own hooks, so SDL_QUIT only ever means
    // SIGINT or SIGTERM, which end the program.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // Left to itself SDL keeps the screen from blanking and locking for as
    // long as the program runs (asking the desktop over D-Bus at its start);
    // an open window is no reason for that.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    ui::start::mark("sdl hints");
    // The desktop's own connection is made beside SDL's start, not after it.
    std::optional<X11DesktopOpening> desktop;
    if (const char* display = std::getenv("DISPLAY"); display && *display) desktop.emplace(nullptr);
    const int started = SDL_InitSubSystem(SDL_INIT_VIDEO);
    // The connection's thread reads the environment, so it is done before it changes.
    std::unique_ptr<X11Desktop> opened = desktop ? desktop->take() : nullptr;
    ui::start::mark("sdl video");
    if (compose) unsetenv("XCOMPOSECACHE");
    if (started != 0) return fail("sdl: video failed to start: {}", SDL_GetError());
    // SDL's handlers of those signals only queue SDL_QUIT for the loop.
    stop_signals::end_after();
    // With no display SDL falls back to drawing nowhere; a desktop program
    // would then run unseen, so only an explicit SDL_VIDEODRIVER may ask for it.
    if (const char* chosen = SDL_GetCurrentVideoDriver();
        chosen && (std::strcmp(chosen, "offscreen") == 0 || std::strcmp(chosen, "dummy") == 0) &&
        !std::getenv("SDL_VIDEODRIVER")) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return fail("sdl: no display to open windows on (DISPLAY and WAYLAND_DISPLAY name none)");
    }
    auto p = std::shared_ptr<SdlPlatform>(new SdlPlatform());
    p->drawing_ = drawing;
    if (unknown_renderer)
        log::warn(kTarget, "display: NUVO_RENDERER \"{}\" names no way of drawing (gl, software); ignored",
                  *unknown_renderer);
    log::debug(kTarget, "display: drawing with {}", drawing == Drawing::Gpu ? "OpenGL" : "the CPU");
    p->wake_event_ = SDL_RegisterEvents(1);
    uint32_t wake = p->wake_event_;
    // SDL_PushEvent is safe from any thread; the loop only needs to wake up.
    p->dispatcher_->set_wake_hook([wake] {
        SDL_Event e{};
        e.type = wake;
        SDL_PushEvent(&e);
    });
    SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
    // The X events, each just before what SDL makes of it: a key event's
    // modifier state tells AltGr from Alt, which SDL's key event does not.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    SDL_StartTextInput();
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && std::strcmp(driver, "x11") == 0)
        p->start_x11(desktop ? std::move(opened) : X11Desktop::open(nullptr));
    ui::start::mark("x11 desktop");
    return p;
}

void SdlPlatform::start_x11(std::unique_ptr<X11Desktop> desktop) {
    x11_ = std::move(desktop);
    x11_selections_ = std::make_unique<desktop::X11Selections>(desktop::X11Selections::Options{});
    auto env = [](const char* name) -> std::optional<std::string_view> {
        const char* v = std::getenv(name);
        return v && *v ? std::optional<std::string_view>(v) : std::nullopt;
    };
    auto nuvo = env("NUVO_SCALE"), gdk = env("GDK_SCALE");
    std::optional<std::string> resources;
    if (x11_) resources = x11_->resources();
    desktop_scale_ = ui::sdl::desktop_scale(nuvo, gdk, resources);
    log::debug(kTarget, "display: drawing at scale {}", desktop_scale_);
    if (x11_) compositor_running_ = x11_->compositor_running();
    // A scale forced through the environment stays; the desktop's may change.
    const bool forced = nuvo || gdk;
    std::weak_ptr<SdlPlatform> weak = weak_from_this();
    auto dispatcher = dispatcher_;
    x11_watcher_ = X11DesktopWatcher::start(
        nullptr,
        [weak, dispatcher, forced](std::string resources) {
            if (forced) return;
            float scale = ui::sdl::desktop_scale(std::nullopt, std::nullopt, resources);
            dispatcher->dispatch_main([weak, scale] {
                if (auto p = weak.lock()) p->set_desktop_scale(scale);
            });
        },
        [weak, dispatcher](bool running) {
            dispatcher->dispatch_main([weak, running] {
                if (auto p = weak.lock()) p->set_compositor_running(running);
            });
        });
}

void SdlPlatform::set_desktop_scale(float scale) {
    scale = snap_scale(scale);
    if (scale == desktop_scale_) return;
    log::info(kTarget, "display: scale changed from {} to {}", desktop_scale_, scale);
    desktop_scale_ = scale;
    std::vector<SdlWindow*> open;
    for (auto& [id, w] : windows_) open.push_back(w);
    for (SdlWindow* w : open) w->set_pixel_scale(scale);
}

SdlPlatform::~SdlPlatform() {
    x11_selections_.reset();
    x11_watcher_.reset();
    appearance_watcher_.reset();
    dispatcher_->set_wake_hook(nullptr);
    for (GlContext& c : contexts_) {
        if (c.context) {
            SDL_GL_MakeCurrent(c.window, c.context);
            c.renderer.reset();
            SDL_GL_MakeCurrent(nullptr, nullptr);
            SDL_GL_DeleteContext(c.context);
        }
        if (c.window) SDL_DestroyWindow(c.window);
    }
    software_.reset();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void SdlPlatform::run(std::move_only_function<void()> on_launch) {
    quitting_ = false;
    if (!appearance_watcher_)
        appearance_watcher_ = std::make_unique<desktop::AppearanceWatcher>(
            dispatcher_, [this](WindowAppearance a) { set_appearance(a); });
    on_launch();
    while (!quitting_) {
        int timeout = -1;
        if (auto next = dispatcher_->time_to_next_timer())
            timeout = int(std::clamp<int64_t>(std::chrono::ceil<std::chrono::milliseconds>(*next).count(), 0, 1 << 30));
        // The loop sleeps until the soonest frame a window may start.
        std::optional<FramePacer::Clock::duration> frame_wait;
        const auto now = FramePacer::Clock::now();
        const auto hold = key_frame_hold(now);
        for (auto& [id, w] : windows_) {
            if (auto wait = w->frame_wait(now, hold)) frame_wait = std::min(frame_wait.value_or(*wait), *wait);
        }
        if (frame_wait) {
            const int wait = int(std::chrono::ceil<std::chrono::milliseconds>(*frame_wait).count());
            timeout = timeout < 0 ? wait : std::min(timeout, wait);
        }
        SDL_Event event;
        if (wait(event, timeout)) handle(event);
        // The wait has read what the display sent; the rest of the queue is
        // taken without reading it again (each read costs system calls, which
        // an animation pays at every frame).
        run_queued();
    }
}

void SdlPlatform::wait_on_connection() {
    if (x11_connection_ >= 0 || windows_.empty()) return;
    const int fd = x11_connection_of(windows_.begin()->second->sdl_window());
    if (fd < 0) return;
    x11_connection_ = fd;
    // The eventfd wakes the poll below. A job queued before this pushed an SDL
    // event, which the loop takes as a wake-up like any other.
    dispatcher_->set_wake_hook(nullptr);
}

bool SdlPlatform::wait(SDL_Event& event, int timeout_ms) {
    wait_on_connection();
    if (x11_connection_ < 0) return SDL_WaitEventTimeout(&event, timeout_ms) != 0;
    // What the server sent is read into SDL's queue first: Xlib may hold
    // events read while waiting for a reply, which poll would not see.
    SDL_PumpEvents();
    if (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) return true;
    if (timeout_ms == 0) return false;
    pollfd fds[2] = {{x11_connection_, POLLIN, 0}, {dispatcher_->wake_fd(), POLLIN, 0}};
    // A signal cuts the wait short; the pump below turns SIGINT and SIGTERM into SDL_QUIT.
    (void)::poll(fds, 2, timeout_ms);
    SDL_PumpEvents();
    return SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0;
}

void SdlPlatform::pump() {
    SDL_PumpEvents();
    run_queued();
}

void SdlPlatform::run_queued() {
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) handle(event);
    dispatcher_->run_ready();
    draw_due_windows();
}

std::optional<FramePacer::Clock::time_point> SdlPlatform::key_frame_hold(FramePacer::Clock::time_point now) const {
    std::optional<FramePacer::Clock::time_point> hold;
    for (const auto& [id, w] : windows_)
        if (auto until = w->key_holds_until(now)) hold = std::max(hold.value_or(*until), *until);
    return hold;
}

void SdlPlatform::draw_due_windows() {
    bool drew = false;
    // Drawing may open or close windows; walk a copy of the ids.
    std::vector<uint32_t> ids;
    for (auto& [id, w] : windows_) ids.push_back(id);
    // The frames that follow a key first; then the others, which a key's frame
    // still to come holds back (see KeyFrame).
    std::vector<bool> done(ids.size(), false);
    for (bool keys : {true, false}) {
        const auto now = FramePacer::Clock::now();
        const auto hold = keys ? std::nullopt : key_frame_hold(now);
        for (size_t i = 0; i < ids.size(); ++i) {
            SdlWindow* w = window_by_id(ids[i]);
            if (!w || done[i] || w->key_since_frame() != keys) continue;
            if (w->frame_wait(now, hold) == FramePacer::Clock::duration::zero()) {
                done[i] = true;
                w->run_frame();
                drew = true;
            }
        }
    }
    if (drew) text_system_->finish_frame();
}

SdlWindow* SdlPlatform::window_by_id(uint32_t id) const {
    auto it = windows_.find(id);
    return it == windows_.end() ? nullptr : it->second;
}

void SdlPlatform::handle(const SDL_Event& e) {
    if (e.type == wake_event_) return;  // the jobs run after the events
    switch (e.type) {
        case SDL_QUIT:
            log::info(kTarget, "sdl: asked to quit by a signal");
            quit();
            return;
        case SDL_DROPBEGIN: dropping_.clear(); return;
        case SDL_DROPFILE:
        case SDL_DROPTEXT:
            if (e.drop.file) {
                if (e.type == SDL_DROPFILE) dropping_.emplace_back(e.drop.file);
                SDL_free(e.drop.file);
            }
            return;
        case SDL_DROPCOMPLETE:
            if (SdlWindow* w = window_by_id(e.drop.windowID)) w->deliver_drop(std::move(dropping_));
            dropping_.clear();
            return;
        case SDL_SYSWMEVENT: x11_key_ = x11_key(e); return;
        default: break;
    }
    uint32_t id = 0;
    switch (e.type) {
        case SDL_WINDOWEVENT: id = e.window.windowID; break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const std::optional<X11Key> seen = std::exchange(x11_key_, std::nullopt);
            const X11Key x = seen.value_or(X11Key{});
            SDL_Event key = e;
            // AltGr types characters and is no Alt; SDL marks Mode_switch, the
            // other AltGr, with KMOD_MODE.
            if (x.altgr_only && (e.key.keysym.mod & KMOD_ALT) != 0)
                key.key.keysym.mod = uint16_t((key.key.keysym.mod & ~KMOD_ALT) | KMOD_MODE);
            // SDL counts the locks by the lock keys it saw pressed, and misses
            // a lock set while another window had the keyboard, or by another
            // client; the server's word for this key stands.
            if (seen)
                key.key.keysym.mod = uint16_t((key.key.keysym.mod & ~(KMOD_NUM | KMOD_CAPS)) |
                                              (x.num_lock ? KMOD_NUM : 0) | (x.caps_lock ? KMOD_CAPS : 0));
            if (SdlWindow* w = window_by_id(e.key.windowID)) w->handle_key(key, x);
            return;
        }
        case SDL_TEXTINPUT: id = e.text.windowID; break;
        case SDL_TEXTEDITING: id = e.edit.windowID; break;
        case SDL_TEXTEDITING_EXT:
            if (SdlWindow* w = window_by_id(e.editExt.windowID)) w->handle(e);
            SDL_free(e.editExt.text);  // the receiver of the event owns it
            return;
        case SDL_MOUSEMOTION: id = e.motion.windowID; break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: id = e.button.windowID; break;
        case SDL_MOUSEWHEEL: id = e.wheel.windowID; break;
        default: return;
    }
    if (SdlWindow* w = window_by_id(id)) w->handle(e);
}

Result<SdlPlatform::GlContext*> SdlPlatform::ensure_renderer(std::optional<unsigned long> alpha_visual) {
    GlContext& c = contexts_[alpha_visual ? 1 : 0];
    if (c.renderer) return &c;
    if (!c.window) {
        SDL_SetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID, alpha_visual ? std::to_string(*alpha_visual).c_str() : "");
        c.window = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        SDL_SetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID, "");
        if (!c.window) return fail("sdl: no window for the OpenGL context: {}", SDL_GetError());
    }
    if (!c.context) {
        c.context =
            alpha_visual ? create_gl_context_for_visual(c.window, *alpha_visual) : SDL_GL_CreateContext(c.window);
        if (!c.context) return fail("sdl: no OpenGL 3.3 core context: {}", SDL_GetError());
    }
    SDL_GL_MakeCurrent(c.window, c.context);
    SDL_GL_SetSwapInterval(0);
    auto r = gpu::Renderer::create(text_system_, assets_, &SDL_GL_GetProcAddress);
    if (!r) return std::unexpected(r.error());
    c.renderer = std::move(*r);
    return &c;
}

gpu::SoftwareRenderer& SdlPlatform::software_renderer() {
    if (!software_) software_ = std::make_unique<gpu::SoftwareRenderer>(text_system_, assets_);
    return *software_;
}

Result<std::unique_ptr<PlatformWindow>> SdlPlatform::open_window(const WindowOptions& o) {
    if (!(o.size.width > 0) || !(o.size.height > 0))
        return fail("window: size {}x{} is empty", o.size.width, o.size.height);
    // Every window draws with the one shared context, so all must have its pixel format.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_SetHint(SDL_HINT_WINDOW_NO_ACTIVATION_WHEN_SHOWN, o.focus ? "0" : "1");
    // A see-through window needs a visual with alpha, chosen before it exists.
    auto pick_visual = [&] {
        VisualChoice visual;
        if (o.background != WindowBackground::Opaque && x11_ && !alpha_failed_)
            visual = choose_visual(o.background, x11_->argb_visual(drawing_ == Drawing::Gpu));
        else if (o.background != WindowBackground::Opaque)
            visual.opaque_fallback = true;
        if (visual.opaque_fallback && !told_opaque_) {
            told_opaque_ = true;
            log::info(kTarget, "window: the display offers no visual with alpha; see-through windows stay opaque");
        }
        return visual;
    };
    VisualChoice visual = pick_visual();

    // A window with a class is made hidden and shown once the class is set,
    // since window managers read it when the window is mapped.
    const bool classed = identity_ && x11_;
    uint32_t flags = SDL_WINDOW_ALLOW_HIGHDPI;
    if (!o.show || classed) flags |= SDL_WINDOW_HIDDEN;
    if (o.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (!o.decorations) flags |= SDL_WINDOW_BORDERLESS;
    if (o.kind == WindowKind::Utility) flags |= SDL_WINDOW_UTILITY | SDL_WINDOW_ALWAYS_ON_TOP | SDL_WINDOW_SKIP_TASKBAR;
    // X11 sizes windows in device pixels.
    float px = desktop_scale_;
    auto dev = [px](float v) { return int(std::lround(v * px)); };
    int x = o.position ? dev(o.position->x) : int(SDL_WINDOWPOS_UNDEFINED);
    int y = o.position ? dev(o.position->y) : int(SDL_WINDOWPOS_UNDEFINED);
    // Makes the window and a context that draws into it; an error leaves nothing behind.
    auto make = [&](std::optional<VisualId> vis) -> Result<std::unique_ptr<SdlWindow>> {
        const bool gpu = drawing_ == Drawing::Gpu;
        SDL_SetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID, vis ? std::to_string(*vis).c_str() : "");
        SDL_Window* sdl = SDL_CreateWindow(o.title.c_str(), x, y, dev(o.size.width), dev(o.size.height),
                                           gpu ? flags | SDL_WINDOW_OPENGL : flags);
        SDL_SetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID, "");
        if (!sdl) return fail("window: SDL cannot open \"{}\": {}", o.title, SDL_GetError());
        if (o.min_size) SDL_SetWindowMinimumSize(sdl, dev(o.min_size->width), dev(o.min_size->height));
        set_x11_title(sdl, o.title);
        if (classed) {
            x11_->set_window_class(x11_window_of(sdl), identity_->id, identity_->name);
            if (o.show) SDL_ShowWindow(sdl);
        }
        auto window = std::make_unique<SdlWindow>(*this, sdl, o, px, vis, gpu ? Drawing::Gpu : Drawing::Software);
        windows_[SDL_GetWindowID(sdl)] = window.get();
        if (!gpu) return window;
        if (auto r = ensure_renderer(vis); !r)
            return std::unexpected(r.error().context(fmt::format("window: \"{}\" cannot draw", o.title)));
        return window;
    };
    auto window = make(visual.visual);
    if (!window && visual.visual) {
        // No window or context with alpha: an opaque window beats none, and
        // later see-through windows go straight to opaque.
        alpha_failed_ = true;
        log::warn(kTarget, "window: no see-through window can be made ({}); \"{}\" and later ones open opaque",
                  window.error().alternate(), o.title);
        window = make(std::nullopt);
    }
    if (!window && drawing_ == Drawing::Gpu) {
        // A display without usable OpenGL still shows windows drawn with the CPU.
        log::warn(kTarget, "window: OpenGL cannot draw \"{}\" ({}); windows are drawn with the CPU from now on",
                  o.title, window.error().alternate());
        drawing_ = Drawing::Software;
        alpha_failed_ = false;
        visual = pick_visual();
        window = make(visual.visual);
        if (!window && visual.visual) {
            alpha_failed_ = true;
            window = make(std::nullopt);
        }
    }
    if (!window) return std::unexpected(window.error());
    // A blurred background asks the compositor for its blur from the start.
    if (o.background == WindowBackground::Blurred && !(*window)->set_blur_behind(true))
        log::debug(kTarget, "window: \"{}\" asks for a blur the desktop does not offer", o.title);
    log::debug(kTarget, "window: opened \"{}\" at {}x{}", o.title, o.size.width, o.size.height);
    return std::unique_ptr<PlatformWindow>(std::move(*window));
}

void SdlPlatform::set_compositor_running(bool running) {
    if (running == compositor_running_) return;
    compositor_running_ = running;
    if (running)
        log::info(kTarget, "window: a compositor started; see-through windows show what lies behind them");
    else
        log::info(kTarget, "window: the compositor stopped; see-through windows draw opaque");
    for (auto& [id, w] : windows_)
        if (w->has_alpha_visual()) w->request_frame();
}

void SdlPlatform::set_app_identity(const AppIdentity& identity) {
    identity_ = identity;
    // SDL names the application with it where it talks to the desktop itself
    // (the screen saver inhibition over D-Bus).
    SDL_SetHint(SDL_HINT_APP_NAME, identity.name.c_str());
}

std::vector<Display> SdlPlatform::displays() const {
    std::vector<Display> out;
    int n = SDL_GetNumVideoDisplays();
    for (int i = 0; i < n; ++i) {
        SDL_Rect b, u;
        if (SDL_GetDisplayBounds(i, &b) != 0) continue;
        if (SDL_GetDisplayUsableBounds(i, &u) != 0) u = b;
        float k = 1 / desktop_scale_;
        out.push_back(Display{uint32_t(i),
                              {{float(b.x) * k, float(b.y) * k}, {float(b.w) * k, float(b.h) * k}},
                              {{float(u.x) * k, float(u.y) * k}, {float(u.w) * k, float(u.h) * k}},
                              desktop_scale_});
    }
    return out;
}

std::optional<Display> SdlPlatform::primary_display() const {
    auto all = displays();
    if (all.empty()) return std::nullopt;
    return all.front();
}

Point SdlPlatform::mouse_location() const {
    int x = 0, y = 0;
    SDL_GetGlobalMouseState(&x, &y);
    return {float(x) / desktop_scale_, float(y) / desktop_scale_};
}

void SdlPlatform::write_to_clipboard(const std::string& text) {
    // SDL would put the whole text in one request, which the server refuses
    // past its largest, and X11's default answer to that ends the program.
    if (x11_selections_) {
        x11_selections_->own(desktop::Selection::Clipboard, text);
        return;
    }
    if (SDL_SetClipboardText(text.c_str()) != 0) log::warn(kTarget, "clipboard: cannot write: {}", SDL_GetError());
}

ClipboardReading SdlPlatform::read_clipboard(std::function<void(ClipboardRead)> done) {
    if (x11_selections_) return x11_selections_->read(desktop::Selection::Clipboard, std::move(done));
    done(clipboard_read_of(read_from_clipboard().value_or(std::string())));
    return {};
}

std::optional<std::string> SdlPlatform::read_from_clipboard() {
    if (!SDL_HasClipboardText()) return std::nullopt;
    char* text = SDL_GetClipboardText();
    if (!text) return std::nullopt;
    std::string out(text);
    SDL_free(text);
    if (out.empty()) return std::nullopt;
    return out;
}

void SdlPlatform::write_to_primary(const std::string& text) {
    if (x11_selections_) {
        x11_selections_->own(desktop::Selection::Primary, text);
        return;
    }
    if (SDL_SetPrimarySelectionText(text.c_str()) != 0)
        log::warn(kTarget, "clipboard: cannot write the primary selection: {}", SDL_GetError());
}

std::optional<std::string> SdlPlatform::read_from_primary() {
    if (!SDL_HasPrimarySelectionText()) return std::nullopt;
    char* text = SDL_GetPrimarySelectionText();
    if (!text) return std::nullopt;
    std::string out(text);
    SDL_free(text);
    if (out.empty()) return std::nullopt;
    return out;
}

void SdlPlatform::set_asset_source(std::shared_ptr<const AssetSource> assets) {
    assets_ = assets;
    if (software_) software_->set_asset_source(assets);
    for (GlContext& c : contexts_)
        if (c.renderer) {
            SDL_GL_MakeCurrent(c.window, c.context);
            c.renderer->set_asset_source(assets);
        }
}

std::shared_ptr<desktop::GioThread> SdlPlatform::gio_thread() {
    if (!gio_) gio_ = std::make_shared<desktop::GioThread>();
    return gio_;
}

void SdlPlatform::set_appearance(WindowAppearance appearance) {
    if (appearance == appearance_) return;
    appearance_ = appearance;
    if (on_appearance_) on_appearance_();
    std::vector<SdlWindow*> open;
    for (auto& [id, w] : windows_) open.push_back(w);
    for (SdlWindow* w : open) w->appearance_changed();
}

}  // namespace ui::sdl
