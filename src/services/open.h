#pragma once
// Opening a file or an address with the system for the user, and saying in
// the window why it was not opened when it was not.
#include <optional>
#include <string>
#include <string_view>

#include "ui/desktop/open.h"
#include "ui/element/window_id.h"

namespace ui {
class App;
}

namespace nuvoterminal::services {

// The title of the window's notice of something not opened, and its id: a
// later one takes the place of the one before.
inline constexpr const char* kNotOpened = "Not opened";
inline constexpr const char* kOpenNotice = "open";

// A file or a folder, by its path.
void open_path(ui::App& cx, const std::string& path);
// A web or mail address; a failure is said in `window` (none: the main
// window), where it was asked for.
void open(ui::App& cx, const std::string& uri, std::optional<ui::WindowId> window = std::nullopt);

// What the window says of a failure to open `what` (a file's name, an
// address), in the user's words.
std::string said(const ui::desktop::OpenFailure& failure, std::string_view what);

}  // namespace nuvoterminal::services
