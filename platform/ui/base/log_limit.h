#pragma once
// How many lines of one kind the log writes. A program in a session makes
// lines as fast as it writes bytes: 20,000 reports of made-up folders are
// three lines each, and every one of them is new text. So the lines
// that a program's output can cause are counted by their kind, the target and
// the message's template, and by the session that caused them: in a window of
// time the first lines of a kind are written and the rest are left out, and
// once the window is over one line says how many of that kind were. One
// session's flood leaves another's count alone, so its first lines are
// written. The user's own actions never come here.
//
// The limiter only counts, on the time it is given; the logger asks it under
// its lock and writes what it says (log.cpp).

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ui/base/log.h"

namespace ui::log {

// The lines of one kind that a window left out.
struct LeftOut {
    Level level;
    std::string target;
    std::string kind;  // the message's template
    Session session;
    std::size_t lines;
};

// The message of the line that tells of `left`.
std::string told(const LeftOut& left, const Limit& limit);

class Limiter {
public:
    using Clock = std::chrono::steady_clock;

    explicit Limiter(Limit limit = {}) : limit_(limit) {}

    // Whether a line of `kind` that `session` caused is written at `now`;
    // one that is not is counted. A kind whose window is over starts another,
    // and what the one over left out is added to `over` first.
    bool admit(Level level, std::string_view target, Session session, std::string_view kind, Clock::time_point now,
               std::vector<LeftOut>& over);
    // What the windows over at `now` left out; they are forgotten.
    std::vector<LeftOut> over(Clock::time_point now);
    // What every window left out so far, over or not; the windows go on.
    std::vector<LeftOut> all();
    // When the first window that left a line out is over; none while no line is left out.
    std::optional<Clock::time_point> next() const;

    const Limit& limit() const { return limit_; }
    // Forgets every window and count, and takes `limit` from now on.
    void reset(Limit limit);

private:
    struct Window {
        Level level;
        std::string target;
        std::string kind;
        Session session;
        Clock::time_point began;
        std::size_t written = 0;
        std::size_t left = 0;
    };

    Clock::time_point end(const Window& w) const { return w.began + limit_.window; }
    // Forgets the windows over at `now` that left nothing out: sessions come
    // and go, and each one's kinds would stay otherwise.
    void forget_quiet(Clock::time_point now);

    Limit limit_;
    // By the session's pid, the target and the kind, joined by NULs.
    std::unordered_map<std::string, Window> windows_;
};

}  // namespace ui::log
