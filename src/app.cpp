#include "src/app.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "common/escape.h"
#include "components/forms/text/clipboard.h"
#include "components/theme/theme.h"
#include "src/blur/blur.h"
#include "src/embedded/app_assets.h"
#include "src/menus/menus.h"
#include "src/pet/pet.h"
#include "src/services/notices.h"
#include "src/settings/store.h"
#include "src/settings/window/window.h"
#include "src/term/paint/fonts.h"
#include "src/term/paint/frame.h"
#include "src/term/session/pty.h"
#include "src/term/session/shell.h"
#include "src/term/stream/notices.h"
#include "src/term/view/input.h"
#include "src/term/view/mac.h"
#include "src/term/view/paste.h"
#include "src/themes/chrome.h"
#include "src/updates/updates.h"
#include "src/workspace/keys.h"
#include "src/workspace/workspace.h"
#include "ui/app/app.h"
#include "ui/app/windows.h"
#include "ui/base/clipboard.h"
#include "ui/base/log.h"
#include "ui/base/platform_window.h"
#include "ui/base/start_marks.h"
#include "ui/element/window.h"
#include "ui/text/text_system.h"

namespace nuvoterminal::app {

namespace {

constexpr const char* kTarget = "nuvoterminal::app";
constexpr auto kSettle = std::chrono::milliseconds(500);

// What start-up installs for the life of the application.
struct Handlers {
    std::shared_ptr<std::vector<ui::Subscription>> kept = std::make_shared<std::vector<ui::Subscription>>();
};

// Why the settings could not be saved, in words of what the user can mend;
// the system's own words for the rest.
std::string not_saved_because(const settings::store::SaveNews& news, const std::filesystem::path& file) {
    using settings::store::Refusal;
    switch (news.refusal) {
        case Refusal::ReadOnly: return "The folder is read-only";
        case Refusal::DiskFull: return "The disk is full";
        case Refusal::FolderInPlace: return fmt::format("A folder stands where {} should be", file.filename().string());
        case Refusal::Other: break;
    }
    if (news.os_code) return std::strerror(*news.os_code);
    return "The file cannot be written";
}

// The settings window, while it is open.
std::optional<ui::WindowId> settings_window(const ui::App& cx) {
    const std::vector<ui::WindowId> open = cx.windows_with_root<settings::window::SettingsWindow>();
    if (open.empty()) return std::nullopt;
    return open.front();
}

// The window a notice about one of the kit's fields stands in: the main
// window's notices are all said for no window, whoever says them, so that
// they count against its one limit together.
std::optional<ui::WindowId> notice_window(const ui::App& cx, ui::WindowId window) {
    const std::optional<ui::AnyEntity> root = cx.window_root(window);
    if (root && root->is<workspace::Workspace>()) return std::nullopt;
    return window;
}

ui::Result<void> register_fonts(ui::TextSystem& text) {
    std::vector<ui::AssetBytes> fonts;
    for (const char* path : kTerminalFonts) {
        auto file = embedded::bundle().get(path);
        if (!file) {
            return ui::fail(ui::Error(fmt::format("font {} is missing from the bundle", path))
                                .context("app: the bundled fonts failed to register"));
        }
        fonts.push_back(ui::AssetBytes::borrowed(file->data));
    }
    return ui::context(text.add_fonts(fonts), "app: the bundled fonts failed to register");
}

ui::Task<void> settle(ui::WindowId id, ui::AsyncApp cx) {
    co_await cx.timer(kSettle);
    auto done = cx.update([id](ui::App& app) {
        auto window = app.window(id);
        if (!window || !window->platform_window()) {
            ui::log::debug(kTarget, "app: the window closed before its size settled");
            return;
        }
        auto* pw = window->platform_window();
        if (!pw->is_visible() || pw->is_minimized() || pw->is_maximized() || pw->is_fullscreen()) {
            ui::log::debug(kTarget, "app: the window is hidden, maximized or full screen; its kept size stays");
            return;
        }
        ui::Size size = pw->content_size();
        float width = round_px(size.width), height = round_px(size.height);
        auto stored = settings::store::SettingsStore::update(app, [&](settings::Settings& s) {
            s.window_width = width;
            s.window_height = height;
        });
        if (!stored) {
            ui::log::error(kTarget, "{}",
                           stored.error()
                               .context(fmt::format("app: the window's size, {} by {}, is not kept", width, height))
                               .alternate());
        }
    });
    if (!done) ui::log::debug(kTarget, "app: the window closed before its size settled");
}

}  // namespace

float round_px(float v) { return std::round(v); }

ui::Result<void> start(ui::App& cx, ui::WindowPlatform& platform, const StartOptions& options) {
    std::shared_ptr<ui::TextSystem> text = platform.text_system();
    if (auto fonts = register_fonts(*text); !fonts) return fonts;
    ui::start::mark("fonts named");
    // Only the bundle is checked: the system's fonts are listed only once
    // something asks for a family or a character the bundle lacks.
    auto families = text->registered_font_names();
    for (const char* family : kRequiredFamilies) {
        if (std::find(families.begin(), families.end(), family) == families.end()) {
            return ui::fail("app: {} is not among the registered fonts", family);
        }
    }
    settings::store::LoadFont load_font = [text](std::string_view family, settings::store::FontRole role,
                                                 settings::store::FontCheck check) {
        return term::fonts::check(family, role, check, *text);
    };
    auto loaded = options.settings_path
                      ? settings::store::SettingsStore::init_at(cx, *options.settings_path, std::move(load_font))
                      : settings::store::SettingsStore::init(cx, std::move(load_font));
    if (!loaded) return loaded;
    cx.set_global(settings::store::SaveListener{.heard = &tell_saves});
    ui::start::mark("settings");
    services::install(cx, options.services, platform);
    // Sessions post and withdraw their notices through the same service.
    cx.set_global(term::notices::Desk{
        .show =
            [notify = services::get(cx).desktop.notify](const std::string& id, const std::string& title,
                                                        const std::string& body) {
                notify(ui::desktop::Notification{.id = id, .title = title, .body = body});
            },
        .dismiss = services::get(cx).desktop.withdraw,
    });
    // A paste into one of the kit's fields that finds nothing says why, as a
    // session's does, in the field's window.
    cx.set_global(nuvo_component::forms::text::PasteFailures{
        .tell =
            [](const ui::ClipboardRead& read, ui::WindowId window, ui::App& app) {
                if (const std::optional<std::string> why = term::paste::why_nothing(read)) {
                    term::notices::show(app, "paste", term::paste::kNothingPasted, *why);
                    services::Notices::say(app, term::paste::kPasteNotice, term::paste::kNothingPasted, *why,
                                           services::Stands::Awhile, services::Tone::Trouble,
                                           notice_window(app, window));
                }
            },
    });
    // And one that keeps coming in says so, as a session's does, under the same word.
    cx.set_global(nuvo_component::forms::text::PasteWaits{
        .waits =
            [](uint64_t field, ui::WindowId window, ui::App& app) {
                term::paste::pasting(app, field, term::paste::kPastingIntoField, notice_window(app, window));
            },
        .ended = [](uint64_t field, ui::App& app) { term::paste::pasted(app, field); },
    });
    ui::start::mark("services");
    updates::start(cx);
    // Scripts that cannot be written (a read-only or full data folder) cost
    // the folder reports and prompt marks, not the terminal.
    if (auto installed = term::shell::ShellIntegration::init(cx); !installed) {
        ui::log::warn(kTarget, "{}; sessions start without it", common::escaped(installed.error().alternate()));
    }
    // The kit's look starts as the macOS one; here keys read as this
    // desktop's programs write them ("Ctrl+Shift+C", not "⌃⇧C").
    cx.update_global<nuvo_component::theme::Theme>(
        [](nuvo_component::theme::Theme& t, ui::App&) { t.platform = nuvo_component::theme::kDesktop; });
    term::input::bind_keys(cx);
    workspace::bind_keys(cx);
    settings::window::bind_keys(cx);
    menus::init(cx);
    platform.set_app_identity(ui::AppIdentity{.id = kBundleId, .name = kAppName});

    services::get(cx).desktop.on_pressed([weak = cx.weak_from_this()](const std::string& id) {
        auto app = weak.lock();
        if (!app) return;
        app->update([&](ui::App& a) { notification_pressed(a, id); });
    });
    Handlers handlers;
    handlers.kept->push_back(cx.on_window_closed([](ui::App& app) {
        if (!app.windows_with_root<workspace::Workspace>().empty()) return;
        ui::log::info(kTarget, "app: no terminal window left; quitting");
        app.quit();
    }));
    term::mac::repeat_held_keys();
    if (auto hooked = term::mac::deliver_command_key_ups(); !hooked) return hooked;
    themes::chrome::apply(cx);
    handlers.kept->push_back(themes::chrome::follow_settings(cx));
    cx.set_global(std::move(handlers));
    return {};
}

void notification_pressed(ui::App& cx, std::string_view id) {
    if (updates::pressed(id, cx)) return;
    for (ui::WindowId wid : cx.windows_with_root<workspace::Workspace>()) {
        auto window = cx.window(wid);
        if (!window) continue;
        auto root = cx.window_root(wid);
        if (!root) continue;
        auto ws = ui::Entity<workspace::Workspace>::from_any(*root);
        if (!ws) continue;
        bool took = ws->update(cx, [&](workspace::Workspace& w, ui::Context<workspace::Workspace>& wcx) {
            return w.pressed(id, *window, wcx);
        });
        if (took) return;
    }
    ui::log::info(kTarget, "app: notification {} pressed, but no session holds it", id);
}

void tell_saves(const settings::store::SaveNews& news, ui::App& cx) {
    if (news.failing) {
        const std::filesystem::path& file = settings::store::SettingsStore::get(cx).path();
        services::Notices::say(cx, kSaveNotice, kNotSaved,
                               fmt::format("{}. Changes are kept while NUVOTerminal runs and saved once the file can "
                                           "be written; quitting before then loses them.",
                                           not_saved_because(news, file)),
                               services::Stands::UntilTakenAway, services::Tone::Trouble, settings_window(cx));
        return;
    }
    services::Notices::say(cx, kSaveNotice, kSaved,
                           "The changes kept while the file could not be written are in it now.",
                           services::Stands::Awhile, services::Tone::Mended, settings_window(cx));
}

Placement place(ui::Size kept, std::optional<ui::Bounds> work_area) {
    Placement out{kept, {0, 0}};
    if (!work_area) return out;
    auto clamp = [](float kept_side, float display_side) {
        if (display_side > 0 && kept_side > display_side) {
            ui::log::info(kTarget, "app: a kept side of {} px passes the screen's {}; the window takes {}", kept_side,
                          display_side, display_side);
            return display_side;
        }
        return kept_side;
    };
    out.size.width = clamp(kept.width, work_area->size.width);
    out.size.height = clamp(kept.height, work_area->size.height);
    out.origin = {round_px(work_area->origin.x + (work_area->size.width - out.size.width) / 2),
                  round_px(work_area->origin.y + (work_area->size.height - out.size.height) / 2)};
    return out;
}

void keep_size(const std::shared_ptr<KeptSize>& slot, ui::Window& window, ui::App& cx) {
    ui::WindowId id = window.id();
    slot->pending = cx.spawn([id](ui::AsyncApp acx) { return settle(id, std::move(acx)); });
}

ui::Result<std::shared_ptr<ui::Window>> open(term::pty::Launch launch, ui::App& cx, ui::WindowPlatform& platform) {
    const auto& settings = settings::store::SettingsStore::get(cx).settings();
    std::optional<ui::Bounds> area;
    if (auto display = platform.primary_display()) area = display->work_area;
    Placement placement = place({settings.window_width, settings.window_height}, area);
    ui::WindowBackground background = blur::appearance(settings);

    // The grid's size is known only once the window lays it out: the shell
    // waits for that, so it starts at the window's size rather than a guess
    // and a resize right after. Until then the grid is the smallest there is,
    // so that its rows are made once, at the window's size.
    auto spawned =
        term::pty::spawn(launch, 2, 1, 8, 16, term::frame::emulator_options(settings), term::pty::Start::Held);
    if (!spawned) return std::unexpected(spawned.error());
    ui::start::mark("pty");

    ui::WindowOptions options{.title = kAppName,
                              .size = placement.size,
                              .min_size = ui::Size{100, 100},
                              .position = placement.origin,
                              .background = background};
    std::optional<ui::Entity<workspace::Workspace>> root;
    auto opened = ui::open_window(cx, platform, options, [&](ui::Window& window) {
        root = cx.new_entity<workspace::Workspace>([&](ui::Context<workspace::Workspace>& wcx) {
            return workspace::Workspace::make(std::move(*spawned), std::move(launch), window, wcx);
        });
        ui::set_cached_root_view(window, *root);
    });
    if (!opened) return opened;
    ui::start::mark("window and workspace");
    std::shared_ptr<ui::Window> window = *opened;
    ui::Window* w = window.get();
    // The root view is made before the framework puts the window on screen,
    // so the compositor's blur is asked for here.
    if (background == ui::WindowBackground::Blurred) blur::linux_desktop::blur(*w);
    if (auto* pw = w->platform_window()) {
        auto slot = std::make_shared<KeptSize>();
        ui::App* app = &cx;
        // The window keeps its own resize handling; the kept size follows it.
        pw->on_resize([w, slot, app](ui::Size size, float scale) {
            w->resize(size, scale);
            keep_size(slot, *w, *app);
        });
        pw->on_moved([w, slot, app] { keep_size(slot, *w, *app); });
        pw->on_appearance_changed([w, app] {
            app->update([&](ui::App& a) {
                if (auto* p = w->platform_window()) {
                    a.set_global(themes::chrome::SystemAppearance{p->appearance()});
                }
                themes::chrome::apply(a);
            });
        });
        cx.set_global(themes::chrome::SystemAppearance{pw->appearance()});
    }
    pet::follow(window, root->read(cx).looks().downgrade(), cx);
    ui::log::info(kTarget, "app: main window open at {} by {}, blur: {} on {}", placement.size.width,
                  placement.size.height, blur::name(background), "linux");
    return window;
}

}  // namespace nuvoterminal::app
