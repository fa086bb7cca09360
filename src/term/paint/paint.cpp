/*
 * Paints a terminal grid in two steps that share one Picture. The prepaint step tells the host how
 * many cells fit, takes a replacement Picture if it returns one, and reports where the grid lies;
 * the paint step then draws that Picture. Later drawing covers earlier, so each row goes
 * backgrounds, text, alone cells, lines, and the composition or cursor comes after all rows. Text
 * passes through runs, which splits it by font, and draw, which shapes it and emits glyphs;
 * paint_alone picks between that route and geometry from boxes.
 */
#include "src/term/paint/paint.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "common/utf8.h"
#include "src/term/paint/boxes/boxes.h"
#include "ui/base/log.h"
#include "ui/element/canvas.h"
#include "ui/element/window.h"
#include "ui/element/window_focus.h"
#include "ui/gpu/path.h"
#include "ui/text/text_system.h"

namespace nuvoterminal::term::paint {

namespace {

constexpr const char* kTarget = "nuvoterminal::term::paint";

// The three private-use areas; the last two code points of each of the two upper planes are
// noncharacters and stay out.
bool private_use(char32_t c) {
    return (c >= 0xE000 && c <= 0xF8FF) || (c >= 0xF0000 && c <= 0xFFFFD) || (c >= 0x100000 && c <= 0x10FFFD);
}

// Moves a coordinate to the nearest device pixel: 10.3 points at scale 2 is 20.6 pixels, rounded
// to 21, so 10.5 points.
float align(float v, float scale) { return std::round(v * scale) / scale; }

ui::Point aligned(ui::Point p, float scale) { return {align(p.x, scale), align(p.y, scale)}; }

// A run's place in columns. style points into the row it came from, so a segment must not outlive
// that row or its runs.
struct Segment {
    uint32_t start = 0;
    uint32_t columns = 0;
    const frame::Style* style = nullptr;
};

// Adds up cells, not bytes, since a character may take several bytes: runs of 3 and 5 cells start
// at columns 0 and 3.
std::vector<Segment> segments(const frame::Row& row) {
    std::vector<Segment> out;
    out.reserve(row.runs.size());
    uint32_t column = 0;
    for (const auto& run : row.runs) {
        out.push_back({column, run.cells, &run.style});
        column += run.cells;
    }
    return out;
}

void rect(ui::Window& window, float x, float y, float w, float h, ui::Rgba colour) {
    window.scene().fill(ui::Bounds{{x, y}, {w, h}}, colour);
}

void paint_cursor(const Cursor& cursor, const Look& look, ui::Window& window, ui::Point origin) {
    if (!cursor.text) return;
    ui::Point p{origin.x + look.cell_width * static_cast<float>(cursor.column),
                origin.y + look.line_height * static_cast<float>(cursor.row)};
    float width = look.cell_width * (cursor.wide ? 2.0f : 1.0f);
    float t = look.thickness;
    ui::Rgba colour = look.cursor.to_rgba();
    switch (cursor.shape) {
        case vt::CursorShape::Block:
            rect(window, p.x, p.y, width, look.line_height, colour);
            // The fill has just covered the character the row pass drew, so it is painted again on
            // top in the cursor's text colour.
            paint_alone(*cursor.text, look.cursor_text, cursor.style, look, window, p.x, p.y);
            break;
        // The bar is two thicknesses high and ends exactly at the cell's bottom edge.
        case vt::CursorShape::Underline: rect(window, p.x, p.y + look.line_height - 2 * t, width, 2 * t, colour); break;
        case vt::CursorShape::Beam: rect(window, p.x, p.y, std::max(2 * t, 1.0f), look.line_height, colour); break;
        case vt::CursorShape::HollowBlock:
            window.scene().outline(ui::Bounds{p, {width, look.line_height}}, colour, 1);
            break;
        case vt::CursorShape::Hidden: break;
    }
}

// Draws the input method's unfinished text over the grid, starting at the caret. The background is
// filled first to hide the cells beneath, then text and underline go on top.
void paint_composition(const std::string& composition, frame::Caret caret, const Look& look, ui::Window& window,
                       ui::Point origin) {
    ui::Point p{origin.x + look.cell_width * static_cast<float>(caret.column),
                origin.y + look.line_height * static_cast<float>(caret.row)};
    frame::Style style;
    style.foreground = look.foreground;
    style.underline_color = look.foreground;
    style.underline = frame::Underline::Single;
    auto text_runs = runs(composition, style, look.foreground, look, window);
    // The text is shaped without the cell grid, so its width has to be measured for the fill and
    // the underline to match it; one cell is the least, also when there is no text system.
    float width = look.cell_width;
    if (const auto& ts = window.text_system()) {
        width = std::max(width, ts->shape_line(composition, look.font_size, text_runs).width());
    }
    rect(window, p.x, p.y, width, look.line_height, look.background.to_rgba());
    draw(composition, text_runs, false, window, p.x, p.y, look.cell_width, look.font_size, look.baseline);
    decorate(style, look, window, p.x, p.y, width);
}

}  // namespace

bool drawn(char32_t c) { return (c >= 0x2500 && c <= 0x259F) || (c >= 0xE0B0 && c <= 0xE0B7); }

// The colour is a separate argument because the block cursor paints a cell's text in another
// colour than its style's foreground. The lengths of the returned runs add up to text.size(),
// which draw relies on to find a glyph's colour.
std::vector<ui::TextRun> runs(std::string_view text, const frame::Style& style, ui::Hsla colour, const Look& look,
                              ui::Window& window) {
    ui::Font main = look.font;
    main.weight = style.bold ? ui::FontWeight::bold() : ui::FontWeight::normal();
    main.style = style.italic ? ui::FontStyle::Italic : ui::FontStyle::Normal;
    const auto& ts = window.text_system();
    std::vector<ui::TextRun> out;
    ui::Rgba rgba = colour.to_rgba();
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t start = i;
        // decode moves i past the character, so i - start is its length in bytes.
        char32_t c = common::utf8::decode(text, i);
        // Only private-use characters are looked up, and the symbols font steps in just when the
        // main font reports no advance for them.
        bool symbol = private_use(c) && ts && !ts->advance(look.font_id, look.font_size, c);
        const ui::Font& font = symbol ? look.symbols : main;
        // Neighbours with the same font share a run: "ab", a three-byte symbol the font lacks,
        // then "c" give runs of 2, 3 and 1 bytes.
        if (!out.empty() && out.back().font == font) {
            out.back().len += i - start;
        } else {
            out.push_back(ui::TextRun{.len = i - start, .font = font, .color = rgba});
        }
    }
    return out;
}

