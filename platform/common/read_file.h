#pragma once
// Reading a whole file the program does not control (the settings file, an
// installed script) without trusting what sits at its path: the open never
// waits (a FIFO there would stall the caller until some writer came), and the
// text is capped both before reading and while reading (a device, or a file
// that grows, has no size to check first).

#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>
#include <system_error>

namespace common {

// The bytes of the file at `path`. The error is the failing call's (ENOENT
// when nothing is there), or EFBIG when the file holds more than `max_bytes`.
std::expected<std::string, std::error_code> read_file(const std::filesystem::path& path, std::size_t max_bytes);

}  // namespace common
