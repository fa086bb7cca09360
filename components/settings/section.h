#pragma once
// The shape of a settings page: `SettingsSection`, a titled group of rows, and
// `SettingsRow`, one labelled line with an optional description and the
// control that edits the value. A row wraps: a control that does not fit beside
// its 160 px text column moves onto its own line under the label.

#include <optional>
#include <string>
#include <vector>

#include "components/primitives/composite.h"

namespace nuvo_component::settings::section {

class SettingsSection : public primitives::Composite {
public:
    explicit SettingsSection(std::string title, std::optional<std::string> description = std::nullopt)
        : title_(std::move(title)), description_(std::move(description)) {}
    // Any element: a SettingsRow, a shortcuts list, or anything else.
    SettingsSection& row(ui::AnyElement e) {
        rows_.push_back(std::move(e));
        return *this;
    }

protected:
    ui::AnyElement build(ui::Window& window, ui::App& app) override;

private:
    std::vector<ui::AnyElement> rows_;
    std::string title_;
    std::optional<std::string> description_;
};

class SettingsRow : public primitives::Composite {
public:
    // The label also names the row's element id, "settings-row-{label}".
    explicit SettingsRow(std::string label) : label_(std::move(label)) {}
    SettingsRow& description(std::string text) {
        description_ = std::move(text);
        return *this;
    }
    SettingsRow& control(ui::AnyElement e) {
        control_ = std::move(e);
        return *this;
    }

protected:
    ui::AnyElement build(ui::Window& window, ui::App& app) override;

private:
    std::string label_;
    std::optional<std::string> description_;
    ui::AnyElement control_;
};

}  // namespace nuvo_component::settings::section
