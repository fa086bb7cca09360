#pragma once
// Canvases: a styled box whose prepaint and paint are callbacks, for drawing
// straight into the scene (spinners, grids of cells, measuring hooks). What the
// prepaint returns is handed to paint. For full control of layout as well, derive
// from Element (request_layout, prepaint, paint).

#include <any>
#include <functional>

#include "ui/element/element.h"
#include "ui/element/style.h"

namespace ui {

class Canvas : public Element, public Styled<Canvas> {
public:
    using PrepaintFn = std::function<std::any(Bounds, Window&, App&)>;
    using PaintFn = std::function<void(Bounds, std::any&, Window&, App&)>;

    Canvas(PrepaintFn prepaint, PaintFn paint) : prepaint_(std::move(prepaint)), paint_(std::move(paint)) {}
    Style& style() { return style_; }

    LayoutId request_layout(Window& window, App& app) override;
    void prepaint(Bounds bounds, Window& window, App& app) override;
    void paint(Bounds bounds, Window& window, App& app) override;

private:
    Style style_;
    PrepaintFn prepaint_;
    PaintFn paint_;
    std::any state_;
};

inline Canvas canvas(Canvas::PrepaintFn prepaint, Canvas::PaintFn paint) {
    return Canvas(std::move(prepaint), std::move(paint));
}

// A leaf whose size comes from a measure callback (text-like custom content).
class Measured : public Element, public Styled<Measured> {
public:
    using PaintFn = std::function<void(Bounds, Window&, App&)>;
    Measured(MeasureFn measure, PaintFn paint) : measure_(std::move(measure)), paint_(std::move(paint)) {}
    Style& style() { return style_; }
    LayoutId request_layout(Window& window, App& app) override;
    void paint(Bounds bounds, Window& window, App& app) override;

private:
    Style style_;
    MeasureFn measure_;
    PaintFn paint_;
};

}  // namespace ui
