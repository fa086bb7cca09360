#pragma once
// Key caps: a key sequence ("cmd-k cmd-s") drawn as small caps, one group per
// keystroke, joined by "+" outside the macOS look.

#include <string>

#include "ui/element/div.h"

namespace nuvo_component::typography::inline_ {

// One key cap around `label`.
ui::Div cap(std::string label, const ui::App& app);

class KbdCombo : public ui::Element {
public:
    explicit KbdCombo(std::string text) : text_(std::move(text)) {}
    ui::LayoutId request_layout(ui::Window& window, ui::App& app) override;
    void prepaint(ui::Bounds bounds, ui::Window& window, ui::App& app) override;
    void paint(ui::Bounds bounds, ui::Window& window, ui::App& app) override;

private:
    std::string text_;
    ui::AnyElement inner_;
};

}  // namespace nuvo_component::typography::inline_
