#pragma once
// A text field for a file or folder path with a "Browse…" button that opens
// the desktop's open panel and writes the chosen path into the field. The
// field's text is the value; the owner keeps the field. `choose` is the
// reusable half: it asks for paths and waits for the answer on the UI thread.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "components/forms/text/text_input.h"
#include "components/primitives/composite.h"
#include "ui/desktop/file_chooser.h"

namespace nuvo_component::forms::path {

using ChosenFn = std::function<void(std::vector<std::string> paths, ui::Window&, ui::App&)>;
// A panel that gave no paths because it failed, or because the desktop has none.
using FailedFn = std::function<void(const ui::desktop::OpenPanelError& error, ui::Window&, ui::App&)>;

// Asks the App's open panel for paths; logs under `name` and calls `done` on
// the UI thread, at most once, and only when at least one path was chosen.
// When the panel fails instead, or there is none, `failed` (when given) is
// called in the same way.
void choose(std::string name, ui::desktop::OpenPanelOptions options, ui::Window& window, ui::App& app, ChosenFn done,
            FailedFn failed = {});

// A path as text for the field: ill-formed UTF-8 becomes U+FFFD.
std::string display(std::string_view path);

class PathInput : public primitives::Composite {
public:
    PathInput(ui::ElementId id, ui::Entity<text::TextInput> input) : id_(std::move(id)), input_(std::move(input)) {}
    // Choose folders instead of files.
    PathInput& folders(bool on = true) {
        folders_ = on;
        return *this;
    }
    // Told when Browse… finds no panel to open, or the panel fails; the
    // owner says so beside the field, where the path can still be typed.
    PathInput& on_failed(FailedFn f) {
        on_failed_ = std::move(f);
        return *this;
    }

protected:
    ui::AnyElement build(ui::Window& window, ui::App& app) override;

private:
    ui::ElementId id_;
    ui::Entity<text::TextInput> input_;
    bool folders_ = false;
    FailedFn on_failed_;
};

}  // namespace nuvo_component::forms::path
