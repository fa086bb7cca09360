/*
 * Vets a whole record against fixed limits and stops at the first failure, whose error text names
 * the key at fault. SettingsStore::update runs it on the changed copy before anything is saved or
 * installed, so a refused record leaves no trace. Numbers are checked first, then theme names,
 * font names and finally the shell, the one check that may search PATH.
 */
#include <string>

#include "common/escape.h"
#include "src/settings/settings.h"
#include "src/themes/builtin/themes.h"

namespace nuvoterminal::settings {

ui::Result<void> within(std::string_view key, float value, float lo, float hi) {
    // Written so that NaN, which compares false with everything, fails too.
    if (value >= lo && value <= hi) return {};
    return ui::fail("{} is {}, outside {} to {}", key, shown(value), shown(lo), shown(hi));
}

ui::Result<void> Settings::validate() const {
    struct Range {
        std::string_view key;
        float Settings::*field;
        float lo;
        float hi;
    };
    // Checks 1 to 11, with scrollback (an integer) in sixth place.
    static constexpr Range kBefore[] = {
        {"font_size", &Settings::font_size, 6, 72},
        {"line_height", &Settings::line_height, 1, 2},
        {"background_opacity", &Settings::background_opacity, 0.3f, 1},
        {"padding_x", &Settings::padding_x, 0, 64},
        {"padding_y", &Settings::padding_y, 0, 64},
    };
    // Kept apart from kBefore because scrollback is checked between the two: when scrollback and
    // panel_width are both bad, the error is about scrollback.
    static constexpr Range kAfter[] = {
        {"sessions_width", &Settings::sessions_width, 160, 960},
        {"panel_width", &Settings::panel_width, 160, 960},
        {"window_width", &Settings::window_width, 100, 16384},
        {"window_height", &Settings::window_height, 100, 16384},
        {"nuvo_left", &Settings::nuvo_left, 0, 16384},
    };
    for (const auto& r : kBefore) {
        if (auto ok = within(r.key, this->*r.field, r.lo, r.hi); !ok) return ok;
    }
    constexpr uint32_t kMaxScrollback = 100000;
    // The field is unsigned, so only the upper limit needs a test: 100000 passes, 100001 fails.
    if (scrollback > kMaxScrollback) {
        return ui::fail("scrollback is {}, outside 0 to {}", scrollback, kMaxScrollback);
    }
    for (const auto& r : kAfter) {
        if (auto ok = within(r.key, this->*r.field, r.lo, r.hi); !ok) return ok;
    }
    if (!themes::known(theme)) return ui::fail("theme is {}, no built-in theme", common::quoted(theme));
    if (dark_theme && !themes::known(*dark_theme)) {
        return ui::fail("dark_theme is {}, no built-in theme", common::quoted(*dark_theme));
    }
    if (font_family.empty()) return ui::fail("font_family is empty");
    for (const auto& family : font_fallbacks) {
        if (family.empty()) return ui::fail("font_fallbacks holds an empty family");
    }
    // An empty shell means the login shell and is not looked up. A bare name is searched in PATH,
    // so the same record can pass now and fail later.
    if (!shell.empty()) {
        if (auto found = program_path(shell); !found) return ui::fail(found.error());
    }
    return {};
}

}  // namespace nuvoterminal::settings
