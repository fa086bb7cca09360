#pragma once
// Reading another process's files under /proc. The process can end between
// any two reads, even between the listing of /proc and the read of a file it
// named, so a file that cannot be opened or read counts as "gone", never as
// an error.

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

// The whole of /proc/<pid>/<file>, or nothing once the process has gone.
std::optional<std::string> proc_file(pid_t pid, std::string_view file);

struct ProcStat {
    char state = '?';  // 'R', 'S', 'Z' and the rest, as stat(5) gives them
    pid_t parent = 0;
};
// The state and parent of `pid`, or nothing once it has gone.
std::optional<ProcStat> proc_stat(pid_t pid);

// Every process there is now (some may be gone by the time they are read).
std::vector<pid_t> processes();

}  // namespace test_support
