#pragma once
// Makes the kit ready inside a running application: checks that the App's asset
// source serves every embedded kit file, registers the kit's fonts, installs the
// `Theme` global and binds the kit's keys. Called once, on the UI thread, before
// any kit element is built; an error stops the application ("Nuvo failed to start").
//
// The text system is passed in because the App has none of its own: the window
// platform owns the one every window shares (WindowPlatform::text_system).

#include <string>
#include <vector>

#include "ui/base/error.h"

namespace ui {
class App;
class TextSystem;
}  // namespace ui

namespace nuvo_component {

ui::Result<void> init(ui::App& app, ui::TextSystem& text_system);

namespace lib {
// Step 1 of `init` alone: the texts of the kit's files that `app`'s source fails
// to serve, in table order ("{path}: not found" or "{path}: {error}").
std::vector<std::string> missing_assets(const ui::App& app);
}  // namespace lib

}  // namespace nuvo_component
