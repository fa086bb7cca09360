/*
 * Remembers the last message told for each folder, so a repeated failure can be recognised and a
 * changed one counts as news.
 */
#include "src/git/failures.h"

namespace nuvoterminal::git {

bool Failures::news(std::string_view folder, std::string_view message) {
    auto found = told_.find(std::string(folder));
    if (found != told_.end()) {
        if (found->second == message) return false;
        found->second = std::string(message);
        return true;
    }
    // Known folders have returned above, so only a new one can empty the map.
    if (told_.size() >= kMost) told_.clear();
    told_.emplace(std::string(folder), std::string(message));
    return true;
}

void Failures::cleared(std::string_view folder) { told_.erase(std::string(folder)); }

}  // namespace nuvoterminal::git
