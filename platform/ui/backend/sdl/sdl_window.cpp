/*
 * Turns SDL's events for one window into the callbacks its owner registered, and puts scenes on
 * the screen through OpenGL or the CPU. Sizes are handed out in logical units, SDL's window units
 * divided by pixel_scale_, and come back multiplied by it. Changes that need a redraw set
 * frame_requested_ and do not draw; run_frame clears it and calls the frame callback, and draw
 * then takes the path fixed at construction. Both paths can repaint just the changes, so gl_frame_
 * and cpu_frame_ record what the buffers hold and must be forgotten when the buffers are replaced.
 * Once closed_ is set, drawing fails and events are dropped, while the SDL window lives on hidden
 * until the destructor.
 */
#include "ui/backend/sdl/sdl_window.h"

#include <SDL2/SDL.h>
#include "ui/gpu/gl_api.h"

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <system_error>

#include "common/utf8.h"
#include "ui/backend/sdl/sdl_keys.h"
#include "ui/backend/sdl/sdl_platform.h"
#include "ui/backend/sdl/x11_desktop.h"
#include "ui/base/log.h"
#include "ui/base/start_marks.h"
#include "ui/gpu/renderer.h"
#include "ui/gpu/scene.h"
#include "ui/gpu/software_renderer.h"

