#pragma once
// SIGINT and SIGTERM ask the program to quit. The backend's handler only
// leaves a note, which the UI thread reads between events and then ends the
// program in order; a UI thread stuck in one long computation never reads it,
// and the program would outlive the signal meant to end it. So the first of
// them also starts a grace period, after which the signal's own default
// action ends the program, whatever the UI thread is doing.

#include <chrono>

namespace ui::stop_signals {

inline constexpr std::chrono::seconds kGrace{3};

// Installs in front of the handlers already installed for SIGINT and SIGTERM,
// which still run first; a signal that is ignored or has no handler is left
// as it is. Main thread, after the backend installed its handlers.
void end_after(std::chrono::seconds grace = kGrace);

}  // namespace ui::stop_signals
