/*
 * Creates an offscreen OpenGL context and copies pictures out of it. create() leaves the new
 * context current; a frame then goes through bind_target(), the caller's drawing and
 * read_pixels(), which reads at the size bind_target() last set. OpenGL calls act on whichever
 * context is current, so with several contexts make_current() must come first. write_png() needs
 * no context, only the cairo library and pixels already copied.
 */
#include "ui/backend/headless/egl_context.h"

#include <algorithm>
#include <cstring>

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include "ui/gpu/cairo_library.h"

namespace ui::headless {

Result<std::unique_ptr<EglContext>> EglContext::create() {
    // Asked without a display, EGL lists its client extensions, or gives null when it does not
    // support that query.
    const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!client || !std::strstr(client, "EGL_MESA_platform_surfaceless"))
        return fail("egl: no surfaceless platform (EGL_MESA_platform_surfaceless)");
    EGLDisplay display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY) return fail("egl: no surfaceless display");
    EGLint major = 0, minor = 0;
    if (!eglInitialize(display, &major, &minor)) return fail("egl: initialisation failed (0x{:x})", eglGetError());
    // eglCreateContext makes a context for the bound API, which is OpenGL ES until changed, so
    // this has to come first.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        eglTerminate(display);
        return fail("egl: no desktop OpenGL");
    }
    const EGLint attributes[] = {
        EGL_CONTEXT_MAJOR_VERSION,           3,       EGL_CONTEXT_MINOR_VERSION, 3, EGL_CONTEXT_OPENGL_PROFILE_MASK,
        EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT) {
        // Read before eglTerminate, whose own result would replace the error code.
        EGLint err = eglGetError();
        eglTerminate(display);
        return fail("egl: no OpenGL 3.3 core context (0x{:x})", err);
    }
    auto out = std::unique_ptr<EglContext>(new EglContext());
    out->display_ = display;
    out->context_ = context;
    out->make_current();
    return out;
}

EglContext::~EglContext() {
    // The deletes below act on the current context, which may be another one by now.
    make_current();
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (color_) glDeleteRenderbuffers(1, &color_);
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display_, context_);
    // The display is shared by every context of the process; EGL keeps it.
}

void* EglContext::proc_address(const char* name) { return reinterpret_cast<void*>(eglGetProcAddress(name)); }

void EglContext::make_current() { eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_); }

void EglContext::bind_target(uint32_t width, uint32_t height) {
    width = std::max(1u, width);
    height = std::max(1u, height);
    if (!fbo_) {
        glGenFramebuffers(1, &fbo_);
        glGenRenderbuffers(1, &color_);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    // The stored size starts at 0 and the requested one is at least 1, so the first call always
    // allocates storage; later calls of the same size only bind.
    if (width != width_ || height != height_) {
        glBindRenderbuffer(GL_RENDERBUFFER, color_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, GLsizei(width), GLsizei(height));
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
        width_ = width;
        height_ = height;
    }
}

void EglContext::finish() const { glFinish(); }

RgbaImage EglContext::read_pixels() const {
    RgbaImage out{width_, height_, std::vector<uint8_t>(size_t(width_) * height_ * 4)};
    std::vector<uint8_t> raw(out.pixels.size());
    // Rows are packed without padding, since `raw` has exactly width * 4 bytes for each.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, GLsizei(width_), GLsizei(height_), GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    // With 3 rows, output row 0 comes from raw row 2, and output row 2 from raw row 0.
    size_t row = size_t(width_) * 4;
    // OpenGL's rows start at the bottom.
    for (uint32_t y = 0; y < height_; ++y) std::memcpy(&out.pixels[y * row], &raw[(height_ - 1 - y) * row], row);
    return out;
}

Result<void> RgbaImage::write_png(const std::string& path) const {
    const CairoLibrary& cairo = cairo_lib();
    if (!cairo.loaded()) return fail("png: cannot write {}: {}", path, cairo.error);
    cairo_surface_t* surface = cairo.cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(width), int(height));
    uint8_t* data = cairo.cairo_image_surface_get_data(surface);
    int stride = cairo.cairo_image_surface_get_stride(surface);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            Pixel p = at(x, y);
            // Cairo's ARGB32 is a premultiplied 32-bit number in native byte order, so it is built
            // by shifts and copied whole: r 0x12, g 0x34, b 0x56, a 0xff gives 0xff123456.
            uint32_t argb = (uint32_t(p.a) << 24) | (uint32_t(p.r) << 16) | (uint32_t(p.g) << 8) | p.b;
            std::memcpy(data + size_t(y) * size_t(stride) + x * 4, &argb, 4);
        }
    cairo.cairo_surface_mark_dirty(surface);
    cairo_status_t status = cairo.cairo_surface_write_to_png(surface, path.c_str());
    cairo.cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS)
        return fail("png: cannot write {}: {}", path, cairo.cairo_status_to_string(status));
    return {};
}

}  // namespace ui::headless
