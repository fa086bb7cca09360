/*
 * Holds one global `Theme` and moves its shown palette either in a single step or through a timed
 * blend run by a detached coroutine. In both cases the settings are stored first, then
 * `generation` is raised and `target()` works out the palette to reach. A running fade compares
 * its own number with `generation` on each tick, which is how it learns that it has been replaced.
 * `Theme::init` must run before the setters and readers, which stop the program when no theme is
 * installed.
 */
#include "components/theme/theme.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <utility>

#include "ui/app/app.h"
#include "ui/base/fatal.h"
#include "ui/base/log.h"
#include "ui/element/window.h"

namespace nuvo_component::theme {

namespace {

constexpr std::string_view kTarget = "nuvo_component::theme";

[[noreturn]] void missing() { ui::fatal("no state of type nuvo_component::theme::Theme exists"); }

// Hands back whatever `f` returns, which is how `fade_to_target` gets its `Fade` out of the
// update.
template <class F>
decltype(auto) change(ui::App& cx, F&& f) {
    if (!cx.has_global<Theme>()) missing();
    return cx.update_global<Theme>(std::forward<F>(f));
}

// Whole seconds and the remainder are converted apart and then added: 1.5 s becomes 1 + 500000000
// / 1e9.
float seconds(std::chrono::steady_clock::duration d) {
    const auto whole = std::chrono::duration_cast<std::chrono::seconds>(d);
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(d - whole);
    return static_cast<float>(whole.count()) + static_cast<float>(nanos.count()) / 1e9f;
}

struct Fade {
    Palette from;
    Palette to;
    uint64_t generation;
    std::chrono::steady_clock::time_point start;
    std::chrono::steady_clock::duration duration;
};

// Both parameters are taken by value so that they live in the coroutine's frame; references to the
// caller's objects would dangle after the first `co_await`.
ui::Task<void> run_fade(ui::AsyncApp cx, Fade fade) {
    const float duration_s = seconds(fade.duration);
    while (true) {
        co_await cx.background().timer(std::chrono::milliseconds(kFadeTickMs));
        // Progress comes from the clock, not from a count of ticks, so a late tick jumps ahead
        // instead of stretching the fade. At 70 ms of 280, t is 0.25. With the 1 ms duration a
        // tick at 8 ms gives 8, capped to 1, and the fade ends in one step.
        const float t = std::min(seconds(cx.clock().now() - fade.start) / duration_s, 1.0f);
        auto going_on = cx.update([&](ui::App& app) {
            bool current = false;
            app.update_global<Theme>([&](Theme& theme, ui::App&) {
                // Checked in the same update that writes the palette, so an outdated fade leaves
                // the newer one's colours alone.
                current = theme.generation == fade.generation;
                if (current) theme.palette = palette::mix(fade.from, fade.to, ease_in_out(t));
            });
            if (current) refresh_windows(app);
            return current && t < 1.0f;
        });
        // The step with t at 1 has already written the end palette when the loop stops here. An
        // update that yields no value ends it too.
        if (!going_on || !*going_on) co_return;
    }
}

}  // namespace

// The halves meet at 0.5: 0.25 gives 4 * 0.015625 = 0.0625, and 0.75 gives u = 0.5 and 1 - 0.125 /
// 2 = 0.9375.
float ease_in_out(float t) {
    if (t < 0.5f) return 4.0f * t * t * t;
    const float u = 2.0f - 2.0f * t;
    return 1.0f - u * u * u / 2.0f;
}

Palette Theme::target() const {
    if (const auto& own = custom[static_cast<std::size_t>(mode)]) return *own;
    Palette p = mode == Mode::Dark ? Palette::dark(high_contrast) : Palette::light(high_contrast);
    if (alternate_series) p.series = palette::alternate_series(mode);
    return p;
}

const Theme& ActiveTheme::theme(const ui::App& cx) {
    if (const Theme* t = cx.try_global<Theme>()) return *t;
    missing();
}

void refresh_windows(ui::App& cx) {
    for (const ui::WindowId id : cx.window_ids()) {
        if (auto window = cx.window(id)) window->refresh();
    }
}

void Theme::init(ui::App& cx) { cx.set_global(Theme{}); }

void Theme::set_palette(ui::App& cx, Mode mode, std::optional<Palette> custom_palette) {
    // Logged before the change because the lambda below moves `custom_palette` away.
    ui::log::info(kTarget, "theme: {} palette -> {}", mode_name(mode), custom_palette ? "the owner's" : "Nuvo's");
    change(cx,
           [&](Theme& theme, ui::App&) { theme.custom[static_cast<std::size_t>(mode)] = std::move(custom_palette); });
    fade_to_target(cx);
}

void Theme::set_mode_now(ui::App& cx, Mode mode) {
    ui::log::info(kTarget, "theme: mode -> {}, at once", mode_name(mode));
    change(cx, [&](Theme& theme, ui::App&) {
        // `target()` reads `mode`, so the mode is set first. Without the raised generation a
        // running fade would overwrite this palette at its next tick.
        theme.mode = mode;
        ++theme.generation;
        theme.palette = theme.target();
    });
    refresh_windows(cx);
}

void Theme::fade_to_target(ui::App& cx) {
    Fade fade = change(cx, [&](Theme& theme, ui::App& app) {
        const auto duration = std::chrono::milliseconds(theme.reduce_motion ? kReducedFadeMs : kFadeMs);
        ++theme.generation;
        // The start is the palette as shown, perhaps halfway through an older fade, so an
        // interrupted fade goes on without a jump. The target is fixed here: a flag changed later
        // needs another call to show.
        return Fade{theme.palette, theme.target(), theme.generation, app.clock().now(), duration};
    });
    cx.spawn([fade = std::move(fade)](ui::AsyncApp acx) { return run_fade(std::move(acx), fade); }).detach();
}

}  // namespace nuvo_component::theme
