#pragma once
// Texture atlases: pages of one format (one alpha byte or premultiplied RGBA
// per pixel) filled by a shelf packer. Tiles never move; a full page opens the
// next one. Needs a current OpenGL context.

#include <cstdint>
#include <span>
#include <vector>

namespace ui::gpu {

struct AtlasTile {
    uint32_t page = 0;
    uint32_t x = 0;
    uint32_t y = 0;
    uint32_t width = 0;
    uint32_t height = 0;
};

class Atlas {
public:
    enum class Format : uint8_t { Alpha, Rgba };

    Atlas(Format format, uint32_t page_size);
    ~Atlas();
    Atlas(const Atlas&) = delete;
    Atlas& operator=(const Atlas&) = delete;

    // Copies `pixels` (rows top first, tightly packed) into a new tile. Tiles
    // larger than a page are refused (false).
    bool insert(uint32_t width, uint32_t height, std::span<const uint8_t> pixels, AtlasTile& out);
    // Drops every tile (the pages stay allocated).
    void clear();

    uint32_t texture(uint32_t page) const { return pages_[page].texture; }
    uint32_t page_size() const { return page_size_; }
    size_t page_count() const { return pages_.size(); }

private:
    struct Page {
        uint32_t texture = 0;
        uint32_t shelf_y = 0;  // top of the open shelf
        uint32_t shelf_height = 0;
        uint32_t cursor_x = 0;
    };
    bool place(Page& page, uint32_t w, uint32_t h, uint32_t& x, uint32_t& y);
    void add_page();

    Format format_;
    uint32_t page_size_;
    std::vector<Page> pages_;
};

}  // namespace ui::gpu
