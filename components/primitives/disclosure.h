#pragma once
// The chevron that tells whether a row is expanded: pointing right when closed,
// down when open, turning a quarter turn over 120 ms at each change. A
// disclosure first shown (or shown again after leaving the tree) stands still.

#include <cstdint>
#include <optional>

#include "components/primitives/composite.h"
#include "ui/base/color.h"

namespace nuvo_component::primitives::disclosure {

class Disclosure : public Composite {
public:
    Disclosure(ui::ElementId id, bool open) : id_(std::move(id)), open_(open) {}
    Disclosure& color(ui::Hsla c) {
        color_ = c;
        return *this;
    }
    // An icon size index (12, 14, 16, 20, 24, 32 px).
    Disclosure& size(uint8_t index) {
        size_ = index;
        return *this;
    }

protected:
    ui::AnyElement build(ui::Window& window, ui::App& app) override;

private:
    ui::ElementId id_;
    std::optional<ui::Hsla> color_;
    bool open_;
    uint8_t size_ = 2;
};

// The chevron's turn in radians: π/2 when open. While a change animates at
// progress p, p × π/2 after opening and (1 − p) × π/2 after closing.
float turn(bool open, float progress);

}  // namespace nuvo_component::primitives::disclosure
