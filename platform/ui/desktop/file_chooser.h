#pragma once
// The desktop's open panel: the XDG portal's FileChooser over D-Bus, and when
// no portal answers, `zenity` or `kdialog` started from an argument list
// (never through a shell). The answer comes once on a channel: the chosen
// paths, none when the user cancelled, or an error; a request dropped without
// an answer ends the channel empty.
//
// The App reaches the panel through the `OpenPanels` global, which the
// program installs with the desktop's panel and tests with a fake.

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/base/channel.h"
#include "ui/base/dispatcher.h"
#include "ui/base/error.h"
#include "ui/desktop/gio_thread.h"

namespace ui::desktop {

struct OpenPanelOptions {
    bool files = true;
    bool directories = false;
    bool multiple = false;
    std::string prompt = "Choose";  // the confirm button's text
    std::string title;              // empty: "Choose a file" or "Choose a folder"
};

// Why an open panel gave no paths.
struct OpenPanelError {
    enum class Kind : uint8_t {
        Failed,       // a chooser was there and failed
        Unavailable,  // there is none: no file chooser portal, neither zenity nor kdialog
    };
    // A chooser's failure, unless said otherwise.
    OpenPanelError(Error e, Kind k = Kind::Failed) : error(std::move(e)), kind(k) {}  // NOLINT: an Error converts
    Error error;
    Kind kind;
};

// The chosen paths (bytes as the system gives them), or none when cancelled.
using OpenPanelAnswer = std::expected<std::optional<std::vector<std::string>>, OpenPanelError>;

class OpenPanel {
public:
    virtual ~OpenPanel() = default;
    virtual Receiver<OpenPanelAnswer> prompt_for_paths(OpenPanelOptions options) = 0;
};

// The App global through which components ask for paths.
struct OpenPanels {
    std::shared_ptr<OpenPanel> panel;
};

// The portal first, the fallback programs second. `search_path` is where the
// fallback programs are looked for (PATH's form; none: PATH itself).
class DesktopOpenPanel final : public OpenPanel {
public:
    explicit DesktopOpenPanel(std::shared_ptr<GioThread> gio, std::optional<std::string> search_path = std::nullopt)
        : gio_(std::move(gio)), search_path_(std::move(search_path)) {}
    Receiver<OpenPanelAnswer> prompt_for_paths(OpenPanelOptions options) override;

private:
    std::shared_ptr<GioThread> gio_;
    std::optional<std::string> search_path_;
};

// Local paths of file:// URIs (percent-decoded); other URIs are skipped.
std::vector<std::string> paths_from_uris(const std::vector<std::string>& uris);

// The title a panel shows for `options`.
std::string panel_title(const OpenPanelOptions& options);

// The arguments after the program's path for the fallback `program`
// ("zenity" or "kdialog").
std::vector<std::string> fallback_arguments(std::string_view program, const OpenPanelOptions& options);

// A fallback program's answer from how it exited (-1: killed by a signal) and
// what it printed: one path per line; status 1 means cancelled.
OpenPanelAnswer fallback_answer(std::string_view program, int exit_status, std::string_view out);

// The most a fallback program may print before it is stopped.
inline constexpr size_t kFallbackOutputCap = 64 * 1024;

}  // namespace ui::desktop
