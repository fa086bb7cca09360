#pragma once
// Follows the program's mouse-mode switches (DEC private modes 9, 1000, 1002,
// 1003, 1005, 1006 and ESC c) in the byte stream, so the view knows how to
// report the mouse without asking the engine under its lock.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "src/term/mouse.h"

namespace nuvoterminal::term::tap::modes {

class Modes {
public:
    // CSI parameters kept; a sequence with more goes unheeded, as no mode switch needs them.
    static constexpr std::size_t kMaxParams = 32;

    // The new mode when these bytes changed it.
    std::optional<mouse::MouseMode> feed(std::string_view bytes);

    mouse::MouseMode mode() const { return mode_; }

private:
    enum class State : uint8_t { Ground, Escape, CsiEntry, Params };

    void apply(bool set);

    std::array<uint32_t, kMaxParams> params_{};
    std::size_t count_ = 0;
    bool sub_ = false;
    State state_ = State::Ground;
    mouse::MouseMode mode_;
};

}  // namespace nuvoterminal::term::tap::modes
