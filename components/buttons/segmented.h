#pragma once
// A segmented control: a few mutually exclusive choices on one rounded strip,
// with a raised thumb that springs under the chosen segment. The owner says
// which segment is selected and hears, through `on_change`, which one the user
// pressed; the control keeps no selection of its own. Each segment is a tab
// stop that Enter and Space press, and a strip too narrow for its labels shows
// icons alone when every segment has one.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "components/buttons/button.h"
#include "components/motion/curves.h"
#include "components/primitives/composite.h"
#include "components/primitives/icon.h"

namespace nuvo_component::buttons::segmented {

using button::Size;

struct Segment {
    std::string id;     // what on_change reports
    std::string label;  // may be empty: the id names the segment then
    std::optional<primitives::icon::IconName> icon;
};

using ChangeFn = std::function<void(const std::string& id, ui::Window&, ui::App&)>;

class SegmentedControl : public primitives::Composite {
public:
    // `selected` may name no segment: then none looks chosen and no thumb shows.
    SegmentedControl(ui::ElementId id, std::string selected) : id_(std::move(id)), selected_(std::move(selected)) {}
    SegmentedControl& segment(std::string id, std::string label,
                              std::optional<primitives::icon::IconName> icon = std::nullopt) {
        segments_.push_back({std::move(id), std::move(label), icon});
        return *this;
    }
    SegmentedControl& on_change(ChangeFn f) {
        on_change_ = std::move(f);
        return *this;
    }
    SegmentedControl& size(Size s) {
        size_ = s;
        return *this;
    }

protected:
    ui::AnyElement build(ui::Window& window, ui::App& app) override;

private:
    std::vector<Segment> segments_;
    ui::ElementId id_;
    std::string selected_;
    ChangeFn on_change_;
    Size size_ = Size::Medium;
};

// The thumb's easing: the form controls' spring, which overshoots a little
// before it settles at 1.
using motion::curves::spring;

}  // namespace nuvo_component::buttons::segmented
