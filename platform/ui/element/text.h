#pragma once
// Text elements: a string (or styled runs) in the inherited text style, wrapped
// at the width the layout gives it unless the style says nowrap. Shaping goes
// through the window's text system, which caches shaped lines between frames.

#include <memory>
#include <string>
#include <vector>

#include "ui/element/element.h"
#include "ui/element/style.h"
#include "ui/text/line_layout.h"

namespace ui {

// A stretch of text with its own style refinement (colour, weight, underline...).
struct StyledRange {
    size_t start = 0;
    size_t end = 0;
    TextStyleRefinement style;
};

class Text : public Element {
public:
    explicit Text(std::string text) : text_(std::move(text)) {}
    // Highlights over parts of the text; ranges past the end are clipped.
    Text& with_highlights(std::vector<StyledRange> ranges) {
        ranges_ = std::move(ranges);
        return *this;
    }

    LayoutId request_layout(Window& window, App& app) override;
    void paint(Bounds bounds, Window& window, App& app) override;

    // The shaped lines of the last layout (for tests and hit queries).
    struct Shaped {
        std::vector<WrappedLine> lines;
        float line_height = 0;
        std::optional<float> wrap_width;
        bool valid = false;
    };
    const std::shared_ptr<Shaped>& shaped() const { return shaped_; }

private:
    std::vector<TextRun> runs(const TextStyle& base) const;

    std::string text_;
    std::vector<StyledRange> ranges_;
    std::shared_ptr<Shaped> shaped_ = std::make_shared<Shaped>();
    TextStyle style_;
};

inline Text text(std::string s) { return Text(std::move(s)); }

}  // namespace ui
