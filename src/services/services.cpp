/*
 * Keeps the desktop's services, the clipboard and the window platform in one application global.
 * `install` sets it and `get` reads it, falling back to shared no-ops before that. Desktop members
 * can thus be called unchecked, while the clipboard and the platform must be tested first.
 */
#include "src/services/services.h"

#include <utility>

#include "ui/app/app.h"
#include "ui/base/platform_window.h"

namespace nuvoterminal::services {

namespace {

const Services& none() {
    // Static because `get` returns a reference to it.
    static const Services kNone{
        .desktop = {
            .notify = [](ui::desktop::Notification) {},
            .withdraw = [](const std::string&) {},
            .open = [](const std::string&, ui::desktop::OpenDone) {},
            .open_path = [](const std::string&, ui::desktop::OpenDone) {},
            .on_pressed = [](std::function<void(const std::string&)>) {},
        },
        .clipboard = std::nullopt,
        .windows = nullptr,
    };
    return kNone;
}

// Fills what the entry point left out with no-ops, so callers need not check.
Desktop complete(Desktop given) {
    // Starts from the no-ops and replaces only what was given: with `notify` alone, the other four
    // stay no-ops.
    Desktop out = none().desktop;
    if (given.notify) out.notify = std::move(given.notify);
    if (given.withdraw) out.withdraw = std::move(given.withdraw);
    if (given.open) out.open = std::move(given.open);
    if (given.open_path) out.open_path = std::move(given.open_path);
    if (given.on_pressed) out.on_pressed = std::move(given.on_pressed);
    return out;
}

}  // namespace

void install(ui::App& cx, Desktop desktop, ui::WindowPlatform& platform) {
    // The lambdas below copy this pointer and are called long after `install` returns.
    ui::WindowPlatform* p = &platform;
    cx.set_global(Services{
        .desktop = complete(std::move(desktop)),
        .clipboard = Clipboard{
            .write = [p](const std::string& text) { p->write_to_clipboard(text); },
            .read = [p](std::function<void(ui::ClipboardRead)> done) { return p->read_clipboard(std::move(done)); },
            .write_primary = [p](const std::string& text) { p->write_to_primary(text); },
        },
        .windows = p,
    });
}

const Services& get(const ui::App& cx) {
    if (const auto* installed = cx.try_global<Services>()) return *installed;
    return none();
}

}  // namespace nuvoterminal::services
