// Draws the program's desktop icon: the terminal icon the program itself shows
// (a prompt's chevron and cursor line), on a rounded tile in the colours of the
// default theme. Writes the scalable SVG and PNGs of the given sizes in the
// icon theme's layout, so the install copies the folder as it is:
//
//   app_icon GLYPH_SVG THEME_TEXT OUT_DIR NAME SIZE...
//     OUT_DIR/hicolor/scalable/apps/NAME.svg
//     OUT_DIR/hicolor/SIZExSIZE/apps/NAME.png
//
// The PNGs are drawn by the program's own SVG reader, one alpha mask per
// colour, so every size shows what the scalable file does.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "ui/backend/headless/egl_context.h"
#include "ui/gpu/svg_rasterizer.h"

namespace {

namespace fs = std::filesystem;

// The glyph's 24-unit box, drawn three times as large in the middle of a
// 128-unit canvas; the tile leaves a margin, as desktop icons do.
constexpr std::string_view kCanvas = "0 0 128 128";
constexpr std::string_view kTile = R"(<rect x="8" y="8" width="112" height="112" rx="26" ry="26")";
constexpr std::string_view kGlyphPlace = "translate(28 28) scale(3)";

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    std::string hex() const { return fmt::format("#{:02x}{:02x}{:02x}", r, g, b); }
};

[[noreturn]] void die(const std::string& message) {
    std::fprintf(stderr, "app_icon: %s\n", message.c_str());
    std::exit(1);
}

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) die(fmt::format("cannot read {}", path.string()));
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void put(const fs::path& path, std::string_view text) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) die(fmt::format("cannot write {}", path.string()));
}

std::optional<Rgb> parse_hex(std::string_view text) {
    if (text.size() != 7 || text[0] != '#') return std::nullopt;
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    uint8_t bytes[3];
    for (int i = 0; i < 3; ++i) {
        const int hi = digit(text[1 + 2 * i]), lo = digit(text[2 + 2 * i]);
        if (hi < 0 || lo < 0) return std::nullopt;
        bytes[i] = uint8_t(hi * 16 + lo);
    }
    return Rgb{bytes[0], bytes[1], bytes[2]};
}

// The colour a theme text gives `key` ("background", or "palette = 4" for a
// palette entry): its lines are "key = #rrggbb" and "palette = N=#rrggbb".
Rgb theme_colour(std::string_view theme, std::string_view key, std::string_view index = {}) {
    std::istringstream lines{std::string(theme)};
    for (std::string line; std::getline(lines, line);) {
        auto trim = [](std::string_view s) {
            while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
            while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
            return s;
        };
        std::string_view l = trim(line);
        const std::size_t eq = l.find('=');
        if (eq == std::string_view::npos || trim(l.substr(0, eq)) != key) continue;
        std::string_view value = trim(l.substr(eq + 1));
        if (!index.empty()) {
            const std::size_t at = value.find('=');
            if (at == std::string_view::npos || trim(value.substr(0, at)) != index) continue;
            value = trim(value.substr(at + 1));
        }
        if (auto rgb = parse_hex(value)) return *rgb;
        die(fmt::format("the theme's {} {} is no #rrggbb colour", key, index));
    }
    die(fmt::format("the theme gives no {} {}", key, index));
}

// The glyph's drawing: what lies inside its <svg> element, and the comment
// before it (the icon set's licence line), which the scalable file carries on.
struct Glyph {
    std::string notice;
    std::string body;
};

Glyph read_glyph(const std::string& svg) {
    const std::size_t open = svg.find("<svg");
    const std::size_t body = open == std::string::npos ? open : svg.find('>', open);
    const std::size_t close = svg.rfind("</svg>");
    if (body == std::string::npos || close == std::string::npos || close < body) die("the glyph is not an SVG");
    if (svg.substr(open, body - open).find(R"(viewBox="0 0 24 24")") == std::string::npos)
        die("the glyph's view box is not 0 0 24 24");
    Glyph g;
    const std::size_t comment = svg.find("<!--");
    if (comment != std::string::npos && comment < open) {
        const std::size_t end = svg.find("-->", comment);
        if (end != std::string::npos && end < open) g.notice = svg.substr(comment, end + 3 - comment);
    }
    g.body = svg.substr(body + 1, close - body - 1);
    return g;
}

