/*
 * Simulates windows and their desktop in memory. Setters and simulate_ calls change a window's
 * stored state, then run the callbacks registered on it and, where the picture is affected, mark a
 * frame as requested. simulate_frame() turns that mark into a frame callback, and draw() clears
 * it. All windows of a platform share its one context and renderer, made at the first draw, so
 * each drawn frame is copied into the window's own image.
 */
#include "ui/backend/headless/headless_window.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>

#include "ui/base/log.h"
#include "ui/gpu/renderer.h"
#include "ui/gpu/scene.h"
#include "ui/text/text_system.h"

namespace ui::headless {

HeadlessWindow::HeadlessWindow(HeadlessWindowPlatform& platform, const WindowOptions& options)
    : platform_(platform), options_(options) {
    Point origin = options.position.value_or(Point{100, 100});
    bounds_ = {origin, options.size};
    visible_ = options.show;
    // The platform lists windows by raw pointer and the destructor removes this one, so the
    // platform must outlive its windows.
    platform_.windows_.push_back(this);
    if (options.focus && options.show) simulate_active(true);
}

HeadlessWindow::~HeadlessWindow() { std::erase(platform_.windows_, this); }

WindowAppearance HeadlessWindow::appearance() const { return platform_.appearance(); }

std::optional<Display> HeadlessWindow::display() const { return platform_.display_; }

void HeadlessWindow::set_base_color(Rgba color) {
    // Alpha is forced to 1 before the comparison, so a colour that differs only in alpha asks for
    // no new frame.
    color.a = 1;
    if (color == base_color_) return;
    base_color_ = color;
    frame_requested_ = true;
}

bool HeadlessWindow::can_blur_behind() const { return platform_.blur_offered_; }

bool HeadlessWindow::set_blur_behind(bool on) {
    if (!can_blur_behind()) return false;
    blur_behind_ = on;
    return true;
}

void HeadlessWindow::zoom() {
    if (maximized_) {
        maximized_ = false;
        bounds_ = restored_;
    } else {
        maximized_ = true;
        restored_ = bounds_;
        bounds_ = platform_.display_.work_area;
    }
    // The bounds are already changed here, so a handler that asks the window for its size gets the
    // new one.
    if (on_resize_) on_resize_(bounds_.size, scale_);
    frame_requested_ = true;
}

void HeadlessWindow::toggle_fullscreen() {
    fullscreen_ = !fullscreen_;
    if (fullscreen_) {
        restored_ = bounds_;
        bounds_ = platform_.display_.bounds;
    } else {
        bounds_ = restored_;
    }
    if (on_resize_) on_resize_(bounds_.size, scale_);
    frame_requested_ = true;
}

void HeadlessWindow::move_to(Point p) {
    bounds_.origin = p;
    if (on_moved_) on_moved_();
}

Result<void> HeadlessWindow::draw(Scene& scene) {
    if (closed_) return fail("window: drawing into a closed window");
    frame_requested_ = false;
    ++frames_drawn_;
    gpu::Renderer* renderer = platform_.renderer();
    // Without a renderer the draw still succeeds and has been counted; only the image is absent.
    if (!renderer) return {};
    // Device pixels are rounded to the nearest: a width of 333 at scale 1.5 is 499.5 and becomes
    // 500.
    uint32_t w = uint32_t(std::lround(bounds_.size.width * scale_));
    uint32_t h = uint32_t(std::lround(bounds_.size.height * scale_));
    platform_.context_->make_current();
    platform_.context_->bind_target(w, h);
    auto r = renderer->draw(scene, w, h, platform_.compositor_ ? Rgba::transparent() : base_color_);
    if (!r) return r;
    // Copied now because the next window to draw reuses the same framebuffer.
    last_frame_ = platform_.context_->read_pixels();
    platform_.text_system_->finish_frame();
    return {};
}

bool HeadlessWindow::simulate_input(const PlatformInput& input) {
    if (closed_) return false;
    // Pointer and modifier state is stored before on_input_ runs, so a handler that queries the
    // window sees the state this event brings.
    if (const auto* m = std::get_if<MouseMoveEvent>(&input)) mouse_ = m->position;
    if (const auto* m = std::get_if<MouseDownEvent>(&input)) mouse_ = m->position;
    if (const auto* m = std::get_if<MouseUpEvent>(&input)) mouse_ = m->position;
    if (const auto* m = std::get_if<ModifiersChangedEvent>(&input)) modifiers_ = m->modifiers;
    bool handled = on_input_ && on_input_(input);
    // The key's text is a fallback: an unhandled key typing "a" commits "a" and counts as handled,
    // but without an input handler it stays unhandled.
    if (const auto* k = std::get_if<KeyDownEvent>(&input); k && !handled && k->keystroke.key_char && input_handler_) {
        input_handler_->replace_text_in_range(std::nullopt, *k->keystroke.key_char);
        handled = true;
    }
    return handled;
}

void HeadlessWindow::simulate_text_input(const std::string& text) {
    if (input_handler_) input_handler_->replace_text_in_range(std::nullopt, text);
}

void HeadlessWindow::simulate_composition(const std::string& text, std::optional<ByteRange> selected) {
    if (!input_handler_) return;
    // An empty composition ends the marked text instead of replacing it with nothing.
    if (text.empty())
        input_handler_->unmark_text();
    else
        input_handler_->replace_and_mark_text_in_range(std::nullopt, text, selected);
}

void HeadlessWindow::simulate_resize(Size size) {
    // A missing minimum counts as 0; with a minimum width of 300, a request for 200 gives 300.
    size.width = std::max(size.width, options_.min_size ? options_.min_size->width : 0.0f);
    size.height = std::max(size.height, options_.min_size ? options_.min_size->height : 0.0f);
    bounds_.size = size;
    if (on_resize_) on_resize_(size, scale_);
    frame_requested_ = true;
}

void HeadlessWindow::simulate_scale_factor(float scale) {
    scale_ = scale;
    if (on_resize_) on_resize_(bounds_.size, scale_);
    frame_requested_ = true;
}

void HeadlessWindow::simulate_active(bool active) {
    if (active == active_) return;
    // The other windows go inactive first, so their callbacks run before this one's. The nested
    // call passes false, which skips this loop.
    if (active)
        for (HeadlessWindow* w : platform_.windows_)
            if (w != this && w->active_) w->simulate_active(false);
    active_ = active;
    if (on_active_) on_active_(active);
}

void HeadlessWindow::simulate_hover(bool hovered) {
    if (on_hover_) on_hover_(hovered);
}

bool HeadlessWindow::simulate_close_request() {
    // A closed window reports success again without asking the hook or running on_close_ a second
    // time.
    if (closed_) return true;
    if (on_should_close_ && !on_should_close_()) return false;
    closed_ = true;
    active_ = false;
    if (on_close_) on_close_();
    return true;
}

bool HeadlessWindow::simulate_frame() {
    // The request is not cleared here but in draw(), so a callback that does not draw leaves it
    // pending.
    if (!frame_requested_ || closed_ || !on_request_frame_) return false;
    on_request_frame_();
    return true;
}

HeadlessWindowPlatform::HeadlessWindowPlatform() : text_system_(std::make_shared<TextSystem>()) {}

HeadlessWindowPlatform::~HeadlessWindowPlatform() {
    // The renderer is released while the shared context is current, because OpenGL calls act on
    // the current context.
    if (context_) context_->make_current();
    renderer_.reset();
}

Result<std::unique_ptr<PlatformWindow>> HeadlessWindowPlatform::open_window(const WindowOptions& options) {
    // Written as a negated comparison so that a NaN size is refused as well as zero and negative
    // ones.
    if (!(options.size.width > 0) || !(options.size.height > 0))
        return fail("window: size {}x{} is empty", options.size.width, options.size.height);
    return std::unique_ptr<PlatformWindow>(new HeadlessWindow(*this, options));
}

void HeadlessWindowPlatform::set_asset_source(std::shared_ptr<const AssetSource> assets) {
    // Kept for a renderer made later, and passed on to one that already exists.
    assets_ = assets;
    if (renderer_) renderer_->set_asset_source(std::move(assets));
}

ClipboardReading HeadlessWindowPlatform::read_clipboard(std::function<void(ClipboardRead)> done) {
    // When reads are not held, `done` runs before this returns, and the returned reading has
    // nothing to cancel.
    if (!hold_reads_) {
        done(clipboard_read_of(clipboard_.value_or(std::string())));
        return {};
    }
    const uint64_t id = held_reads_->next++;
    held_reads_->waiting.emplace(id, std::move(done));
    // The weak pointer lets a reading outlive the platform: giving it up then does nothing.
    return ClipboardReading([weak = std::weak_ptr<HeldReads>(held_reads_), id] {
        if (auto held = weak.lock()) held->waiting.erase(id);
    });
}

std::size_t HeadlessWindowPlatform::answer_clipboard_reads() {
    return answer_clipboard_reads(clipboard_read_of(clipboard_.value_or(std::string())));
}

std::size_t HeadlessWindowPlatform::answer_clipboard_reads(const ClipboardRead& got) {
    // The map is emptied before any callback runs, so one that starts a read or gives one up does
    // not alter the map being walked. A read started there waits for the next answer.
    auto held = std::exchange(held_reads_->waiting, {});
    for (auto& [id, done] : held) done(got);
    return held.size();
}

void HeadlessWindowPlatform::simulate_appearance(WindowAppearance appearance) {
    if (appearance == appearance_) return;
    appearance_ = appearance;
    if (on_appearance_) on_appearance_();
    for (HeadlessWindow* w : windows_)
        if (w->on_appearance_) w->on_appearance_();
}

void HeadlessWindowPlatform::simulate_compositor(bool running) {
    if (running == compositor_) return;
    compositor_ = running;
    for (HeadlessWindow* w : windows_) w->request_frame();
}

gpu::Renderer* HeadlessWindowPlatform::renderer() {
    if (render_tried_) return renderer_.get();
    // Set before the attempt, so a failure is remembered: later draws get null at once and log
    // nothing more.
    render_tried_ = true;
    auto ctx = EglContext::create();
    if (!ctx) {
        render_error_ = ctx.error().alternate();
        log::info("ui::backend::headless", "headless: frames are not rendered: {}", *render_error_);
        return nullptr;
    }
    // create() left this context current, which the renderer's creation relies on for its function
    // lookup.
    context_ = std::move(*ctx);
    auto r = gpu::Renderer::create(text_system_, assets_, &EglContext::proc_address);
    if (!r) {
        render_error_ = r.error().alternate();
        log::warn("ui::backend::headless", "headless: frames are not rendered: {}", *render_error_);
        return nullptr;
    }
    renderer_ = std::move(*r);
    return renderer_.get();
}

}  // namespace ui::headless
