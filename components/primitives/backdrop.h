#pragma once
// The modal layer of a window: a scrim over the whole window in the palette's
// `scrim` colour that fades in, takes every hover and press below it, and can
// report a left press on itself; the content sits in the middle or along one
// edge, raised above the page. Presses on the content never reach the scrim.

#include <cstdint>
#include <functional>
#include <vector>

#include "components/primitives/composite.h"
#include "ui/element/input.h"

namespace nuvo_component::primitives::backdrop {

enum class BackdropPlacement : uint8_t { Center = 0, Left = 1, Right = 2, Top = 3, Bottom = 4 };

using DismissFn = std::function<void(const ui::MouseDownEvent&, ui::Window&, ui::App&)>;

class Backdrop : public Composite {
public:
    Backdrop(ui::ElementId id, BackdropPlacement placement) : id_(std::move(id)), placement_(placement) {}
    Backdrop& child(ui::AnyElement e) {
        children_.push_back(std::move(e));
        return *this;
    }
    // Called on a left press on the scrim, outside the content.
    Backdrop& on_dismiss(DismissFn f) {
        on_dismiss_ = std::move(f);
        return *this;
    }

protected:
    ui::AnyElement build(ui::Window& window, ui::App& app) override;

private:
    ui::ElementId id_;
    DismissFn on_dismiss_;
    std::vector<ui::AnyElement> children_;
    BackdropPlacement placement_;
};

}  // namespace nuvo_component::primitives::backdrop