namespace ui::sdl {

namespace {

constexpr std::string_view kWindowTarget = "ui::backend::sdl";

// A button outside these five gives none, and the callers then send no event for it.
std::optional<MouseButton> button_from(uint8_t b) {
    switch (b) {
        case SDL_BUTTON_LEFT: return MouseButton::Left;
        case SDL_BUTTON_RIGHT: return MouseButton::Right;
        case SDL_BUTTON_MIDDLE: return MouseButton::Middle;
        case SDL_BUTTON_X1: return MouseButton::Back;
        case SDL_BUTTON_X2: return MouseButton::Forward;
        default: return std::nullopt;
    }
}

// Reduces the mask of held buttons to one, left before right before middle: with left and right
// both down the answer is Left. The side buttons are not looked at, so holding just one of them
// gives none.
std::optional<MouseButton> held_button(uint32_t state) {
    if (state & SDL_BUTTON_LMASK) return MouseButton::Left;
    if (state & SDL_BUTTON_RMASK) return MouseButton::Right;
    if (state & SDL_BUTTON_MMASK) return MouseButton::Middle;
    return std::nullopt;
}

// Byte offset of the character `chars` characters into `text`.
size_t byte_offset(std::string_view text, int chars) {
    // decode moves i past one character, and the loop also stops at the end of the text, so a
    // count that is too large gives text.size(). For "é漢", two and three bytes long, 1 gives 2 and
    // 9 gives 5.
    size_t i = 0;
    for (int n = 0; n < chars && i < text.size(); ++n) common::utf8::decode(text, i);
    return i;
}

// SDL has no grabbing hands, so both hand styles share the four-way arrow. A style without a case
// gets the plain arrow; set_cursor deals with Hidden before it comes here.
SDL_SystemCursor system_cursor(CursorStyle s) {
    switch (s) {
        case CursorStyle::IBeam: return SDL_SYSTEM_CURSOR_IBEAM;
        case CursorStyle::PointingHand: return SDL_SYSTEM_CURSOR_HAND;
        case CursorStyle::Crosshair: return SDL_SYSTEM_CURSOR_CROSSHAIR;
        case CursorStyle::ClosedHand:
        case CursorStyle::OpenHand: return SDL_SYSTEM_CURSOR_SIZEALL;
        case CursorStyle::NotAllowed: return SDL_SYSTEM_CURSOR_NO;
        case CursorStyle::ResizeLeftRight:
        case CursorStyle::ResizeColumn: return SDL_SYSTEM_CURSOR_SIZEWE;
        case CursorStyle::ResizeUpDown:
        case CursorStyle::ResizeRow: return SDL_SYSTEM_CURSOR_SIZENS;
        case CursorStyle::ResizeUpLeftDownRight: return SDL_SYSTEM_CURSOR_SIZENWSE;
        case CursorStyle::ResizeUpRightDownLeft: return SDL_SYSTEM_CURSOR_SIZENESW;
        default: return SDL_SYSTEM_CURSOR_ARROW;
    }
}

// Backs `bytes` at `p` with memory now; kernels before 5.14 lack the call and
// leave the pages to be faulted in as they are written.
void populate(void* p, size_t bytes) {
#ifndef MADV_POPULATE_WRITE
    // Defined here when the C library's headers lack the name, so that the code builds there too;
    // whether the call works is settled by the running kernel.
    constexpr int MADV_POPULATE_WRITE = 23;
#endif
    const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    // madvise takes only a page-aligned start, so it is rounded down, and the length is counted
    // from there to keep the end in place. With 4096-byte pages, p = 0x12345 and 0x1000 bytes give
    // start 0x12000, end 0x13345 and a length of 0x1345.
    const uintptr_t start = uintptr_t(p) & ~(page - 1);
    const uintptr_t end = uintptr_t(p) + bytes;
    // The result is ignored because the call only saves time: when it fails, the memory is usable
    // all the same.
    if (bytes > 0) ::madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
}

// Surfaces this large are backed with memory on a thread of their own; a
// smaller one costs less than the thread.
constexpr size_t kWarmedAside = 1 << 20;

// Writes a byte of each page of a surface that nothing draws yet. Under a
// hypervisor a page the kernel has just backed still costs the program's
// first write to it several microseconds (the hypervisor maps it then), so
// backing alone leaves a whole-window frame 5 ms of those writes.
void warm(void* p, size_t bytes) {
    // Backing comes first, in one call, so that the loop below does not take a kernel fault for
    // each page.
    populate(p, bytes);
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    // volatile keeps the compiler from dropping a store of the value just read. The bytes keep
    // their values, but a pixel drawn between the read and the write would be undone, so
    // draw_with_cpu joins the thread before it draws.
    auto* bytes_of = static_cast<volatile uint8_t*>(p);
    for (size_t i = 0; i < bytes; i += page) bytes_of[i] = bytes_of[i];
}

}  // namespace

// The window belongs to this object from here on: the destructor destroys it. A pixel scale that
// is zero, negative or not a number becomes 1, since sizes and pointer distances are divided by
// it.
SdlWindow::SdlWindow(SdlPlatform& platform, SDL_Window* window, const WindowOptions& options, float pixel_scale,
                     std::optional<unsigned long> alpha_visual, Drawing drawing)
    : platform_(platform),
      window_(window),
      options_(options),
      pixel_scale_(pixel_scale > 0 ? pixel_scale : 1),
      alpha_visual_(alpha_visual),
      software_(drawing == Drawing::Software),
      pacer_(frame_period(options.frame_interval)) {
    // Done for CPU drawing only: SDL does not let a window's surface be used together with OpenGL
    // on the same window.
    if (software_) warm_surface();
}

SdlWindow::~SdlWindow() {
    // The thread writes into the surface that goes away with the window, so it has to end before
    // anything is freed. Destroying a std::thread that is still joinable would also end the
    // program.
    if (warming_.joinable()) warming_.join();
    // The ID can be asked for only while the SDL window exists, so the platform's entry is removed
    // before the window is destroyed.
    platform_.windows_.erase(SDL_GetWindowID(window_));
    if (staging_) SDL_FreeSurface(staging_);
    SDL_DestroyWindow(window_);
}

Bounds SdlWindow::bounds() const {
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(window_, &x, &y);
    SDL_GetWindowSize(window_, &w, &h);
    return {logical(float(x), float(y)), Size{float(w) / pixel_scale_, float(h) / pixel_scale_}};
}

Size SdlWindow::content_size() const { return bounds().size; }

// Multiplies the desktop's scale by SDL's own ratio of pixels to window units. With pixel_scale_
// 1.5 and a window of 800 units backed by 1600 pixels the factor is 3. A width of zero counts as a
// ratio of 1, which avoids dividing by it.
float SdlWindow::scale_factor() const {
    int w = 0, h = 0, dw = 0, dh = 0;
    SDL_GetWindowSize(window_, &w, &h);
    SDL_GetWindowSizeInPixels(window_, &dw, &dh);
    return pixel_scale_ * (w > 0 && dw > 0 ? float(dw) / float(w) : 1.0f);
}

// closed_ is checked first because the SDL window outlives the close and still has flags to read.
bool SdlWindow::is_active() const { return !closed_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS) != 0; }
bool SdlWindow::is_visible() const { return !closed_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_SHOWN) != 0; }
bool SdlWindow::is_maximized() const { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_MAXIMIZED) != 0; }
bool SdlWindow::is_fullscreen() const { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0; }
bool SdlWindow::is_minimized() const { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) != 0; }
WindowAppearance SdlWindow::appearance() const { return platform_.appearance(); }

// Looks SDL's index up among the ids the platform lists; when none matches, the window has no
// display to report.
std::optional<Display> SdlWindow::display() const {
    int index = SDL_GetWindowDisplayIndex(window_);
    for (const auto& d : platform_.displays())
        if (int(d.id) == index) return d;
    return std::nullopt;
}

// Takes the pointer's place on the screen minus the window's, so it also works while the pointer
// is outside. The result is then negative or larger than the window.
Point SdlWindow::mouse_position() const {
    int gx = 0, gy = 0;
    SDL_GetGlobalMouseState(&gx, &gy);
    int x = 0, y = 0;
    SDL_GetWindowPosition(window_, &x, &y);
    return logical(float(gx - x), float(gy - y));
}

Modifiers SdlWindow::modifiers() const { return modifiers_from(uint16_t(SDL_GetModState())); }

