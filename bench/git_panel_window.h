#pragma once
// The Git panel in a headless window of the kit, drawn a frame at a time, for
// the benchmarks of the panel.

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "components/assets/assets.h"
#include "components/lib/init.h"
#include "src/git/panel.h"
#include "ui/app/test_app.h"
#include "ui/app/view.h"
#include "ui/element/window.h"
#include "ui/text/text_system.h"

namespace bench {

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
