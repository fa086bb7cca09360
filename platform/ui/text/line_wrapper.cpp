/*
 * Turns a shaped line into the glyph positions where new rows start. The runs' glyphs are
 * flattened into one list with their right edges, then a greedy pass fills a row and remembers the
 * latest place it could break. On overflow the row ends at that place, or at the overflowing glyph
 * when there is none.
 */
#include "ui/text/line_wrapper.h"

#include <optional>

#include "common/utf8.h"

namespace ui {

namespace {
bool is_space(char32_t cp) { return cp == ' ' || cp == '\t' || cp == 0x3000; }

// Ideographs may break anywhere, like white space does.
bool breaks_anywhere(char32_t cp) {
    return (cp >= 0x2e80 && cp <= 0x9fff) || (cp >= 0xac00 && cp <= 0xd7af) || (cp >= 0xf900 && cp <= 0xfaff) ||
           (cp >= 0xff00 && cp <= 0xffef) || (cp >= 0x20000 && cp <= 0x3ffff);
}
}  // namespace

std::vector<WrapBoundary> wrap_boundaries(std::string_view text, const LineLayout& layout, float width) {
    std::vector<WrapBoundary> out;
    if (!(width > 0)) return out;
    struct G {
        size_t run, glyph;
        float x, right;
        char32_t cp;
    };
    std::vector<G> glyphs;
    for (size_t r = 0; r < layout.runs.size(); ++r)
        for (size_t g = 0; g < layout.runs[r].glyphs.size(); ++g) {
            const auto& sg = layout.runs[r].glyphs[g];
            size_t i = sg.index;
            // A glyph whose index lies past the text counts as a space, so it cannot overflow a
            // row.
            char32_t cp = i < text.size() ? common::utf8::decode(text, i) : U' ';
            glyphs.push_back({r, g, sg.position.x, 0, cp});
        }
    for (size_t i = 0; i < glyphs.size(); ++i) glyphs[i].right = i + 1 < glyphs.size() ? glyphs[i + 1].x : layout.width;

    float row_x = 0;
    size_t row_first = 0;
    size_t last_break = 0;  // glyph that may start the next row; 0 for none
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const G& g = glyphs[i];
        if (i > row_first) {
            const G& prev = glyphs[i - 1];
            // In "ab cd" the candidate is the c, so the space stays at the end of the upper row.
            if ((is_space(prev.cp) && !is_space(g.cp)) || breaks_anywhere(g.cp) || breaks_anywhere(prev.cp))
                last_break = i;
        }
        // Trailing white space may hang past the edge.
        if (is_space(g.cp) || g.right - row_x <= width || i == row_first) continue;
        // A row's first glyph is kept however wide, so next lies past row_first and the loop ends.
        size_t next = last_break > row_first ? last_break : i;
        out.push_back({glyphs[next].run, glyphs[next].glyph});
        row_x = glyphs[next].x;
        row_first = next;
        last_break = 0;
        i = next;  // the glyphs after the new row's first are examined again
    }
    return out;
}

}  // namespace ui
