#pragma once
// The log target of the workspace's handling of its sessions' events.

namespace nuvoterminal::workspace::events {

inline constexpr const char* kTarget = "nuvoterminal::workspace::events";

}  // namespace nuvoterminal::workspace::events
