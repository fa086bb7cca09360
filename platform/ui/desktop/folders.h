#pragma once
// The XDG base folders. Relative values of the XDG variables are ignored, as
// the XDG base-directory rules require.

#include <functional>
#include <optional>
#include <string>

namespace ui::desktop {

struct Folders {
    std::string home;
    std::string config;  // $XDG_CONFIG_HOME or ~/.config
    std::string data;    // $XDG_DATA_HOME or ~/.local/share
    std::string cache;   // $XDG_CACHE_HOME or ~/.cache
};

using EnvLookup = std::function<std::optional<std::string>(const char* name)>;

// The folders from the environment (`env` defaults to the process's); none
// when no home folder is known (no HOME and no password-file entry).
std::optional<Folders> folders(const EnvLookup& env = {});

}  // namespace ui::desktop
