#pragma once
// The one logger. Records carry a level, a target (the module path,
// "app::term::pty") and a lowercase message that begins with its area.
// The filter is a list of `target=level` directives matched by target prefix,
// the longest prefix winning. Until a program sets its own, warnings and errors
// of every target pass. The program hands init() its default filter; NUVO_LOG
// replaces it and NUVO_LOG_STYLE ("auto", "always", "never") sets the colours.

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
void set_sink(std::function<void(const Record&)> sink);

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

}  // namespace ui::log
