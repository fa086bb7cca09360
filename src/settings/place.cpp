// Where the settings file lives, and the font check the store runs.
#include <cstdlib>
#include <vector>

#include <pwd.h>
#include <unistd.h>

#include "src/settings/store.h"

namespace nuvoterminal::settings::store {

// Tries XDG_CONFIG_HOME, then HOME, then the account database, and passes over a value that is not
// an absolute path. Returns nullopt when none gives one.
std::optional<std::filesystem::path> config_folder() {
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/') {
        return std::filesystem::path(xdg);
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        return std::filesystem::path(home) / ".config";
    }
    // No usable HOME: the account database still knows the home folder.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // A return of 0 with `found` still null means that the user has no entry. `pw_dir` points into
    // `buffer`, so the path is copied out before the buffer goes.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && found->pw_dir[0] == '/') {
        return std::filesystem::path(found->pw_dir) / ".config";
    }
    return std::nullopt;
}

std::filesystem::path settings_path(const std::filesystem::path& config) {
    return config / "NUVOTerminal" / "settings.json";
}

// Checks the main family first, then the fallbacks in order, and stops at the first failure, whose
// context is the settings key.
ui::Result<void> fonts(const Settings& settings, const LoadFont& load_font, FontCheck check) {
    if (auto ok = load_font(settings.font_family, FontRole::Family, check); !ok) {
        return ui::fail(ok.error().context("font_family"));
    }
    for (const auto& family : settings.font_fallbacks) {
        if (auto ok = load_font(family, FontRole::Fallback, check); !ok) {
            return ui::fail(ok.error().context("font_fallbacks"));
        }
    }
    return {};
}

}  // namespace nuvoterminal::settings::store
