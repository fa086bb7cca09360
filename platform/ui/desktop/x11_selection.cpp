#include "ui/desktop/x11_selection.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "ui/base/log.h"
#include "ui/desktop/x11_errors.h"
#include "ui/desktop/x11_selection_owner.h"

namespace ui::desktop {

namespace {

constexpr std::string_view kTarget = "ui::desktop::clipboard";

using SteadyClock = std::chrono::steady_clock;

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

}  // namespace

std::string_view x11_selection_name(Selection which) { return which == Selection::Clipboard ? "CLIPBOARD" : "PRIMARY"; }

// The thread's connection: the owner of the program's copies, the reads, and
// the wait for events that serves the owner whatever else it waits for.
class X11Selections::Connection {
public:
    Connection(X11Selections& front, ::Display* d) : front_(front), d_(d) {
        watch_x_errors(d_, &errors_);
        owner_ = std::make_unique<X11SelectionOwner>(d_, front_.options_.wait);
        utf8_ = XInternAtom(d_, "UTF8_STRING", False);
        incr_ = XInternAtom(d_, "INCR", False);
        property_ = XInternAtom(d_, "NUVO_SELECTION", False);
    }
    ~Connection() {
        owner_.reset();
        // The errors of what was asked last still count as this connection's.
        XSync(d_, False);
        unwatch_x_errors(d_);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Serves reads and copies until the thread is to stop.
    void serve() {
        for (;;) {
            if (!take_asked()) return;
            std::optional<Asked> next;
            {
                std::lock_guard lock(front_.mutex_);
                if (!front_.waiting_.empty()) {
                    next = std::move(front_.waiting_.front());
                    front_.waiting_.pop_front();
                }
            }
            if (!next) {
                (void)next_event(std::nullopt, [](const XEvent&) { return false; });
                if (stopping_) return;
                continue;
            }
            ClipboardRead got = read(next->which);
            {
                std::lock_guard lock(front_.mutex_);
                if (stopping_ || front_.stopping_) return;
            }
            next->done(std::move(got));
        }
    }

private:
    // Takes the copies asked since; false once the thread is to stop.
    bool take_asked() {
        uint64_t asked = 0;
        [[maybe_unused]] const auto drained = ::read(front_.wake_fd_.get(), &asked, sizeof asked);
        std::array<std::optional<std::string>, 2> copies;
        {
            std::lock_guard lock(front_.mutex_);
            if (front_.stopping_) stopping_ = true;
            copies = std::exchange(front_.to_own_, {});
        }
        if (stopping_) return false;
        for (std::size_t i = 0; i < copies.size(); ++i)
            if (copies[i])
                owner_->own(static_cast<Selection>(i), std::make_shared<const std::string>(std::move(*copies[i])));
        return true;
    }

    // Waits for the next event `wanted` accepts, and meanwhile answers
    // requests for the program's copies and takes new ones. None when
    // `deadline` passes, the thread is to stop or the connection fails; with
    // no deadline, none as soon as a read was asked.
    template <class Wanted>
    std::optional<XEvent> next_event(std::optional<SteadyClock::time_point> deadline, Wanted&& wanted) {
        for (;;) {
            while (XPending(d_) > 0) {
                XEvent e;
                XNextEvent(d_, &e);
                if (owner_->handle(e)) continue;
                if (wanted(e)) return e;
            }
            const auto now = SteadyClock::now();
            std::optional<SteadyClock::time_point> until = owner_->give_up_stalled(now);
            if (deadline) {
                if (now >= *deadline) return std::nullopt;
                if (!until || *deadline < *until) until = deadline;
            }
            int timeout = -1;
            if (until)
                timeout = static_cast<int>(
                    std::max<int64_t>(0, std::chrono::ceil<std::chrono::milliseconds>(*until - now).count()));
            pollfd fds[2] = {{ConnectionNumber(d_), POLLIN, 0}, {front_.wake_fd_.get(), POLLIN, 0}};
            if (::poll(fds, 2, timeout) < 0) {
                if (errno == EINTR) continue;
                return std::nullopt;
            }
            if (fds[1].revents != 0) {
                if (!take_asked()) return std::nullopt;
                if (!deadline) return std::nullopt;
            }
            if ((fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return std::nullopt;
        }
    }

    ClipboardRead read(Selection which) {
        // A copy another program took since is known before the program's own is served.
        while (XPending(d_) > 0) {
            XEvent e;
            XNextEvent(d_, &e);
            // Events of an earlier read's window, which is gone, concern no one now.
            (void)owner_->handle(e);
        }
        const std::size_t limit = front_.options_.limit;
        if (const X11SelectionOwner::Text held = owner_->held(which)) {
            if (held->size() > limit) return ClipboardRead::too_large(held->size());
            log::debug(kTarget, "clipboard: read {} bytes the program holds", held->size());
            return clipboard_read_of(*held, limit);
        }
        // A window of each read's own: an owner still sending to an abandoned
        // read's window cannot mix its pieces into this one.
        const Window w = XCreateSimpleWindow(d_, DefaultRootWindow(d_), -10, -10, 1, 1, 0, 0, 0);
        XSelectInput(d_, w, PropertyChangeMask);
        const Atom selection = XInternAtom(d_, x11_selection_name(which).data(), False);
        XConvertSelection(d_, selection, utf8_, property_, w, CurrentTime);
        XFlush(d_);
        ClipboardRead got = receive(which, w);
        XDestroyWindow(d_, w);
        XFlush(d_);
        return got;
    }

    // The text the owner converts into the property on `w`, which asked for
    // it and hears its property changes.
    ClipboardRead receive(Selection which, Window w) {
        const std::string_view name = x11_selection_name(which);
        const auto& options = front_.options_;
        auto deadline = [&] { return SteadyClock::now() + options.wait; };
        const auto notified = next_event(
            deadline(), [&](const XEvent& e) { return e.type == SelectionNotify && e.xselection.requestor == w; });
        if (!notified)
            return ClipboardRead::failed(
                fmt::format("the owner of {} did not answer within {} ms", name, options.wait.count()));
        // No owner, or one that cannot give the text as UTF-8.
        if (notified->xselection.property == None) return ClipboardRead::empty();

        const PropertyShape shape = shape_of(d_, w, property_);
        if (shape.type != incr_) {
            if (shape.format != 8 || shape.type != utf8_) {
                XDeleteProperty(d_, w, property_);
                return ClipboardRead::empty();
            }
            if (shape.bytes > options.limit) {
                XDeleteProperty(d_, w, property_);
                return ClipboardRead::too_large(shape.bytes);
            }
            std::string text;
            take_bytes(d_, w, property_, shape.bytes, text);
            log::debug(kTarget, "clipboard: read {} bytes whole", text.size());
            return clipboard_read_of(std::move(text), options.limit);
        }

        // In pieces: the owner puts each next one once the last is deleted.
        const std::size_t announced = announced_bytes(d_, w, property_);
        if (announced > options.limit) return ClipboardRead::too_large(announced);
        std::string text;
        text.reserve(announced);
        std::size_t pieces = 0;
        XDeleteProperty(d_, w, property_);
        XFlush(d_);
        for (;;) {
            const auto put = next_event(deadline(), [&](const XEvent& e) {
                return e.type == PropertyNotify && e.xproperty.window == w && e.xproperty.atom == property_ &&
                       e.xproperty.state == PropertyNewValue;
            });
            if (!put)
                return ClipboardRead::failed(fmt::format("the owner of {} stopped sending after {} bytes in {} pieces",
                                                         name, text.size(), pieces));
            const PropertyShape piece = shape_of(d_, w, property_);
            if (piece.bytes == 0) {
                XDeleteProperty(d_, w, property_);
                break;
            }
            if (piece.format != 8) {
                XDeleteProperty(d_, w, property_);
                return ClipboardRead::failed(
                    fmt::format("the owner of {} sent a piece of {}-bit items, not text", name, piece.format));
            }
            if (piece.bytes > options.limit - text.size()) return ClipboardRead::too_large(text.size() + piece.bytes);
            take_bytes(d_, w, property_, piece.bytes, text);
            ++pieces;
            XFlush(d_);
        }
        log::debug(kTarget, "clipboard: read {} bytes in {} pieces", text.size(), pieces);
        return clipboard_read_of(std::move(text), options.limit);
    }

    X11Selections& front_;
    ::Display* d_;
    // The X errors of the connection: requestors' windows that went away.
    unsigned long errors_ = 0;
    std::unique_ptr<X11SelectionOwner> owner_;
    Atom utf8_ = None;
    Atom incr_ = None;
    // Where an owner puts the text, on the reader's own window.
    Atom property_ = None;
    bool stopping_ = false;
};

X11Selections::X11Selections(Options options)
    : options_(std::move(options)), wake_fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

X11Selections::~X11Selections() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake();
    if (thread_.joinable()) thread_.join();
}

void X11Selections::wake() {
    if (!wake_fd_) return;
    const uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(wake_fd_.get(), &one, sizeof one);
}

void X11Selections::start_locked() {
    if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
}

void X11Selections::read(Selection which, Done done) {
    bool queued = false;
    {
        std::lock_guard lock(mutex_);
        if (waiting_.size() < kMaxWaiting) {
            waiting_.push_back(Asked{which, std::move(done)});
            start_locked();
            queued = true;
        }
    }
    if (queued) {
        wake();
        return;
    }
    done(ClipboardRead::failed(fmt::format("{} reads of the clipboard wait already", kMaxWaiting)));
}

void X11Selections::own(Selection which, std::string text) {
    {
        std::lock_guard lock(mutex_);
        to_own_[static_cast<std::size_t>(which)] = std::move(text);
        start_locked();
    }
    wake();
}

void X11Selections::run() {
    ::pthread_setname_np(::pthread_self(), "clipboard");
    ::Display* d = XOpenDisplay(options_.display ? options_.display->c_str() : nullptr);
    if (d) {
        {
            Connection connection(*this, d);
            connection.serve();
        }
        XCloseDisplay(d);
        return;
    }
    log::warn(kTarget, "clipboard: the display cannot be opened; copies are not kept and reads find nothing");
    for (;;) {
        std::deque<Asked> asked;
        {
            std::lock_guard lock(mutex_);
            if (stopping_) return;
            asked = std::exchange(waiting_, {});
            to_own_ = {};
        }
        for (Asked& a : asked) a.done(ClipboardRead::failed("no display connection"));
        pollfd fd{wake_fd_.get(), POLLIN, 0};
        if (::poll(&fd, 1, -1) < 0 && errno != EINTR) return;
        uint64_t drained = 0;
        [[maybe_unused]] const auto got = ::read(wake_fd_.get(), &drained, sizeof drained);
    }
}

}  // namespace ui::desktop
