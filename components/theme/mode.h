#pragma once

#include <cstdint>
#include <string_view>

namespace nuvo_component::theme {

enum class Mode : uint8_t { Light = 0, Dark = 1 };

// "Light" or "Dark", as log lines print the mode.
constexpr std::string_view mode_name(Mode m) { return m == Mode::Dark ? "Dark" : "Light"; }

}  // namespace nuvo_component::theme
