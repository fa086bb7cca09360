#pragma once
// Windows with no display, for tests. They keep the state a real window would
// report, take synthetic input from the test, and render each drawn scene into
// an image through EGL surfaceless (when the machine has it; otherwise drawing
// only counts frames and last_frame() stays empty).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/backend/headless/egl_context.h"
#include "ui/backend/window_callbacks.h"
#include "ui/base/clipboard.h"
#include "ui/base/platform_window.h"

namespace ui::gpu {
class Renderer;
}

namespace ui::headless {

class HeadlessWindowPlatform;

class HeadlessWindow final : public WindowCallbacks {
public:
    HeadlessWindow(HeadlessWindowPlatform& platform, const WindowOptions& options);
    ~HeadlessWindow() override;

    // --- PlatformWindow ---
    Bounds bounds() const override { return bounds_; }
    Size content_size() const override { return bounds_.size; }
    float scale_factor() const override { return scale_; }
    bool is_active() const override { return active_; }
    bool is_visible() const override { return visible_ && !closed_; }
    bool is_maximized() const override { return maximized_; }
    bool is_fullscreen() const override { return fullscreen_; }
    bool is_minimized() const override { return minimized_; }
    WindowAppearance appearance() const override;
    std::optional<Display> display() const override;
    Point mouse_position() const override { return mouse_; }
    Modifiers modifiers() const override { return modifiers_; }
    bool has_decorations() const override { return options_.decorations; }
    Tiling tiling() const override { return tiling_; }
    WindowControlsOffered window_controls() const override { return controls_; }
    void set_client_inset(float inset) override { client_inset_ = inset; }

    void set_title(const std::string& title) override { options_.title = title; }
    void activate() override { simulate_active(true); }
    void minimize() override { minimized_ = true; }
    void zoom() override;
    void toggle_fullscreen() override;
    void resize(Size size) override { simulate_resize(size); }
    void move_to(Point p) override;
    void set_background(WindowBackground b) override {
        if (b != WindowBackground::Blurred) blur_behind_ = false;
        options_.background = b;
    }
    void set_base_color(Rgba color) override;
    bool set_blur_behind(bool on) override;
    bool can_blur_behind() const override;
    void start_window_move() override { ++window_moves_; }
    void start_window_resize(ResizeEdge edge) override { last_resize_edge_ = edge; }
    void title_bar_double_click() override {
        ++double_clicks_;
        zoom();
    }
    void set_cursor(CursorStyle style) override { cursor_ = style; }
    void request_close() override { simulate_close_request(); }

    void set_input_handler(std::shared_ptr<PlatformInputHandler> h) override { input_handler_ = std::move(h); }
    std::shared_ptr<PlatformInputHandler> input_handler() const override { return input_handler_; }
    void clear_composition() override { ++compositions_cleared_; }
    // How often a field asked the input method to drop its composition.
    int compositions_cleared() const { return compositions_cleared_; }

    Result<void> draw(Scene& scene) override;
    void request_frame() override { frame_requested_ = true; }

    // --- driving it from a test ---
    // Delivers input as the platform would; returns whether it was handled. A key
    // down that is not handled and types text commits that text to the input handler.
    bool simulate_input(const PlatformInput& input);
    // An input method commits text, or shows a composition.
    void simulate_text_input(const std::string& text);
    void simulate_composition(const std::string& text, std::optional<ByteRange> selected = std::nullopt);
    void simulate_resize(Size size);
    void simulate_scale_factor(float scale);
    void simulate_active(bool active);
    void simulate_hover(bool hovered);
    // The user asks to close; returns whether the window closed.
    bool simulate_close_request();
    // Calls the frame callback when a frame was requested (as a display's vsync would).
    bool simulate_frame();

    void set_mouse_position(Point p) { mouse_ = p; }
    void simulate_tiling(Tiling tiling) { tiling_ = tiling; }
    void simulate_window_controls(WindowControlsOffered offered) { controls_ = offered; }
    float client_inset() const { return client_inset_; }
    int title_bar_double_clicks() const { return double_clicks_; }
    void set_modifiers(Modifiers m) { modifiers_ = m; }

