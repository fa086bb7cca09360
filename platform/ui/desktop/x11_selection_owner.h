#pragma once
// The program's copies on X11's selections, given to the programs that ask.
//
// An X11 copy is a promise: the program takes ownership of CLIPBOARD or
// PRIMARY and hands the text over whenever another program asks for it. A text
// that fits one request goes whole into the property the requestor names; a
// larger one goes in pieces (ICCCM's incremental transfer, INCR): the owner
// announces it, and puts each next piece once the requestor has deleted the
// last, ending with an empty one. A requestor that takes no piece for `wait`
// is given up, so one that stopped, or whose window went away, holds nothing
// for long; at most kMaxTransfers go at once.
//
// Other programs can do more to the owner than ask: any of them may destroy
// its window, which ends its selections, and a request may name the owner's
// own window (or the connection's reader's) as the place to put the text,
// where a transfer in pieces would change what the connection hears of that
// window. So nothing here waits on the server: a selection is taken when the
// server's answer to the owner's time request comes through `handle`, a
// window gone is replaced by a new one that takes back what no other program
// took meanwhile, and a request naming a window of the connection's own is
// refused.
//
// It works on a connection of the selection thread's (see x11_selection.h) and
// on that thread alone; the connection's X errors must be watched
// (x11_errors.h), since requestors' windows may go away at any time.

#include <X11/Xlib.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/desktop/x11_selection.h"

namespace ui::desktop {

class X11SelectionOwner {
public:
    using Clock = std::chrono::steady_clock;
    using Text = std::shared_ptr<const std::string>;

    static constexpr std::size_t kMaxTransfers = 8;
    // The bytes of each piece of a text given in pieces.
    static constexpr std::size_t kPiece = std::size_t{256} << 10;

    X11SelectionOwner(::Display* d, std::chrono::milliseconds wait);
    ~X11SelectionOwner();
    X11SelectionOwner(const X11SelectionOwner&) = delete;
    X11SelectionOwner& operator=(const X11SelectionOwner&) = delete;

    // Makes `text` the program's copy on `which`. The selection is taken at
    // the server's time, which comes later as an event for `handle`; a
    // transfer under way goes on with the text it had.
    void own(Selection which, Text text);
    // The program's copy on `which`, also while its taking waits for the
    // server's time; none once another program took the selection.
    Text held(Selection which) const;
    // Whether a copy waits for the server's time to take its selection.
    bool taking() const { return time_asked_; }
    // A window of the same connection that reads a selection now (None when
    // none does): requests naming it are refused, as are those naming the
    // owner's own window.
    void set_reader(Window reader) { reader_ = reader; }

    // Answers a request, takes the selections at the server's time, ends the
    // hold another program took, hands the next piece to a requestor that
    // took the last, or replaces the owner's window when it went away; false
    // for events not the owner's.
    bool handle(const XEvent& e);
    // Gives up the transfers whose requestor took no piece for `wait`; when the
    // next one will be due, if any goes on.
    std::optional<Clock::time_point> give_up_stalled(Clock::time_point now);

private:
    struct Transfer {
        Window requestor = None;
        Atom property = None;
        Atom type = None;
        Text bytes;
        std::size_t given = 0;
        std::size_t pieces = 0;
        Clock::time_point due;
    };
    struct Atoms {
        std::array<Atom, 2> selections{};
        Atom targets = None, multiple = None, timestamp = None, utf8 = None, text = None, incr = None, atom_pair = None,
             stamp = None;
    };

    std::optional<Selection> selection_of(Atom atom) const;
    Window make_window();
    // Asks the server for its time: a property change of the owner's window,
    // whose PropertyNotify carries it.
    void ask_time();
    // Takes the selections whose copies wait, at the server's time `now`.
    void take(Time now);
    // The owner's window went away, and its selections with it: a new window
    // takes back those no other program took since.
    void renew();
    void answer(const XSelectionRequestEvent& r);
    // Puts `target` of `which`'s text into `property` on `requestor`; false
    // when it cannot be given.
    bool convert(Selection which, Window requestor, Atom target, Atom property);
    bool give(Window requestor, Atom property, Atom type, Text bytes);
    void answer_multiple(Selection which, Window requestor, Atom property);
    void next_piece(Transfer& t);
    void forget(std::size_t index);

    ::Display* d_;
    std::chrono::milliseconds wait_;
    Window window_ = None;
    Window reader_ = None;
    Atoms atoms_;
    // The most bytes a property may take in one request.
    std::size_t whole_;
    std::array<Text, 2> held_;
    // Copies waiting for the server's time to take their selection.
    std::array<Text, 2> waiting_;
    bool time_asked_ = false;
    std::array<Time, 2> owned_at_{};
    std::vector<Transfer> transfers_;
};

}  // namespace ui::desktop
