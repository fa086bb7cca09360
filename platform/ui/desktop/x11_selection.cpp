#include "ui/desktop/x11_selection.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "ui/base/log.h"

namespace ui::desktop {

namespace {

constexpr std::string_view kTarget = "ui::desktop::clipboard";

using SteadyClock = std::chrono::steady_clock;

struct SelectionAtoms {
    Atom selection = None;
    Atom utf8 = None;
    Atom incr = None;
    // Where the owner puts the text, on the reader's own window.
    Atom property = None;
};

// Waits for the next event `wanted` accepts; none when `deadline` passes, the
// reader is stopped or the connection fails.
template <class Wanted>
std::optional<XEvent> next_selection_event(::Display* d, int stop_fd, SteadyClock::time_point deadline,
                                           Wanted&& wanted) {
    for (;;) {
        while (XPending(d) > 0) {
            XEvent e;
            XNextEvent(d, &e);
            if (wanted(e)) return e;
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
        if (left <= 0) return std::nullopt;
        pollfd fds[2] = {{ConnectionNumber(d), POLLIN, 0}, {stop_fd, POLLIN, 0}};
        if (::poll(fds, 2, static_cast<int>(left)) < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (fds[1].revents != 0) return std::nullopt;
        if ((fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return std::nullopt;
    }
}

// A property as it stands on the reader's window: its type, its format, and
// its length in bytes.
struct PropertyShape {
    Atom type = None;
    int format = 0;
    std::size_t bytes = 0;
};

PropertyShape shape_of(::Display* d, Window w, Atom property) {
    PropertyShape shape;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, property, 0, 0, False, AnyPropertyType, &shape.type, &shape.format, &items, &after,
                           &data) == Success)
        shape.bytes = after;
    if (data) XFree(data);
    return shape;
}

// Appends the property's bytes (format 8) to `out` and deletes it, which
// tells an owner sending in pieces to put the next.
void take_bytes(::Display* d, Window w, Atom property, std::size_t bytes, std::string& out) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    const long words = static_cast<long>((bytes + 3) / 4);
    if (XGetWindowProperty(d, w, property, 0, words, True, AnyPropertyType, &type, &format, &items, &after, &data) ==
            Success &&
        data && format == 8)
        out.append(reinterpret_cast<const char*>(data), items);
    if (data) XFree(data);
    // The read deletes it only when it got to its end; one the owner made
    // longer meanwhile goes all the same, or the next piece would never come.
    if (after > 0) XDeleteProperty(d, w, property);
}

// The announced length of an incremental transfer: a lower bound of the text's.
std::size_t announced_bytes(::Display* d, Window w, Atom property) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    std::size_t out = 0;
    if (XGetWindowProperty(d, w, property, 0, 1, False, AnyPropertyType, &type, &format, &items, &after, &data) ==
            Success &&
        data && format == 32 && items == 1) {
        // Xlib hands 32-bit items over as longs.
        const long value = *reinterpret_cast<const long*>(data);
        out = static_cast<std::size_t>(static_cast<unsigned long>(value) & 0xFFFFFFFFul);
    }
    if (data) XFree(data);
    return out;
}

// The text the owner converts into `property` on `w`, which asked for it and
// hears its property changes.
ClipboardRead receive_selection(::Display* d, Window w, const SelectionAtoms& atoms,
                                const X11SelectionReader::Options& options, int stop_fd) {
    auto deadline = [&] { return SteadyClock::now() + options.wait; };
    const auto notified = next_selection_event(d, stop_fd, deadline(), [&](const XEvent& e) {
        return e.type == SelectionNotify && e.xselection.requestor == w;
    });
    if (!notified)
        return ClipboardRead::failed(
            fmt::format("the owner of {} did not answer within {} ms", options.selection, options.wait.count()));
    // No owner, or one that cannot give the text as UTF-8.
    if (notified->xselection.property == None) return ClipboardRead::empty();

    const PropertyShape shape = shape_of(d, w, atoms.property);
    if (shape.type != atoms.incr) {
        if (shape.format != 8 || shape.type != atoms.utf8) {
            XDeleteProperty(d, w, atoms.property);
            return ClipboardRead::empty();
        }
        if (shape.bytes > options.limit) {
            XDeleteProperty(d, w, atoms.property);
            return ClipboardRead::too_large(shape.bytes);
        }
        std::string text;
        take_bytes(d, w, atoms.property, shape.bytes, text);
        log::debug(kTarget, "clipboard: read {} bytes whole", text.size());
        return clipboard_read_of(std::move(text), options.limit);
    }

    // In pieces: the owner puts each next one once the last is deleted.
    const std::size_t announced = announced_bytes(d, w, atoms.property);
    if (announced > options.limit) return ClipboardRead::too_large(announced);
    std::string text;
    text.reserve(announced);
    std::size_t pieces = 0;
    XDeleteProperty(d, w, atoms.property);
    XFlush(d);
    for (;;) {
        const auto put = next_selection_event(d, stop_fd, deadline(), [&](const XEvent& e) {
            return e.type == PropertyNotify && e.xproperty.window == w && e.xproperty.atom == atoms.property &&
                   e.xproperty.state == PropertyNewValue;
        });
        if (!put)
            return ClipboardRead::failed(fmt::format("the owner of {} stopped sending after {} bytes in {} pieces",
                                                     options.selection, text.size(), pieces));
        const PropertyShape piece = shape_of(d, w, atoms.property);
        if (piece.bytes == 0) {
            XDeleteProperty(d, w, atoms.property);
            break;
        }
        if (piece.format != 8) {
            XDeleteProperty(d, w, atoms.property);
            return ClipboardRead::failed(
                fmt::format("the owner of {} sent a piece of {}-bit items, not text", options.selection, piece.format));
        }
        if (piece.bytes > options.limit - text.size()) return ClipboardRead::too_large(text.size() + piece.bytes);
        take_bytes(d, w, atoms.property, piece.bytes, text);
        ++pieces;
        XFlush(d);
    }
    log::debug(kTarget, "clipboard: read {} bytes in {} pieces", text.size(), pieces);
    return clipboard_read_of(std::move(text), options.limit);
}

ClipboardRead read_selection(::Display* d, const SelectionAtoms& atoms, const X11SelectionReader::Options& options,
                             int stop_fd) {
    // Events of an earlier read's window, which is gone, concern no one now.
    while (XPending(d) > 0) {
        XEvent e;
        XNextEvent(d, &e);
    }
    // A window of each read's own: an owner still sending to an abandoned
    // read's window cannot mix its pieces into this one.
    const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), -10, -10, 1, 1, 0, 0, 0);
    XSelectInput(d, w, PropertyChangeMask);
    XConvertSelection(d, atoms.selection, atoms.utf8, atoms.property, w, CurrentTime);
    XFlush(d);
    ClipboardRead got = receive_selection(d, w, atoms, options, stop_fd);
    XDestroyWindow(d, w);
    XFlush(d);
    return got;
}

}  // namespace

