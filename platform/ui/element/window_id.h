#pragma once
// The id the App gives a window it keeps; 0 is a window it never registered.

#include <compare>
#include <cstdint>

namespace ui {

struct WindowId {
    uint64_t value = 0;
    friend auto operator<=>(const WindowId&, const WindowId&) = default;
};

}  // namespace ui