void SdlWindow::set_title(const std::string& title) {
    // The title is kept because log messages name the window by it.
    options_.title = title;
    SDL_SetWindowTitle(window_, title.c_str());
    set_x11_title(window_, title);
}
void SdlWindow::activate() { SDL_RaiseWindow(window_); }
void SdlWindow::minimize() { SDL_MinimizeWindow(window_); }
void SdlWindow::zoom() {
    if (is_maximized())
        SDL_RestoreWindow(window_);
    else
        SDL_MaximizeWindow(window_);
}
void SdlWindow::toggle_fullscreen() {
    // This kind of fullscreen covers the desktop at its present resolution and does not change the
    // video mode. Zero returns the window to its normal state.
    SDL_SetWindowFullscreen(window_, is_fullscreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}
// Rounds to the nearest unit, since fractional scales seldom give whole ones: a width of 100.6 at
// scale 1.25 is 125.75 and becomes 126, where a plain cast would give 125.
void SdlWindow::resize(Size size) {
    SDL_SetWindowSize(window_, int(std::lround(size.width * pixel_scale_)),
                      int(std::lround(size.height * pixel_scale_)));
}
void SdlWindow::move_to(Point p) {
    SDL_SetWindowPosition(window_, int(std::lround(p.x * pixel_scale_)), int(std::lround(p.y * pixel_scale_)));
}

void SdlWindow::set_background(WindowBackground background) {
    // A window's visual is fixed when it is made: one opened opaque stays so,
    // one opened with alpha shows whatever the scene leaves see-through.
    if (background != WindowBackground::Opaque && !alpha_visual_)
        log::debug(kWindowTarget, "window: \"{}\" was opened opaque and stays so", options_.title);
    // The compositor's blur goes with the blurred background only.
    set_blur_behind(background == WindowBackground::Blurred);
    // see_through and draw read this field for each frame, so the new background takes effect with
    // the frame requested here.
    options_.background = background;
    frame_requested_ = true;
}

void SdlWindow::set_base_color(Rgba color) {
    // Alpha is forced to one because draw clears with this colour whenever the window must come
    // out opaque. Doing it before the comparison means that a colour differing only in alpha asks
    // for no frame.
    color.a = 1;
    if (color == base_color_) return;
    base_color_ = color;
    frame_requested_ = true;
}

bool SdlWindow::can_blur_behind() const {
    X11Desktop* x11 = platform_.x11_desktop();
    // Only a window with an alpha channel shows what lies behind it.
    return x11 && alpha_visual_ && x11->blur_behind_offered();
}

// Returns whether the wish was passed on to X11. A window that cannot blur is left alone, so
// set_background may call this for any background and ignore the answer.
bool SdlWindow::set_blur_behind(bool on) {
    if (!can_blur_behind()) return false;
    platform_.x11_desktop()->set_blur_behind(x11_window(), on);
    return true;
}

// Records the pointer in screen units and the window's bounds in logical ones; follow_pointer_drag
// works out every later position from this pair. Capturing the mouse keeps motion events coming
// when the pointer leaves the window.
void SdlWindow::start_window_move() {
    drag_ = Drag::Move;
    SDL_GetGlobalMouseState(&drag_start_x_, &drag_start_y_);
    drag_start_bounds_ = bounds();
    SDL_CaptureMouse(SDL_TRUE);
}

// Starts like a move, with the edge or corner that is to follow the pointer fixed for the whole
// drag.
void SdlWindow::start_window_resize(ResizeEdge edge) {
    drag_ = Drag::Resize;
    drag_edge_ = edge;
    SDL_GetGlobalMouseState(&drag_start_x_, &drag_start_y_);
    drag_start_bounds_ = bounds();
    SDL_CaptureMouse(SDL_TRUE);
}

void SdlWindow::follow_pointer_drag() {
    if (drag_ == Drag::None) return;
    int gx = 0, gy = 0;
    uint32_t buttons = SDL_GetGlobalMouseState(&gx, &gy);
    // Asks for the button's real state, so a drag also ends when the release never reached this
    // window as an event.
    if (!(buttons & SDL_BUTTON_LMASK)) {
        drag_ = Drag::None;
        SDL_CaptureMouse(SDL_FALSE);
        return;
    }
    // The distance is measured from the start of the drag, not from the last event, so rounding in
    // move_to and resize does not add up. At scale 2, a start at x = 100 and a pointer now at 160
    // give dx = 30.
    float dx = float(gx - drag_start_x_) / pixel_scale_, dy = float(gy - drag_start_y_) / pixel_scale_;
    Bounds b = drag_start_bounds_;
    if (drag_ == Drag::Move) {
        move_to(b.origin + Point{dx, dy});
        return;
    }
    // Without a minimum size, one logical unit each way keeps the window from shrinking to
    // nothing.
    float min_w = options_.min_size ? options_.min_size->width : 1,
          min_h = options_.min_size ? options_.min_size->height : 1;
    float left = b.left(), top = b.top(), right = b.right(), bottom = b.bottom();
    switch (drag_edge_) {
        case ResizeEdge::Top: top += dy; break;
        case ResizeEdge::Bottom: bottom += dy; break;
        case ResizeEdge::Left: left += dx; break;
        case ResizeEdge::Right: right += dx; break;
        case ResizeEdge::TopLeft: top += dy, left += dx; break;
        case ResizeEdge::TopRight: top += dy, right += dx; break;
        case ResizeEdge::BottomLeft: bottom += dy, left += dx; break;
        case ResizeEdge::BottomRight: bottom += dy, right += dx; break;
    }
    left = std::min(left, right - min_w);
    top = std::min(top, bottom - min_h);
    move_to({left, top});
    resize({right - left, bottom - top});
}

void SdlWindow::set_cursor(CursorStyle style) {
    if (style == CursorStyle::Hidden) {
        SDL_ShowCursor(SDL_DISABLE);
        return;
    }
    // An earlier Hidden style may have switched the cursor off, so it is switched on again before
    // a shape is chosen.
    SDL_ShowCursor(SDL_ENABLE);
    // Each shape is made when first wanted and then kept for the process, shared by all windows.
    // One that cannot be made stays null, so the present cursor remains and the next call tries
    // again.
    static SDL_Cursor* cursors[SDL_NUM_SYSTEM_CURSORS] = {};
    SDL_SystemCursor id = system_cursor(style);
    if (!cursors[id]) cursors[id] = SDL_CreateSystemCursor(id);
    if (cursors[id] && SDL_GetCursor() != cursors[id]) SDL_SetCursor(cursors[id]);
}

void SdlWindow::clear_composition() {
    // SDL keeps one input-method context for the process; only the window
    // holding the keyboard may reset it.
    if (SDL_GetKeyboardFocus() == window_) SDL_ClearComposition();
}

// The path for a close that may be refused: on_should_close_ returning false keeps the window
// open, and without that callback it closes. close_now does not ask.
void SdlWindow::request_close() {
    if (closed_) return;
    if (on_should_close_ && !on_should_close_()) return;
    close_now();
}

void SdlWindow::close_now() {
    // Set before the callback runs, so a request_close made from inside it returns at once. The
    // callback comes last, and nothing here touches the object after it.
    closed_ = true;
    SDL_HideWindow(window_);
    if (on_close_) on_close_();
}

Result<void> SdlWindow::draw(Scene& scene) {
    if (closed_) return fail("window: drawing into a closed window");
    // Without an alpha visual the alpha is ignored. With one, what the scene
    // leaves uncovered stays see-through (premultiplied, as the compositor takes
    // it) while a compositor runs. Otherwise the screen shows each pixel's
    // colour as it is, so the scene goes over the opaque base colour: a
    // translucent background then shows as its own colour, not darkened over
    // black, and every pixel's alpha stays one, as an opaque window's.
    // A window that is cut to its drawing where no compositor runs keeps its
    // alpha for that cut.
    const bool composited = see_through();
    // True when a window with a non-opaque background has no compositor and a listener wants the
    // alpha to cut the window by. The frame is then cleared to transparent and its alpha reported.
    // Without a listener the same window is cleared to the base colour instead.
    const bool keep_alpha = on_frame_alpha_ && options_.background != WindowBackground::Opaque && !composited;
    const Rgba clear = composited || keep_alpha ? Rgba::transparent() : base_color_;
    // An empty report tells the listener that the alpha it got earlier no longer holds, for
    // instance after a compositor started. The flag makes this happen once per change and not for
    // every frame.
    if (!keep_alpha && reported_alpha_) {
        reported_alpha_ = false;
        on_frame_alpha_({}, 0, 0);
    }
    if (software_) return draw_with_cpu(scene, clear, keep_alpha);
    return draw_with_gl(scene, clear, keep_alpha);
}

Result<void> SdlWindow::draw_with_gl(Scene& scene, Rgba clear, bool keep_alpha) {
    auto gl = platform_.ensure_renderer(alpha_visual_);
    if (!gl) return std::unexpected(gl.error());
    // The context is shared between windows, so it must be bound to this one before any OpenGL
    // work; otherwise the frame could land in the window drawn before.
    SDL_GL_MakeCurrent(window_, (*gl)->context);
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    // A drawable without width or height still gives the renderer a target of one pixel.
    w = std::max(w, 1), h = std::max(h, 1);
    // Asked once, at the first frame, and remembered for the window's life.
    if (!gl_sub_buffers_) {
        gl_sub_buffers_ = gl_copy_sub_buffer_offered(window_);
        log::debug(kWindowTarget, "window: OpenGL frames are shown {}",
                   *gl_sub_buffers_ ? "by the changed parts of a kept back buffer" : "whole, by swapping buffers");
    }
    std::vector<gpu::PixelRect> drawn;
    // Drawing only the changes needs a back buffer that still holds the last frame. Copying parts
    // of it to the screen leaves it intact, while a swap leaves its contents undefined, so the
    // other branch draws the whole scene.
    if (*gl_sub_buffers_) {
        auto r = (*gl)->renderer->draw_changes(scene, uint32_t(w), uint32_t(h), clear, gl_frame_);
        if (!r) return std::unexpected(r.error());
        drawn = std::move(*r);
    } else if (auto r = (*gl)->renderer->draw(scene, uint32_t(w), uint32_t(h), clear); !r) {
        return r;
    }
    // The pixels are read before the frame is shown, because after a swap the back buffer can no
    // longer be relied on.
    if (keep_alpha) {
        std::vector<uint8_t> rgba(size_t(w) * size_t(h) * 4);
        // Packs the rows without padding, so that the stride is exactly the w * 4 given to
        // report_alpha.
        gl::PixelStorei(GL_PACK_ALIGNMENT, 1);
        gl::ReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        // The pointer starts at the first pixel's alpha, its fourth byte. OpenGL's first row is
        // the bottom one, hence the final true.
        report_alpha(rgba.data() + 3, uint32_t(w), uint32_t(h), size_t(w) * 4, true);
    }
    if (!*gl_sub_buffers_) {
        SDL_GL_SwapWindow(window_);
    } else if (show_all_) {
        // After an expose the screen has lost its picture but the back buffer has not, so all of
        // it is copied, even where the scene did not change.
        gl_copy_sub_buffer(window_, 0, 0, w, h);
        show_all_ = false;
    } else {
        // The back buffer counts rows from the bottom.
        for (const gpu::PixelRect& r : drawn)
            gl_copy_sub_buffer(window_, int(r.x), h - int(r.y + r.height), int(r.width), int(r.height));
    }
    update_text_input_rect();
    return {};
}

// Gathers every fourth byte into a tight array of width by height, top row first, whatever the
// source's stride and direction. With three rows stored bottom up, output row 0 is read from
// source row 2. It is called only when on_frame_alpha_ is set, as keep_alpha requires it.
void SdlWindow::report_alpha(const uint8_t* alpha, uint32_t width, uint32_t height, size_t stride, bool bottom_up) {
    frame_alpha_.resize(size_t(width) * height);
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* row = alpha + stride * (bottom_up ? height - 1 - y : y);
        uint8_t* out = frame_alpha_.data() + size_t(y) * width;
        for (uint32_t x = 0; x < width; ++x) out[x] = row[size_t(x) * 4];
    }
    reported_alpha_ = true;
    on_frame_alpha_(frame_alpha_, width, height);
}

