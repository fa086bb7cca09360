/*
 * Draws a busy indicator whose whole look follows from one progress value between 0 and 1. While
 * laying out, the element picks its color, side and progress and wraps them in a canvas; the later
 * phases only forward to that inner element, so layout has to run first. The canvas then calls the
 * free paint function, which scales every shape from the shorter side of its bounds.
 */
#include "components/motion/spinner.h"

#include <array>
#include <cmath>
#include <numbers>

#include "components/theme/theme.h"
#include "ui/base/log.h"
#include "ui/element/animation.h"
#include "ui/element/canvas.h"
#include "ui/element/div.h"
#include "ui/element/window.h"
#include "ui/gpu/path.h"

namespace nuvo_component::motion::spinner {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr std::array<float, 6> kSizes = {12, 14, 16, 20, 24, 32};

// Swings smoothly from 0 at p = phase to 1 half a loop later and back. It repeats with period 1,
// so p = 0 and p = 1 give the same value and the loop has no jump.
float wave(float p, float phase) { return 0.5f - 0.5f * std::cos(2 * kPi * (p - phase)); }

void dot(ui::Window& w, float cx, float cy, float r, ui::Hsla c) {
    // A square with corners rounded by half its side is a circle.
    w.scene().fill({{cx - r, cy - r}, {2 * r, 2 * r}}, c, ui::Corners::all(r));
}

}  // namespace

uint32_t period_ms(Kind kind) {
    switch (kind) {
        case Kind::Ring: return 900;
        case Kind::Dots: return 1200;
        case Kind::Bars: return 1000;
        case Kind::Pulse: return 1400;
        case Kind::Orbit: return 1100;
        case Kind::Bounce: return 1200;
    }
    // Reached only by a value outside the enumerators.
    return 1200;
}

size_t arc(ui::Hsla color, ui::Window& window, float cx, float cy, float radius, float start, float sweep,
           float thickness) {
    // 32 segments make a full circle, so a quarter turn gets 8; short arcs still get 2. The sweep
    // is expected to be non-negative, since the count is cast to an unsigned type.
    size_t n = static_cast<size_t>(std::ceil(32 * sweep / (2 * kPi)));
    if (n < 2) n = 2;
    ui::PathBuilder b;
    // Runs to n inclusive, because n segments need n + 1 points; on a full circle the last point
    // falls on the first.
    for (size_t k = 0; k <= n; ++k) {
        float a = start + sweep * float(k) / float(n);
        ui::Point p{cx + radius * std::cos(a), cy + radius * std::sin(a)};
        k == 0 ? b.move_to(p) : b.line_to(p);
    }
    auto path = b.stroke(thickness);
    if (!path) {
        ui::log::error("nuvo_component::motion::spinner", "spinner: an arc failed to build: {}",
                       path.error().alternate());
        return 0;
    }
    window.scene().paint_path(std::make_shared<ui::Path>(std::move(*path)), color);
    return n;
}

void paint(Kind kind, ui::Bounds b, ui::Hsla k, ui::Window& w, float p) {
    float cx = b.origin.x + b.size.width / 2, cy = b.origin.y + b.size.height / 2;
    float s = std::min(b.size.width, b.size.height), t = s / 8;
    auto faded = [&](float f) { return k.with_alpha(k.a * f); };
    switch (kind) {
        case Kind::Ring: {
            float r = s / 2 - t;
            arc(faded(0.2f), w, cx, cy, r, 0, 2 * kPi, t);
            // Starts at the top, a quarter turn before angle 0, and goes round once per loop while
            // its length breathes between 0.2 and 0.5 of the circle: 72 degrees at p = 0, 180 at p
            // = 0.5.
            arc(k, w, cx, cy, r, 2 * kPi * p - kPi / 2, (0.2f + 0.3f * wave(p, 0)) * 2 * kPi, t);
            return;
        }
        case Kind::Dots: {
            float d = s / 9;
            // The outer dots reach 4.2 d from the center, about 0.47 s, which stays inside the
            // box. Each phase delays a dot behind its left neighbour.
            const float xs[] = {cx - 3.2f * d, cx, cx + 3.2f * d}, ph[] = {0, 0.18f, 0.36f};
            for (int i = 0; i < 3; ++i) dot(w, xs[i], cy, d, faded(0.3f + 0.7f * wave(p, ph[i])));
            return;
        }
        case Kind::Bars: {
            // Bars are t wide with centers 2 t apart, so the gaps are t as well and the row takes
            // 7 of the 8 t available.
            const float xs[] = {cx - 3 * t, cx - t, cx + t, cx + 3 * t}, ph[] = {0, 0.14f, 0.28f, 0.42f};
            for (int i = 0; i < 4; ++i) {
                float h = (0.3f + 0.55f * wave(p, ph[i])) * s;
                w.scene().fill({{xs[i] - t / 2, cy - h / 2}, {t, h}}, k, ui::Corners::all(t / 2));
            }
            return;
        }
        case Kind::Pulse: {
            float q = s / 6;
            // The ring is fully transparent by the time it is widest, which hides its jump back to
            // radius q when the loop restarts.
            arc(faded(1 - p), w, cx, cy, q + p * (s / 2 - q), 0, 2 * kPi, 0.75f * t);
            dot(w, cx, cy, q, k);
            return;
        }
        case Kind::Orbit: {
            float r = s / 2 - t;
            arc(faded(0.2f), w, cx, cy, r, 0, 2 * kPi, 0.75f * t);
            float th = 2 * kPi * p - kPi / 2;
            dot(w, cx + r * std::cos(th), cy + r * std::sin(th), 1.1f * t, k);
            return;
        }
        case Kind::Bounce: {
            float d = s / 9;
            const float xs[] = {cx - 3.2f * d, cx, cx + 3.2f * d}, ph[] = {0, 0.18f, 0.36f};
            // Moves each dot between 0.11 s below the middle and 0.11 s above it.
            for (int i = 0; i < 3; ++i) dot(w, xs[i], cy + 0.11f * s - 0.22f * s * wave(p, ph[i]), d, k);
            return;
        }
    }
}

ui::LayoutId Spinner::request_layout(ui::Window& window, ui::App& app) {
    const auto& theme = theme::ActiveTheme::theme(app);
    ui::Hsla color = color_.value_or(theme.palette.text_muted);
    // An index past the table uses the last entry. The default index 2 gives 16, which is 1 rem at
    // a text scale of 1.
    float side = kSizes[std::min<size_t>(size_, 5)] * theme.text_scale / 16;
    float progress = 0.3f;
    if (!theme.reduce_motion) {
        ui::Animation anim{std::chrono::milliseconds(period_ms(kind_)), true, ui::easing::linear};
        progress = ui::animation_progress(window, app, ui::ElementId("spin"), anim);
    }
    const Kind kind = kind_;
    inner_ =
        ui::AnyElement(ui::div()
                           .flex_none()
                           .size(ui::rems(side))
                           .child(ui::canvas([](ui::Bounds, ui::Window&, ui::App&) { return std::any(); },
                                             [kind, color, progress](ui::Bounds b, std::any&, ui::Window& w, ui::App&) {
                                                 // Qualified because a plain paint here would find
                                                 // the member function instead.
                                                 spinner::paint(kind, b, color, w, progress);
                                             })
                                      .size_full()));
    return inner_.request_layout(window, app);
}

void Spinner::prepaint(ui::Bounds, ui::Window& window, ui::App& app) { inner_.prepaint(window, app); }
void Spinner::paint(ui::Bounds, ui::Window& window, ui::App& app) { inner_.paint(window, app); }

}  // namespace nuvo_component::motion::spinner
