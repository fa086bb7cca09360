// Fuzzes the SVG reader and the drawing of what it reads: any document, read as
// a whole and as path data. Neither may crash, hang or grow without bound, and
// a document the reader takes always draws (it never reaches librsvg).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "ui/gpu/svg_rasterizer.h"
#include "ui/gpu/svg_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)ui::svg_reader::read_path_data(text);
    if (!ui::svg_reader::read(text)) return 0;
    auto mask = ui::rasterize_svg(std::as_bytes(std::span(data, size)), 24, 24);
    if (!mask || mask->pixels.size() != 24 * 24) std::abort();
    return 0;
}
