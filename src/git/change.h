#pragma once
// One change the Git panel lists, and that stage, unstage, discard and diff act on.

#include <filesystem>
#include <optional>

#include "components/git/status.h"

namespace nuvoterminal::git {

using nuvo_component::GitStatus;

struct Change {
    // Relative to the repository's top folder, made from git's bytes without decoding.
    std::filesystem::path path;
    // The name a staged rename came from.
    std::optional<std::filesystem::path> old_path;
    GitStatus status = GitStatus::Modified;

    friend bool operator==(const Change& a, const Change& b) {
        // Paths compare byte for byte here: two spellings of one folder are two different names to git.
        return a.path.native() == b.path.native() && a.status == b.status &&
               a.old_path.has_value() == b.old_path.has_value() &&
               (!a.old_path || a.old_path->native() == b.old_path->native());
    }
};

}  // namespace nuvoterminal::git
