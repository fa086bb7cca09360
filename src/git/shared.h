#pragma once
// One status read per folder at a time, shared by everyone who asks while it
// runs: at a prompt the Git panel and the Files panel both read the shown
// folder, and one `git status` answers both.
//
// A call for a folder joins the read in flight for it unless that read is
// older than what it must see: a Change run of git (stage, unstage, discard,
// commit) that finished after the read started, or a caller of the read that
// has given up on it (a newer read replaced it, so the folder is known to
// have moved on). Otherwise it starts a read of its own on a thread of its
// own, so no caller's cancellation stops a read the others still wait for.
// A caller whose stop flag is stopped leaves at once; when the last caller
// has left, the read's git is killed.
#include <filesystem>
#include <optional>

#include "src/git/status.h"
#include "ui/base/error.h"
#include "ui/desktop/process.h"

namespace nuvoterminal::git {

ui::Result<std::optional<Snapshot>> shared_read(const std::filesystem::path& folder,
                                                const ui::desktop::StopFlag* stop);

// Tells the shared reads that the repository may have changed: no read
// started before this is joined any more.
void changed();

}  // namespace nuvoterminal::git
