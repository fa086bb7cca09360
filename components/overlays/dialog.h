#pragma once
// The kit's modal dialog: a titled panel with an optional description, a body
// and a row of action buttons, floating over a scrim in the middle of the
// window or, with `fill_window`, as a sheet over everything below the title
// strip. It takes keyboard focus when it first shows, keeps Tab inside itself,
// closes on Escape (and, floating, on a press on the scrim) and hands focus
// back when it closes.
//
// The owner renders the dialog while it wants it shown and stops in the close
// callback it passes in:
//
//     Dialog("rename", "Rename session", [this](ui::Window&, ui::App&) { renaming = false; })
//         .child(field)
//         .focus_first(field_focus)
//         .on_enter([](const CloseFn& close) { return [close](ui::Window& w, ui::App& a) { save(); close(w, a); }; })
//         .action([](const CloseFn& close) { return Button("cancel", "Cancel").on_click(...); })
//
// The close callback of one frame is shared by Escape, the scrim, the close
// button and every action, so it may run more than once; each run logs, hands
// focus back and calls the owner's `on_close` again.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "components/primitives/composite.h"
#include "ui/element/focus.h"

namespace nuvo_component::overlays::dialog {

using CloseFn = std::function<void(ui::Window&, ui::App&)>;
// Makes one element of the action row from the close callback of this frame.
using ActionBuilder = std::function<ui::AnyElement(const CloseFn& close)>;
// Makes the Enter handler from the close callback of this frame.
using EnterBuilder = std::function<CloseFn(const CloseFn& close)>;

class Dialog : public primitives::Composite {
public:
    Dialog(ui::ElementId id, std::string title, CloseFn on_close)
        : id_(std::move(id)), title_(std::move(title)), on_close_(std::move(on_close)) {}

    Dialog& description(std::string text) {
        description_ = std::move(text);
        return *this;
    }
    Dialog& child(ui::AnyElement e) {
        children_.push_back(std::move(e));
        return *this;
    }
    Dialog& action(ActionBuilder build) {
        actions_.push_back(std::move(build));
        return *this;
    }
    // The field that takes focus when the dialog opens, and the only one from
    // which Enter runs the Enter handler.
    Dialog& focus_first(ui::FocusHandle handle) {
        focus_first_ = std::move(handle);
        return *this;
    }
    // Enter inside the dialog never reaches its text fields; from `focus_first`
    // it runs the handler. A dialog with a handler must name `focus_first`.
    Dialog& on_enter(EnterBuilder build) {
        on_enter_ = std::move(build);
        return *this;
    }
    Dialog& close_on_scrim(bool on) {
        close_on_scrim_ = on;
        return *this;
    }
    Dialog& fill_window(bool on) {
        fill_window_ = on;
        return *this;
    }

protected:
    ui::AnyElement build(ui::Window& window, ui::App& app) override;

private:
    ui::ElementId id_;
    std::string title_;
    std::optional<std::string> description_;
    std::vector<ui::AnyElement> children_;
    std::vector<ActionBuilder> actions_;
    std::optional<ui::FocusHandle> focus_first_;
    EnterBuilder on_enter_;
    CloseFn on_close_;
    bool close_on_scrim_ = true;
    bool fill_window_ = false;
};

}  // namespace nuvo_component::overlays::dialog
