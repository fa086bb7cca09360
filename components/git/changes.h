#pragma once
// The lists of the changes list and what the user asks of one of their rows.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "components/git/status.h"

namespace nuvo_component::git::changes {

// The list a change is shown in.
enum class ChangeSection : uint8_t { Conflicted = 0, Staged = 1, Unstaged = 2, Untracked = 3, Ignored = 4 };

// What the user asked for on a listed change.
enum class ChangeAction : uint8_t { Stage = 0, Unstage = 1, Discard = 2, Open = 3 };

// The variant's name; element ids and messages use it.
constexpr std::string_view name(ChangeSection section) {
    switch (section) {
        case ChangeSection::Conflicted: return "Conflicted";
        case ChangeSection::Staged: return "Staged";
        case ChangeSection::Unstaged: return "Unstaged";
        case ChangeSection::Untracked: return "Untracked";
        case ChangeSection::Ignored: return "Ignored";
    }
    return "Unknown";
}

constexpr std::string_view name(ChangeAction action) {
    switch (action) {
        case ChangeAction::Stage: return "Stage";
        case ChangeAction::Unstage: return "Unstage";
        case ChangeAction::Discard: return "Discard";
        case ChangeAction::Open: return "Open";
    }
    return "Unknown";
}

// One row of the changes list.
struct Changed {
    // Added and removed lines, shown when present.
    std::optional<std::pair<uint32_t, uint32_t>> counts;
    // Folders separated by "/"; the row splits it at the last "/".
    std::string path;
    lists::files::GitStatus status = lists::files::GitStatus::Modified;
    // An untracked folder, listed whole: its name shows with a "/" after it,
    // so that it never reads as a file of the same name.
    bool folder = false;

    friend bool operator==(const Changed&, const Changed&) = default;
};

}  // namespace nuvo_component::git::changes

namespace nuvo_component::git {
using changes::ChangeAction;
using changes::Changed;
using changes::ChangeSection;
}  // namespace nuvo_component::git
