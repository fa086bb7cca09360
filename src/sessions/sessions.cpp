#include "src/sessions/sessions.h"

#include <fmt/format.h>

#include "src/sessions/orb.h"
#include "src/term/stream/text.h"

namespace nuvoterminal::sessions {

namespace {

// How long the one-off pictures take to complete, in ticks: one tick per dot
// of the sequence and two to light the last one.
constexpr int64_t kErrorTicks = 6;
constexpr int64_t kDoneTicks = 5;
constexpr int64_t kIdleTicks = 9;

// Records past this many are summed up in one line.
constexpr std::size_t kHoverLines = 10;

}  // namespace

std::string Session::label() const {
    if (!name.empty()) return name;
    if (!title.empty()) return title;
    return "NUVOTerminal";
}

std::string Session::heading() const {
    // A title of invisible characters alone shows nothing: the session is then
    // named as one without a title.
    std::string shown = term::text::plain(label());
    return shown.empty() ? std::string("NUVOTerminal") : shown;
}

std::optional<SessionLook> Session::looks(const ui::App& cx) const {
    const term::TerminalView& v = view.read(cx);
    return look(v.records(), v.last_exit());
}

bool note(Noted& noted, const std::optional<SessionLook>& look, ui::Clock::time_point now) {
    if (!look) {
        noted.reset();
        return false;
    }
    if (!noted || noted->first != *look) noted.emplace(*look, now);
    return moves(noted, now);
}

bool moves(const Noted& noted, ui::Clock::time_point now) {
    if (!noted) return false;
    const int64_t ticks = orb::ticks(now - noted->second);
    return std::visit(
        [ticks](const auto& l) {
            using L = std::decay_t<decltype(l)>;
            if constexpr (std::is_same_v<L, looks::Error>) return ticks < kErrorTicks;
            if constexpr (std::is_same_v<L, looks::Done>) return ticks < kDoneTicks;
            if constexpr (std::is_same_v<L, looks::Idle>) return ticks < kIdleTicks;
            return true;  // working and waiting move for as long as they last
        },
        noted->first);
}

bool Session::note(ui::Clock::time_point now, const ui::App& cx) { return sessions::note(noted, looks(cx), now); }

std::string shown(const std::filesystem::path& path, const std::optional<std::filesystem::path>& home) {
    std::string out = path.string();
    if (home && !home->empty()) {
        auto [h, p] = std::mismatch(home->begin(), home->end(), path.begin(), path.end());
        // A trailing separator makes an empty last component: it matches anything.
        if (h != home->end() && h->empty() && std::next(h) == home->end()) h = home->end();
        if (h == home->end()) {
            std::filesystem::path rest;
            for (; p != path.end(); ++p) {
                if (!p->empty()) rest /= *p;
            }
            out = rest.empty() ? std::string("~") : fmt::format("~{}{}", "/", rest.string());
        }
    }
    return term::text::clean(out);
}

std::vector<SharedString> hover(const term::status::Records& records, std::optional<int32_t> last_exit) {
    std::vector<SharedString> lines;
    const auto& entries = records.entries();
    for (std::size_t i = 0; i < entries.size() && i < kHoverLines; ++i) {
        lines.emplace_back(term::text::line(records, entries[i].id, entries[i].record));
    }
    if (entries.size() > kHoverLines) lines.emplace_back(fmt::format("{} more", entries.size() - kHoverLines));
    if (last_exit) lines.emplace_back(fmt::format("Last command exited with {}", *last_exit));
    return lines;
}

}  // namespace nuvoterminal::sessions
