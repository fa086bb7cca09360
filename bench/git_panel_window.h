#pragma once
// What the Git panel's benchmarks stand on: scratch folders, shell steps that
// must succeed, an identity for the commits they make, and the panel in a
// headless window of the kit, drawn a frame at a time.

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "components/assets/assets.h"
#include "components/lib/init.h"
#include "src/git/panel.h"
#include "ui/app/test_app.h"
#include "ui/app/view.h"
#include "ui/desktop/process.h"
#include "ui/element/window.h"
#include "ui/text/text_system.h"

namespace bench {

// A new folder under the temporary folder, named from `pattern` (ending in XXXXXX).
inline std::filesystem::path made_folder(const std::string& pattern) {
    std::string name = (std::filesystem::temp_directory_path() / pattern).string();
    if (!::mkdtemp(name.data())) std::abort();
    return name;
}

// Runs `script` with sh in `folder`; a benchmark cannot go on when it fails.
inline void sh(const std::string& script, const std::filesystem::path& folder) {
    ui::desktop::ChildRun run;
    run.program = "sh";
    run.arguments = {"-c", script};
    run.folder = folder.string();
    auto r = ui::desktop::run_child(run);
    if (!r || !r->status.success()) std::abort();
}

// Commits made here need no configuration of the machine's.
inline void git_identity() {
    ::setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
    ::setenv("GIT_AUTHOR_NAME", "Bench", 1);
    ::setenv("GIT_AUTHOR_EMAIL", "bench@example.org", 1);
    ::setenv("GIT_COMMITTER_NAME", "Bench", 1);
    ::setenv("GIT_COMMITTER_EMAIL", "bench@example.org", 1);
}

// The Git panel over `root` as the only view of a headless 420x900 window.
struct GitPanelWindow {
    ui::headless::TestApp t{std::make_shared<nuvo_component::Assets>()};
    std::shared_ptr<ui::TextSystem> text = std::make_shared<ui::TextSystem>();
    std::shared_ptr<ui::Window> window;
    ui::Entity<nuvoterminal::git::GitPanel> panel;

    explicit GitPanelWindow(const std::filesystem::path& root) {
        using nuvoterminal::git::GitPanel;
        if (!nuvo_component::init(t.app(), *text)) std::abort();
        window = std::make_shared<ui::Window>(t.app(), ui::WindowConfig{.size = {420, 900}, .text_system = text});
        panel =
            t.app().new_entity<GitPanel>([&](ui::Context<GitPanel>& cx) { return GitPanel::make(root, *window, cx); });
        window->set_root([p = panel](ui::Window&, ui::App&) { return ui::AnyElement(ui::view(p)); });
    }
    void frame() {
        window->refresh();
        window->draw();
        text->finish_frame();
    }
};

}  // namespace bench
