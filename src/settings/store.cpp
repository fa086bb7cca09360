#include "src/settings/store.h"

#include <string>
#include <utility>

#include "ui/app/app.h"
#include "ui/base/fatal.h"

namespace nuvoterminal::settings::store {

SettingsStore::SettingsStore(Settings settings, std::filesystem::path path, LoadFont load_font, Saver::Write write)
    : settings_(std::move(settings)),
      path_(std::move(path)),
      load_font_(std::move(load_font)),
      saver_(std::make_shared<Saver>(path_, write ? std::move(write) : Saver::Write(&save))) {}

ui::Result<void> SettingsStore::init(ui::App& cx, LoadFont load_font) {
    auto config = config_folder();
    if (!config) return ui::fail("settings: the platform names no config folder");
    return init_at(cx, settings_path(*config), std::move(load_font));
}

ui::Result<void> SettingsStore::init_at(ui::App& cx, std::filesystem::path path, LoadFont load_font,
                                        Saver::Write write) {
    // A save killed between creating its temporary file and renaming it leaves
    // the file behind; nothing else would ever remove it.
    sweep(path);
    auto record = load(path);
    if (!record) return ui::fail(record.error());
    if (auto ok = fonts(*record, load_font, FontCheck::Listed); !ok) {
        return ui::fail(ok.error().context(fmt::format("settings: {} holds a bad value", path.string())));
    }
    cx.set_global(SettingsStore(std::move(*record), std::move(path), std::move(load_font), std::move(write)));
    return {};
}

const SettingsStore& SettingsStore::get(const ui::App& cx) {
    if (const auto* store = cx.try_global<SettingsStore>()) return *store;
    ui::fatal("no state of type nuvoterminal::settings::store::SettingsStore exists");
}

ui::Result<void> SettingsStore::update(ui::App& cx, const std::function<void(Settings&)>& change) {
    const SettingsStore& current = get(cx);
    Settings next = current.settings_;
    change(next);
    if (next == current.settings_) return {};
    if (auto ok = next.validate(); !ok) return ok;
    const bool fonts_changed =
        next.font_family != current.settings_.font_family || next.font_fallbacks != current.settings_.font_fallbacks;
    if (fonts_changed) {
        if (auto ok = fonts(next, current.load_font_, FontCheck::Usable); !ok) return ok;
    }
    current.saver_->save(next);
    cx.update_global<SettingsStore>([&next](SettingsStore& store, ui::App&) { store.settings_ = std::move(next); });
    return {};
}

void SettingsStore::flush(const ui::App& cx) { get(cx).saver_->flush(); }

}  // namespace nuvoterminal::settings::store
