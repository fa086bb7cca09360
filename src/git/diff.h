#pragma once
// The diff of one listed change, read from git's unified diff into the kit's
// records, with the changed words of paired lines marked.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "components/git/changes.h"
#include "components/git/diff/diff.h"
#include "src/git/change.h"
#include "ui/base/error.h"
#include "ui/desktop/process.h"

namespace nuvoterminal::git::diff {

using nuvo_component::git::ChangeSection;
using nuvo_component::git::diff::Stretch;

// The change's diff in the form its section calls for (the work tree against
// the last commit for a conflict, the index against it for a staged change,
// the work tree against the index for an unstaged one, the empty file against
// an untracked one). None: the file is binary. A side past the kit's byte
// limit fails before git reads it ("git: {} is over 8 MiB, too large to
// diff"), and a diff of more lines than the kit's line limit before it is
// read ("git: the diff of {} has over 500000 lines, too many to show").
ui::Result<std::optional<std::vector<Stretch>>> diff(const std::filesystem::path& folder, const Change& change,
                                                     ChangeSection section,
                                                     const ui::desktop::StopFlag* stop = nullptr);

// Hunks of git's unified diff output, without word marks; none for a binary file.
ui::Result<std::optional<std::vector<Stretch>>> parse(std::string_view output);

// The start line of a hunk header's range ("12,7" gives 12); none when it is not a number.
std::optional<uint64_t> starts(std::string_view range);

}  // namespace nuvoterminal::git::diff
