#include "src/git/tops.h"

#include <sys/stat.h>

#include <algorithm>
#include <system_error>
#include <utility>

namespace nuvoterminal::git {
namespace {

// The way from `top` down to `real` as git writes a prefix: "" at the top,
// else the names below it each followed by "/"; none when `real` is not under `top`.
std::optional<std::string> prefix_under(const std::filesystem::path& top, const std::filesystem::path& real) {
    const std::string& t = top.native();
    const std::string& r = real.native();
    if (r == t) return std::string();
    const std::string head = t.ends_with('/') ? t : t + "/";
    if (!r.starts_with(head)) return std::nullopt;
    return r.substr(head.size()) + "/";
}

}  // namespace

Way Tops::look(const std::filesystem::path& folder) {
    Way way;
    way.folder = stat_of(folder);
    std::error_code error;
    const std::filesystem::path real = std::filesystem::canonical(folder, error);
    if (!way.folder || error) return way;
    for (std::filesystem::path at = real;; at = at.parent_path()) {
        auto seen = stat_of(at);
        if (!seen) {
            way.steps.clear();
            return way;
        }
        Way::Step step{at, *seen, stat_of(at / ".git", true), std::nullopt, stat_of(at / "HEAD").has_value()};
        // A `.git` folder is the same while it is the same folder; a `.git` file
        // (naming the git folder elsewhere) and the config while unchanged.
        if (step.git && step.git->type == S_IFDIR) {
            step.git->modified = step.git->size = std::nullopt;
            step.config = stat_of(at / ".git" / "config", true);
        }
        way.steps.push_back(std::move(step));
        if (!at.has_relative_path()) break;
    }
    return way;
}

void Tops::keep(const std::filesystem::path& folder, const Way& way, const std::optional<Top>& top) {
    if (!way.folder || way.steps.empty()) return;
    Known known{top, {{folder, way.folder}}};
    // The folders git walked through without finding anything; with a work
    // tree, the next is its top.
    std::size_t walked = way.steps.size();
    if (top) {
        walked = 0;
        while (walked < way.steps.size() && way.steps[walked].folder != top->root) ++walked;
        if (walked == way.steps.size()) return;
        const Way::Step& at_top = way.steps[walked];
        if (!at_top.git || prefix_under(top->root, way.steps.front().folder) != top->prefix) return;
        known.checks.push_back({at_top.folder, at_top.seen});
        known.checks.push_back({at_top.folder / ".git", at_top.git});
        if (at_top.git->type == S_IFDIR) known.checks.push_back({at_top.folder / ".git" / "config", at_top.config});
    }
    for (std::size_t i = 0; i < walked; ++i) {
        const Way::Step& step = way.steps[i];
        if (step.git || step.head) return;
        known.checks.push_back({step.folder, step.seen});
        known.checks.push_back({step.folder / ".git", std::nullopt});
        known.checks.push_back({step.folder / "HEAD", std::nullopt});
    }
    const std::string key = folder.lexically_normal().native();
    std::lock_guard lock(mutex_);
    // Past them the folder used longest ago is forgotten, not every one: the
    // folders a program moves between now stay known.
    if (known_.size() >= kMostKnown && !known_.contains(key)) {
        known_.erase(std::min_element(known_.begin(), known_.end(),
                                      [](const auto& a, const auto& b) { return a.second.used < b.second.used; }));
    }
    known.used = ++tick_;
    known_.insert_or_assign(key, std::move(known));
}

std::optional<std::optional<Top>> Tops::find(const std::filesystem::path& folder) {
    const std::string key = folder.lexically_normal().native();
    Known known;
    {
        std::lock_guard lock(mutex_);
        auto it = known_.find(key);
        if (it == known_.end()) return std::nullopt;
        it->second.used = ++tick_;
        known = it->second;
    }
    for (const Check& check : known.checks) {
        if (stat_of(check.path, check.seen && check.seen->modified) != check.seen) return std::nullopt;
    }
    return known.top;
}

Tops& tops() {
    static Tops* t = new Tops;
    return *t;
}

}  // namespace nuvoterminal::git
