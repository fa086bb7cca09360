#pragma once
// X11's selections (the clipboard, and PRIMARY) on a thread of their own, with
// a display connection of their own, so that neither a program slow to answer
// nor a transfer of many megabytes holds up the UI thread, and so that a copy
// of any size never meets the largest request the server takes.
//
// Reading: an owner hands a large text over in pieces (ICCCM's incremental
// transfer, INCR): it announces the transfer, then puts one piece after
// another in the property the reader names, each once the reader has deleted
// the last, and ends with an empty one. SDL's own read gives up on that and
// finds no text. Here the pieces are gathered up to a bound; past it the read
// is abandoned and reported too large, and an owner that stops answering for
// `wait` fails the read.
//
// Owning: the program's copies are held here and given to other programs by
// X11SelectionOwner (x11_selection_owner.h), a large one in pieces; a read of a selection the program
// holds is served from what it holds.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "common/unique_fd.h"
#include "ui/base/clipboard.h"

namespace ui::desktop {

enum class Selection : uint8_t { Clipboard, Primary };

// "CLIPBOARD" or "PRIMARY", as X names them.
std::string_view x11_selection_name(Selection which);

class X11Selections {
public:
    struct Options {
        // The display to work on; none takes DISPLAY's.
        std::optional<std::string> display;
        // The most bytes a read keeps.
        std::size_t limit = kMaxClipboardText;
        // How long an owner may take to answer, and to put each next piece; and
        // how long a program taking the program's copy in pieces may take for each.
        std::chrono::milliseconds wait = std::chrono::seconds(3);
    };
    using Done = std::function<void(ClipboardRead)>;

    explicit X11Selections(Options options);
    // Abandons a read under way, and gives up the selections the program
    // holds; `done` of the reads not finished is dropped uncalled.
    ~X11Selections();
    X11Selections(const X11Selections&) = delete;
    X11Selections& operator=(const X11Selections&) = delete;

    // Reads the selection's text as UTF-8; `done` gets what was found, on the
    // selections' thread, one read after another in the order they were asked.
    // At most kMaxWaiting reads wait their turn; a read past them fails at
    // once, on this thread.
    void read(Selection which, Done done);
    void read(Done done) { read(Selection::Clipboard, std::move(done)); }

    // Makes `text` the program's copy on `which`, for other programs and for
    // the program's own reads asked after it. Only the latest copy of each
    // selection waits to be taken.
    void own(Selection which, std::string text);

    static constexpr std::size_t kMaxWaiting = 8;

private:
    struct Asked {
        Selection which;
        Done done;
    };
    class Connection;
    // Starts the thread, with its connection, at the first read or copy.
    void start_locked();
    void wake();
    void run();

    Options options_;
    std::mutex mutex_;
    std::deque<Asked> waiting_;
    std::array<std::optional<std::string>, 2> to_own_;
    bool stopping_ = false;
    // Readable once a read or a copy was asked, or the thread is to stop: it
    // ends any wait of the thread's.
    common::UniqueFd wake_fd_;
    std::thread thread_;
};

}  // namespace ui::desktop
