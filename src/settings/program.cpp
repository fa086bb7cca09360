// Resolving the `shell` setting to a program. Nothing here starts or opens
// anything: it only looks at the file system and PATH.
#include <climits>
#include <cstdlib>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "common/escape.h"
#include "common/utf8.h"
#include "src/settings/settings.h"

namespace nuvoterminal::settings {

bool program(std::string_view path) {
    if (path.size() >= PATH_MAX || path.find('\0') != std::string_view::npos) return false;
    const std::string p(path);
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    return ::access(p.c_str(), X_OK) == 0;
}

namespace {

ui::Result<std::string> checked(std::string_view shell, std::string found) {
    if (!common::utf8::valid(found)) {
        return ui::fail("shell is {}, found at {}, which is not UTF-8", common::quoted(shell), common::escaped(found));
    }
    return found;
}

}  // namespace

std::optional<std::string> in_path(std::string_view name) {
    // Only a bare name is searched; "bin/zsh" or "./zsh" would depend on the
    // folder the program happens to run in.
    if (name.empty() || name.find('/') != std::string_view::npos) return std::nullopt;
    // No file name is longer; a longer one would only be copied onto every PATH entry to fail there.
    if (name.size() > NAME_MAX) return std::nullopt;
    const char* path_var = std::getenv("PATH");
    if (path_var == nullptr) return std::nullopt;
    std::string_view rest(path_var);
    while (true) {
        const std::size_t colon = rest.find(':');
        const std::string_view entry = rest.substr(0, colon);
        if (!entry.empty() && entry.front() == '/') {
            std::string candidate(entry);
            if (candidate.back() != '/') candidate += '/';
            candidate += name;
            if (program(candidate)) return candidate;
        }
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    return std::nullopt;
}

ui::Result<std::string> program_path(std::string_view shell) {
    auto none = [shell] { return ui::fail("shell is {}, which names no program", common::quoted(shell)); };
    if (!shell.empty() && shell.front() == '/') {
        if (!program(shell)) return none();
        return checked(shell, std::string(shell));
    }
    auto found = in_path(shell);
    if (!found) return none();
    return checked(shell, std::move(*found));
}

}  // namespace nuvoterminal::settings
