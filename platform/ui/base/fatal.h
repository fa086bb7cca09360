#pragma once
// Stops the program with a message. For broken invariants of built-in data (a
// built-in keystroke that does not parse) and misuse of the framework; never for
// anything a user supplies.

#include <string_view>

namespace ui {

[[noreturn]] void fatal(std::string_view message);

}  // namespace ui
