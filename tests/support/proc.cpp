/*
 * Reads process details from /proc as text, turning failures into empty results instead of errors.
 * proc_stat parses what proc_file returns, while processes lists the numeric folder names; a pid
 * from that list may be gone before it is passed on.
 */
#include "support/proc.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <memory>

#include "common/unique_fd.h"

namespace test_support {

std::optional<std::string> proc_file(pid_t pid, std::string_view file) {
    const std::string path = "/proc/" + std::to_string(pid) + "/" + std::string(file);
    const common::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) return std::nullopt;
    std::string out;
    char chunk[4096];
    for (;;) {
        // Files in /proc commonly report size 0, so the text is read in chunks until read returns
        // 0.
        const ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        // ESRCH once the process has ended under the read.
        if (n < 0) return std::nullopt;
        if (n == 0) return out;
        out.append(chunk, static_cast<std::size_t>(n));
    }
}

std::optional<ProcStat> proc_stat(pid_t pid) {
    const auto text = proc_file(pid, "stat");
    if (!text) return std::nullopt;
    // The command's name, in parentheses, can hold spaces and parentheses itself.
    const std::size_t close = text->rfind(')');
    // Counting from the last parenthesis, "42 (a) b) S 7 ..." has the state 'S' at close + 2 and
    // the parent 7 from close + 4. Shorter text would put these outside the string.
    if (close == std::string::npos || close + 4 >= text->size()) return std::nullopt;
    ProcStat stat;
    stat.state = (*text)[close + 2];
    const char* first = text->data() + close + 4;
    const char* last = text->data() + text->size();
    if (std::from_chars(first, last, stat.parent).ec != std::errc{}) return std::nullopt;
    return stat;
}

std::vector<pid_t> processes() {
    std::vector<pid_t> out;
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir("/proc"), ::closedir);
    if (!dir) return out;
    while (const dirent* entry = ::readdir(dir.get())) {
        pid_t pid = 0;
        const std::string_view name = entry->d_name;
        const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
        // The whole name must be digits: "self" gives an error, and a name like "12x" stops before
        // its end.
        if (error == std::errc{} && end == name.data() + name.size() && pid > 0) out.push_back(pid);
    }
    return out;
}

}  // namespace test_support
