#pragma once
// Deferred drawing: the child takes its room in place, but is prepainted and
// painted after the rest of the window, above it. Higher priorities draw later;
// equal priorities keep tree order.

#include "ui/element/element.h"

namespace ui {

class Deferred : public Element {
public:
    explicit Deferred(AnyElement child) : child_(std::move(child)) {}
    Deferred& priority(uint32_t p) {
        priority_ = p;
        return *this;
    }
    LayoutId request_layout(Window& window, App& app) override { return child_.request_layout(window, app); }
    void prepaint(Bounds bounds, Window& window, App& app) override;

private:
    AnyElement child_;
    uint32_t priority_ = 0;
};

inline Deferred deferred(AnyElement child) { return Deferred(std::move(child)); }

}  // namespace ui
