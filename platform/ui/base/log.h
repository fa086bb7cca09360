#pragma once
// The one logger. Records carry a level, a target (the module path,
// "app::term::pty") and a lowercase message that begins with its area.
// The filter is a list of `target=level` directives matched by target prefix,
// the longest prefix winning. Until a program sets its own, warnings and errors
// of every target pass. The program hands init() its default filter; NUVO_LOG
// replaces it and NUVO_LOG_STYLE ("auto", "always", "never") sets the colours.
//
// Lines that a program's output can cause go through the `limited` forms,
// which write at most a few of each kind for each session in a window of time
// and then one line with how many of that kind they left out (log_limit.h).
// A line the user's own action causes is written whatever the limit counted.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

namespace ui::log {

enum class Level : uint8_t { Off = 0, Error = 1, Warn, Info, Debug, Trace };

struct Record {
    Level level;
    std::string_view target;
    std::string_view message;
};

// Sets the filter to NUVO_LOG, or to `default_filter` where it is unset, and
// the colours from NUVO_LOG_STYLE.
void init(std::string_view default_filter);
// Replaces the filter; unknown words in a directive are ignored, as a filter is a hint.
void set_filter(std::string_view spec);
// The filter in force, as it was given.
std::string filter();
// Sends records to `sink` instead of stderr (tests); an empty function restores stderr.
// The new writer starts with no line counted against the limit, and is not
// told what was left out before it.
void set_sink(std::function<void(const Record&)> sink);

// The session whose program caused a limited line, by that program's process
// id: the number its "pty {}" and "terminal {}" lines carry. Each session's
// lines are counted apart, so one program's flood never hides the first lines
// of another's.
struct Session {
    uint32_t pid = 0;
};

// How many lines of one kind the `limited` forms write in a window of time.
struct Limit {
    std::size_t lines = 10;
    std::chrono::steady_clock::duration window = std::chrono::minutes(1);
};
// Replaces the limit; what was counted so far is forgotten.
void set_limit(Limit limit);
// Writes now how many lines of each kind were left out so far, rather than
// when their windows are over: the program's last lines.
void flush();

bool enabled(Level level, std::string_view target);
void write(Level level, std::string_view target, std::string_view message);
std::string_view level_name(Level level);

template <class... Args>
void log(Level level, std::string_view target, fmt::format_string<Args...> f, Args&&... args) {
    if (enabled(level, target)) write(level, target, fmt::format(f, std::forward<Args>(args)...));
}
template <class... Args>
void error(std::string_view target, fmt::format_string<Args...> f, Args&&... args) {
    log(Level::Error, target, f, std::forward<Args>(args)...);
}
template <class... Args>
void warn(std::string_view target, fmt::format_string<Args...> f, Args&&... args) {
    log(Level::Warn, target, f, std::forward<Args>(args)...);
}
template <class... Args>
void info(std::string_view target, fmt::format_string<Args...> f, Args&&... args) {
    log(Level::Info, target, f, std::forward<Args>(args)...);
}
template <class... Args>
void debug(std::string_view target, fmt::format_string<Args...> f, Args&&... args) {
    log(Level::Debug, target, f, std::forward<Args>(args)...);
}
template <class... Args>
void trace(std::string_view target, fmt::format_string<Args...> f, Args&&... args) {
    log(Level::Trace, target, f, std::forward<Args>(args)...);
}

// For lines that what a program writes can cause, as often as it writes them:
// a sequence it sends, a folder it reports that a panel reads. Their kind is
// the target and the message's template, whatever fills it in, so 20,000
// reports of made-up folders are one kind; each session's are counted apart.
// The first lines of a kind in a window of time are written; the rest are
// counted, and when the window is over one line of the same level and target
// says how many `session` caused that were left out. Never for a line that the
// user's own action causes: the user must see each of those.
namespace limited {

// Whether a line of `kind` (the template) is written now; one that is not is counted.
bool admits(Level level, std::string_view target, Session session, std::string_view kind);

template <class... Args>
void log(Level level, std::string_view target, Session session, fmt::format_string<Args...> f, Args&&... args) {
    if (!enabled(level, target)) return;
    const fmt::string_view kind = f;
    if (admits(level, target, session, std::string_view(kind.data(), kind.size()))) {
        write(level, target, fmt::format(f, std::forward<Args>(args)...));
    }
}
template <class... Args>
void error(std::string_view target, Session session, fmt::format_string<Args...> f, Args&&... args) {
    limited::log(Level::Error, target, session, f, std::forward<Args>(args)...);
}
template <class... Args>
void warn(std::string_view target, Session session, fmt::format_string<Args...> f, Args&&... args) {
    limited::log(Level::Warn, target, session, f, std::forward<Args>(args)...);
}
template <class... Args>
void info(std::string_view target, Session session, fmt::format_string<Args...> f, Args&&... args) {
    limited::log(Level::Info, target, session, f, std::forward<Args>(args)...);
}

}  // namespace limited

}  // namespace ui::log
