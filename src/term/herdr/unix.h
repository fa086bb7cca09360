#pragma once
// Is a session's foreground program a herdr client, and where is its server's
// socket? Read from the process through /proc: its executable, arguments,
// environment and working folder. Runs on the background executor; nothing
// here logs an error itself, the polling task does.
#include <sys/types.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "src/term/herdr/herdr.h"
#include "ui/base/error.h"

namespace nuvoterminal::term::herdr::unix {

inline constexpr const char* kTarget = "nuvoterminal::term::herdr::unix";

// The foreground of a session's terminal: its process group's leader and the
// leader's executable, when it reads.
struct Foreground {
    pid_t pid = 0;
    std::optional<std::filesystem::path> exe;
    friend bool operator==(const Foreground&, const Foreground&) = default;
};

// The executable of `pid`; none when it does not read (another user's process,
// or gone). A file replaced since the process started still names its path.
Foreground running(pid_t pid);

// Whether `foreground` is a herdr client of a server on this machine, and the
// path of that server's socket (absolute when the client's folder was needed
// to make it so).
ui::Result<std::optional<std::filesystem::path>> client(const Foreground& foreground);

// The working folder of `pid`.
ui::Result<std::filesystem::path> cwd(pid_t pid);

// One "NAME=value" entry: the name decoded (ill-formed UTF-8 replaced), the
// value kept as bytes; none without "=".
std::optional<std::pair<std::string, std::string>> variable(std::string_view entry);

// The arguments and environment of a process as /proc holds them: strings
// ended by NUL bytes.
struct Block {
    std::vector<std::string> args;
    Environment env;
};
Block split(std::string_view cmdline, std::string_view env);

}  // namespace nuvoterminal::term::herdr::unix
