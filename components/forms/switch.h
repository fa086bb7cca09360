#pragma once
// The kit's on/off switch: a rounded track whose thumb springs to the side of
// the value. Like the check box it keeps no value: a click reports the wanted
// one, and the owner passes it back on its next render.
//
//     Switch("copy_on_select", settings.copy_on_select)
//         .on_change([](bool on, ui::Window&, ui::App&) { ... })

#include <memory>
#include <optional>
#include <string>

#include "components/forms/check.h"

namespace nuvo_component::forms::switches {

class Switch : public primitives::Composite {
public:
    Switch(ui::ElementId id, bool on) : id_(std::move(id)), on_(on) {}
    Switch& label(std::string text) {
        label_ = std::move(text);
        return *this;
    }
    // The accessible label when it should differ from the visible one.
    Switch& accessible_label(std::string text) {
        accessible_label_ = std::move(text);
        return *this;
    }
    Switch& disabled(bool on = true) {
        disabled_ = on;
        return *this;
    }
    // Replaces any earlier handler.
    Switch& on_change(check::ChangeFn f) {
        on_change_ = std::make_shared<check::ChangeFn>(std::move(f));
        return *this;
    }

protected:
    ui::AnyElement build(ui::Window& window, ui::App& app) override;

private:
    std::shared_ptr<check::ChangeFn> on_change_;
    std::optional<std::string> label_;
    std::optional<std::string> accessible_label_;
    ui::ElementId id_;
    bool on_;
    bool disabled_ = false;
};

// The thumb's travel from the off side, in rems, at animation progress `t`
// of a change to `on` (resting when `animated` is false).
float thumb_travel(bool on, bool animated, float t);

}  // namespace nuvo_component::forms::switches
