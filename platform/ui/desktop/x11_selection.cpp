#include "ui/desktop/x11_selection.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "common/escape.h"
#include "common/unique_fd.h"
#include "ui/base/log.h"
#include "ui/desktop/transfer_pace.h"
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

struct X11Selections::Shared {
    struct Asked {
        Selection which;
        Done done;
        uint64_t id = 0;
    };

    explicit Shared(Options o) : options(std::move(o)), wake_fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

    // Ends any wait of the thread's.
    void wake() {
        if (!wake_fd) return;
        const uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(wake_fd.get(), &one, sizeof one);
    }
    // Gives read `id` up: one waiting is dropped, one under way is told to end.
    void cancel(uint64_t id) {
        {
            std::lock_guard lock(mutex);
            if (std::erase_if(waiting, [&](const Asked& a) { return a.id == id; }) > 0) return;
            if (reading != id) return;
            abandoned = true;
        }
        wake();
    }
    bool abandoning() {
        std::lock_guard lock(mutex);
        return abandoned || stopping;
    }

    const Options options;
    std::mutex mutex;
    std::deque<Asked> waiting;
    std::array<std::optional<std::string>, 2> to_own;
    uint64_t next_id = 1;
    // The read under way (0: none), and whether its asker gave it up.
    uint64_t reading = 0;
    bool abandoned = false;
    bool stopping = false;
    // Set by the thread as its very last step.
    bool ended = false;
    std::condition_variable ended_changed;
    // Readable once a read, a copy or a cancel was asked, or the thread is to
    // stop: it ends any wait of the thread's.
    const common::UniqueFd wake_fd;
};

// The thread's connection: the owner of the program's copies, the reads, and
// the wait for events that serves the owner whatever else it waits for.
class X11Selections::Connection {
public:
    Connection(Shared& shared, ::Display* d) : shared_(shared), d_(d) {
        watch_x_errors(d_, &errors_);
        owner_ = std::make_unique<X11SelectionOwner>(d_, shared_.options.wait);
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
            std::optional<Shared::Asked> next;
            {
                std::lock_guard lock(shared_.mutex);
                if (!shared_.waiting.empty()) {
                    next = std::move(shared_.waiting.front());
                    shared_.waiting.pop_front();
                    shared_.reading = next->id;
                    shared_.abandoned = false;
                }
            }
            if (!next) {
                (void)next_event(std::nullopt, [](const XEvent&) { return false; });
                if (stopping_) return;
                continue;
            }
            ClipboardRead got = read(next->which);
            bool abandoned = false;
            {
                std::lock_guard lock(shared_.mutex);
                if (stopping_ || shared_.stopping) return;
                abandoned = shared_.abandoned;
                shared_.reading = 0;
                shared_.abandoned = false;
            }
            if (abandoned) {
                log::debug(kTarget, "clipboard: a read was given up by its asker");
                continue;
            }
            next->done(std::move(got));
        }
    }