void draw(std::string_view text, std::span<const ui::TextRun> text_runs, bool force_cell, ui::Window& window, float x,
          float y, float cell_width, float font_size, float baseline) {
    const auto& ts = window.text_system();
    if (!ts || text.empty()) return;
    ui::ShapedLine line =
        ts->shape_line(text, font_size, text_runs, force_cell ? std::optional<float>(cell_width) : std::nullopt);
    for (const auto& run : line.layout().runs) {
        // The starting colour serves a glyph whose index lies past every run: the last run's, or
        // white when there are no runs.
        for (const auto& glyph : run.glyphs) {
            // The colour of the text run that holds the glyph's first byte.
            ui::Rgba colour = text_runs.empty() ? ui::Rgba::white() : text_runs.back().color;
            std::size_t end = 0;
            for (const auto& tr : text_runs) {
                end += tr.len;
                // end is one past the run's last byte, so with runs of 2 and 3 bytes index 1 takes
                // the first colour and index 2 the second.
                if (glyph.index < end) {
                    colour = tr.color;
                    break;
                }
            }
            window.scene().paint_glyph({x + glyph.position.x, y + baseline + glyph.position.y}, run.font_id, glyph.id,
                                       font_size, colour, glyph.is_emoji);
        }
    }
}

void text(std::string_view text, ui::Hsla colour, const frame::Style& style, const Look& look, ui::Window& window,
          float x, float y) {
    auto text_runs = runs(text, style, colour, look, window);
    draw(text, text_runs, false, window, x, y, look.cell_width, look.font_size, look.baseline);
}

