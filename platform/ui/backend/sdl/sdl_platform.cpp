#include "ui/backend/sdl/sdl_platform.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>

#include "ui/app/log.h"
#include "ui/backend/sdl/sdl_window.h"
#include "ui/desktop/appearance.h"
#include "ui/desktop/gio_thread.h"
#include "ui/gpu/renderer.h"
#include "ui/text/text_system.h"

namespace ui::sdl {

namespace {
constexpr std::string_view kTarget = "ui::backend::sdl";
// Frames of animating windows are paced to about 60 per second; the loop
// sleeps between them.
constexpr uint64_t kFrameMs = 16;
}  // namespace

SdlPlatform::SdlPlatform()
    : dispatcher_(std::make_shared<LoopDispatcher>()), text_system_(std::make_shared<TextSystem>()) {}

Result<std::shared_ptr<SdlPlatform>> SdlPlatform::create() {
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail("sdl: video failed to start: {}", SDL_GetError());
    auto p = std::shared_ptr<SdlPlatform>(new SdlPlatform());
    p->wake_event_ = SDL_RegisterEvents(1);
    uint32_t wake = p->wake_event_;
    // SDL_PushEvent is safe from any thread; the loop only needs to wake up.
    p->dispatcher_->set_wake_hook([wake] {
        SDL_Event e{};
        e.type = wake;
        SDL_PushEvent(&e);
    });
    SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
    SDL_StartTextInput();
    return p;
}

SdlPlatform::~SdlPlatform() {
    appearance_watcher_.reset();
    dispatcher_->set_wake_hook(nullptr);
    if (gl_context_) {
        SDL_GL_MakeCurrent(context_window_, gl_context_);
        renderer_.reset();
        SDL_GL_MakeCurrent(nullptr, nullptr);
        SDL_GL_DeleteContext(gl_context_);
    }
    if (context_window_) SDL_DestroyWindow(context_window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void SdlPlatform::run(std::move_only_function<void()> on_launch) {
    quitting_ = false;
    if (!appearance_watcher_)
        appearance_watcher_ = std::make_unique<desktop::AppearanceWatcher>(
            gio_thread(), dispatcher_, [this](WindowAppearance a) { set_appearance(a); });
    on_launch();
    while (!quitting_) {
        int timeout = -1;
        if (auto next = dispatcher_->time_to_next_timer())
            timeout = int(std::clamp<int64_t>(std::chrono::ceil<std::chrono::milliseconds>(*next).count(), 0, 1 << 30));
        bool frames_due = std::any_of(windows_.begin(), windows_.end(), [](auto& w) { return w.second->wants_frame(); });
        if (frames_due) {
            uint64_t since = SDL_GetTicks64() - last_frame_ms_;
            int wait = since >= kFrameMs ? 0 : int(kFrameMs - since);
            timeout = timeout < 0 ? wait : std::min(timeout, wait);
        }
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, timeout)) handle(event);
        pump();
    }
}

void SdlPlatform::pump() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) handle(event);
    dispatcher_->run_ready();
    if (SDL_GetTicks64() - last_frame_ms_ >= kFrameMs) draw_due_windows();
}

void SdlPlatform::draw_due_windows() {
    bool drew = false;
    // Drawing may open or close windows; walk a copy of the ids.
    std::vector<uint32_t> ids;
    for (auto& [id, w] : windows_) ids.push_back(id);
    for (uint32_t id : ids) {
        SdlWindow* w = window_by_id(id);
        if (w && w->wants_frame()) {
            w->run_frame();
            drew = true;
        }
    }
    if (drew) {
        last_frame_ms_ = SDL_GetTicks64();
        text_system_->finish_frame();
    }
}

SdlWindow* SdlPlatform::window_by_id(uint32_t id) const {
    auto it = windows_.find(id);
    return it == windows_.end() ? nullptr : it->second;
}

