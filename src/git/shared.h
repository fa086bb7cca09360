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
//
// A read that follows the folder's last one back to back (a program that
// reports its folder many times a second, each report asking both panels
// for a read) waits until as long as that read ran has passed since it
// ended, two seconds at most, and every caller meanwhile joins it: per
// folder one read runs and at most one waits, and git is busy at most
// about half the time however fast the asks come. A read after a change
// of the user's starts at once.
#include <filesystem>
#include <optional>

#include "src/git/status.h"
#include "ui/base/error.h"
#include "ui/desktop/process.h"

namespace nuvoterminal::git {

ui::Result<std::optional<Snapshot>> shared_read(const std::filesystem::path& folder, const ui::desktop::StopFlag* stop);

// Tells the shared reads that the repository may have changed: no read
// started before this is joined any more.
void changed();

}  // namespace nuvoterminal::git
