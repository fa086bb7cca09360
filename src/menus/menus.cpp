#include "src/menus/menus.h"

#include <memory>
#include <vector>

#include "src/term/view/zoom.h"
#include "ui/app/app.h"
#include "ui/base/log.h"
#include "ui/base/platform_window.h"
#include "ui/element/window.h"
#include "ui/keys/keymap.h"

namespace nuvoterminal {
UI_REGISTER_ACTION(Quit);
UI_REGISTER_ACTION(Zoom);
UI_REGISTER_ACTION(Bigger);
UI_REGISTER_ACTION(Smaller);
UI_REGISTER_ACTION(Minimize);
UI_REGISTER_ACTION(ResetSize);
}  // namespace nuvoterminal

namespace nuvoterminal::menus {

namespace {

// The application-level handlers live as long as the application.
struct Handlers {
    std::shared_ptr<std::vector<ui::Subscription>> kept = std::make_shared<std::vector<ui::Subscription>>();
};

// The terminal font keys share one modifier.
constexpr std::string_view kFontModifier = "cmd";

}  // namespace

void init(ui::App& cx) {
    auto font_key = [](std::string_view rest) { return fmt::format("{}-{}", kFontModifier, rest); };
    cx.bind_keys({
        ui::KeyBinding::make("cmd-q", Quit{}),
        ui::KeyBinding::make(font_key("="), Bigger{}),
        ui::KeyBinding::make(font_key("+"), Bigger{}),
        ui::KeyBinding::make(font_key("-"), Smaller{}),
        ui::KeyBinding::make(font_key("0"), ResetSize{}),
    });
    cx.bind_keys({ui::KeyBinding::make("cmd-m", Minimize{})});
    cx.set_global(term::zoom::Enlarged{});

    Handlers handlers;
    handlers.kept->push_back(cx.on_action<Quit>([](const Quit&, ui::App& app) {
        ui::log::info(kTarget, "app: quit asked");
        app.quit();
    }));
    handlers.kept->push_back(cx.on_action<Bigger>(
        [](const Bigger&, ui::App& app) { term::zoom::step(term::zoom::Kind::Step, app, 1); }));
    handlers.kept->push_back(cx.on_action<Smaller>(
        [](const Smaller&, ui::App& app) { term::zoom::step(term::zoom::Kind::Step, app, -1); }));
    handlers.kept->push_back(cx.on_action<ResetSize>(
        [](const ResetSize&, ui::App& app) { term::zoom::step(term::zoom::Kind::Reset, app); }));
    cx.set_global(std::move(handlers));
}

ui::Div window_actions(ui::Div root) {
    root.on_action<Minimize>([](const Minimize&, ui::Window& window, ui::App&) {
        ui::log::info(kTarget, "window: minimized");
        if (auto* pw = window.platform_window()) pw->minimize();
    });
    root.on_action<Zoom>([](const Zoom&, ui::Window& window, ui::App&) {
        ui::log::info(kTarget, "window: zoomed");
        if (auto* pw = window.platform_window()) pw->zoom();
    });
    return root;
}

}  // namespace nuvoterminal::menus