void SdlPlatform::handle(const SDL_Event& e) {
    if (e.type == wake_event_) return;  // the jobs run after the events
    switch (e.type) {
        case SDL_QUIT: return;  // windows close one by one through their hooks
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
        default: break;
    }
    uint32_t id = 0;
    switch (e.type) {
        case SDL_WINDOWEVENT: id = e.window.windowID; break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: id = e.key.windowID; break;
        case SDL_TEXTINPUT: id = e.text.windowID; break;
        case SDL_TEXTEDITING: id = e.edit.windowID; break;
        case SDL_MOUSEMOTION: id = e.motion.windowID; break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: id = e.button.windowID; break;
        case SDL_MOUSEWHEEL: id = e.wheel.windowID; break;
        default: return;
    }
    if (SdlWindow* w = window_by_id(id)) w->handle(e);
}

Result<void> SdlPlatform::ensure_renderer() {
    if (renderer_) return {};
    if (!context_window_) {
        context_window_ = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!context_window_) return fail("sdl: no window for the OpenGL context: {}", SDL_GetError());
    }
    if (!gl_context_) {
        gl_context_ = SDL_GL_CreateContext(context_window_);
        if (!gl_context_) return fail("sdl: no OpenGL 3.3 core context: {}", SDL_GetError());
    }
    SDL_GL_MakeCurrent(context_window_, gl_context_);
    SDL_GL_SetSwapInterval(0);
    auto r = gpu::Renderer::create(text_system_, assets_);
    if (!r) return std::unexpected(r.error());
    renderer_ = std::move(*r);
    return {};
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

    uint32_t flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (!o.show) flags |= SDL_WINDOW_HIDDEN;
    if (o.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (!o.decorations) flags |= SDL_WINDOW_BORDERLESS;
    if (o.kind == WindowKind::Utility)
        flags |= SDL_WINDOW_UTILITY | SDL_WINDOW_ALWAYS_ON_TOP | SDL_WINDOW_SKIP_TASKBAR;
    int x = o.position ? int(o.position->x) : int(SDL_WINDOWPOS_UNDEFINED);
    int y = o.position ? int(o.position->y) : int(SDL_WINDOWPOS_UNDEFINED);
    SDL_Window* sdl = SDL_CreateWindow(o.title.c_str(), x, y, int(o.size.width), int(o.size.height), flags);
    if (!sdl) return fail("window: SDL cannot open \"{}\": {}", o.title, SDL_GetError());
    if (o.min_size) SDL_SetWindowMinimumSize(sdl, int(o.min_size->width), int(o.min_size->height));
    auto window = std::make_unique<SdlWindow>(*this, sdl, o);
    windows_[SDL_GetWindowID(sdl)] = window.get();
    if (auto r = ensure_renderer(); !r)
        return std::unexpected(r.error().context(fmt::format("window: \"{}\" cannot draw", o.title)));
    log::debug(kTarget, "window: opened \"{}\" at {}x{}", o.title, o.size.width, o.size.height);
    return std::unique_ptr<PlatformWindow>(std::move(window));
}

std::vector<Display> SdlPlatform::displays() const {
    std::vector<Display> out;
    int n = SDL_GetNumVideoDisplays();
    for (int i = 0; i < n; ++i) {
        SDL_Rect b, u;
        if (SDL_GetDisplayBounds(i, &b) != 0) continue;
        if (SDL_GetDisplayUsableBounds(i, &u) != 0) u = b;
        out.push_back(Display{uint32_t(i),
                              {{float(b.x), float(b.y)}, {float(b.w), float(b.h)}},
                              {{float(u.x), float(u.y)}, {float(u.w), float(u.h)}},
                              1});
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
    return {float(x), float(y)};
}

void SdlPlatform::write_to_clipboard(const std::string& text) {
    if (SDL_SetClipboardText(text.c_str()) != 0)
        log::warn(kTarget, "clipboard: cannot write: {}", SDL_GetError());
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
    if (renderer_) renderer_->set_asset_source(std::move(assets));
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
