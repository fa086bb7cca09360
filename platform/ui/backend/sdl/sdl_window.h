#pragma once
// One SDL window, drawn with the platform's OpenGL context for its visual or
// with the CPU into SDL's window surface. It turns
// SDL's events into PlatformInput, keeps the text-input (IME) rectangle at the
// caret, and emulates window moves and resizes with the pointer, which SDL2
// has no call for.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "ui/backend/sdl/frame_pacer.h"
#include "ui/backend/sdl/x11_keys.h"
#include "ui/backend/window_callbacks.h"
#include "ui/base/color.h"
#include "ui/base/platform_window.h"
#include "ui/gpu/software_renderer.h"

struct SDL_Window;
struct SDL_Surface;
union SDL_Event;

namespace ui::sdl {

class SdlPlatform;
enum class Drawing : uint8_t;

class SdlWindow final : public WindowCallbacks {
public:
    // `pixel_scale`: device pixels per logical pixel where SDL's window
    // coordinates are device pixels (X11). `alpha_visual`: the window was made
    // with a visual whose alpha the compositor uses. `drawing`: the window was
    // made for OpenGL, or has no GL and is drawn with the CPU.
    SdlWindow(SdlPlatform& platform, SDL_Window* window, const WindowOptions& options, float pixel_scale,
              std::optional<unsigned long> alpha_visual, Drawing drawing);
    ~SdlWindow() override;

    Bounds bounds() const override;
    Size content_size() const override;
    float scale_factor() const override;
    bool is_active() const override;
    bool is_visible() const override;
    bool is_maximized() const override;
    bool is_fullscreen() const override;
    bool is_minimized() const override;
    WindowAppearance appearance() const override;
    std::optional<Display> display() const override;
    Point mouse_position() const override;
    Modifiers modifiers() const override;
    bool has_decorations() const override { return options_.decorations; }

    void set_title(const std::string& title) override;
    void activate() override;
    void minimize() override;
    void zoom() override;
    void toggle_fullscreen() override;
    void resize(Size size) override;
    void move_to(Point screen_position) override;
    void set_background(WindowBackground background) override;
    void set_base_color(Rgba color) override;
    bool set_blur_behind(bool on) override;
    bool can_blur_behind() const override;
    void start_window_move() override;
    void start_window_resize(ResizeEdge edge) override;
    void title_bar_double_click() override { zoom(); }
    void set_cursor(CursorStyle style) override;
    void request_close() override;

    void set_input_handler(std::shared_ptr<PlatformInputHandler> h) override { input_handler_ = std::move(h); }
    std::shared_ptr<PlatformInputHandler> input_handler() const override { return input_handler_; }
    void clear_composition() override;

    Result<void> draw(Scene& scene) override;
    void request_frame() override { frame_requested_ = true; }
    void on_uncomposited_frame(FrameAlphaFn cb) override { on_frame_alpha_ = std::move(cb); }

