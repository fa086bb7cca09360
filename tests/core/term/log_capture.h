/*
 * Routes the log sink into a vector for as long as one object lives, and puts back an empty sink
 * and the info filter when it dies. Filter and sink are set through free functions, not per
 * object, so only one capture should be alive at a time. The sink and the readers share one mutex,
 * and readers get copies.
 */
#pragma once
// Collects log records for the duration of a test, so tests can assert the lines a rule logs.

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "ui/base/log.h"

namespace nuvoterminal::term::testing {

class LogCapture {
public:
    struct Line {
        ui::log::Level level;
        std::string target;
        std::string message;
    };

    explicit LogCapture(std::string_view filter = "nuvoterminal=trace") {
        ui::log::set_filter(filter);
        // The sink holds this, so the object must stay where it is; that is why copying is
        // deleted.
        ui::log::set_sink([this](const ui::log::Record& r) {
            std::lock_guard lock(mutex_);
            lines_.push_back({r.level, std::string(r.target), std::string(r.message)});
        });
    }
    ~LogCapture() {
        ui::log::set_sink({});
        ui::log::set_filter("nuvoterminal=info");
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<Line> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    std::vector<std::string> messages(ui::log::Level level) const {
        std::vector<std::string> out;
        // lines() locks and copies, so the filtering runs without the mutex.
        for (const auto& l : lines()) {
            if (l.level == level) out.push_back(l.message);
        }
        return out;
    }
    bool has(ui::log::Level level, std::string_view message) const {
        auto all = messages(level);
        return std::find(all.begin(), all.end(), message) != all.end();
    }
    void clear() {
        std::lock_guard lock(mutex_);
        lines_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<Line> lines_;
};

}  // namespace nuvoterminal::term::testing
