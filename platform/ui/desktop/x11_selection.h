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
// is abandoned and reported too large. An owner that does not answer within
// `wait`, or puts no next piece within it, fails the read; and so does one
// that drips: each `rate_span` of the transfer must bring `least_rate` bytes a
// second (TransferPace, transfer_pace.h). Both are far below an honest owner's
// pace, however slow its link, so a slow transfer goes on as long as its text
// takes, and its asker can give it up at any time.
//
// Owning: the program's copies are held here and given to other programs by
// X11SelectionOwner (x11_selection_owner.h), a large one in pieces; a read of
// a selection the program holds is served from what it holds.
//
// No wait of the thread's is without a deadline, and each ends as soon as the
// selections are dropped, so ending them takes no longer than the server's
// answer to the request under way; should even that not come, the thread is
// left behind after kStopWait rather than holding up the program's end.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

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
        // The fewest bytes a second a transfer in pieces brings over each
        // `rate_span` from its start: an owner that drips 4 KB every 2.5 s
        // brings a fifth of it, a remote display at 100 KiB/s twelve times it.
        std::size_t least_rate = std::size_t{8} << 10;
        std::chrono::milliseconds rate_span = std::chrono::seconds(10);
    };
    using Done = std::function<void(ClipboardRead)>;

    // How long dropping the selections waits for their thread to end.
    static constexpr std::chrono::milliseconds kStopWait{500};

    explicit X11Selections(Options options);
    // Abandons a read under way, and gives up the selections the program
    // holds; `done` of the reads not finished is dropped uncalled.
    ~X11Selections();
    X11Selections(const X11Selections&) = delete;
    X11Selections& operator=(const X11Selections&) = delete;

    // Reads the selection's text as UTF-8; `done` gets what was found, on the
    // selections' thread, one read after another in the order they were asked.
    // At most kMaxWaiting reads wait their turn; a read past them fails at
    // once, on this thread, and so does every read while the thread cannot be
    // started. The hold returned gives the read up.
    ClipboardReading read(Selection which, Done done);
    ClipboardReading read(Done done) { return read(Selection::Clipboard, std::move(done)); }

    // Makes `text` the program's copy on `which`, for other programs and for
    // the program's own reads asked after it. Only the latest copy of each
    // selection waits to be taken. While the thread cannot be started the
    // copy is dropped, and the log says why.
    void own(Selection which, std::string text);

    static constexpr std::size_t kMaxWaiting = 8;

    // What the asking threads and the selections' thread share; the thread
    // holds it too, so that one left behind at the end still has it.
    struct Shared;

private:
    class Connection;
    // Starts the thread unless it runs, under the shared mutex; why when it
    // cannot be started.
    std::optional<std::string> start();
    // The thread's work, on the state it shares with the askers.
    static void run(const std::shared_ptr<Shared>& shared);

    std::shared_ptr<Shared> shared_;
    std::thread thread_;
};

}  // namespace ui::desktop
