#include "ui/base/log.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "ui/base/log_limit.h"

namespace ui::log {
namespace {

struct Directive {
    std::string target;  // empty: every target
    Level level;
};

struct State {
    std::mutex mutex;
    std::vector<Directive> directives{{"", Level::Warn}};
    std::string spec = "warn";
    std::function<void(const Record&)> sink;
    bool colour = false;
    // Highest level any directive lets through; lets enabled() answer "no" without the lock.
    std::atomic<uint8_t> max_level{static_cast<uint8_t>(Level::Warn)};
    Limiter limiter;
    // The thread that tells what was left out once its window is over runs
    // while some line is left out; `wake_teller` wakes it when the limit or the
    // writer changed.
    bool telling = false;
    std::condition_variable wake_teller;
};

// Never destroyed: the thread that tells what was left out may still run
// while the program's statics go.
State& state() {
    static State* s = new State;
    return *s;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

bool parse_level(std::string_view word, Level& out) {
    std::string w(word);
    std::transform(w.begin(), w.end(), w.begin(), [](unsigned char c) { return std::tolower(c); });
    static constexpr std::pair<std::string_view, Level> names[] = {
        {"off", Level::Off},   {"error", Level::Error}, {"warn", Level::Warn},
        {"info", Level::Info}, {"debug", Level::Debug}, {"trace", Level::Trace},
    };
    for (auto [name, level] : names) {
        if (w == name) {
            out = level;
            return true;
        }
    }
    return false;
}

// A target matches a directive when the directive names it or a module above it.
bool under(std::string_view target, std::string_view prefix) {
    if (prefix.empty()) return true;
    if (!target.starts_with(prefix)) return false;
    return target.size() == prefix.size() || target.substr(prefix.size()).starts_with("::");
}

const char* colour_of(Level level) {
    switch (level) {
        case Level::Error: return "\x1b[31m";
        case Level::Warn: return "\x1b[33m";
        case Level::Info: return "\x1b[32m";
        case Level::Debug: return "\x1b[34m";
        case Level::Trace: return "\x1b[36m";
        case Level::Off: break;
    }
    return "";
}

}  // namespace

std::string_view level_name(Level level) {
    switch (level) {
        case Level::Error: return "ERROR";
        case Level::Warn: return "WARN";
        case Level::Info: return "INFO";
        case Level::Debug: return "DEBUG";
        case Level::Trace: return "TRACE";
        case Level::Off: break;
    }
    return "OFF";
}

void set_filter(std::string_view given) {
    std::string_view spec = given;
    std::vector<Directive> directives;
    while (!spec.empty()) {
        size_t comma = spec.find(',');
        std::string_view item = trim(spec.substr(0, comma));
        spec = comma == std::string_view::npos ? std::string_view{} : spec.substr(comma + 1);
        if (item.empty()) continue;
        size_t eq = item.find('=');
        Level level;
        if (eq == std::string_view::npos) {
            // A bare level applies to every target; a bare name enables everything under it.
            if (parse_level(item, level))
                directives.push_back({"", level});
            else
                directives.push_back({std::string(item), Level::Trace});
        } else if (parse_level(trim(item.substr(eq + 1)), level)) {
            directives.push_back({std::string(trim(item.substr(0, eq))), level});
        }
    }
    auto& s = state();
    std::lock_guard lock(s.mutex);
    uint8_t max = 0;
    for (auto& d : directives) max = std::max(max, static_cast<uint8_t>(d.level));
    s.directives = std::move(directives);
    s.spec = std::string(given);
    s.max_level.store(max, std::memory_order_relaxed);
}

std::string filter() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.spec;
}

void init(std::string_view default_filter) {
    const char* spec = std::getenv("NUVO_LOG");
    set_filter(spec ? std::string_view(spec) : default_filter);
    std::string_view style = std::getenv("NUVO_LOG_STYLE") ? std::getenv("NUVO_LOG_STYLE") : "auto";
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.colour = style == "always" || (style != "never" && isatty(STDERR_FILENO));
}

void set_sink(std::function<void(const Record&)> sink) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.sink = std::move(sink);
    s.limiter.reset(s.limiter.limit());
    s.wake_teller.notify_all();
}

bool enabled(Level level, std::string_view target) {
    auto& s = state();
    if (static_cast<uint8_t>(level) > s.max_level.load(std::memory_order_relaxed)) return false;
    std::lock_guard lock(s.mutex);
    const Directive* best = nullptr;
    for (const auto& d : s.directives) {
        if (under(target, d.target) && (!best || d.target.size() >= best->target.size())) best = &d;
    }
    return best && level != Level::Off && static_cast<uint8_t>(level) <= static_cast<uint8_t>(best->level);
}

namespace {

// Writes one record; under the mutex.
void emit(State& s, Level level, std::string_view target, std::string_view message) {
    if (s.sink) {
        s.sink(Record{level, target, message});
        return;
    }
    auto now = std::chrono::system_clock::now();
    std::time_t secs = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    gmtime_r(&secs, &tm);
    // Microseconds: the steps of one keystroke, on several threads, are a few
    // hundred of them apart.
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count() % 1000000;
    char stamp[40];
    const std::size_t n = std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &tm);
    std::snprintf(stamp + n, sizeof stamp - n, ".%06lldZ", static_cast<long long>(micros));
    std::string line;
    if (s.colour) {
        line = fmt::format("[{} {}{:<5}\x1b[0m {}] {}\n", stamp, colour_of(level), level_name(level), target, message);
    } else {
        line = fmt::format("[{} {:<5} {}] {}\n", stamp, level_name(level), target, message);
    }
    std::fwrite(line.data(), 1, line.size(), stderr);
}

void tell(State& s, const std::vector<LeftOut>& left) {
    for (const LeftOut& l : left) emit(s, l.level, l.target, told(l, s.limiter.limit()));
}

// Tells what each window left out once it is over, and ends when no line is left out.
void tell_when_over() {
    // Named, or it shows as the thread that started it: most often a PTY reader.
    ::pthread_setname_np(::pthread_self(), "log counter");
    State& s = state();
    std::unique_lock lock(s.mutex);
    while (auto next = s.limiter.next()) {
        if (Limiter::Clock::now() < *next) {
            s.wake_teller.wait_until(lock, *next);
            continue;
        }
        tell(s, s.limiter.over(Limiter::Clock::now()));
    }
    s.telling = false;
}

// Starts the thread that tells what is left out, unless it runs; under the mutex.
void tell_later(State& s) {
    if (s.telling) return;
    try {
        std::thread(tell_when_over).detach();
        s.telling = true;
    } catch (const std::system_error&) {
        // The count comes with the kind's next line after its window, or at the end.
    }
}

}  // namespace

void write(Level level, std::string_view target, std::string_view message) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    emit(s, level, target, message);
}

bool limited::admits(Level level, std::string_view target, Session session, std::string_view kind) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    std::vector<LeftOut> over;
    const bool admitted = s.limiter.admit(level, target, session, kind, Limiter::Clock::now(), over);
    tell(s, over);
    if (!admitted) tell_later(s);
    return admitted;
}

void set_limit(Limit limit) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.limiter.reset(limit);
    s.wake_teller.notify_all();
}

void flush() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    tell(s, s.limiter.all());
}

}  // namespace ui::log
