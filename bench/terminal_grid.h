/*
 * Builds rows of text with font runs and background spans by arithmetic alone, so each call gives
 * the same content. The three lists share the row index. The text is ASCII, so a run's length in
 * bytes is also its width in columns.
 */
#pragma once
// The synthetic 240x70 screen of coloured, terminal-like text that the UI
// benchmarks lay out, shape and draw.

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "ui/base/color.h"
#include "ui/text/font.h"
#include "ui/text/line_layout.h"

namespace bench {

constexpr int kColumns = 240;
constexpr int kRows = 70;

struct Grid {
    std::vector<std::string> rows;
    std::vector<std::vector<ui::TextRun>> runs;
    std::vector<std::vector<std::pair<int, int>>> backgrounds;  // (start column, columns)
};

inline Grid make_grid() {
    static const ui::Rgba palette[] = {ui::Rgba::hex(0xd8dae6ff), ui::Rgba::hex(0x7aa2f7ff), ui::Rgba::hex(0x9ece6aff),
                                       ui::Rgba::hex(0xe0af68ff), ui::Rgba::hex(0xf7768eff), ui::Rgba::hex(0xbb9af7ff)};
    const std::string words = "drwxr-xr-x nuvo staff 4096 Dec 12 14:02 src/ include README.md main.cpp -> ";
    Grid g;
    ui::Font mono{.family = "DejaVu Sans Mono"};
    ui::Font bold{.family = "DejaVu Sans Mono", .weight = ui::FontWeight::bold()};
    for (int r = 0; r < kRows; ++r) {
        std::string row;
        // Each row starts 7 characters further into the phrase than the one above.
        for (int c = 0; c < kColumns; ++c) row += words[size_t(r * 7 + c) % words.size()];
        std::vector<ui::TextRun> runs;
        std::vector<std::pair<int, int>> bgs;
        int c = 0, k = r;
        while (c < kColumns) {
            // Lengths range from 8 to 20, and the min cuts the last run so that a row's runs add
            // up to exactly 240. Row 0 begins with 8, 13, 18, 10.
            int len = std::min(kColumns - c, 8 + (k * 5) % 13);
            runs.push_back({.len = size_t(len), .font = k % 4 == 0 ? bold : mono, .color = palette[k % 6]});
            if (k % 5 == 0) bgs.emplace_back(c, len);
            c += len;
            ++k;
        }
        g.rows.push_back(std::move(row));
        g.runs.push_back(std::move(runs));
        g.backgrounds.push_back(std::move(bgs));
    }
    return g;
}

}  // namespace bench
