#pragma once
// An OpenGL 3.3 core context with no display and no window: Mesa's EGL
// surfaceless platform, rendering into a framebuffer object whose pixels can be
// read back. Used by headless windows and by tests that look at pictures.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/base/error.h"

namespace ui::headless {

// RGBA8 pixels, rows top first, premultiplied as the renderer leaves them.
struct RgbaImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> pixels;

    struct Pixel {
        uint8_t r, g, b, a;
        friend bool operator==(const Pixel&, const Pixel&) = default;
    };
    Pixel at(uint32_t x, uint32_t y) const {
        const uint8_t* p = &pixels[(size_t(y) * width + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
    // Writes a PNG file (for looking at a frame while debugging a test).
    Result<void> write_png(const std::string& path) const;
};

class EglContext {
public:
    // Fails when EGL has no surfaceless platform or no OpenGL 3.3 core context.
    static Result<std::unique_ptr<EglContext>> create();
    ~EglContext();
    EglContext(const EglContext&) = delete;
    EglContext& operator=(const EglContext&) = delete;

    // Any function of the context by name, for the renderer's lookup.
    static void* proc_address(const char* name);

    void make_current();
    // Binds a framebuffer of this size (device pixels), creating or resizing it.
    void bind_target(uint32_t width, uint32_t height);
    // Waits until every command sent so far has run (timing frames).
    void finish() const;
    // The bound framebuffer's pixels.
    RgbaImage read_pixels() const;

private:
    EglContext() = default;
    void* display_ = nullptr;
    void* context_ = nullptr;
    uint32_t fbo_ = 0;
    uint32_t color_ = 0;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
};

}  // namespace ui::headless