    // --- used by the platform's loop ---
    SDL_Window* sdl_window() const { return window_; }
    void handle(const SDL_Event& event);
    // A key event with what the window system told of it besides: the
    // character Shift alone makes of the key on the current layout, and the
    // main block's key a keypad key stands for.
    void handle_key(const SDL_Event& event, const X11Key& x);
    void deliver_drop(std::vector<std::string> paths);
    void appearance_changed();
    bool wants_frame() const { return frame_requested_ && !closed_; }
    // How long the frame this window asked for waits from `now`; none when it
    // asked for none. The first frame after a key starts at once: it is most
    // likely the one that shows what the key did (the program's echo), which
    // should not wait out the gap after a frame an animation drew just before;
    // so does the second, shortly after the key, when the first came before
    // the echo.
    // Other frames keep their pace and wait out `hold`, another window's key
    // frame still to come (see KeyFrame).
    std::optional<FramePacer::Clock::duration> frame_wait(
        FramePacer::Clock::time_point now, std::optional<FramePacer::Clock::time_point> hold = std::nullopt) const {
        if (!wants_frame()) return std::nullopt;
        if (key_.since_frame() || key_.echo_due(now)) return FramePacer::Clock::duration::zero();
        return held(pacer_.wait(now), hold, now);
    }
    bool key_since_frame() const { return key_.since_frame(); }
    // Until when this window's key holds the other windows' frames.
    std::optional<FramePacer::Clock::time_point> key_holds_until(FramePacer::Clock::time_point now) const {
        return closed_ ? std::nullopt : key_.holds_until(now);
    }
    void run_frame();
    // The desktop's scale changed: report the new size and scale and redraw.
    void set_pixel_scale(float scale);
    bool has_alpha_visual() const { return alpha_visual_.has_value(); }
    bool drawn_by_cpu() const { return software_; }
    // The desktop shows through what the scene leaves uncovered: an alpha
    // visual, a background that is not opaque, and a compositor running now.
    bool see_through() const;
    // The X11 window id; 0 on other video drivers.
    unsigned long x11_window() const override;
    // The caret rectangle last given to the input method, window pixels.
    struct TextInputRect {
        int x = 0, y = 0, w = 0, h = 0;
        friend bool operator==(const TextInputRect&, const TextInputRect&) = default;
    };
    std::optional<TextInputRect> text_input_rect() const { return text_input_rect_; }

private:
    Point logical(float x, float y) const { return {x / pixel_scale_, y / pixel_scale_}; }
    bool deliver(const PlatformInput& input);
    void handle_window_event(const SDL_Event& event);
    // A composition update (empty text: the composition ended without a commit).
    void compose(std::string_view text, int start, int length);
    // Tells the input method where the focused element's caret is.
    void update_text_input_rect();
    void follow_pointer_drag();
    void close_now();
    // Starts backing a large window surface with memory on `warming_`.
    void warm_surface();
    Result<void> draw_with_cpu(Scene& scene, Rgba clear, bool keep_alpha);
    // Into a 32-bit BGRA window surface, drawing and showing only what changed.
    Result<void> draw_changes_with_cpu(Scene& scene, SDL_Surface* surface, Rgba clear, bool keep_alpha);
    Result<void> draw_with_gl(Scene& scene, Rgba clear, bool keep_alpha);
    // Hands the frame's alpha to on_frame_alpha_ (see on_uncomposited_frame).
    void report_alpha(const uint8_t* pixels, uint32_t width, uint32_t height, size_t stride, bool bottom_up);

    SdlPlatform& platform_;
    SDL_Window* window_;
    WindowOptions options_;
    float pixel_scale_;
    std::optional<unsigned long> alpha_visual_;
    Rgba base_color_ = Rgba::black();
    bool software_ = false;
    // Where the CPU draws when the window surface is not 32-bit BGRA.
    SDL_Surface* staging_ = nullptr;
    // The window surface's pixels last backed with memory ahead of drawing.
    void* prefaulted_ = nullptr;
    // Backs a new window's surface with memory while its first scene is built;
    // joined before anything draws into the surface or frees it.
    std::thread warming_;
    bool painted_once_ = false;  // for the start's marks
    // What the window surface holds, so a frame draws and shows only what changed.
    gpu::FrameMemory cpu_frame_;
    // Whether OpenGL frames are shown a part at a time from a back buffer
    // that is never swapped (GLX_MESA_copy_sub_buffer); asked at the first.
    std::optional<bool> gl_sub_buffers_;
    // What that back buffer holds, so a frame draws and shows only what changed.
    gpu::FrameMemory gl_frame_;
    // The X server lost the window's pixels (it was exposed): the next frame shows all of it.
    bool show_all_ = true;
    bool closed_ = false;
    bool frame_requested_ = true;
    // The keys that went down since the last frame started.
    KeyFrame key_;
    // Paced at the interval the window was opened with, else at kFramePeriod.
    FramePacer pacer_;
    std::shared_ptr<PlatformInputHandler> input_handler_;
    std::optional<TextInputRect> text_input_rect_;
    std::optional<uint8_t> pressed_button_;
    // A move or resize that follows the pointer while its button is held.
    enum class Drag : uint8_t { None, Move, Resize };
    Drag drag_ = Drag::None;
    ResizeEdge drag_edge_ = ResizeEdge::Right;
    int drag_start_x_ = 0, drag_start_y_ = 0;  // pointer on screen
    Bounds drag_start_bounds_;

    FrameAlphaFn on_frame_alpha_;
    std::vector<uint8_t> frame_alpha_;
    bool reported_alpha_ = false;  // the last frame's alpha went to on_frame_alpha_
};

}  // namespace ui::sdl
