#pragma once
// Square icon-only buttons: the tones of push buttons, a side from the size
// table, an optional tooltip that is also the accessible label. One takes the
// keyboard focus only through a handle its owner gives it.

#include <optional>
#include <string>

#include "components/buttons/button.h"
#include "ui/element/focus.h"

namespace nuvo_component::buttons::icon_button {

using button::ClickFn;
using button::Size;
using button::Tone;

class IconButton : public ui::Element {
public:
    IconButton(ui::ElementId id, primitives::icon::IconName icon) : id_(std::move(id)), icon_(icon) {}
    IconButton& tooltip(std::string t) {
        tooltip_ = std::move(t);
        return *this;
    }
    IconButton& tone(Tone t) {
        tone_ = t;
        return *this;
    }
    IconButton& size(Size s) {
        size_ = s;
        return *this;
    }
    // The handle the button tracks while enabled, so that the keyboard can
    // reach it and its owner can move the focus to it.
    IconButton& focus_handle(ui::FocusHandle h) {
        focus_ = std::move(h);
        return *this;
    }
    IconButton& disabled(bool d = true) {
        disabled_ = d;
        return *this;
    }
    IconButton& on_click(ClickFn f) {
        on_click_ = std::move(f);
        return *this;
    }

    ui::LayoutId request_layout(ui::Window& window, ui::App& app) override;
    void prepaint(ui::Bounds bounds, ui::Window& window, ui::App& app) override;
    void paint(ui::Bounds bounds, ui::Window& window, ui::App& app) override;

private:
    ui::ElementId id_;
    primitives::icon::IconName icon_;
    std::optional<std::string> tooltip_;
    Tone tone_ = Tone::Ghost;
    Size size_ = Size::Medium;
    std::optional<ui::FocusHandle> focus_;
    bool disabled_ = false;
    ClickFn on_click_;
    ui::AnyElement inner_;
};

}  // namespace nuvo_component::buttons::icon_button