    const std::string& title() const { return options_.title; }
    // Whether the window asks the compositor to blur behind it now.
    bool blur_behind() const { return blur_behind_; }
    const WindowOptions& options() const { return options_; }
    CursorStyle cursor() const { return cursor_; }
    bool frame_requested() const { return frame_requested_; }
    bool closed() const { return closed_; }
    int window_moves() const { return window_moves_; }
    std::optional<ResizeEdge> last_resize_edge() const { return last_resize_edge_; }
    size_t frames_drawn() const { return frames_drawn_; }
    // The last drawn frame, when the machine can render offscreen.
    const std::optional<RgbaImage>& last_frame() const { return last_frame_; }

private:
    HeadlessWindowPlatform& platform_;
    WindowOptions options_;
    Bounds bounds_;
    float scale_ = 1;
    bool active_ = false;
    bool visible_ = true;
    bool maximized_ = false;
    bool fullscreen_ = false;
    bool minimized_ = false;
    bool closed_ = false;
    bool frame_requested_ = true;
    Bounds restored_;
    Point mouse_;
    Modifiers modifiers_;
    CursorStyle cursor_ = CursorStyle::Arrow;
    int window_moves_ = 0;
    int double_clicks_ = 0;
    Tiling tiling_;
    WindowControlsOffered controls_;
    float client_inset_ = 0;
    std::optional<ResizeEdge> last_resize_edge_;
    size_t frames_drawn_ = 0;
    std::optional<RgbaImage> last_frame_;
    std::shared_ptr<PlatformInputHandler> input_handler_;
    int compositions_cleared_ = 0;
    bool blur_behind_ = false;
    Rgba base_color_ = Rgba::black();

    friend class HeadlessWindowPlatform;
};

class HeadlessWindowPlatform : public WindowPlatform {
public:
    HeadlessWindowPlatform();
    ~HeadlessWindowPlatform() override;

    Result<std::unique_ptr<PlatformWindow>> open_window(const WindowOptions& options) override;
    std::vector<Display> displays() const override { return {display_}; }
    std::optional<Display> primary_display() const override { return display_; }
    Point mouse_location() const override { return mouse_location_; }
    void write_to_clipboard(const std::string& text) override { clipboard_ = text; }
    std::optional<std::string> read_from_clipboard() override { return clipboard_; }
    ClipboardReading read_clipboard(std::function<void(ClipboardRead)> done) override;
    void write_to_primary(const std::string& text) override { primary_ = text; }
    std::optional<std::string> read_from_primary() override { return primary_; }
    WindowAppearance appearance() const override { return appearance_; }
    void on_appearance_changed(std::function<void()> cb) override { on_appearance_ = std::move(cb); }
    std::shared_ptr<TextSystem> text_system() override { return text_system_; }
    void set_asset_source(std::shared_ptr<const AssetSource> assets) override;
    void set_app_identity(const AppIdentity& identity) override { identity_ = identity; }

    // --- driving it from a test ---
    // The identity the application gave, if any.
    const std::optional<AppIdentity>& app_identity() const { return identity_; }
    // Whether windows may ask the compositor for a blur (a desktop that offers one).
    void set_blur_behind_offered(bool offered) { blur_offered_ = offered; }
    // Whether a compositor runs (it does at first). With one, a frame holds
    // only what the scene paints, over nothing; without one, each window's base
    // colour is under the scene, as a screen without a compositor shows it.
    // Every window is asked for a frame when it changes.
    void simulate_compositor(bool running);
    void set_display(Display display) { display_ = display; }
    void set_mouse_location(Point p) { mouse_location_ = p; }
    // Changes the desktop's appearance and tells the platform's and every window's observers.
    void simulate_appearance(WindowAppearance appearance);
    // The windows opened and not yet destroyed, oldest first.
    const std::vector<HeadlessWindow*>& windows() const { return windows_; }
    // While held, reads of the clipboard wait (an owner slow to answer) until
    // answered, or given up by their asker.
    void hold_clipboard_reads(bool held) { hold_reads_ = held; }
    // Answers the reads that wait with the clipboard's text as it is then;
    // how many there were.
    std::size_t answer_clipboard_reads();
    // Answers the reads that wait with `got` (an owner that failed them).
    std::size_t answer_clipboard_reads(const ClipboardRead& got);
    // Why offscreen rendering is unavailable, when it is.
    const std::optional<std::string>& render_error() const { return render_error_; }

private:
    friend class HeadlessWindow;
    // The renderer on the shared offscreen context, made on first use; null
    // when EGL surfaceless is unavailable.
    gpu::Renderer* renderer();

    Display display_{0, {{0, 0}, {1920, 1080}}, {{0, 0}, {1920, 1040}}, 1};
    Point mouse_location_;
    std::optional<std::string> clipboard_;
    std::optional<std::string> primary_;
    bool hold_reads_ = false;
    // The reads that wait, by the number of each; shared with their holds.
    struct HeldReads {
        uint64_t next = 0;
        std::map<uint64_t, std::function<void(ClipboardRead)>> waiting;
    };
    std::shared_ptr<HeldReads> held_reads_ = std::make_shared<HeldReads>();
    WindowAppearance appearance_ = WindowAppearance::Light;
    std::function<void()> on_appearance_;
    std::shared_ptr<TextSystem> text_system_;
    std::shared_ptr<const AssetSource> assets_;
    std::vector<HeadlessWindow*> windows_;
    std::unique_ptr<EglContext> context_;
    std::unique_ptr<gpu::Renderer> renderer_;
    bool render_tried_ = false;
    std::optional<std::string> render_error_;
    std::optional<AppIdentity> identity_;
    bool blur_offered_ = false;
    bool compositor_ = true;
};

}  // namespace ui::headless
