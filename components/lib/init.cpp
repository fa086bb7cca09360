/*
 * Prepares the application in a fixed order: the asset check, the fonts, the theme, then the key
 * bindings of each area. The first two steps can fail and return an error, and they come before
 * the rest, so a failed start leaves no theme installed and no keys bound.
 */
#include "components/lib/init.h"

#include "components/assets/assets.h"
#include "components/documents/documents.h"
#include "components/editor/keys.h"
#include "components/forms/text/actions.h"
#include "components/primitives/focus.h"
#include "components/terminal/input.h"
#include "components/theme/theme.h"
#include "ui/app/app.h"
#include "ui/base/log.h"
#include "ui/keys/keymap.h"

namespace nuvo_component {

namespace lib {

// Tries to load each listed path and collects the failures instead of stopping at the first, which
// lets `init` report how many are lacking. An empty result means that all of them loaded.
std::vector<std::string> missing_assets(const ui::App& app) {
    std::vector<std::string> out;
    const auto& source = app.asset_source();
    for (std::string_view path : assets::Assets::paths()) {
        // With no source at all, every path is listed as not found.
        if (!source) {
            out.push_back(fmt::format("{}: not found", path));
            continue;
        }
        auto loaded = source->load(path);
        // A load has two ways to fail: an error, whose text is kept, or a success that holds no
        // data, which counts as not found.
        if (!loaded) {
            out.push_back(fmt::format("{}: {}", path, loaded.error().alternate()));
        } else if (!*loaded) {
            out.push_back(fmt::format("{}: not found", path));
        }
    }
    return out;
}

}  // namespace lib

namespace {

// Each binding carries the terminal's context, so that keys such as tab and cmd-c are claimed for
// the terminal there and not across the whole application.
void bind_terminal_keys(ui::App& app) {
    namespace t = terminal::input;
    app.bind_keys({
        ui::KeyBinding::make("tab", t::SendTab{}, t::kContext),
        ui::KeyBinding::make("shift-tab", t::SendBackTab{}, t::kContext),
        ui::KeyBinding::make("cmd-c", t::Copy{}, t::kContext),
        ui::KeyBinding::make("cmd-v", t::Paste{}, t::kContext),
        ui::KeyBinding::make("cmd-k", t::Clear{}, t::kContext),
        ui::KeyBinding::make("shift-pageup", t::PageUp{}, t::kContext),
        ui::KeyBinding::make("shift-pagedown", t::PageDown{}, t::kContext),
        ui::KeyBinding::make("cmd-f", t::Find{}, t::kContext),
    });
}

}  // namespace

ui::Result<void> init(ui::App& app, ui::TextSystem& text_system) {
    std::vector<std::string> missing = lib::missing_assets(app);
    if (!missing.empty()) {
        // Names only the first missing file, as the list may be long; `front` is valid because the
        // list was just found not empty.
        return ui::fail(
            "nuvo: the asset source lacks {} of Nuvo's files, first {}; give the application the kit's Assets, "
            "or an asset source that asks its own files first and then the kit's",
            missing.size(), missing.front());
    }
    ui::log::info("nuvo_component", "assets: the app's source loads all of Nuvo's files");
    if (auto fonts = assets::load_fonts(text_system); !fonts) {
        return ui::context(std::move(fonts), "nuvo: embedded fonts failed to register");
    }
    theme::Theme::init(app);
    primitives::focus::bind_keys(app);
    forms::text::actions::bind_keys(app);
    editor::keys::bind_keys(app);
    bind_terminal_keys(app);
    documents::bind_keys(app);
    return {};
}

}  // namespace nuvo_component
