#pragma once
// How large to draw on an X11 desktop. X11 reports window sizes in device
// pixels and says nothing of a scale itself; desktops publish their choice as
// Xft.dpi in the X resource database, and users may force one through the
// environment (NUVO_SCALE, then GDK_SCALE).

#include <optional>
#include <string_view>

namespace ui::sdl {

// The scales drawn at: quarters from 1 to 4. Anything larger would make one
// glyph bigger than a screen.
inline constexpr float kMinScale = 1;
inline constexpr float kMaxScale = 4;

// The value of Xft.dpi in a resource database string ("Xft.dpi:\t192\n..."),
// when it is there and a positive number.
std::optional<float> xft_dpi(std::string_view resources);

// A scale given as text (an environment variable), when it is a positive number.
std::optional<float> parse_scale(std::string_view text);

// `scale` rounded to the nearest quarter and held within [kMinScale, kMaxScale].
float snap_scale(float scale);

// The scale to draw at: NUVO_SCALE wins, then GDK_SCALE, then Xft.dpi / 96;
// 1 when none says.
float desktop_scale(std::optional<std::string_view> nuvo_scale_env, std::optional<std::string_view> gdk_scale_env,
                    std::optional<std::string_view> resources);

}  // namespace ui::sdl