void paint_alone(std::string_view cell, ui::Hsla colour, const frame::Style& style, const Look& look,
                 ui::Window& window, float x, float y) {
    if (cell.empty()) return;
    std::size_t i = 0;
    // The first character alone decides between font and geometry; i is left after it, where any
    // combining marks begin.
    char32_t first = common::utf8::decode(cell, i);
    if (!drawn(first)) {
        text(cell, colour, style, look, window, x, y);
        return;
    }
    float s = window.scale_factor();
    // Shapes are laid out in whole device pixels, at least one each way, and divided by the scale
    // again when painted. At scale 2 a cell 8.5 points wide is 17 pixels.
    auto W = static_cast<uint32_t>(std::max(1.0f, std::round(s * look.cell_width)));
    auto H = static_cast<uint32_t>(std::max(1.0f, std::round(s * look.line_height)));
    auto T = static_cast<uint32_t>(std::max(1.0f, std::round(s * look.thickness)));
    ui::Rgba rgba = colour.to_rgba();
    // The mask clips every shape to this one cell, so geometry that reaches past the edge does not
    // spill onto neighbours.
    window.with_content_mask(ui::Bounds{{x, y}, {look.cell_width, look.line_height}}, [&] {
        for (const auto& shape : boxes::shapes(first, W, H, T)) {
            if (const auto* r = std::get_if<boxes::Rect>(&shape)) {
                rect(window, x + static_cast<float>(r->x) / s, y + static_cast<float>(r->y) / s,
                     static_cast<float>(r->width) / s, static_cast<float>(r->height) / s,
                     rgba.multiply_alpha(r->alpha));
            } else if (const auto* poly = std::get_if<boxes::Polygon>(&shape)) {
                std::vector<ui::Point> points;
                points.reserve(poly->points.size());
                for (const auto& p : poly->points) points.push_back({x + p.x / s, y + p.y / s});
                auto path = ui::PathBuilder().polygon(points).fill();
                if (!path) {
                    ui::log::error(kTarget, "terminal: U+{:04X} failed to tessellate: {}", static_cast<uint32_t>(first),
                                   path.error().alternate());
                    // Only the shape that failed is dropped; the others of the same character are
                    // still painted.
                    continue;
                }
                window.scene().paint_path(std::make_shared<const ui::Path>(std::move(*path)), rgba);
            }
        }
    });
    if (i < cell.size()) {
        // The marks need a base to sit on, and the real one was drawn as geometry, so a no-break
        // space stands in for it.
        std::string marks = "\u00A0";
        marks.append(cell.substr(i));
        text(marks, colour, style, look, window, x, y);
    }
}

// Draws the lines that belong to a style across width, which callers give in points. It paints no
// text, so it is called after the text to lie on top.
void decorate(const frame::Style& style, const Look& look, ui::Window& window, float x, float y, float width) {
    float t = look.thickness;
    // The line's top is below the baseline by 0.45 of the descent but by no less than its
    // thickness: descent 4 and thickness 1 put it 1.8 points down.
    float u = y + look.baseline + std::max(t, 0.45f * look.descent);
    ui::Rgba colour = style.underline_color.to_rgba();
    using frame::Underline;
    switch (style.underline) {
        case Underline::None: break;
        case Underline::Single: rect(window, x, u, width, t, colour); break;
        case Underline::Double:
            // One bar is moved up and the other down by a thickness, which leaves a gap of one
            // thickness between them.
            rect(window, x, u - t, width, t, colour);
            rect(window, x, u + t, width, t, colour);
            break;
        case Underline::Curly: window.scene().paint_underline({x, u - t}, width, t, colour, true); break;
        case Underline::Dotted:
            // With a thickness of zero the step would be zero and the loop would never end.
            if (t > 0) {
                for (float dx = x; dx < x + width; dx += 2 * t) rect(window, dx, u, t, t, colour);
            }
            break;
        case Underline::Dashed:
            if (look.cell_width > 0) {
                for (float dx = x; dx < x + width; dx += look.cell_width) {
                    // Dashes fill the first half of each cell, 4 points on and 4 off in a cell of
                    // 8; the last is cut at the end of the width.
                    rect(window, dx, u, std::min(look.cell_width / 2, x + width - dx), t, colour);
                }
            }
            break;
    }
    if (style.strikeout) {
        window.scene().paint_strikethrough({x, y + look.baseline - 0.3f * look.font_size}, width, t,
                                           style.foreground.to_rgba());
    }
}

