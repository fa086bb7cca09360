#pragma once
// The kit's busy indicator: six looping kinds drawn with paths and quads, a
// still frame (progress 0.3) under reduced motion.

#include <cstdint>
#include <optional>

#include "ui/base/color.h"
#include "ui/element/element.h"

namespace nuvo_component::motion::spinner {

enum class Kind : uint8_t { Ring = 0, Dots = 1, Bars = 2, Pulse = 3, Orbit = 4, Bounce = 5 };

// The period of one loop, ms, by kind.
uint32_t period_ms(Kind kind);

// Strokes an arc (angles in radians); returns the number of segments drawn (0 when none).
size_t arc(ui::Hsla color, ui::Window& window, float cx, float cy, float radius, float start, float sweep,
           float thickness);
// Draws one frame of `kind` at `progress` (0..1) into `bounds`.
void paint(Kind kind, ui::Bounds bounds, ui::Hsla color, ui::Window& window, float progress);

class Spinner : public ui::Element {
public:
    explicit Spinner(ui::ElementId id) : id_(std::move(id)) {}
    Spinner& color(ui::Hsla c) {
        color_ = c;
        return *this;
    }
    Spinner& kind(Kind k) {
        kind_ = k;
        return *this;
    }
    Spinner& size(uint8_t index) {
        size_ = index;
        return *this;
    }

    std::optional<ui::ElementId> element_id() const override { return id_; }
    ui::LayoutId request_layout(ui::Window& window, ui::App& app) override;
    void prepaint(ui::Bounds bounds, ui::Window& window, ui::App& app) override;
    void paint(ui::Bounds bounds, ui::Window& window, ui::App& app) override;

private:
    ui::ElementId id_;
    std::optional<ui::Hsla> color_;
    Kind kind_ = Kind::Ring;
    uint8_t size_ = 2;
    ui::AnyElement inner_;
};

}  // namespace nuvo_component::motion::spinner
