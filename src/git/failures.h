#pragma once
// Which folders' reads failed, and how, as far as the log has told. A program
// that moves its shell between folders makes the same failure again and
// again; the log says it once, until that folder's outcome changes.

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

namespace nuvoterminal::git {

class Failures {
public:
    // Whether `message` is news for `folder`: not the failure last told of it.
    // Records it as told.
    bool news(std::string_view folder, std::string_view message);
    // The folder read well: its next failure is news again.
    void cleared(std::string_view folder);

private:
    // Folders remembered at most; past them all are forgotten, so the log
    // tells each failure once more rather than the memory growing.
    static constexpr std::size_t kMost = 64;
    std::unordered_map<std::string, std::string> told_;
};

}  // namespace nuvoterminal::git