void SdlWindow::warm_surface() {
    // The surface the first frame will draw into, made now (SDL makes it once
    // and keeps it until the window's size changes) so that its memory is
    // backed while the first scene is built rather than on the way to the screen.
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface || !surface->pixels) return;
    const size_t bytes = size_t(std::max(surface->pitch, 0)) * size_t(std::max(surface->h, 0));
    // At four bytes a pixel, 800 by 600 takes 1,920,000 bytes and gets the thread; 400 by 300
    // takes 480,000, stays under the limit of 1,048,576, and is backed by the first draw.
    if (bytes < kWarmedAside) return;
    try {
        // The thread gets just the address and the size and touches no member of the window, so
        // joining it is the only coordination needed.
        warming_ = std::thread([pixels = surface->pixels, bytes] {
            ::pthread_setname_np(::pthread_self(), "Surface warm");
            warm(pixels, bytes);
        });
        // Tells draw_with_cpu that this surface needs no backing. It is set only once the thread
        // has started: if starting throws, the first draw finds an unknown surface and backs it
        // itself.
        prefaulted_ = surface->pixels;
        cpu_frame_.forget();
    } catch (const std::system_error& e) {
        log::debug(kWindowTarget, "window: the surface is backed as it is drawn: no thread: {}", e.what());
    }
}

