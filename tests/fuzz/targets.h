#pragma once
// The libFuzzer targets' entry points as the replay program links them: each
// under a name of its own (see tests/CMakeLists.txt, which generates the table).

#include <cstddef>
#include <cstdint>
#include <span>

namespace nuvo_fuzz {

struct Target {
    const char* name;  // the target's file name in fuzz/, without .cpp
    int (*run)(const uint8_t* data, std::size_t size);
};

std::span<const Target> targets();

}  // namespace nuvo_fuzz
