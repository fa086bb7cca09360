/*
 * Turns the active scheme into the kit's palette and keeps the two in step. `apply` reads the
 * settings and the stored appearance, finds the scheme through `active`, and hands the result of
 * `palette` to the kit's Theme. `follow_settings` calls `apply` again when one of the settings it
 * compares changes. It does not watch the appearance, so code that changes SystemAppearance has to
 * call `apply` itself.
 */
#include "src/themes/chrome.h"

#include <memory>
#include <optional>
#include <string>
#include <tuple>

#include "components/theme/color.h"
#include "components/theme/theme.h"
#include "src/settings/store.h"
#include "src/themes/active.h"
#include "ui/app/app.h"
#include "ui/base/log.h"

namespace nuvoterminal::themes::chrome {

namespace {

using nuvo_component::theme::Hsla;
using nuvo_component::theme::mix;
using nuvo_component::theme::with_alpha;

constexpr std::string_view kTarget = "nuvoterminal::themes::chrome";

}  // namespace

// A lightness of exactly 0.5 counts as light.
Mode mode_of(const Scheme& scheme) { return scheme.background.l < 0.5f ? Mode::Dark : Mode::Light; }

Palette palette(const Scheme& scheme, float opacity) {
    // The base supplies the fields that a scheme has no colour for, so it has to match the
    // scheme's own lightness.
    const Palette base = mode_of(scheme) == Mode::Dark ? Palette::dark(false) : Palette::light(false);
    if (scheme.from_kit) {
        // A kit scheme carries only some of its palette's colours, so the kit palette is returned
        // whole instead of being derived again; only the translucent background depends on the
        // opacity.
        Palette p = base;
        p.background_translucent = with_alpha(base.background, opacity);
        return p;
    }
    const Hsla bg = scheme.background;
    const Hsla fg = scheme.foreground;
    const auto& pal = scheme.palette;
    auto toward_fg = [&](float t) { return mix(bg, fg, t); };

    Palette p = base;  // on_status, scrim, overlay, sheen, shadow, on_fill and on_bright stay
    p.ansi = pal;
    p.series = {pal[4], pal[6], pal[3], pal[5], pal[2], pal[1], pal[12], pal[14]};
    p.background = bg;
    p.surface = bg;
    p.surface_sunken = toward_fg(0.03f);
    p.surface_raised = toward_fg(0.07f);
    p.hover = toward_fg(0.10f);
    p.active = toward_fg(0.15f);
    p.border = toward_fg(0.14f);
    p.border_strong = toward_fg(0.26f);
    p.text = fg;
    p.text_muted = toward_fg(0.80f);
    p.text_subtle = toward_fg(0.62f);
    p.text_disabled = toward_fg(0.36f);
    p.inverse = fg;
    p.inverse_hover = toward_fg(0.85f);
    p.on_accent = bg;
    p.accent = pal[4];
    p.accent_hover = pal[12];
    p.accent_soft = with_alpha(scheme.selection_background, 0.4f);
    // Status colours come from the ANSI slots that are by convention green, yellow, red and blue,
    // so they follow each theme's own shades.
    p.success = pal[2];
    p.warning = pal[3];
    p.danger = pal[1];
    p.info = pal[4];
    p.success_soft = mix(bg, pal[2], 0.18f);
    p.warning_soft = mix(bg, pal[3], 0.18f);
    p.danger_soft = mix(bg, pal[1], 0.18f);
    p.info_soft = mix(bg, pal[4], 0.18f);
    p.background_translucent = with_alpha(bg, opacity);
    p.tooltip_surface = toward_fg(0.20f);
    p.tooltip_text = fg;
    p.syntax.keyword = pal[5];
    p.syntax.string = pal[2];
    p.syntax.number = pal[3];
    p.syntax.comment = toward_fg(0.62f);
    p.syntax.function = pal[4];
    p.syntax.type_name = pal[6];
    p.syntax.constant = pal[3];
    p.syntax.tag = pal[1];
    p.syntax.attribute = pal[1];
    p.syntax.property = pal[3];
    p.syntax.operator_ = toward_fg(0.80f);
    p.syntax.punctuation = toward_fg(0.80f);
    p.syntax.plain = fg;
    return p;
}

ui::WindowAppearance window_appearance(const ui::App& cx) {
    if (const auto* known = cx.try_global<SystemAppearance>()) return known->value;
    return ui::WindowAppearance::Light;
}

void apply(ui::App& cx) {
    const settings::Settings& current = settings::store::SettingsStore::get(cx).settings();
    const float opacity = current.background_opacity;
    const Scheme scheme = active(current, window_appearance(cx), cx);
    // The mode follows the scheme, not the system: a light `theme` under a dark appearance with no
    // `dark_theme` still gives light chrome. The palette is installed for that mode before the
    // switch to it.
    const Mode mode = mode_of(scheme);
    using nuvo_component::theme::Theme;
    Theme::set_palette(cx, mode, palette(scheme, opacity));
    Theme::set_mode_now(cx, mode);
    ui::log::info(kTarget, "theme: {} in {}, glass at {}", scheme.id, nuvo_component::theme::mode_name(mode),
                  settings::shown(opacity));
}

ui::Subscription follow_settings(ui::App& cx) {
    using Applied = std::tuple<std::string, std::optional<std::string>, float>;
    auto triple = [](const ui::App& app) {
        const auto& s = settings::store::SettingsStore::get(app).settings();
        return Applied{s.theme, s.dark_theme, s.background_opacity};
    };
    // The starting point is the settings at the time of this call, and nothing is applied here, so
    // the caller must have applied them already.
    auto last = std::make_shared<Applied>(triple(cx));
    return cx.observe_global<settings::store::SettingsStore>([last, triple](ui::App& app) {
        Applied now = triple(app);
        // The observer runs for other settings changes too; an equal triple ends it here. The new
        // triple is stored before `apply`, so a notification raised meanwhile would compare equal.
        if (now == *last) return;
        *last = std::move(now);
        apply(app);
    });
}

}  // namespace nuvoterminal::themes::chrome
