/*
 * Counts log lines in a window of time for each session, target and template, and hands back
 * tallies of what was left out. admit() opens and renews windows, over() collects and erases the
 * finished ones, and all() takes the tallies while the windows go on. They share one map without a
 * lock, so callers must take turns.
 */
#include "ui/base/log_limit.h"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

namespace ui::log {
namespace {

// What windows left out, the earliest window first.
struct Counted {
    Limiter::Clock::time_point began;
    LeftOut left;
};

// The hash map yields windows in no set order; the ties after the start time keep the output the
// same from run to run.
std::vector<LeftOut> in_order(std::vector<Counted> counted) {
    std::sort(counted.begin(), counted.end(), [](const Counted& a, const Counted& b) {
        if (a.began != b.began) return a.began < b.began;
        if (a.left.target != b.left.target) return a.left.target < b.left.target;
        if (a.left.kind != b.left.kind) return a.left.kind < b.left.kind;
        return a.left.session.pid < b.left.session.pid;
    });
    std::vector<LeftOut> out;
    out.reserve(counted.size());
    for (Counted& c : counted) out.push_back(std::move(c.left));
    return out;
}

}  // namespace

std::string told(const LeftOut& left, const Limit& limit) {
    const double seconds = std::chrono::duration<double>(limit.window).count();
    return fmt::format("log: {} more lines like {:?} from pty {} left out, past the first {} in {} s", left.lines,
                       left.kind, left.session.pid, limit.lines, seconds);
}

bool Limiter::admit(Level level, std::string_view target, Session session, std::string_view kind, Clock::time_point now,
                    std::vector<LeftOut>& over) {
    std::string key = fmt::format("{}", session.pid);
    key.reserve(key.size() + 2 + target.size() + kind.size());
    // The NULs keep the parts apart: target "ab" with kind "c" must not share a key with "a" and
    // "bc".
    key.push_back('\0');
    key.append(target).push_back('\0');
    key.append(kind);
    // The sweep walks the whole map, so only a new key pays for it, not each line of a flood.
    if (!windows_.contains(key)) forget_quiet(now);
    auto [at, made] = windows_.try_emplace(std::move(key));
    Window& w = at->second;
    if (made || now >= end(w)) {
        // The tally must be taken here, as the next line overwrites the window.
        if (!made && w.left > 0) over.push_back({w.level, w.target, w.kind, w.session, w.left});
        w = Window{level, std::string(target), std::string(kind), session, now};
    }
    if (w.written < limit_.lines) {
        ++w.written;
        return true;
    }
    ++w.left;
    return false;
}

std::vector<LeftOut> Limiter::over(Clock::time_point now) {
    std::vector<Counted> out;
    for (auto it = windows_.begin(); it != windows_.end();) {
        Window& w = it->second;
        if (now < end(w)) {
            ++it;
            continue;
        }
        if (w.left > 0) out.push_back({w.began, {w.level, std::move(w.target), std::move(w.kind), w.session, w.left}});
        it = windows_.erase(it);
    }
    return in_order(std::move(out));
}

std::vector<LeftOut> Limiter::all() {
    std::vector<Counted> out;
    for (auto& [key, w] : windows_) {
        if (w.left == 0) continue;
        out.push_back({w.began, {w.level, w.target, w.kind, w.session, w.left}});
        // Zeroed so that no line is told twice; `written` stays, so a full window keeps refusing
        // lines until it ends.
        w.left = 0;
    }
    return in_order(std::move(out));
}

std::optional<Limiter::Clock::time_point> Limiter::next() const {
    std::optional<Clock::time_point> first;
    for (const auto& [key, w] : windows_) {
        if (w.left > 0 && (!first || end(w) < *first)) first = end(w);
    }
    return first;
}

void Limiter::forget_quiet(Clock::time_point now) {
    std::erase_if(windows_, [&](const auto& kv) { return kv.second.left == 0 && now >= end(kv.second); });
}

void Limiter::reset(Limit limit) {
    limit_ = limit;
    windows_.clear();
}

}  // namespace ui::log