X11SelectionReader::X11SelectionReader(Options options)
    : options_(std::move(options)), stop_fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

X11SelectionReader::~X11SelectionReader() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    asked_.notify_all();
    if (stop_fd_) {
        const uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(stop_fd_.get(), &one, sizeof one);
    }
    if (thread_.joinable()) thread_.join();
}

void X11SelectionReader::read(Done done) {
    {
        std::lock_guard lock(mutex_);
        if (waiting_.size() < kMaxWaiting) {
            waiting_.push_back(std::move(done));
            // The thread, and the connection it makes, wait for the first read.
            if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
            asked_.notify_one();
            return;
        }
    }
    done(ClipboardRead::failed(fmt::format("{} reads of the clipboard wait already", kMaxWaiting)));
}

void X11SelectionReader::run() {
    ::pthread_setname_np(::pthread_self(), "clipboard");
    ::Display* d = nullptr;
    SelectionAtoms atoms;
    for (;;) {
        Done done;
        {
            std::unique_lock lock(mutex_);
            asked_.wait(lock, [&] { return stopping_ || !waiting_.empty(); });
            if (stopping_) break;
            done = std::move(waiting_.front());
            waiting_.pop_front();
        }
        if (!d) {
            d = XOpenDisplay(options_.display ? options_.display->c_str() : nullptr);
            if (d) {
                atoms.selection = XInternAtom(d, options_.selection.c_str(), False);
                atoms.utf8 = XInternAtom(d, "UTF8_STRING", False);
                atoms.incr = XInternAtom(d, "INCR", False);
                atoms.property = XInternAtom(d, "NUVO_SELECTION", False);
            }
        }
        ClipboardRead got =
            d ? read_selection(d, atoms, options_, stop_fd_.get()) : ClipboardRead::failed("no display connection");
        {
            std::lock_guard lock(mutex_);
            if (stopping_) break;
        }
        done(std::move(got));
    }
    if (d) XCloseDisplay(d);
}

}  // namespace ui::desktop