Result<void> SdlWindow::draw_with_cpu(Scene& scene, Rgba clear, bool keep_alpha) {
    // Joined before SDL is asked for the surface: after a resize SDL would free the old one while
    // the thread still writes to it, and the thread's writes could undo fresh pixels.
    if (warming_.joinable()) {
        warming_.join();
        if (!painted_once_) start::mark("surface warmed");
    }
    // SDL remakes the surface after a resize; it is an X11 shared-memory image.
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface) return fail("window: no surface to draw into: {}", SDL_GetError());
    const SDL_PixelFormat& f = *surface->format;
    // The renderer draws straight into surfaces with this layout, 32-bit words with red, green and
    // blue below the top byte. Others go through the staging surface.
    const bool bgra = f.BytesPerPixel == 4 && f.Rmask == 0x00ff0000 && f.Gmask == 0x0000ff00 && f.Bmask == 0x000000ff;
    if (surface->pixels != prefaulted_) {
        // A new surface is fresh shared memory: have the kernel back all of it
        // in one call rather than take a page fault per 4 KiB as the frame fills it.
        if (!painted_once_) start::mark("surface");
        prefaulted_ = surface->pixels;
        populate(surface->pixels, size_t(std::max(surface->pitch, 0)) * size_t(std::max(surface->h, 0)));
        if (!painted_once_) start::mark("surface populated");
        // A new surface holds none of the earlier frame, so the record is dropped and the next
        // drawing covers everything.
        cpu_frame_.forget();
    }
    if (bgra) return draw_changes_with_cpu(scene, surface, clear, keep_alpha);
    // This path redraws the whole scene into the staging surface and does not update the record,
    // which would be out of date if a later surface could be drawn into directly.
    cpu_frame_.forget();
    // Displays of other depths: draw in 32 bits and let SDL convert.
    if (staging_ && (staging_->w != surface->w || staging_->h != surface->h)) {
        SDL_FreeSurface(staging_);
        staging_ = nullptr;
    }
    if (!staging_) {
        staging_ = SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!staging_) return fail("window: no surface to draw into: {}", SDL_GetError());
        // The staging surface has an alpha channel, and SDL would otherwise blend it over the
        // previous frame; the pixels must replace what is there.
        SDL_SetSurfaceBlendMode(staging_, SDL_BLENDMODE_NONE);
    }
    if (SDL_MUSTLOCK(staging_) && SDL_LockSurface(staging_) != 0)
        return fail("window: the surface cannot be locked: {}", SDL_GetError());
    gpu::PixelBuffer pixels{static_cast<uint8_t*>(staging_->pixels), uint32_t(std::max(staging_->w, 0)),
                            uint32_t(std::max(staging_->h, 0)), size_t(std::max(staging_->pitch, 0))};
    auto r = platform_.software_renderer().draw(scene, pixels, clear);
    // ARGB words: the alpha is each pixel's fourth byte.
    if (r && keep_alpha) report_alpha(pixels.pixels + 3, pixels.width, pixels.height, pixels.stride, false);
    // Unlocked before the result is checked, so a failed drawing does not leave the surface
    // locked; SDL also wants it unlocked for the blit.
    if (SDL_MUSTLOCK(staging_)) SDL_UnlockSurface(staging_);
    if (!r) return r;
    if (SDL_BlitSurface(staging_, nullptr, surface, nullptr) != 0)
        return fail("window: the frame cannot be converted for the display: {}", SDL_GetError());
    if (SDL_UpdateWindowSurface(window_) != 0) return fail("window: the frame cannot be shown: {}", SDL_GetError());
    update_text_input_rect();
    return {};
}

