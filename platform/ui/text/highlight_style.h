#pragma once
// Styling laid over parts of a text (syntax colours, search marks, the marked
// text of a composition): every field optional, so highlights can be stacked.
// Merging lets a later style replace what it sets, except the text colour,
// which is blended over the earlier one by its alpha so translucent marks tint
// rather than hide what lies under them.

#include <cstddef>
#include <optional>

#include "ui/base/color.h"
#include "ui/text/font.h"
#include "ui/text/line_layout.h"

namespace ui {

struct HighlightStyle {
    std::optional<Hsla> color;
    std::optional<Hsla> background_color;
    std::optional<FontWeight> font_weight;
    std::optional<FontStyle> font_style;
    std::optional<UnderlineStyle> underline;
    std::optional<StrikethroughStyle> strikethrough;

    // `over` applied on top of this style.
    void merge(const HighlightStyle& over);

    friend bool operator==(const HighlightStyle&, const HighlightStyle&) = default;
};

// A style over bytes start..end of a text.
struct HighlightRange {
    size_t start = 0;
    size_t end = 0;
    HighlightStyle style;
    friend bool operator==(const HighlightRange&, const HighlightRange&) = default;
};

// `over` composited onto `under` ("source over"), in RGB.
Hsla blend(Hsla under, Hsla over);

}  // namespace ui