std::string tile_svg(std::optional<Rgb> fill) {
    return fmt::format(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="{}">{} fill="{}"/></svg>)", kCanvas, kTile,
                       fill ? fill->hex() : "black");
}

std::string glyph_svg(const Glyph& glyph, std::optional<Rgb> stroke) {
    return fmt::format(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="{}"><g transform="{}" fill="none" )"
                       R"(stroke="{}" stroke-width="2" stroke-linecap="round" stroke-linejoin="round">{}</g></svg>)",
                       kCanvas, kGlyphPlace, stroke ? stroke->hex() : "black", glyph.body);
}

ui::AlphaMask mask(const std::string& svg, uint32_t size) {
    auto drawn = ui::rasterize_svg(std::as_bytes(std::span(svg.data(), svg.size())), size, size);
    if (!drawn) die(fmt::format("cannot draw the icon at {} px: {}", size, drawn.error().alternate()));
    return std::move(*drawn);
}

// The glyph over the tile, premultiplied, as the PNG writer takes it.
ui::headless::RgbaImage compose(const ui::AlphaMask& tile, Rgb tile_rgb, const ui::AlphaMask& glyph, Rgb glyph_rgb) {
    ui::headless::RgbaImage out{tile.width, tile.height,
                                std::vector<uint8_t>(std::size_t(tile.width) * tile.height * 4)};
    for (std::size_t i = 0; i < std::size_t(tile.width) * tile.height; ++i) {
        const float g = glyph.pixels[i] / 255.0f;
        const float t = tile.pixels[i] / 255.0f * (1 - g);
        auto channel = [&](uint8_t over, uint8_t under) { return uint8_t(over * g + under * t + 0.5f); };
        out.pixels[i * 4 + 0] = channel(glyph_rgb.r, tile_rgb.r);
        out.pixels[i * 4 + 1] = channel(glyph_rgb.g, tile_rgb.g);
        out.pixels[i * 4 + 2] = channel(glyph_rgb.b, tile_rgb.b);
        out.pixels[i * 4 + 3] = uint8_t((g + t) * 255 + 0.5f);
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 6) die("usage: app_icon GLYPH_SVG THEME_TEXT OUT_DIR NAME SIZE...");
    const Glyph glyph = read_glyph(slurp(argv[1]));
    const std::string theme = slurp(argv[2]);
    const fs::path out = fs::path(argv[3]) / "hicolor";
    const std::string name = argv[4];
    // The default theme's background, and its blue for the prompt.
    const Rgb tile = theme_colour(theme, "background");
    const Rgb ink = theme_colour(theme, "palette", "4");

    std::string scalable = fmt::format(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"128\" height=\"128\" viewBox=\"{}\">\n"
        "  {}\n"
        "  {} fill=\"{}\"/>\n"
        "  <g transform=\"{}\" fill=\"none\" stroke=\"{}\" stroke-width=\"2\" stroke-linecap=\"round\" "
        "stroke-linejoin=\"round\">{}</g>\n"
        "</svg>\n",
        kCanvas, glyph.notice, kTile, tile.hex(), kGlyphPlace, ink.hex(), glyph.body);
    put(out / "scalable" / "apps" / (name + ".svg"), scalable);

    for (int i = 5; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        if (size < 8 || size > 1024) die(fmt::format("{} is no icon size (8 to 1024)", argv[i]));
        const auto px = uint32_t(size);
        const ui::headless::RgbaImage image =
            compose(mask(tile_svg(tile), px), tile, mask(glyph_svg(glyph, ink), px), ink);
        const fs::path png = out / fmt::format("{0}x{0}", size) / "apps" / (name + ".png");
        fs::create_directories(png.parent_path());
        if (auto written = image.write_png(png.string()); !written) die(written.error().alternate());
    }
    return 0;
}