Result<void> SdlWindow::draw_changes_with_cpu(Scene& scene, SDL_Surface* surface, Rgba clear, bool keep_alpha) {
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0)
        return fail("window: the surface cannot be locked: {}", SDL_GetError());
    gpu::PixelBuffer pixels{static_cast<uint8_t*>(surface->pixels), uint32_t(std::max(surface->w, 0)),
                            uint32_t(std::max(surface->h, 0)), size_t(std::max(surface->pitch, 0))};
    // Compares the scene with cpu_frame_, repaints what differs and returns the rectangles it
    // touched. This works because the surface keeps its pixels from frame to frame.
    auto drawn = platform_.software_renderer().draw_changes(scene, pixels, clear, cpu_frame_);
    if (!painted_once_) {
        painted_once_ = true;
        start::mark("painted");
    }
    // The surface holds the whole frame, the unchanged parts too.
    if (drawn && keep_alpha) report_alpha(pixels.pixels + 3, pixels.width, pixels.height, pixels.stride, false);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    if (!drawn) return std::unexpected(drawn.error());
    // Only the changed rows go to the X server: after a key, a row or two.
    if (show_all_) {
        // After an expose the unchanged parts are missing from the screen too, so the whole
        // surface is sent. show_all_ is cleared only after success, so a failed attempt is
        // repeated with the next frame.
        if (SDL_UpdateWindowSurface(window_) != 0) return fail("window: the frame cannot be shown: {}", SDL_GetError());
        show_all_ = false;
    } else if (!drawn->empty()) {
        // An unchanged scene gives no rectangles, and then nothing is sent.
        std::vector<SDL_Rect> rects;
        for (const gpu::PixelRect& r : *drawn)
            rects.push_back(SDL_Rect{int(r.x), int(r.y), int(r.width), int(r.height)});
        if (SDL_UpdateWindowSurfaceRects(window_, rects.data(), int(rects.size())) != 0)
            return fail("window: the frame cannot be shown: {}", SDL_GetError());
    }
    log::trace(kWindowTarget, "window: {} bands of changes shown, {} rows", drawn->size(), [&] {
        uint32_t rows = 0;
        for (const gpu::PixelRect& r : *drawn) rows += r.height;
        return rows;
    }());
    update_text_input_rect();
    return {};
}

void SdlWindow::set_pixel_scale(float scale) {
    // Written as a negation so that a scale that is not a number is refused along with zero and
    // negative ones.
    if (!(scale > 0) || scale == pixel_scale_) return;
    pixel_scale_ = scale;
    // The window keeps its pixels but its logical size changes: 1200 units wide is 1200 at scale 1
    // and 800 at 1.5. The owner is therefore told as for a resize.
    if (on_resize_) on_resize_(content_size(), scale_factor());
    frame_requested_ = true;
}

