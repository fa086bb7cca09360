#pragma once
// How the workspace words a program's end in its log lines.
#include <string>

namespace nuvoterminal::workspace::events {

inline constexpr const char* kTarget = "nuvoterminal::workspace::events";

// A wait status as a process library words it: "exit status: 1",
// "signal: 9 (SIGKILL)", "signal: 6 (SIGABRT) (core dumped)".
std::string worded(int wait_status);

}  // namespace nuvoterminal::workspace::events
