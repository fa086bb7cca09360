#pragma once
// Marks along the program's start, for reading where its time goes: each is a
// debug line under the target "start" (NUVO_LOG=start=debug) with the CPU time
// and the page faults of the process and of the calling thread so far. The
// line's own stamp gives the wall time. With the target filtered out, a mark
// costs one look at the filter.

#include <string_view>

namespace ui::start {

void mark(std::string_view phase);

}  // namespace ui::start
