/*
 * Turns each stretch between span boundaries that the sweep reports as covered into one run with a
 * merged style.
 */
#include "components/editor/layout.h"

#include "ui/text/spans.h"

namespace nuvo_component::editor::layout {

std::vector<ui::HighlightRange> stack(std::vector<ui::HighlightRange> spans) {
    std::vector<ui::HighlightRange> out;
    ui::sweep_spans(
        spans.size(),
        [&](size_t i) {
            return std::pair{spans[i].start, spans[i].end};
        },
        [&](size_t a, size_t b, const std::set<size_t>& covering) {
            if (covering.empty()) return;
            auto it = covering.begin();
            ui::HighlightStyle style = spans[*it].style;
            // The set yields indexes in ascending order: for spans 0..10 and 5..15, run 5..10
            // starts from span 0's style and merges in span 1's.
            for (++it; it != covering.end(); ++it) style.merge(spans[*it].style);
            out.push_back({a, b, std::move(style)});
        });
    return out;
}

}  // namespace nuvo_component::editor::layout