bool SdlWindow::see_through() const {
    return alpha_visual_ && options_.background != WindowBackground::Opaque && platform_.compositor_running();
}

unsigned long SdlWindow::x11_window() const { return x11_window_of(window_); }

void SdlWindow::run_frame() {
    pacer_.started(FramePacer::Clock::now());
    // Cleared before the callback, so a request made while the frame is being built is kept for
    // the next one.
    frame_requested_ = false;
    key_.started();
    if (on_request_frame_) on_request_frame_();
}

// Without a listener the answer is false, the same as for input nobody handled; handle_key then
// still passes on the typed text.
bool SdlWindow::deliver(const PlatformInput& input) { return on_input_ && on_input_(input); }

void SdlWindow::deliver_drop(std::vector<std::string> paths) {
    if (paths.empty()) return;
    // The paths come without a position, so the pointer's place at delivery is used.
    deliver(FileDropEvent{FileDropEvent::Phase::Submit, mouse_position(), std::move(paths)});
}

void SdlWindow::appearance_changed() {
    if (on_appearance_) on_appearance_();
    frame_requested_ = true;
}

// Sends one key event to the listener and, when the listener leaves it unhandled, passes the key's
// text to the input handler. x carries what the X event told of the key and is empty when the call
// comes from handle.
void SdlWindow::handle_key(const SDL_Event& e, const X11Key& x) {
    if (closed_) return;
    const bool down = e.type == SDL_KEYDOWN;
    SDL_Keycode code = e.key.keysym.sym;
    uint16_t mod = e.key.keysym.mod;
    if (is_modifier_key(code)) {
        // A modifier gives no key-down or key-up, only the set of modifiers held now.
        deliver(ModifiersChangedEvent{modifiers_from(uint16_t(SDL_GetModState())),
                                      alt_keys_from(uint16_t(SDL_GetModState()))});
        return;
    }
    if (down) key_.key(FramePacer::Clock::now());
    // The text a key types follows its key-down as a text event of its own.
    std::optional<std::string> typed;
    if (down) {
        SDL_Event next;
        // Lets SDL collect waiting events first, so that the text belonging to this key is in the
        // queue when it is looked at.
        SDL_PumpEvents();
        // Looks at the very next event, whatever its type, and removes it only if it is text. With
        // text next in the queue, it becomes typed; with a key-up in front of it, the text stays
        // queued and handle delivers it later as text without a key.
        if (SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 && next.type == SDL_TEXTINPUT &&
            SDL_PeepEvents(&next, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT) == 1)
            typed = std::string(next.text.text);
    }
    // The X event's keypad name goes before the one found from SDL's key code.
    auto name = x.keypad_name ? x.keypad_name : key_name(code);
    if (!name) {
        // A key without a name cannot be reported as a key, but what it typed must not be lost.
        if (typed && input_handler_) input_handler_->replace_text_in_range(std::nullopt, *typed);
        return;
    }
    log::trace(kWindowTarget, "keyboard: {} {}", *name, down ? "down" : "up");
    Keystroke ks{.modifiers = modifiers_from(mod), .key = *name, .key_char = typed};
    const bool keypad = is_keypad_key(e.key.keysym.scancode);
    // Keys SDL has no scancode for share the unknown one: their names tell them apart.
    const std::optional<uint32_t> physical =
        e.key.keysym.scancode != SDL_SCANCODE_UNKNOWN ? std::optional(uint32_t(e.key.keysym.scancode)) : std::nullopt;
    const bool num_lock = (mod & KMOD_NUM) != 0;
    const bool caps_lock = (mod & KMOD_CAPS) != 0;
    if (!down) {
        deliver(KeyUpEvent{std::move(ks), alt_keys_from(mod), unshifted_char(code), x.shifted, keypad, physical,
                           num_lock, caps_lock});
        return;
    }
    // The keystroke is copied, text included, so the listener sees what the key would type before
    // deciding whether to handle it.
    bool handled = deliver(KeyDownEvent{ks, alt_keys_from(mod), e.key.repeat != 0, unshifted_char(code), x.shifted,
                                        keypad, physical, num_lock, caps_lock});
    // Text is inserted only when the listener did not take the key, so a shortcut does not also
    // type its letter.
    if (!handled && typed && input_handler_) input_handler_->replace_text_in_range(std::nullopt, *typed);
}

void SdlWindow::compose(std::string_view text, int start, int length) {
    if (!input_handler_) return;
    // Empty text means the composition is over, so there is nothing left to mark.
    if (text.empty()) {
        input_handler_->unmark_text();
        return;
    }
    // SDL counts the selection inside the composition in characters.
    const int from = std::max(0, start);
    // Negative values count as zero. With "にほん", three bytes a character, start 1 and length 1
    // give the byte range 3 to 6.
    size_t begin = byte_offset(text, from);
    size_t end = byte_offset(text, from + std::max(0, length));
    input_handler_->replace_and_mark_text_in_range(std::nullopt, text, ByteRange{begin, end});
    update_text_input_rect();
}

