#pragma once
// The kit's slider for one f64 in a range, snapped to a step, drawn by the
// more general `Track`, which carries one or two thumbs (two make a range
// slider). Immediate-mode: the owner passes the value each frame and gets the
// wanted one through `on_change`; the track keeps only the thumb the last press
// grabbed, its inner box's bounds and its drags' identity.
//
//     Slider("opacity", percent).range(30, 100)
//         .on_change([](double v, ui::Window&, ui::App&) { ... })

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "components/primitives/composite.h"
#include "ui/app/entity.h"
#include "ui/base/geometry.h"

namespace nuvo_component::forms::slider {

using ValueFn = std::function<void(double, ui::Window&, ui::App&)>;
using ThumbFn = std::function<void(size_t thumb, double, ui::Window&, ui::App&)>;

// A drag on a track: from a thumb (its index) or from elsewhere on the track.
struct Thumb {
    std::optional<size_t> index;
    ui::EntityId track;
};

// The value under the pointer: its place along the inner box (vertical tracks
// grow upward), snapped to the step grid from `min` (halves away from zero)
// and clamped to the range.
double pointer_value(ui::Bounds inner, ui::Point pointer, bool vertical, double min, double max, double step);

// The value a key gives: ±step for the arrows, ±10 steps for the page keys,
// the ends for home and end; clamped, not snapped. None for other keys.
std::optional<double> keyed(std::string_view key, double value, double min, double max, double step);

class Track : public primitives::Composite {
public:
    Track(ui::ElementId id, std::vector<double> values, double min, double max, double step, ThumbFn on_change)
        : id_(std::move(id)),
          values_(std::move(values)),
          min_(min),
          max_(max),
          step_(step),
          on_change_(std::make_shared<ThumbFn>(std::move(on_change))) {}
    Track& vertical(bool on = true) {
        vertical_ = on;
        return *this;
    }
    Track& disabled(bool on = true) {
        disabled_ = on;
        return *this;
    }

protected:
    ui::AnyElement build(ui::Window& window, ui::App& app) override;

private:
    ui::ElementId id_;
    std::vector<double> values_;
    double min_, max_, step_;
    std::shared_ptr<ThumbFn> on_change_;
    bool vertical_ = false;
    bool disabled_ = false;
};

class Slider : public primitives::Composite {
public:
    Slider(ui::ElementId id, double value) : id_(std::move(id)), value_(value) {}
    // Stops the program unless min < max.
    Slider& range(double min, double max);
    Slider& step(double s) {
        step_ = s;
        return *this;
    }
    Slider& vertical(bool on = true) {
        vertical_ = on;
        return *this;
    }
    Slider& disabled(bool on = true) {
        disabled_ = on;
        return *this;
    }
    // Replaces any earlier handler.
    Slider& on_change(ValueFn f) {
        on_change_ = std::make_shared<ValueFn>(std::move(f));
        return *this;
    }

protected:
    ui::AnyElement build(ui::Window& window, ui::App& app) override;

private:
    std::shared_ptr<ValueFn> on_change_;
    ui::ElementId id_;
    double value_;
    double min_ = 0;
    double max_ = 100;
    double step_ = 1;
    bool vertical_ = false;
    bool disabled_ = false;
};

}  // namespace nuvo_component::forms::slider
