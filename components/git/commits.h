#pragma once
// One entry of a repository's history, as the commit list shows it.

#include <cstddef>
#include <string>
#include <vector>

namespace nuvo_component::git::commits {

struct Commit {
    std::string hash;                  // the full commit hash
    std::vector<std::string> parents;  // full hashes, first parent first; empty for a root commit
    std::string subject;               // the first line of the message
    std::string author;                // the author's name
    std::string date;                  // the author date as git words it relative to now; never parsed
    std::vector<std::string> refs;     // names that point at the commit, as git decorates them
    // Names that point at the commit past those in `refs`, which a reader of
    // the history counted without keeping them (a commit can carry tens of
    // thousands of tags): shown only as a count.
    std::size_t unlisted_refs = 0;

    friend bool operator==(const Commit&, const Commit&) = default;
};

}  // namespace nuvo_component::git::commits

namespace nuvo_component::git {
using commits::Commit;
}  // namespace nuvo_component::git
