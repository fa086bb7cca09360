#pragma once
// Where folders lie in their work trees, as git last said, kept while nothing
// that git looked at to say so has changed. A program that reports its folder
// many times a second would otherwise have git asked again at every report
// (two runs of git, each costing more than the walk below) before the read
// could join the one of its work tree.
//
// Git finds a folder's work tree by walking up from the folder's real path to
// the first folder that holds a `.git`, and refuses a folder that is a git
// folder itself (a bare repository, the inside of `.git`), which holds a
// `HEAD`. An answer is kept only when the folders on the way fit that walk:
// none below the top holds a `.git` or a `HEAD`, the top holds the `.git`, and
// the prefix git gave is the way from the top down to the folder; for a folder
// in no work tree, no folder up to "/" holds either. It holds while the
// folder's path leads to the same folder, every folder on the way is the same
// folder and still holds neither, and the top's `.git` and its config are the
// same. What else git reads to find a work tree (a config included from
// elsewhere naming another one) is not followed: such a folder is read with
// the old answer until one of those changes.
//
// The way up is seen before git is asked, so that a change made while git
// answers leaves the answer kept with what was there before, found stale at
// the next look.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "src/git/repository.h"
#include "src/git/status.h"

namespace nuvoterminal::git {

// A folder and the folders above its real path, as they were at one moment.
struct Way {
    struct Step {
        std::filesystem::path folder;
        Seen seen;
        std::optional<Seen> git;     // its `.git`, when it holds one
        std::optional<Seen> config;  // the config inside that `.git`, when it is a folder holding one
        bool head = false;           // it holds a `HEAD`, as a git folder does
    };
    std::optional<Seen> folder;  // what the folder's own path leads to
    std::vector<Step> steps;     // from the folder's real path up to "/"; empty when one cannot be seen
};

class Tops {
public:
    // Folders whose answer is kept; past them the one used longest ago is forgotten.
    static constexpr std::size_t kMostKnown = 64;

    // What git said of `folder` last, if it still holds: where the folder
    // lies, or none for a folder in no work tree.
    std::optional<std::optional<Top>> find(const std::filesystem::path& folder);

    // The way up from `folder` as it is now.
    static Way look(const std::filesystem::path& folder);

    // Keeps what git said of `folder`, seen on `way` before it answered, when the way fits the answer.
    void keep(const std::filesystem::path& folder, const Way& way, const std::optional<Top>& top);

private:
    // A path that must lead to what was seen there, or to nothing.
    struct Check {
        std::filesystem::path path;
        std::optional<Seen> seen;
    };
    struct Known {
        std::optional<Top> top;
        std::vector<Check> checks;
        uint64_t used = 0;  // when it was last kept or found, on `tick_`
    };

    std::mutex mutex_;
    std::unordered_map<std::string, Known> known_;
    uint64_t tick_ = 0;
};

// The one the shared reads use; never destroyed, as a read's thread may end after the program's statics.
Tops& tops();

}  // namespace nuvoterminal::git
