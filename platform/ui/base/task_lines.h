#pragma once
// Tasks that wait in lines, one line for each key (a folder): a task begins
// its work once the task queued before it in its line has ended, so that
// those of one key end in the order they were queued, while the lines go on
// side by side, so that one whose key hangs holds up only its own line. At
// most `most` wait in all. Dropping the lines ends every task in them.
//
//     lines.queue(folder, [&](ui::Task<void> before) {
//         return cx.spawn([before = std::move(before), folder](auto self, ui::AsyncApp acx) mutable {
//             return work(std::move(before), folder, self, acx);  // awaits `before` first, and at its
//         });                                                      // end calls lines.ended(folder)
//     });

#include <cstddef>
#include <map>
#include <string>
#include <utility>

#include "ui/base/task.h"

namespace ui {

class TaskLines {
public:
    explicit TaskLines(std::size_t most) : most_(most) {}

    // How many tasks wait, in all lines.
    std::size_t waiting() const { return waiting_; }
    // Whether as many as may wait do: a task queued now would be one too many.
    bool full() const { return waiting_ >= most_; }

    // Queues in the line of `key` the task that `make` makes from the one
    // queued there before it (an empty task, done at once, when none waits
    // there); the task calls `ended(key)` as the last thing it does.
    template <class Make>
    void queue(const std::string& key, Make make) {
        Line& line = lines_[key];
        ++line.waiting;
        ++waiting_;
        line.last = make(std::move(line.last));
    }

    // A task of the line of `key` has ended: the last one's end is its line's.
    void ended(const std::string& key) {
        const auto it = lines_.find(key);
        if (it == lines_.end()) return;
        --waiting_;
        if (--it->second.waiting > 0) return;
        // The caller, whose own handle this is, ends after this step.
        lines_.erase(it);
    }

private:
    struct Line {
        // The last task queued, which every other of the line waits before.
        Task<void> last;
        std::size_t waiting = 0;
    };
    std::map<std::string, Line> lines_;
    std::size_t waiting_ = 0;
    std::size_t most_;
};

}  // namespace ui
