#pragma once
// The Git state of a changed file, as the Git panel and the Files panel mark it.

#include <cstdint>
#include <string_view>

namespace nuvo_component::lists::files {

enum class GitStatus : uint8_t {
    Modified = 0,
    Added = 1,
    Deleted = 2,
    Untracked = 3,
    Renamed = 4,
    Conflicted = 5,
};

// What a badge or a mark shows: "M", "A", "D", "U", "R", "!".
constexpr std::string_view label(GitStatus status) {
    switch (status) {
        case GitStatus::Modified: return "M";
        case GitStatus::Added: return "A";
        case GitStatus::Deleted: return "D";
        case GitStatus::Untracked: return "U";
        case GitStatus::Renamed: return "R";
        case GitStatus::Conflicted: return "!";
    }
    return "?";
}

// The hover text of a badge: the state in one word.
constexpr std::string_view tooltip(GitStatus status) {
    switch (status) {
        case GitStatus::Modified: return "Modified";
        case GitStatus::Added: return "Added";
        case GitStatus::Deleted: return "Deleted";
        case GitStatus::Untracked: return "Untracked";
        case GitStatus::Renamed: return "Renamed";
        case GitStatus::Conflicted: return "Conflicted";
    }
    return "Unknown";
}

}  // namespace nuvo_component::lists::files

namespace nuvo_component {
using lists::files::GitStatus;
}  // namespace nuvo_component
