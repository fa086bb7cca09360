#pragma once
// Telling the user how something went: `Alert`, a tinted box with an icon, a
// title, an optional description and actions and an optional close button;
// `InlineMessage`, one coloured line with an icon beside a control, read out
// as an alert (warnings, dangers) or a status. Both come
// in four severities, each with its tint, colour and icon.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "components/primitives/composite.h"
#include "components/primitives/icon.h"
#include "components/theme/palette.h"
#include "ui/element/div.h"

namespace nuvo_component::feedback::messages {

enum class Severity : uint8_t { Info = 0, Success = 1, Warning = 2, Danger = 3 };

struct SeverityLook {
    ui::Hsla tint;   // the background of alerts and badges
    ui::Hsla color;  // icon and inline text
    primitives::icon::IconName icon;
};
SeverityLook look(Severity severity, const theme::palette::Palette& palette);

using DismissFn = std::function<void(const ui::ClickEvent&, ui::Window&, ui::App&)>;

class Alert : public primitives::Composite {
public:
    Alert(ui::ElementId id, std::string title, Severity severity)
        : id_(std::move(id)), title_(std::move(title)), severity_(severity) {}
    Alert& description(std::string text) {
        description_ = std::move(text);
        return *this;
    }
    Alert& action(ui::AnyElement element) {
        actions_.push_back(std::move(element));
        return *this;
    }
    // Shows the close button; its click calls `f`, and the owner drops the alert.
    Alert& on_dismiss(DismissFn f) {
        on_dismiss_ = std::move(f);
        return *this;
    }

protected:
    ui::AnyElement build(ui::Window& window, ui::App& app) override;

private:
    ui::ElementId id_;
    std::string title_;
    std::optional<std::string> description_;
    std::vector<ui::AnyElement> actions_;
    DismissFn on_dismiss_;
    Severity severity_;
};

class InlineMessage : public primitives::Composite {
public:
    InlineMessage(std::string text, Severity severity) : text_(std::move(text)), severity_(severity) {}

protected:
    ui::AnyElement build(ui::Window& window, ui::App& app) override;

private:
    std::string text_;
    Severity severity_;
};

// An alert's close button: a small ghost "x" button that takes no height of
// its own from the row it sits in.
ui::Div dismiss(ui::ElementId id, DismissFn on_click, ui::App& app);

}  // namespace nuvo_component::feedback::messages
