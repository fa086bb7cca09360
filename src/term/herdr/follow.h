#pragma once
// Every session's herdr task: twice a second it reads which program runs in
// the foreground of the session's terminal; while that is a herdr client of a
// server on this machine, it asks the server for a snapshot, makes its agents
// the session's "herdr:" status records and its focused pane's folder the
// session's folder. When herdr leaves the foreground, its records go with it.
#include <chrono>
#include <cstdint>
#include <string>

#include "src/term/herdr/request.h"
#include "ui/app/task.h"

namespace ui {
template <class T>
class Context;
}

namespace nuvoterminal::term::view {
class TerminalView;
}

namespace nuvoterminal::term::herdr {

inline constexpr auto kPollInterval = std::chrono::milliseconds(500);

// Logs `fault` for session `pid` unless its text repeats `last`, which it
// then becomes: a failure that repeats every poll is logged once. No server
// listening there is told at info level, everything else at error level.
void failure(std::string& last, uint32_t pid, const Fault& fault);

// The polling task of a view; it holds only a weak handle of the view and
// ends with it, or when the task is dropped.
ui::Task<void> follow(ui::Context<view::TerminalView>& cx);

}  // namespace nuvoterminal::term::herdr
