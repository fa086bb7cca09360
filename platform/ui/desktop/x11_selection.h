#pragma once
// Reading an X11 selection's text (the clipboard) on a thread of its own, with
// a display connection of its own, so that neither an owner slow to answer
// nor a transfer of many megabytes holds up the UI thread.
//
// An owner hands a large text over in pieces (ICCCM's incremental transfer,
// INCR): it announces the transfer, then puts one piece after another in the
// property the reader names, each once the reader has deleted the last, and
// ends with an empty one. SDL's own read gives up on that and finds no text.
// Here the pieces are gathered up to a bound; past it the read is abandoned
// and reported too large, and an owner that stops answering for `wait` fails
// the read.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "common/unique_fd.h"
#include "ui/base/clipboard.h"

namespace ui::desktop {

class X11SelectionReader {
public:
    struct Options {
        // The display to read from; none takes DISPLAY's.
        std::optional<std::string> display;
        // The selection read: "CLIPBOARD", or "PRIMARY".
        std::string selection = "CLIPBOARD";
        // The most bytes a read keeps.
        std::size_t limit = kMaxClipboardText;
        // How long the owner may take to answer, and to put each next piece.
        std::chrono::milliseconds wait = std::chrono::seconds(3);
    };
    using Done = std::function<void(ClipboardRead)>;

    explicit X11SelectionReader(Options options);
    // Abandons a read under way; `done` of the reads not finished is dropped uncalled.
    ~X11SelectionReader();
    X11SelectionReader(const X11SelectionReader&) = delete;
    X11SelectionReader& operator=(const X11SelectionReader&) = delete;

    // Reads the selection's text as UTF-8; `done` gets what was found, on the
    // reader's thread, one read after another in the order they were asked.
    // At most kMaxWaiting reads wait their turn; a read past them fails at
    // once, on this thread.
    void read(Done done);

    static constexpr std::size_t kMaxWaiting = 8;

private:
    struct X;
    void run();

    Options options_;
    std::mutex mutex_;
    std::condition_variable asked_;
    std::deque<Done> waiting_;
    bool stopping_ = false;
    // Readable once the reader is to stop: it ends a transfer's wait.
    common::UniqueFd stop_fd_;
    std::thread thread_;
};

}  // namespace ui::desktop
