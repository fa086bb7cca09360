#pragma once
// Toggle buttons: compact on/off faces with an icon, a label or both, for
// option switches such as the find bar's match-case, whole-word and regex. A
// face looks pressed while on and reports the new state when clicked; the state
// itself is the owner's, given anew each frame.

#include <functional>
#include <optional>
#include <string>

#include "components/buttons/button.h"
#include "components/primitives/composite.h"
#include "components/primitives/icon.h"

namespace nuvo_component::buttons::group {

using button::Size;

// What a toggle shows. It needs a label or an icon.
struct ToggleItem {
    explicit ToggleItem(std::string name) : name(std::move(name)) {}
    ToggleItem& label(std::string text) {
        label_text = std::move(text);
        return *this;
    }
    ToggleItem& tooltip(std::string text) {
        tooltip_text = std::move(text);
        return *this;
    }
    ToggleItem& icon(primitives::icon::IconName name) {
        icon_name = name;
        return *this;
    }

    // Names the toggle in log lines, and is its accessible name when there is
    // neither a label nor a tooltip.
    std::string name;
    std::optional<std::string> label_text;
    std::optional<std::string> tooltip_text;
    std::optional<primitives::icon::IconName> icon_name;
};

using ClickFn = std::function<void(ui::Window&, ui::App&)>;
using ToggleFn = std::function<void(bool on, ui::Window&, ui::App&)>;

// The face of a toggle in state `on`. With `on_click` it is a tab stop that
// Enter and Space click; without, it is disabled. An item with neither label
// nor icon stops the program (items are built in code).
ui::Div toggle_face(ui::ElementId id, const ToggleItem& item, bool on, Size size, ClickFn on_click, ui::Window& window,
                    ui::App& app);

class ToggleButton : public primitives::Composite {
public:
    ToggleButton(ui::ElementId id, ToggleItem item) : id_(std::move(id)), item_(std::move(item)) {}
    ToggleButton& size(Size s) {
        size_ = s;
        return *this;
    }
    ToggleButton& on(bool state) {
        on_ = state;
        return *this;
    }
    ToggleButton& disabled(bool d = true) {
        disabled_ = d;
        return *this;
    }
    // Called with the new state (the opposite of the shown one) on a click.
    ToggleButton& on_toggle(ToggleFn f) {
        on_toggle_ = std::move(f);
        return *this;
    }

protected:
    ui::AnyElement build(ui::Window& window, ui::App& app) override;

private:
    ui::ElementId id_;
    ToggleItem item_;
    ToggleFn on_toggle_;
    Size size_ = Size::Medium;
    bool on_ = false;
    bool disabled_ = false;
};

}  // namespace nuvo_component::buttons::group
