/*
 * Turns a frame snapshot into plain text, rows first and the cursor last. dump prints a row's text
 * between bars, then its runs as byte ranges and its alone cells by column; describe spells out
 * the style of each and hex the colours inside it. A style attribute that is off leaves no word
 * behind. Nothing is kept between calls, so equal frames give equal text.
 */
#include "src/term/paint/frame_dump/frame_dump.h"

#include "components/theme/color.h"

#include <fmt/format.h>

#include <cmath>

namespace nuvoterminal::term::frame {
namespace {

// Clamping comes first so that an out-of-range component still fits two hex digits; 0.5 becomes
// 127.5 and rounds to 128, printed as 80.
unsigned byte(float v) { return static_cast<unsigned>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

const char* word(Underline u) {
    switch (u) {
        case Underline::None: return "none";
        case Underline::Single: return "single";
        case Underline::Double: return "double";
        case Underline::Curly: return "curly";
        case Underline::Dotted: return "dotted";
        case Underline::Dashed: return "dashed";
    }
    // Reached only by a value outside the enumerators; without a default case a compiler can warn
    // when one is added.
    return "none";
}

const char* word(vt::CursorShape shape) {
    switch (shape) {
        case vt::CursorShape::Block: return "block";
        case vt::CursorShape::Underline: return "underline";
        case vt::CursorShape::Beam: return "bar";
        case vt::CursorShape::HollowBlock: return "hollow";
        case vt::CursorShape::Hidden: return "hidden";
    }
    return "block";
}

}  // namespace

std::string hex(const ui::Hsla& color) {
    const ui::Rgba c = nuvo_component::theme::to_rgba(color);
    std::string out = fmt::format("#{:02x}{:02x}{:02x}", byte(c.r), byte(c.g), byte(c.b));
    // Opacity is judged after rounding: an alpha of 0.999 rounds to 255 and prints no alpha
    // digits.
    if (byte(c.a) != 255) out += fmt::format("{:02x}", byte(c.a));
    return out;
}

std::string describe(const Style& s) {
    std::string out = "fg=" + hex(s.foreground);
    if (s.has_background) out += " bg=" + hex(s.background);
    if (s.bold) out += " bold";
    if (s.italic) out += " italic";
    if (s.strikeout) out += " strike";
    if (s.underline != Underline::None)
        out += fmt::format(" underline={} ul={}", word(s.underline), hex(s.underline_color));
    return out;
}

std::string dump(const Frame& f) {
    std::string out;
    for (size_t r = 0; r < f.rows.size(); ++r) {
        const Row& row = f.rows[r];
        out += fmt::format("{:3}|{}|\n", r, row.text);
        size_t at = 0;
        for (const Run& run : row.runs) {
            // The range counts bytes of the row's text, end excluded, not columns: runs of 3 and 5
            // bytes print as 0..3 and 3..8.
            out += fmt::format("   run {}..{} {}\n", at, at + run.bytes, describe(run.style));
            at += run.bytes;
        }
        for (const Alone& a : row.alone)
            out += fmt::format("   alone col {} \"{}\" {}\n", a.column, a.text, describe(a.style));
    }
    if (f.caret) out += fmt::format("caret {},{}\n", f.caret->row, f.caret->column);
    out += fmt::format("cursor shape {}", word(f.cursor_shape));
    if (f.cursor_text) {
        out += fmt::format(" at {},{} \"{}\"{} {}", f.cursor_row, f.cursor_column, *f.cursor_text,
                           f.cursor_wide ? " wide" : "", describe(f.cursor_style));
    }
    out += '\n';
    return out;
}

}  // namespace nuvoterminal::term::frame
