#include "src/sessions/orb.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <span>

#include "ui/element/div.h"

namespace nuvoterminal::sessions::orb {

namespace {

constexpr float kRest = 0.12f;  // a picture's dots before they light

// Clockwise along the edge from the top middle, the centre last: the order in
// which progress fills the lattice, and the idle ring's order of drawing.
constexpr std::array<int, 9> kFill = {1, 2, 5, 8, 7, 6, 3, 0, 4};
constexpr std::array<int, 5> kCross = {0, 4, 8, 2, 6};
constexpr std::array<int, 4> kCheck = {3, 7, 5, 2};

// 0.35 at the trough, 1 at the crest, one period every 1.2 s (15 ticks),
// `lag` seconds behind the centre.
double wave(int64_t t, double lag) {
    return 0.35 + 0.65 * (0.5 + 0.5 * std::cos(2 * std::numbers::pi * (0.08 * static_cast<double>(t) - lag) / 1.2));
}

Dots ripple(int64_t t) {
    Dots out{};
    for (int dot = 0; dot < 9; ++dot) {
        const int dx = dot % 3 - 1, dy = dot / 3 - 1;
        out[dot] = static_cast<float>(wave(t, 0.3 * std::sqrt(dx * dx + dy * dy)));
    }
    return out;
}

Dots filling(int64_t t, uint8_t progress) {
    const float pulse = static_cast<float>(wave(t, 0));
    const int step = std::min(9 * static_cast<int>(progress) / 100, 8);
    Dots out{};
    for (int k = 0; k < 9; ++k) out[kFill[k]] = k < step ? 1.0f : k == step ? pulse : 0.35f;
    return out;
}

Dots blink(int64_t t) {
    const int64_t phase = t % 20;
    const bool dip = phase == 0 || phase == 1 || phase == 4 || phase == 5;
    Dots out;
    out.fill(dip ? 0.25f : 1.0f);
    return out;
}

// Each dot of the sequence starts one tick after the one before and reaches
// `target` two ticks after it starts.
Dots picture(std::span<const int> sequence, float target, int64_t t) {
    Dots out;
    out.fill(kRest);
    for (std::size_t i = 0; i < sequence.size(); ++i) {
        const float b = static_cast<float>(std::clamp<int64_t>(t - static_cast<int64_t>(i), 0, 2)) / 2.0f;
        out[sequence[i]] = target * b + kRest * (1 - b);
    }
    return out;
}

}  // namespace

int64_t ticks(ui::Clock::duration t) {
    if (t.count() <= 0) return 0;
    return std::chrono::duration_cast<std::chrono::milliseconds>(t).count() / kTick.count();
}

Dots dots(const SessionLook& look, ui::Clock::duration since_start, ui::Clock::duration since_look) {
    const int64_t t = ticks(since_start), s = ticks(since_look);
    if (const auto* working = std::get_if<looks::Working>(&look)) {
        return working->progress ? filling(t, *working->progress) : ripple(t);
    }
    if (std::holds_alternative<looks::Waiting>(look)) return blink(t);
    if (std::holds_alternative<looks::Error>(look)) return picture(kCross, 1.0f, s);
    if (std::holds_alternative<looks::Done>(look)) return picture(kCheck, 1.0f, s);
    return picture(std::span<const int>(kFill.data(), 8), 0.6f, s);
}

ui::Clock::duration clock(ui::Clock::time_point now) {
    // Read and set on the UI thread only.
    static std::optional<ui::Clock::time_point> start;
    if (!start) start = now;
    return now > *start ? now - *start : ui::Clock::duration::zero();
}

ui::AnyElement lattice(const SessionLook& look, ui::Hsla color, ui::Clock::time_point now,
                       ui::Clock::time_point since) {
    const ui::Clock::duration since_look = now > since ? now - since : ui::Clock::duration::zero();
    const Dots opacity = dots(look, clock(now), since_look);
    ui::Div grid = ui::div();
    grid.grid().grid_cols(3).gap(ui::rems(0.125f));
    for (float o : opacity) {
        grid.child(ui::div().size(ui::rems(0.25f)).rounded(ui::px(9999)).bg(color.faded(std::clamp(o, 0.0f, 1.0f))));
    }
    return ui::AnyElement(std::move(grid));
}

}  // namespace nuvoterminal::sessions::orb
