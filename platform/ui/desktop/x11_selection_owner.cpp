#include "ui/desktop/x11_selection_owner.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <string_view>
#include <utility>

#include "common/escape.h"
#include "common/utf8.h"
#include "ui/base/log.h"

namespace ui::desktop {

namespace {

constexpr std::string_view kOwnerTarget = "ui::desktop::clipboard";

// The most pairs a MULTIPLE request is answered for.
constexpr long kMostPairs = 64;

// The text as Latin-1, as STRING carries it; none when a character has no
// Latin-1 form.
std::optional<std::string> latin1_of(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        const std::optional<char32_t> c = common::utf8::next(utf8, at);
        if (!c || *c > 0xFF) return std::nullopt;
        out.push_back(static_cast<char>(*c));
    }
    return out;
}

}  // namespace

X11SelectionOwner::X11SelectionOwner(::Display* d, std::chrono::milliseconds wait) : d_(d), wait_(wait) {
    atoms_.selections[0] = XInternAtom(d_, "CLIPBOARD", False);
    atoms_.selections[1] = XA_PRIMARY;
    atoms_.targets = XInternAtom(d_, "TARGETS", False);
    atoms_.multiple = XInternAtom(d_, "MULTIPLE", False);
    atoms_.timestamp = XInternAtom(d_, "TIMESTAMP", False);
    atoms_.utf8 = XInternAtom(d_, "UTF8_STRING", False);
    atoms_.text = XInternAtom(d_, "TEXT", False);
    atoms_.incr = XInternAtom(d_, "INCR", False);
    atoms_.atom_pair = XInternAtom(d_, "ATOM_PAIR", False);
    atoms_.stamp = XInternAtom(d_, "NUVO_SELECTION_TIME", False);
    // A request's length counts 4-byte words, its own header among them.
    long words = XExtendedMaxRequestSize(d_);
    if (words == 0) words = XMaxRequestSize(d_);
    whole_ = static_cast<std::size_t>(words) * 4 - 256;
    window_ = make_window();
}

X11SelectionOwner::~X11SelectionOwner() {
    XDestroyWindow(d_, window_);
    XFlush(d_);
}

Window X11SelectionOwner::make_window() {
    const Window w = XCreateSimpleWindow(d_, DefaultRootWindow(d_), -10, -10, 1, 1, 0, 0, 0);
    // Its own property changes bring the server's time; its end, that another program destroyed it.
    XSelectInput(d_, w, PropertyChangeMask | StructureNotifyMask);
    XFlush(d_);
    return w;
}

std::optional<Selection> X11SelectionOwner::selection_of(Atom atom) const {
    if (atom == atoms_.selections[0]) return Selection::Clipboard;
    if (atom == atoms_.selections[1]) return Selection::Primary;
    return std::nullopt;
}

// A selection taken at a real time, rather than CurrentTime, is never
// mistaken for an older one. The time is the server's answer to a property
// change of the owner's own window.
void X11SelectionOwner::ask_time() {
    if (time_asked_) return;
    XChangeProperty(d_, window_, atoms_.stamp, XA_STRING, 8, PropModeAppend, nullptr, 0);
    XFlush(d_);
    time_asked_ = true;
}

void X11SelectionOwner::own(Selection which, Text text) {
    waiting_[static_cast<std::size_t>(which)] = std::move(text);
    ask_time();
}

void X11SelectionOwner::take(Time now) {
    time_asked_ = false;
    for (std::size_t i = 0; i < waiting_.size(); ++i) {
        Text text = std::move(waiting_[i]);
        waiting_[i].reset();
        if (!text) continue;
        XSetSelectionOwner(d_, atoms_.selections[i], window_, now);
        if (XGetSelectionOwner(d_, atoms_.selections[i]) != window_) {
            held_[i].reset();
            log::warn(kOwnerTarget, "clipboard: the server did not give {} to the program; the copy is lost",
                      x11_selection_name(static_cast<Selection>(i)));
            continue;
        }
        held_[i] = std::move(text);
        owned_at_[i] = now;
    }
}

void X11SelectionOwner::renew() {
    log::info(kOwnerTarget, "clipboard: the program's selection window went away; a new one holds its copies");
    window_ = make_window();
    time_asked_ = false;
    bool retake = false;
    for (std::size_t i = 0; i < held_.size(); ++i) {
        Text text = std::move(held_[i]);
        held_[i].reset();
        // A newer copy waits already; an older one goes back only where no
        // other program took the selection since.
        if (waiting_[i] || !text) {
            retake = retake || waiting_[i];
            continue;
        }
        if (XGetSelectionOwner(d_, atoms_.selections[i]) != None) {
            log::debug(kOwnerTarget, "clipboard: another program took {} meanwhile",
                       x11_selection_name(static_cast<Selection>(i)));
            continue;
        }
        waiting_[i] = std::move(text);
        retake = true;
    }
    if (retake) ask_time();
}