ui::AnyElement grid(std::shared_ptr<Host> host, Picture picture, std::optional<std::string> composition, Look look) {
    // Held through a shared pointer because both closures use it: what prepaint puts in after a
    // resize is what paint draws.
    auto shown = std::make_shared<Picture>(std::move(picture));
    auto prepaint = [host, shown, look](ui::Bounds bounds, ui::Window& window, ui::App& app) -> std::any {
        // Counts whole cells only: 805 points with cells of 8 give 100. Zero or negative sizes
        // give 0, which also keeps a negative float from being cast to an unsigned type.
        auto count = [](float extent, float cell) -> std::size_t {
            if (cell <= 0) return 0;
            float n = std::floor(extent / cell);
            return n > 0 ? static_cast<std::size_t>(n) : 0;
        };
        // Has to run before the caret is read below, since a refitted picture may have its caret
        // in another cell.
        if (auto refitted = host->fit(count(bounds.size.width, look.cell_width),
                                      count(bounds.size.height, look.line_height), app)) {
            *shown = std::move(*refitted);
        }
        // Paint computes its origin in the same way, so the positions reported to the host match
        // the pixels drawn.
        ui::Point origin = aligned(bounds.origin, window.scale_factor());
        std::optional<ui::Bounds> caret;
        if (const auto& at = shown->frame.caret) {
            caret = ui::Bounds{{origin.x + look.cell_width * static_cast<float>(at->column),
                                origin.y + look.line_height * static_cast<float>(at->row)},
                               {look.cell_width, look.line_height}};
        }
        host->placed(origin, {look.cell_width, look.line_height}, caret, app);
        return {};
    };
    auto paint = [host, shown, look, composition = std::move(composition)](ui::Bounds bounds, std::any&,
                                                                           ui::Window& window, ui::App& app) {
        const auto& rows = shown->frame.rows;
        if (ui::log::enabled(ui::log::Level::Trace, kTarget)) {
            std::string first = rows.empty() ? std::string() : rows.front().text;
            while (!first.empty() && (first.back() == ' ' || first.back() == '\t')) first.pop_back();
            ui::log::trace(kTarget, "terminal: paint {},{} {}x{}, row 0 {} bytes", bounds.origin.x, bounds.origin.y,
                           bounds.size.width, bounds.size.height, first.size());
        }
        host->take_input(window, app);
        ui::Point origin = aligned(bounds.origin, window.scale_factor());
        for (std::size_t r = 0; r < rows.size(); ++r) {
            const frame::Row& row = rows[r];
            float y = origin.y + look.line_height * static_cast<float>(r);
            auto x = [&](uint32_t c) { return origin.x + look.cell_width * static_cast<float>(c); };
            auto segs = segments(row);
            // All backgrounds of the row go down before its text, so a glyph that leans into the
            // next run is not painted over by that run's fill.
            for (const auto& seg : segs) {
                if (seg.style->has_background) {
                    rect(window, x(seg.start), y, look.cell_width * static_cast<float>(seg.columns), look.line_height,
                         seg.style->background.to_rgba());
                }
            }
            // The blanks that end a row have no ink: left in, each empty cell
            // of the screen would be shaped and put in the scene as a glyph.
            std::string_view inked = row.text;
            while (!inked.empty() && inked.back() == ' ') inked.remove_suffix(1);
            std::vector<ui::TextRun> text_runs;
            std::size_t pos = 0;
            for (const auto& run : row.runs) {
                if (pos >= inked.size()) break;
                // Runs cover the blanks too, so they are cut where the trimmed text ends: with 7
                // inked bytes, runs of 5 and 80 bytes contribute 5 and 2.
                std::size_t end = std::min(inked.size(), pos + run.bytes);
                auto part = runs(inked.substr(pos, end - pos), run.style, run.style.foreground, look, window);
                text_runs.insert(text_runs.end(), part.begin(), part.end());
                pos = end;
            }
            // Forcing the cell width keeps the row's glyphs in line with the columns that
            // backgrounds, alone cells and the cursor are placed by.
            draw(inked, text_runs, true, window, x(0), y, look.cell_width, look.font_size, look.baseline);
            for (const auto& alone : row.alone) {
                paint_alone(alone.text, alone.style.foreground, alone.style, look, window, x(alone.column), y);
            }
            // Lines follow the full segments rather than the trimmed text, so underlined blanks at
            // the end of a row keep their underline.
            for (const auto& seg : segs) {
                decorate(*seg.style, look, window, x(seg.start), y, look.cell_width * static_cast<float>(seg.columns));
            }
        }
        // A composition takes the cursor's place. If the frame has no caret, neither of the two is
        // drawn.
        if (composition) {
            if (shown->frame.caret) paint_composition(*composition, *shown->frame.caret, look, window, origin);
        } else if (shown->cursor) {
            paint_cursor(*shown->cursor, look, window, origin);
        }
    };
    auto element = ui::canvas(std::move(prepaint), std::move(paint));
    element.size_full();
    return ui::AnyElement(std::move(element));
}

}  // namespace nuvoterminal::term::paint
