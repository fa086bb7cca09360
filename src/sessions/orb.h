#pragma once
// The status orb: a 3 by 3 lattice of dots in the colour of a session's look,
// whose opacities move with the look. Working orbs ripple or fill with their
// progress, waiting ones blink, and error, done and idle draw a small picture
// dot by dot once and hold it. Time counts in whole 80 ms ticks from one
// process-wide start, so every orb of every row moves in step and changes at
// most once per tick.
//
// Dots are numbered row by row: 0 1 2 / 3 4 5 / 6 7 8, 4 in the centre.

#include <array>
#include <chrono>
#include <cstdint>

#include "src/sessions/look.h"
#include "ui/base/clock.h"
#include "ui/base/color.h"
#include "ui/element/element.h"

namespace nuvoterminal::sessions::orb {

inline constexpr std::chrono::milliseconds kTick{80};

using Dots = std::array<float, 9>;

// Whole ticks in `t`; 0 for a negative span.
int64_t ticks(ui::Clock::duration t);

// The nine opacities of `look` at `since_start` after the orb clock's start
// and `since_look` after the look began.
Dots dots(const SessionLook& look, ui::Clock::duration since_start, ui::Clock::duration since_look);

// The time from the orb clock's start to `now` (0 when `now` is earlier); the
// first call sets the start to its `now`.
ui::Clock::duration clock(ui::Clock::time_point now);

// The orb element: the lattice of `look`'s dots in `color` at `now`, the look
// having begun at `since`.
ui::AnyElement lattice(const SessionLook& look, ui::Hsla color, ui::Clock::time_point now, ui::Clock::time_point since);

}  // namespace nuvoterminal::sessions::orb