X11SelectionOwner::Text X11SelectionOwner::held(Selection which) const {
    const auto i = static_cast<std::size_t>(which);
    return waiting_[i] ? waiting_[i] : held_[i];
}

bool X11SelectionOwner::handle(const XEvent& e) {
    switch (e.type) {
        case SelectionRequest:
            if (e.xselectionrequest.owner != window_) return false;
            answer(e.xselectionrequest);
            return true;
        case SelectionClear: {
            const XSelectionClearEvent& c = e.xselectionclear;
            if (c.window != window_) return false;
            if (const std::optional<Selection> which = selection_of(c.selection)) {
                held_[static_cast<std::size_t>(*which)].reset();
                log::debug(kOwnerTarget, "clipboard: another program took {}", x11_selection_name(*which));
            }
            return true;
        }
        case PropertyNotify: {
            const XPropertyEvent& p = e.xproperty;
            if (p.window == window_) {
                // Only the server's own word gives its time: another program
                // may send events that look like it.
                if (p.atom == atoms_.stamp && p.state == PropertyNewValue && !p.send_event) take(p.time);
                return true;
            }
            const auto it = std::find_if(transfers_.begin(), transfers_.end(), [&](const Transfer& t) {
                return t.requestor == p.window && t.property == p.atom;
            });
            if (it == transfers_.end()) return false;
            // Its own pieces put are heard too; a piece deleted asks for the next.
            if (p.state == PropertyDelete) next_piece(*it);
            return true;
        }
        case DestroyNotify:
            if (e.xdestroywindow.window != window_ || e.xany.send_event) return false;
            renew();
            return true;
        default: return false;
    }
}

void X11SelectionOwner::answer(const XSelectionRequestEvent& r) {
    // The connection's own windows get no answer: the events the connection
    // hears of them are its own business, and no program asks through them.
    if (r.requestor == window_ || (reader_ != None && r.requestor == reader_)) {
        log::info(kOwnerTarget, "clipboard: a request names a window of the program's own as its requestor; refused");
        return;
    }
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = d_;
    reply.requestor = r.requestor;
    reply.selection = r.selection;
    reply.target = r.target;
    reply.time = r.time;
    reply.property = None;
    // A requestor of old names no property: the target's name stands for it.
    const Atom property = r.property != None ? r.property : r.target;
    const std::optional<Selection> which = selection_of(r.selection);
    if (which && held_[static_cast<std::size_t>(*which)]) {
        if (r.target == atoms_.multiple) {
            if (r.property != None) {
                answer_multiple(*which, r.requestor, r.property);
                reply.property = r.property;
            }
        } else if (convert(*which, r.requestor, r.target, property)) {
            reply.property = property;
        }
    }
    XSendEvent(d_, r.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
    XFlush(d_);
}

bool X11SelectionOwner::convert(Selection which, Window requestor, Atom target, Atom property) {
    const Text& text = held_[static_cast<std::size_t>(which)];
    if (target == atoms_.targets) {
        const Atom offered[] = {atoms_.targets, atoms_.multiple, atoms_.timestamp, atoms_.utf8, XA_STRING, atoms_.text};
        XChangeProperty(d_, requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(offered), static_cast<int>(std::size(offered)));
        return true;
    }
    if (target == atoms_.timestamp) {
        // Xlib takes 32-bit items as longs.
        const long at = static_cast<long>(owned_at_[static_cast<std::size_t>(which)]);
        XChangeProperty(d_, requestor, property, XA_INTEGER, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&at), 1);
        return true;
    }
    if (target == atoms_.utf8 || target == atoms_.text) return give(requestor, property, atoms_.utf8, text);
    if (target == XA_STRING) {
        std::optional<std::string> latin1 = latin1_of(*text);
        if (!latin1) {
            log::debug(kOwnerTarget, "clipboard: the text has characters that STRING cannot carry");
            return false;
        }
        return give(requestor, property, XA_STRING, std::make_shared<const std::string>(std::move(*latin1)));
    }
    if (log::enabled(log::Level::Debug, kOwnerTarget)) {
        char* name = XGetAtomName(d_, target);
        log::debug(kOwnerTarget, "clipboard: a program asked for {}, which the program does not give",
                   common::escaped(name ? name : "?"));
        if (name) XFree(name);
    }
    return false;
}

