/*
 * Works out the user's base folders from an environment lookup, turning to the password file when
 * HOME gives no absolute path.
 */
#include "ui/desktop/folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace ui::desktop {

std::optional<Folders> folders(const EnvLookup& env_in) {
    EnvLookup env = env_in ? env_in : [](const char* name) -> std::optional<std::string> {
        const char* v = std::getenv(name);
        if (!v) return std::nullopt;
        return std::string(v);
    };
    auto absolute = [&](const char* name) -> std::optional<std::string> {
        auto v = env(name);
        // An empty or relative value counts as unset: with HOME=/home/u, XDG_CACHE_HOME=tmp gives
        // /home/u/.cache.
        if (v && !v->empty() && (*v)[0] == '/') return v;
        return std::nullopt;
    };
    std::optional<std::string> home = absolute("HOME");
    if (!home) {
        std::vector<char> buf(16384);
        passwd pw{};
        passwd* found = nullptr;
        // A user without an entry also returns 0, but with `found` null; pw_dir points into `buf`,
        // so it is copied out here.
        if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir &&
            found->pw_dir[0] == '/')
            home = std::string(found->pw_dir);
    }
    if (!home) return std::nullopt;
    while (home->size() > 1 && home->back() == '/') home->pop_back();
    Folders f;
    f.home = *home;
    f.config = absolute("XDG_CONFIG_HOME").value_or(f.home + "/.config");
    f.data = absolute("XDG_DATA_HOME").value_or(f.home + "/.local/share");
    f.cache = absolute("XDG_CACHE_HOME").value_or(f.home + "/.cache");
    return f;
}

}  // namespace ui::desktop
