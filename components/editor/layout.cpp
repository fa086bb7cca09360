#include "components/editor/layout.h"

#include <algorithm>

namespace nuvo_component::editor::layout {

std::vector<ui::HighlightRange> stack(std::vector<ui::HighlightRange> spans) {
    std::vector<size_t> cuts;
    cuts.reserve(spans.size() * 2);
    for (const auto& s : spans) {
        cuts.push_back(s.start);
        cuts.push_back(s.end);
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());

    std::vector<ui::HighlightRange> out;
    for (size_t i = 0; i + 1 < cuts.size(); ++i) {
        const size_t a = cuts[i], b = cuts[i + 1];
        std::optional<ui::HighlightStyle> style;
        for (const auto& s : spans) {
            if (s.start > a || s.end < b) continue;
            if (style) {
                style->merge(s.style);
            } else {
                style = s.style;
            }
        }
        if (style) out.push_back({a, b, std::move(*style)});
    }
    return out;
}

}  // namespace nuvo_component::editor::layout
