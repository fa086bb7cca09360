// Records: a session's agent-status records (the status module's state side).
#include "src/term/stream/status.h"

#include <algorithm>

#include "ui/base/log.h"

namespace nuvoterminal::term::status {
namespace {

constexpr std::string_view kTarget = "nuvoterminal::term::status";
// Entries with this prefix are replaced as a set by herdr and do not inherit an app name from
// parents.
constexpr std::string_view kHerdr = "herdr:";

}  // namespace

// Leaves speaks_ alone, because progress and herdr come through here too; whoever stores an OSC
// 7501 report calls set_speaks.
void Records::put(std::string id, Record record) {
    // Raised before use, so each stamp is higher than all earlier ones and the lowest marks the
    // stalest entry.
    ++counter_;
    auto same = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.id == id; });
    if (same != entries_.end()) {
        same->record = std::move(record);
        same->stamp = counter_;
        return;
    }
    // Only a new id can push an entry out; an update returned above.
    if (entries_.size() >= kMax) {
        auto oldest = std::min_element(entries_.begin(), entries_.end(),
                                       [](const Entry& a, const Entry& b) { return a.stamp < b.stamp; });
        ui::log::debug(kTarget, "status: record \"{}\" goes, the one updated longest ago", oldest->id);
        entries_.erase(oldest);
    }
    entries_.push_back(Entry{std::move(id), std::move(record), counter_});
}

void Records::clear(const std::optional<std::string>& id) {
    speaks_ = true;
    if (!id) {
        entries_.clear();
        return;
    }
    // The slash limits this to children: clearing "a" removes "a" and "a/b" but keeps "ab".
    const std::string prefix = *id + "/";
    std::erase_if(entries_, [&](const Entry& e) { return e.id == *id || e.id.starts_with(prefix); });
}

// The ids in the list need the "herdr:" prefix: one without it never matches here, and every call
// would report a change.
bool Records::herdr(const std::vector<std::pair<std::string, Record>>& list) {
    std::size_t i = 0;
    bool same = true;
    for (const auto& e : entries_) {
        if (!e.id.starts_with(kHerdr)) continue;
        if (i >= list.size() || list[i].first != e.id || list[i].second != e.record) {
            same = false;
            break;
        }
        ++i;
    }
    // The count catches a list that goes on after the last stored entry. An unchanged list keeps
    // its stamps, so shown does not shift.
    if (same && i == list.size()) return false;
    std::erase_if(entries_, [](const Entry& e) { return e.id.starts_with(kHerdr); });
    for (const auto& [id, record] : list) put(id, record);
    return true;
}

std::optional<std::string> Records::app(std::string_view id) const {
    std::string current(id);
    while (true) {
        auto found = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.id == current; });
        if (found != entries_.end() && found->record.app) return found->record.app;
        // The walk for "a/b" tries "a/b", "a" and then the empty id, the last stop. Levels without
        // an entry are skipped.
        if (current.empty() || current.starts_with(kHerdr)) return std::nullopt;
        const std::size_t slash = current.rfind('/');
        current = slash == std::string::npos ? std::string() : current.substr(0, slash);
    }
}

const Records::Entry* Records::shown() const {
    // State outranks age: an old Blocked entry is shown before a fresh Working one, and the stamp
    // decides only within a state. The pointer goes stale once entries_ changes.
    for (State state : {State::Blocked, State::Error, State::Working, State::Done, State::Idle}) {
        const Entry* best = nullptr;
        for (const auto& e : entries_) {
            if (e.record.state == state && (!best || e.stamp >= best->stamp)) best = &e;
        }
        if (best) return best;
    }
    return nullptr;
}

void Records::progress(const notify::Progress& report) {
    if (speaks_) {
        ui::log::debug(kTarget, "status: OSC 9;4 passed by, a program reports through OSC 7501");
        return;
    }
    using K = notify::Progress::Kind;
    switch (report.kind) {
        // These reports carry no id, so they share the one entry with the empty id.
        case K::Remove: std::erase_if(entries_, [](const Entry& e) { return e.id.empty(); }); break;
        case K::Error: put("", Record{.state = State::Error}); break;
        case K::Indeterminate: put("", Record{.state = State::Working}); break;
        case K::Set:
        case K::Pause: put("", Record{.state = State::Working, .progress = report.percent}); break;
    }
}

void Records::reset() {
    entries_.clear();
    // From here OSC 9;4 reports count again; counter_ runs on.
    speaks_ = false;
}

}  // namespace nuvoterminal::term::status
