#pragma once
// The kit's check box: the three check states, the drawn box (`check_mark`,
// which tree rows draw too) and the `Checkbox` control. A control keeps no
// value: a click reports the wanted value and the owner passes it back on its
// next render. The row a check box stands in (`control_row`) is shared with
// the switch.
//
//     Checkbox("amend", CheckState::Unchecked)
//         .label("Amend last commit")
//         .on_change([](bool on, ui::Window&, ui::App&) { ... })

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "components/primitives/composite.h"
#include "ui/element/div.h"

namespace nuvo_component::forms::check {

// Also the accessible toggled values false, true and mixed.
enum class CheckState : uint8_t { Unchecked = 0, Checked = 1, Mixed = 2 };

ui::Toggled toggled(CheckState state);

using ChangeFn = std::function<void(bool, ui::Window&, ui::App&)>;

// The 16 px box of `state`: an accent border when focused, dimmed when
// disabled. A change count above 0 animates the fill (120 ms, linear) and the
// glyph (120 ms, ease-out cubic) under ids that carry the count, so each
// change starts them afresh; 0 draws the resting look.
ui::AnyElement check_mark(CheckState state, bool focused, bool disabled, uint64_t changes, const ui::App& app);

// What a check box and a switch share around their mark: the focus handle,
// the accessible facts, a row with the label, and (when enabled) the pointer,
// a press that keeps focus where it is, and the click (also from the keyboard).
struct ControlRow {
    ui::ElementId id;
    ui::FocusHandle focus;
    bool disabled = false;
    std::string_view role;
    ui::Toggled toggled = ui::Toggled::False;
    std::optional<std::string> accessible_label;
    std::optional<std::string> label;
    std::function<void(ui::Window&, ui::App&)> click;
};
ui::Div control_row(ControlRow row, ui::AnyElement mark, const ui::App& app);

class Checkbox : public primitives::Composite {
public:
    Checkbox(ui::ElementId id, CheckState state) : id_(std::move(id)), state_(state) {}
    Checkbox& label(std::string text) {
        label_ = std::move(text);
        return *this;
    }
    Checkbox& disabled(bool on = true) {
        disabled_ = on;
        return *this;
    }
    // Replaces any earlier handler.
    Checkbox& on_change(ChangeFn f) {
        on_change_ = std::make_shared<ChangeFn>(std::move(f));
        return *this;
    }

protected:
    ui::AnyElement build(ui::Window& window, ui::App& app) override;

private:
    std::shared_ptr<ChangeFn> on_change_;
    std::optional<std::string> label_;
    ui::ElementId id_;
    CheckState state_;
    bool disabled_ = false;
};

}  // namespace nuvo_component::forms::check
