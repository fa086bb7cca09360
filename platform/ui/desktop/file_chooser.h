#pragma once
// The desktop's file chooser through the XDG portal
// (org.freedesktop.portal.FileChooser). The answer comes to `done` on the UI
// thread: the chosen paths, an empty list when the user cancelled, or an error
// when there is no portal.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/base/dispatcher.h"
#include "ui/base/error.h"
#include "ui/desktop/gio_thread.h"

namespace ui::desktop {

struct FileChooserOptions {
    std::string title = "Open";
    bool directories = false;  // choose folders instead of files
    bool multiple = false;
    std::string accept_label;  // empty: the portal's own
};

using ChooseDone = std::function<void(Result<std::vector<std::string>>)>;

void choose_files(GioThread& gio, std::shared_ptr<Dispatcher> ui, FileChooserOptions options, ChooseDone done);

// Local paths of file:// URIs (percent-decoded); other URIs are skipped.
std::vector<std::string> paths_from_uris(const std::vector<std::string>& uris);

}  // namespace ui::desktop