// MULTIPLE names pairs of a target and a property in `property`; each target
// the program cannot give has its property replaced by None.
void X11SelectionOwner::answer_multiple(Selection which, Window requestor, Atom property) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<long> pairs;
    if (XGetWindowProperty(d_, requestor, property, 0, kMostPairs * 2, False, atoms_.atom_pair, &type, &format, &items,
                           &after, &data) == Success &&
        data && format == 32)
        pairs.assign(reinterpret_cast<const long*>(data), reinterpret_cast<const long*>(data) + (items & ~1ul));
    if (data) XFree(data);
    for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
        const auto target = static_cast<Atom>(pairs[i]);
        const auto into = static_cast<Atom>(pairs[i + 1]);
        if (target == atoms_.multiple || into == None || !convert(which, requestor, target, into)) pairs[i + 1] = None;
    }
    XChangeProperty(d_, requestor, property, atoms_.atom_pair, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(pairs.data()), static_cast<int>(pairs.size()));
}

bool X11SelectionOwner::give(Window requestor, Atom property, Atom type, Text bytes) {
    if (bytes->size() <= whole_) {
        XChangeProperty(d_, requestor, property, type, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(bytes->data()), static_cast<int>(bytes->size()));
        log::debug(kOwnerTarget, "clipboard: gave {} bytes whole", bytes->size());
        return true;
    }
    // A requestor asking again into the same property starts over.
    const auto again = std::find_if(transfers_.begin(), transfers_.end(), [&](const Transfer& t) {
        return t.requestor == requestor && t.property == property;
    });
    if (again != transfers_.end()) forget(static_cast<std::size_t>(again - transfers_.begin()));
    if (transfers_.size() >= kMaxTransfers) {
        log::warn(kOwnerTarget, "clipboard: {} programs take the text in pieces already; one more is refused",
                  kMaxTransfers);
        return false;
    }
    // Its deletes of the property ask for each next piece.
    XSelectInput(d_, requestor, PropertyChangeMask);
    // The announcement: a lower bound of the length, in 32 bits.
    const long announced = static_cast<long>(std::min<std::size_t>(bytes->size(), 0xFFFFFFFFu));
    XChangeProperty(d_, requestor, property, atoms_.incr, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&announced), 1);
    transfers_.push_back(Transfer{.requestor = requestor,
                                  .property = property,
                                  .type = type,
                                  .bytes = std::move(bytes),
                                  .given = 0,
                                  .pieces = 0,
                                  .due = Clock::now() + wait_});
    return true;
}

void X11SelectionOwner::next_piece(Transfer& t) {
    // A server without big requests takes less than a piece in one.
    const std::size_t n = std::min({kPiece, whole_, t.bytes->size() - t.given});
    XChangeProperty(d_, t.requestor, t.property, t.type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(t.bytes->data() + t.given), static_cast<int>(n));
    XFlush(d_);
    if (n == 0) {
        // The empty piece ends the transfer.
        log::debug(kOwnerTarget, "clipboard: gave {} bytes in {} pieces", t.given, t.pieces);
        forget(static_cast<std::size_t>(&t - transfers_.data()));
        return;
    }
    t.given += n;
    ++t.pieces;
    t.due = Clock::now() + wait_;
}

void X11SelectionOwner::forget(std::size_t index) {
    const Window requestor = transfers_[index].requestor;
    transfers_.erase(transfers_.begin() + static_cast<std::ptrdiff_t>(index));
    const bool more =
        std::any_of(transfers_.begin(), transfers_.end(), [&](const Transfer& t) { return t.requestor == requestor; });
    // Its window, if it is still there, tells the program nothing more.
    if (!more) XSelectInput(d_, requestor, NoEventMask);
    XFlush(d_);
}

std::optional<X11SelectionOwner::Clock::time_point> X11SelectionOwner::give_up_stalled(Clock::time_point now) {
    for (std::size_t i = 0; i < transfers_.size();) {
        const Transfer& t = transfers_[i];
        if (t.due > now) {
            ++i;
            continue;
        }
        log::info(kOwnerTarget, "clipboard: a program took no piece for {} ms after {} of {} bytes; it is given up",
                  wait_.count(), t.given, t.bytes->size());
        forget(i);
    }
    std::optional<Clock::time_point> next;
    for (const Transfer& t : transfers_)
        if (!next || t.due < *next) next = t.due;
    return next;
}

}  // namespace ui::desktop
