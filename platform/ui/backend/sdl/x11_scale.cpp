/*
 * Turns text from the environment or the X resource string into a drawing scale. desktop_scale
 * tries its sources in turn and stops at the first that parse_scale accepts, so an unusable value
 * falls through to the next source instead of ending the search. Whatever is found goes through
 * snap_scale.
 */
#include "ui/backend/sdl/x11_scale.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace ui::sdl {

namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

}  // namespace

std::optional<float> parse_scale(std::string_view text) {
    text = trim(text);
    float v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The number must fill the whole text, so "2x" is rejected; from_chars also reads "inf" and
    // "nan", which isfinite turns away.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v) || v <= 0) return std::nullopt;
    return v;
}

std::optional<float> xft_dpi(std::string_view resources) {
    // A later entry that does not parse leaves the earlier value standing.
    std::optional<float> found;
    while (!resources.empty()) {
        size_t nl = resources.find('\n');
        std::string_view line = resources.substr(0, nl);
        resources = nl == std::string_view::npos ? std::string_view() : resources.substr(nl + 1);
        size_t colon = line.find(':');
        if (colon == std::string_view::npos || trim(line.substr(0, colon)) != "Xft.dpi") continue;
        // A later entry overrides an earlier one, as in the database itself.
        if (auto v = parse_scale(line.substr(colon + 1))) found = v;
    }
    return found;
}

float snap_scale(float scale) {
    // Clamp would let NaN through.
    if (!std::isfinite(scale)) return kMinScale;
    // For example, 1.3 * 4 = 5.2 rounds to 5, giving 1.25.
    return std::clamp(std::round(scale * 4) / 4, kMinScale, kMaxScale);
}

float desktop_scale(std::optional<std::string_view> nuvo_scale_env, std::optional<std::string_view> gdk_scale_env,
                    std::optional<std::string_view> resources) {
    for (auto env : {nuvo_scale_env, gdk_scale_env})
        if (env)
            if (auto v = parse_scale(*env)) return snap_scale(*v);
    if (resources)
        if (auto dpi = xft_dpi(*resources)) return snap_scale(*dpi / 96);
    return 1;
}

}  // namespace ui::sdl
