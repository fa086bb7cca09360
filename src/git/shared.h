#pragma once
// One status read per work tree at a time, shared by everyone who asks while
// it runs: at a prompt the Git panel and the Files panel both read the shown
// folder, and one `git status` answers both, and a program that moves between
// folders of one work tree asks for no other. Each caller gets the read with
// its own folder's place in the work tree (`Snapshot::prefix`). Where a
// folder lies is asked of git once for everyone who asks meanwhile, and kept
// while the folders on its way up are unchanged (tops.h), so a report of a
// folder seen before runs no git of its own. That asking runs to its end when
// all who asked have given up, for the folder's next report to join (a few at
// most run for nobody).
//
// A call joins the work tree's read in flight unless that read is older than
// what it must see: a Change run of git (stage, unstage, discard, commit)
// that finished after the read began, or a caller of the read that has given
// up on it (a newer read replaced it, so the folder is known to have moved
// on). Otherwise it joins the read due after that one, or makes it: a read
// due begins once the running one has ended and, when nothing of the user's
// changed since, as long again as that one ran has passed (two seconds at
// most). So a work tree has one read running and at most one waiting, and git
// is busy at most about half the time however fast the asks come. A read
// after a change of the user's begins at once.
//
// Each read runs on a thread of its own, so no caller's cancellation stops a
// read the others still wait for. A caller whose stop flag is stopped leaves
// at once, and one whose deadline has passed fails. A read that nobody waits
// for any more ends: at once when it has not begun; when its git runs, only
// after a while in which its work tree was not asked for again. A read
// replaced by the next one of its work tree runs to its end, and the next
// begins after it, rather than each report of another folder starting git
// over again and no read ever ending.
#include <filesystem>
#include <optional>

#include "src/git/git.h"
#include "src/git/status.h"
#include "ui/base/error.h"
#include "ui/desktop/process.h"

namespace nuvoterminal::git {

// The read of `folder`, failing when `until` passes first ("git: the read of
// {}: git did not answer within {} s"). A read that others join logs git's
// warnings as the `reporter`'s of the call that made it.
ui::Result<std::optional<Snapshot>> shared_read(const std::filesystem::path& folder, const ui::desktop::StopFlag* stop,
                                                Deadline until = read_deadline(), Reporter reporter = std::nullopt);

// Tells the shared reads that the repository may have changed: no read
// begun before this is joined any more.
void changed();

}  // namespace nuvoterminal::git
