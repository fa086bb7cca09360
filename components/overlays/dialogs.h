#pragma once
// Ready-made dialogs: `ConfirmDialog`, a yes-or-no question with Cancel and a
// confirm button (in the Danger tone for destructive acts), and `said`, the row
// that shows a dialog's message, optionally beside a round severity badge.
//
// Confirm runs the close callback first and `on_confirm` after it, so what the
// confirmation acts on travels in `on_confirm` itself, not in the dialog the
// owner has just dropped.

#include <functional>
#include <optional>
#include <string>

#include "components/feedback/messages.h"
#include "components/overlays/dialog.h"
#include "components/primitives/composite.h"

namespace nuvo_component::overlays::dialogs {

using dialog::CloseFn;
using feedback::messages::Severity;

class ConfirmDialog : public primitives::Composite {
public:
    ConfirmDialog(ui::ElementId id, std::string title, std::string message, CloseFn on_close)
        : id_(std::move(id)), title_(std::move(title)), message_(std::move(message)), on_close_(std::move(on_close)) {}
    ConfirmDialog& on_confirm(CloseFn f) {
        on_confirm_ = std::move(f);
        return *this;
    }
    // The confirm button's text, "Confirm" unless given.
    ConfirmDialog& confirm_label(std::string text) {
        confirm_label_ = std::move(text);
        return *this;
    }
    ConfirmDialog& destructive(bool on) {
        destructive_ = on;
        return *this;
    }

protected:
    ui::AnyElement build(ui::Window& window, ui::App& app) override;

private:
    ui::ElementId id_;
    std::string title_;
    std::string message_;
    std::string confirm_label_ = "Confirm";
    CloseFn on_close_;
    CloseFn on_confirm_;
    bool destructive_ = false;
};

// A dialog's message, with a round badge of `severity` before it when given.
ui::Div said(const ui::ElementId& id, std::optional<Severity> severity, std::string message, ui::App& app);

}  // namespace nuvo_component::overlays::dialogs
