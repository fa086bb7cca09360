/*
 * Finds a look the terminal can draw with, trying the settings' family first and the default
 * family second. An application global holds the last family reported as failing, so repeated
 * calls for it stay quiet. Success with that same family clears the global, and a later failure is
 * then reported again.
 */
#include "src/term/view/stand_in.h"

#include <fmt/format.h>

#include "common/escape.h"
#include "src/services/services.h"
#include "src/settings/settings.h"
#include "src/term/paint/fonts.h"
#include "ui/app/app.h"
#include "ui/base/log.h"
#include "ui/desktop/notifications.h"

namespace nuvoterminal::term::stand_in {

namespace {

// Whether the failure of `family` was told already; remembers it when not.
bool told(ui::App& cx, const std::string& family) {
    // One family is remembered at a time: if A fails, then B, then A again, A is reported twice.
    if (const auto* t = cx.try_global<Told>(); t && t->family == family) return true;
    cx.set_global(Told{family});
    return false;
}

}  // namespace

ui::Result<paint::Look> look(const settings::Settings& settings, const ink::Ink& ink, ui::TextSystem& text, float scale,
                             float size, ui::App& cx) {
    auto own = fonts::look(settings, ink, text, scale, size);
    if (own) {
        // A family that draws leaves the record of a different one in place. The empty check
        // avoids setting the global again when nothing is recorded.
        if (const auto* t = cx.try_global<Told>(); t && !t->family.empty() && t->family == settings.font_family) {
            cx.set_global(Told{});
        }
        return own;
    }
    settings::Settings standing = settings;
    standing.font_family = settings::Settings{}.font_family;
    // When the settings already name the default family, a second try would repeat the first, so
    // its error is passed on instead.
    auto stand = standing.font_family == settings.font_family ? ui::Result<paint::Look>(std::unexpected(own.error()))
                                                              : fonts::look(standing, ink, text, scale, size);
    if (told(cx, settings.font_family)) return stand;
    const std::string why = own.error().alternate();
    if (!stand) {
        ui::log::error(kTarget, "fonts: {}; the default family cannot draw either: {}", why, stand.error().alternate());
        return stand;
    }
    ui::log::warn(kTarget, "fonts: {}; the terminal draws with {} instead", why, common::quoted(standing.font_family));
    services::get(cx).desktop.notify(ui::desktop::Notification{
        .id = std::string(kNoticeId),
        .title = "NUVOTerminal",
        .body = fmt::format("The font {} cannot be loaded, so the terminal uses {}. Settings can pick another.",
                            common::quoted(settings.font_family), common::quoted(standing.font_family)),
    });
    return stand;
}

}  // namespace nuvoterminal::term::stand_in