// Runs after every shown frame and after a composition changes, since either can move the caret.
// An inactive window does nothing, as the rectangle steers the input method of the window being
// typed in.
void SdlWindow::update_text_input_rect() {
    if (!input_handler_ || !is_active()) return;
    auto caret = input_handler_->caret_bounds();
    if (!caret) return;
    // The candidate window goes below the caret; SDL wants window pixels.
    float k = pixel_scale_;
    SDL_Rect rect{int(std::lround(caret->origin.x * k)), int(std::lround(caret->origin.y * k)),
                  std::max(1, int(std::lround(caret->size.width * k))),
                  std::max(1, int(std::lround(caret->size.height * k)))};
    // Most frames leave the caret where it was, so SDL is told only when the rectangle differs
    // from the last one sent.
    if (text_input_rect_ && text_input_rect_->x == rect.x && text_input_rect_->y == rect.y &&
        text_input_rect_->w == rect.w && text_input_rect_->h == rect.h)
        return;
    text_input_rect_ = TextInputRect{rect.x, rect.y, rect.w, rect.h};
    SDL_SetTextInputRect(&rect);
}

void SdlWindow::handle_window_event(const SDL_Event& e) {
    switch (e.window.event) {
        case SDL_WINDOWEVENT_EXPOSED:
            // The buffers are still good after an expose; this makes the next frame show all of
            // them and not just the changes.
            show_all_ = true;
            frame_requested_ = true;
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESTORED:
            // New buffers hold nothing, even at a size seen before.
            gl_frame_.forget();
            // SDL can send more than one of these events for a single change, so the callback may
            // run again with the same size.
            if (on_resize_) on_resize_(content_size(), scale_factor());
            frame_requested_ = true;
            break;
        case SDL_WINDOWEVENT_MOVED:
            if (on_moved_) on_moved_();
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            if (on_active_) on_active_(true);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            if (on_active_) on_active_(false);
            break;
        case SDL_WINDOWEVENT_ENTER:
            if (on_hover_) on_hover_(true);
            break;
        case SDL_WINDOWEVENT_LEAVE:
            if (on_hover_) on_hover_(false);
            deliver(MouseExitEvent{mouse_position(), held_button(SDL_GetMouseState(nullptr, nullptr)), modifiers()});
            break;
        // Goes through request_close, so the owner can refuse.
        case SDL_WINDOWEVENT_CLOSE: request_close(); break;
        default: break;
    }
}

void SdlWindow::handle(const SDL_Event& e) {
    if (closed_) return;
    switch (e.type) {
        case SDL_WINDOWEVENT: handle_window_event(e); break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: handle_key(e, X11Key{}); break;
        case SDL_TEXTINPUT:
            // Text without a key-down before it: an input method's commit.
            if (input_handler_) input_handler_->replace_text_in_range(std::nullopt, e.text.text);
            break;
        case SDL_TEXTEDITING: compose(e.edit.text, e.edit.start, e.edit.length); break;
        case SDL_TEXTEDITING_EXT:
            // Compositions longer than SDL_TEXTEDITINGEVENT_TEXT_SIZE come whole
            // here; the platform frees the text.
            compose(e.editExt.text ? e.editExt.text : "", e.editExt.start, e.editExt.length);
            break;
        case SDL_MOUSEMOTION:
            // While the window is being dragged, motion moves or resizes it and is not delivered
            // as input.
            if (drag_ != Drag::None) {
                follow_pointer_drag();
                break;
            }
            deliver(MouseMoveEvent{logical(float(e.motion.x), float(e.motion.y)), held_button(e.motion.state),
                                   modifiers()});
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (auto b = button_from(e.button.button))
                deliver(
                    MouseDownEvent{*b, logical(float(e.button.x), float(e.button.y)), modifiers(), e.button.clicks});
            break;
        case SDL_MOUSEBUTTONUP:
            // Releasing the left button ends the drag, yet the release is still delivered below,
            // so a listener that saw the press also sees its end.
            if (drag_ != Drag::None && e.button.button == SDL_BUTTON_LEFT) {
                drag_ = Drag::None;
                SDL_CaptureMouse(SDL_FALSE);
            }
            if (auto b = button_from(e.button.button))
                deliver(MouseUpEvent{*b, logical(float(e.button.x), float(e.button.y)), modifiers(), e.button.clicks});
            break;
        case SDL_MOUSEWHEEL: {
            // SDL marks wheel movement that the system has reversed; the sign turns it back, so a
            // flipped 1.5 is delivered as -1.5.
            float sign = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            deliver(ScrollWheelEvent{logical(float(e.wheel.mouseX), float(e.wheel.mouseY)),
                                     {e.wheel.preciseX * sign, e.wheel.preciseY * sign},
                                     false,
                                     modifiers()});
            break;
        }
        default: break;
    }
}

}  // namespace ui::sdl
