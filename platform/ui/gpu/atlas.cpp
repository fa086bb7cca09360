/*
 * Packs small images into square textures and reports where each one landed. An insert checks the
 * size and byte count, looks for room on the last page, opens another page if there is none, then
 * uploads the pixels. Placement state lives in each page.
 */
#include "ui/gpu/atlas.h"

#include <algorithm>

#include "ui/gpu/gl_api.h"

namespace ui::gpu {

namespace {
// A pixel of space between tiles keeps linear sampling from bleeding neighbours in.
constexpr uint32_t kGap = 1;
}  // namespace

Atlas::Atlas(Format format, uint32_t page_size) : format_(format), page_size_(page_size) {}

Atlas::~Atlas() {
    for (auto& p : pages_) gl::DeleteTextures(1, &p.texture);
}

void Atlas::add_page() {
    Page page;
    gl::GenTextures(1, &page.texture);
    gl::BindTexture(GL_TEXTURE_2D, page.texture);
    GLint internal = format_ == Format::Alpha ? GL_R8 : GL_RGBA8;
    GLenum fmt = format_ == Format::Alpha ? GL_RED : GL_RGBA;
    gl::TexImage2D(GL_TEXTURE_2D, 0, internal, GLsizei(page_size_), GLsizei(page_size_), 0, fmt, GL_UNSIGNED_BYTE,
                   nullptr);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    pages_.push_back(page);
}

// Fills the open shelf left to right and starts another below it when the width no longer fits. On
// a 256-pixel page, 100-wide tiles of heights 20 and 30 land at x 0 and 101; a third would end at
// 302, so it goes to x 0, y 31.
bool Atlas::place(Page& page, uint32_t w, uint32_t h, uint32_t& x, uint32_t& y) {
    if (page.cursor_x + w > page_size_) {
        page.shelf_y += page.shelf_height + kGap;
        page.shelf_height = 0;
        page.cursor_x = 0;
    }
    if (page.shelf_y + h > page_size_) return false;
    x = page.cursor_x;
    y = page.shelf_y;
    page.cursor_x += w + kGap;
    page.shelf_height = std::max(page.shelf_height, h);
    return true;
}

bool Atlas::insert(uint32_t width, uint32_t height, std::span<const uint8_t> pixels, AtlasTile& out) {
    if (width == 0 || height == 0 || width > page_size_ || height > page_size_) return false;
    uint32_t bpp = format_ == Format::Alpha ? 1 : 4;
    if (pixels.size() < size_t(width) * height * bpp) return false;
    uint32_t x = 0, y = 0;
    size_t page = pages_.size();
    for (size_t i = pages_.empty() ? 0 : pages_.size() - 1; i < pages_.size(); ++i)
        if (place(pages_[i], width, height, x, y)) page = i;
    // Still the old page count when nothing fitted, which is also the index the new page gets.
    if (page == pages_.size()) {
        add_page();
        if (!place(pages_.back(), width, height, x, y)) return false;
    }
    gl::BindTexture(GL_TEXTURE_2D, pages_[page].texture);
    // Rows are tightly packed: a 5-pixel alpha row is 5 bytes, where the default alignment of 4
    // would step 8.
    gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl::TexSubImage2D(GL_TEXTURE_2D, 0, GLint(x), GLint(y), GLsizei(width), GLsizei(height),
                      format_ == Format::Alpha ? GL_RED : GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    out = AtlasTile{uint32_t(page), x, y, width, height};
    return true;
}

void Atlas::clear() {
    for (auto& p : pages_) p.shelf_y = p.shelf_height = p.cursor_x = 0;
}

}  // namespace ui::gpu