private:
    // Takes the copies asked since; false once the thread is to stop.
    bool take_asked() {
        uint64_t asked = 0;
        [[maybe_unused]] const auto drained = ::read(shared_.wake_fd.get(), &asked, sizeof asked);
        std::array<std::optional<std::string>, 2> copies;
        {
            std::lock_guard lock(shared_.mutex);
            if (shared_.stopping) stopping_ = true;
            copies = std::exchange(shared_.to_own, {});
        }
        if (stopping_) return false;
        for (std::size_t i = 0; i < copies.size(); ++i)
            if (copies[i])
                owner_->own(static_cast<Selection>(i), std::make_shared<const std::string>(std::move(*copies[i])));
        return true;
    }

    // Waits for the next event `wanted` accepts, once the owner has seen it,
    // and meanwhile answers requests for the program's copies and takes new
    // ones. None when `deadline` passes, the thread is to stop, the read
    // under way is given up or the connection fails; with no deadline, none
    // as soon as a read was asked.
    template <class Wanted>
    std::optional<XEvent> next_event(std::optional<SteadyClock::time_point> deadline, Wanted&& wanted) {
        for (;;) {
            while (XPending(d_) > 0) {
                XEvent e;
                XNextEvent(d_, &e);
                (void)owner_->handle(e);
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
            // Giving a transfer up flushed the connection, and a flush reads what
            // the server sent meanwhile into Xlib's queue, where a wait on the
            // socket does not see it. This is the last call into Xlib before the wait.
            if (XPending(d_) > 0) continue;
            pollfd fds[2] = {{ConnectionNumber(d_), POLLIN, 0}, {shared_.wake_fd.get(), POLLIN, 0}};
            if (::poll(fds, 2, timeout) < 0) {
                if (errno == EINTR) continue;
                return std::nullopt;
            }
            if (fds[1].revents != 0) {
                if (!take_asked()) return std::nullopt;
                if (!deadline || shared_.abandoning()) return std::nullopt;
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
        // A copy asked before is the selection's before a read is answered:
        // whoever the answer reaches can count on other programs finding it.
        if (owner_->taking())
            (void)next_event(SteadyClock::now() + shared_.options.wait,
                             [&](const XEvent&) { return !owner_->taking(); });
        const std::size_t limit = shared_.options.limit;
        if (const X11SelectionOwner::Text held = owner_->held(which)) {
            if (held->size() > limit) return ClipboardRead::too_large(held->size());
            log::debug(kTarget, "clipboard: read {} bytes the program holds", held->size());
            return clipboard_read_of(*held, limit);
        }
        const Atom selection = XInternAtom(d_, x11_selection_name(which).data(), False);
        if (XGetSelectionOwner(d_, selection) == None) return ClipboardRead::empty();
        // A window of each read's own: an owner still sending to an abandoned
        // read's window cannot mix its pieces into this one.
        const Window w = XCreateSimpleWindow(d_, DefaultRootWindow(d_), -10, -10, 1, 1, 0, 0, 0);
        XSelectInput(d_, w, PropertyChangeMask);
        owner_->set_reader(w);
        XConvertSelection(d_, selection, utf8_, property_, w, CurrentTime);
        XFlush(d_);
        ClipboardRead got = receive(which, selection, w);
        owner_->set_reader(None);
        XDestroyWindow(d_, w);
        XFlush(d_);
        return got;
    }

    // The name of the type an owner gave, for the log.
    std::string type_name(Atom type) {
        if (type == None) return "no type";
        char* name = XGetAtomName(d_, type);
        std::string out = common::escaped(name ? name : "?");
        if (name) XFree(name);
        return out;
    }

    // The text the owner converts into the property on `w`, which asked for
    // it and hears its property changes.
    ClipboardRead receive(Selection which, Atom selection, Window w) {
        const std::string_view name = x11_selection_name(which);
        const auto& options = shared_.options;
        const auto notified = next_event(SteadyClock::now() + options.wait, [&](const XEvent& e) {
            return e.type == SelectionNotify && e.xselection.requestor == w && e.xselection.selection == selection;
        });
        if (!notified)
            return ClipboardRead::failed(
                ClipboardRead::Failure::NoAnswer,
                fmt::format("the owner of {} did not answer within {} ms", name, options.wait.count()));
        if (notified->xselection.property == None)
            return ClipboardRead::not_text(fmt::format("the owner of {} has no text to give", name));

        const PropertyShape shape = shape_of(d_, w, property_);
        if (shape.type != incr_) {
            if (shape.format != 8 || shape.type != utf8_) {
                XDeleteProperty(d_, w, property_);
                return ClipboardRead::not_text(fmt::format("the owner of {} gave {} in {}-bit items, not text", name,
                                                           type_name(shape.type), shape.format));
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
        TransferPace pace({.stall = options.wait, .span = options.rate_span, .least_rate = options.least_rate},
                          SteadyClock::now());
        const auto slow = [&] {
            return ClipboardRead::failed(
                ClipboardRead::Failure::Slow,
                fmt::format("the owner of {} sent {} bytes in {} ms, slower than {} bytes a second ({} bytes in {} "
                            "pieces in all)",
                            name, pace.span_bytes(), options.rate_span.count(), options.least_rate, text.size(),
                            pieces));
        };
        for (;;) {
            const auto until = pace.deadline();
            const auto put = next_event(until, [&](const XEvent& e) {
                return e.type == PropertyNotify && e.xproperty.window == w && e.xproperty.atom == property_ &&
                       e.xproperty.state == PropertyNewValue;
            });
            if (!put) {
                const auto now = SteadyClock::now();
                const TransferPace::Verdict verdict = pace.check(now);
                if (verdict == TransferPace::Verdict::Slow) return slow();
                // A span that brought enough ends the wait, not the read.
                if (verdict == TransferPace::Verdict::Going && now >= until && !shared_.abandoning()) continue;
                // A read given up, or the connection gone, reads as the owner stopping.
                return ClipboardRead::failed(ClipboardRead::Failure::Stalled,
                                             fmt::format("the owner of {} stopped sending after {} bytes in {} pieces",
                                                         name, text.size(), pieces));
            }
            const PropertyShape piece = shape_of(d_, w, property_);
            if (piece.bytes == 0) {
                XDeleteProperty(d_, w, property_);
                break;
            }
            if (piece.format != 8 || piece.type != utf8_) {
                XDeleteProperty(d_, w, property_);
                return ClipboardRead::not_text(
                    fmt::format("the owner of {} sent a piece of {} in {}-bit items, not text", name,
                                type_name(piece.type), piece.format));
            }
            if (piece.bytes > options.limit - text.size()) return ClipboardRead::too_large(text.size() + piece.bytes);
            const std::size_t had = text.size();
            take_bytes(d_, w, property_, piece.bytes, text);
            ++pieces;
            XFlush(d_);
            if (pace.came(text.size() - had, SteadyClock::now()) == TransferPace::Verdict::Slow) return slow();
        }
        log::debug(kTarget, "clipboard: read {} bytes in {} pieces", text.size(), pieces);
        return clipboard_read_of(std::move(text), options.limit);
    }

    Shared& shared_;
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

namespace {

void serve_without_display(X11Selections::Shared& shared) {
    log::warn(kTarget, "clipboard: the display cannot be opened; copies are not kept and reads find nothing");
    for (;;) {
        std::deque<X11Selections::Shared::Asked> asked;
        {
            std::lock_guard lock(shared.mutex);
            if (shared.stopping) return;
            asked = std::exchange(shared.waiting, {});
            shared.to_own = {};
        }
        for (auto& a : asked)
            a.done(ClipboardRead::failed(ClipboardRead::Failure::Unreadable, "no display connection"));
        pollfd fd{shared.wake_fd.get(), POLLIN, 0};
        if (::poll(&fd, 1, -1) < 0 && errno != EINTR) return;
        uint64_t drained = 0;
        [[maybe_unused]] const auto got = ::read(shared.wake_fd.get(), &drained, sizeof drained);
    }
}

}  // namespace

void X11Selections::run(const std::shared_ptr<Shared>& shared) {
    ::pthread_setname_np(::pthread_self(), "clipboard");
    const auto& display = shared->options.display;
    if (::Display* d = XOpenDisplay(display ? display->c_str() : nullptr)) {
        {
            Connection connection(*shared, d);
            connection.serve();
        }
        XCloseDisplay(d);
    } else {
        serve_without_display(*shared);
    }
    std::lock_guard lock(shared->mutex);
    shared->ended = true;
    shared->ended_changed.notify_all();
}

X11Selections::X11Selections(Options options) : shared_(std::make_shared<Shared>(std::move(options))) {}

X11Selections::~X11Selections() {
    {
        std::lock_guard lock(shared_->mutex);
        shared_->stopping = true;
    }
    shared_->wake();
    if (!thread_.joinable()) return;
    bool ended = false;
    {
        std::unique_lock lock(shared_->mutex);
        ended = shared_->ended_changed.wait_for(lock, kStopWait, [&] { return shared_->ended; });
    }
    if (ended) {
        thread_.join();
        return;
    }
    log::warn(kTarget, "clipboard: its thread did not end within {} ms; the program goes on without it",
              kStopWait.count());
    thread_.detach();
}

std::optional<std::string> X11Selections::start() {
    if (thread_.joinable()) return std::nullopt;
    try {
        thread_ = std::thread([shared = shared_] { run(shared); });
    } catch (const std::system_error& e) {
        // Out of threads or memory for its stack: what asked fails, and the next ask tries again.
        return e.what();
    }
    return std::nullopt;
}

ClipboardReading X11Selections::read(Selection which, Done done) {
    uint64_t id = 0;
    std::optional<std::string> unstarted;
    {
        std::lock_guard lock(shared_->mutex);
        if (shared_->waiting.size() < kMaxWaiting) {
            unstarted = start();
            if (!unstarted) {
                id = shared_->next_id++;
                shared_->waiting.push_back(Shared::Asked{which, std::move(done), id});
            }
        }
    }
    if (unstarted) {
        log::warn(kTarget, "clipboard: its thread cannot be started: {}", *unstarted);
        done(ClipboardRead::failed(ClipboardRead::Failure::Unreadable,
                                   fmt::format("the clipboard's thread cannot be started: {}", *unstarted)));
        return {};
    }
    if (id == 0) {
        done(ClipboardRead::failed(ClipboardRead::Failure::Unreadable,
                                   fmt::format("{} reads of the clipboard wait already", kMaxWaiting)));
        return {};
    }
    shared_->wake();
    return ClipboardReading([weak = std::weak_ptr<Shared>(shared_), id] {
        if (auto shared = weak.lock()) shared->cancel(id);
    });
}

void X11Selections::own(Selection which, std::string text) {
    std::optional<std::string> unstarted;
    {
        std::lock_guard lock(shared_->mutex);
        unstarted = start();
        if (!unstarted) shared_->to_own[static_cast<std::size_t>(which)] = std::move(text);
    }
    if (unstarted) {
        log::warn(kTarget, "clipboard: a copy of {} bytes is not kept: its thread cannot be started: {}", text.size(),
                  *unstarted);
        return;
    }
    shared_->wake();
}

}  // namespace ui::desktop
