/*
 * Works out where the companion window stands and which pixels a drawn frame covers, then applies
 * both to X11. CompanionWindow::open prepares the window, selects the events to hear and, as its
 * last step, starts the watcher thread. That thread turns X events into calls of options_.changed,
 * and place answers them by reading the geometry afresh and moving, mapping or unmapping the
 * companion. The two threads share the pending_ flag, which holds back further calls until place
 * has begun. The destructor stops the watcher before the displays close.
 */
#include "ui/desktop/companion_window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/shape.h>
#include <errno.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "ui/desktop/x11_errors.h"

namespace ui::desktop {

// For a frame at (100, 200) of 800x600, a work area starting at y 30 and a companion of 120x150, a
// left of 700 is cut to 680. The 170 pixels above the frame are enough, so the spot is (780, 50)
// on the top edge. Had the work area started at y 100, only 100 pixels would be left and the spot
// would be (780, 650) on the bottom edge.
CompanionSpot companion_spot(Bounds main, Bounds work_area, float left, Size size) {
    // The max with 0 comes last, so a companion wider than the frame starts at the frame's left
    // edge instead of hanging out to the left of it.
    float in = std::max(std::min(left, main.size.width - size.width), 0.0f);
    bool room = main.top() - work_area.top() >= size.height;
    float y = room ? main.top() - size.height : main.bottom() - size.height;
    return {{main.left() + in, y}, room ? CompanionEdge::Top : CompanionEdge::Bottom};
}

// Scans row by row and extends a rectangle of the previous row when a run has the same start and
// width. If rows 0 and 1 both cover x 1 to 2 and row 2 covers x 1 to 3, the result is {1, 0, 2, 2}
// and {1, 2, 3, 1}.
std::vector<ShapeRect> covered_rects(std::span<const uint8_t> alpha, uint32_t width, uint32_t height,
                                     uint8_t threshold) {
    std::vector<ShapeRect> out;
    // The product is taken in size_t so that large dimensions do not wrap in 32 bits. A buffer too
    // short for them gives no rectangles instead of a read past its end.
    if (alpha.size() < size_t(width) * height) return out;
    // The runs of the row above, still open for merging: indexes into `out`.
    std::vector<size_t> above, current;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* row = alpha.data() + size_t(y) * width;
        current.clear();
        size_t next_above = 0;
        for (uint32_t x = 0; x < width;) {
            if (row[x] < threshold) {
                ++x;
                continue;
            }
            uint32_t start = x;
            while (x < width && row[x] >= threshold) ++x;
            ShapeRect run{int32_t(start), int32_t(y), x - start, 1};
            // Runs of a row are in order, so the matching run above is found by walking forward.
            while (next_above < above.size() && out[above[next_above]].x < run.x) ++next_above;
            if (next_above < above.size()) {
                ShapeRect& up = out[above[next_above]];
                // Start and width must both match, since growing a rectangle of another width
                // would claim pixels that are not covered or lose some that are.
                if (up.x == run.x && up.width == run.width && up.y + int32_t(up.height) == run.y) {
                    ++up.height;
                    current.push_back(above[next_above]);
                    ++next_above;
                    continue;
                }
            }
            // The index is noted before the push, when size() is still the place the run will
            // take. Indexes stay good when `out` reallocates, where pointers would not.
            current.push_back(out.size());
            out.push_back(run);
        }
        // Only the row just finished stays open for merging. An empty row leaves `above` empty, so
        // two runs with a gap between them stay separate rectangles.
        std::swap(above, current);
    }
    return out;
}

namespace {

// False makes the server create a name that no client has used yet, so the atom can be compared
// with later events even if the window manager starts afterwards.
Atom atom(::Display* d, const char* name) { return XInternAtom(d, name, False); }

// A CARDINAL array property, at most `limit` items.
std::vector<long> cardinals(::Display* d, Window w, Atom property, long limit) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<long> out;
    // A missing property, one of another type or a failed request all end as an empty vector,
    // which callers take as "not known".
    if (XGetWindowProperty(d, w, property, 0, limit, False, XA_CARDINAL, &type, &format, &items, &after, &data) ==
            Success &&
        data && type == XA_CARDINAL && format == 32) {
        // Xlib hands out items of format 32 as C longs, which take 8 bytes each on 64-bit Linux,
        // so reading them as 32-bit integers would give wrong values.
        const long* v = reinterpret_cast<const long*>(data);
        out.assign(v, v + items);
    }
    if (data) XFree(data);
    return out;
}

}  // namespace

struct CompanionWindow::X {
    ::Display* requests = nullptr;  // UI thread
    ::Display* events = nullptr;    // watcher thread
    // The addresses of both counters are given to watch_x_errors, so this struct must not move
    // while the displays are open. CompanionWindow holds it by pointer for that reason.
    unsigned long request_errors = 0;
    unsigned long event_errors = 0;
    Window root = None;
    Atom workarea = None, current_desktop = None, frame_extents = None, cm_selection = None;
    bool shape_extension = false;
    bool randr = false;

    ~X() {
        for (::Display* d : {requests, events}) {
            if (!d) continue;
            // An error still on its way (a request on a window destroyed just
            // before) must reach this module's handler: past the unwatch it
            // would go to the one before it, which may end the program.
            XSync(d, False);
            unwatch_x_errors(d);
            XCloseDisplay(d);
        }
    }

    // Runs the requests in `f` and waits for their replies; false when any of them failed.
    template <class F>
    bool checked(F&& f) {
        // X reports errors asynchronously. The XSync makes the server work through all that `f`
        // sent, so an error has been counted by the time the two values are compared.
        unsigned long before = request_errors;
        f();
        XSync(requests, False);
        return request_errors == before;
    }
};

// An early return destroys `out`, and with it closes whichever displays were opened. The watcher
// does not run yet at that point, so there is nothing to join.
Result<std::unique_ptr<CompanionWindow>> CompanionWindow::open(const char* display, Options options) {
    std::unique_ptr<CompanionWindow> out(new CompanionWindow());
    out->x_ = std::make_unique<X>();
    X& x = *out->x_;
    x.requests = XOpenDisplay(display);
    x.events = XOpenDisplay(display);
    if (!x.requests || !x.events) return fail("desktop: the display cannot be opened");
    watch_x_errors(x.requests, &x.request_errors);
    watch_x_errors(x.events, &x.event_errors);
    ::Display* d = x.requests;
    x.root = DefaultRootWindow(d);
    x.workarea = atom(d, "_NET_WORKAREA");
    x.current_desktop = atom(d, "_NET_CURRENT_DESKTOP");
    x.frame_extents = atom(d, "_NET_FRAME_EXTENTS");
    // The selection is named after the screen number: screen 0 gives _NET_WM_CM_S0.
    x.cm_selection = atom(d, ("_NET_WM_CM_S" + std::to_string(DefaultScreen(d))).c_str());
    int event_base = 0, error_base = 0;
    x.shape_extension = XShapeQueryExtension(d, &event_base, &error_base);
    x.randr = XRRQueryExtension(d, &event_base, &error_base);

    const Window her = options.window, main = options.main;
    XWindowAttributes attributes{};
    // Both windows are read before anything is written, so a window that is gone is noticed while
    // nothing has changed. The second read overwrites the first, which leaves the companion's own
    // size in `attributes` for the size hints below.
    bool readable = x.checked([&] {
        XGetWindowAttributes(d, main, &attributes);
        XGetWindowAttributes(d, her, &attributes);
    });
    if (!readable || her == None || main == None) return fail("desktop: the companion or its main window is gone");

    bool set = x.checked([&] {
        // Motif hints: flags = decorations, decorations = none.
        long motif[5] = {2, 0, 0, 0, 0};
        Atom motif_atom = atom(d, "_MOTIF_WM_HINTS");
        XChangeProperty(d, her, motif_atom, motif_atom, 32, PropModeReplace, reinterpret_cast<unsigned char*>(motif),
                        5);
        // Hints already on the window are kept and only the input field is changed. XGetWMHints
        // returns null when there are none, and then a zeroed local struct is used, which must not
        // go to XFree.
        XWMHints* hints = XGetWMHints(d, her);
        XWMHints fresh{};
        XWMHints* h = hints ? hints : &fresh;
        h->flags |= InputHint;
        h->input = False;
        XSetWMHints(d, her, h);
        if (hints) XFree(hints);
        Atom type = atom(d, "_NET_WM_WINDOW_TYPE_UTILITY");
        XChangeProperty(d, her, atom(d, "_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&type), 1);
        // Writing the state property directly works because the window is not mapped yet. For a
        // mapped window the window manager owns this property and expects a client message
        // instead.
        Atom state[2] = {atom(d, "_NET_WM_STATE_SKIP_TASKBAR"), atom(d, "_NET_WM_STATE_SKIP_PAGER")};
        XChangeProperty(d, her, atom(d, "_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(state), 2);
        // Equal minimum and maximum make the size fixed: a window of 120x150 gets both as 120x150.
        // USPosition asks the window manager to respect the given position instead of choosing
        // one.
        XSizeHints size{};
        size.flags = PMinSize | PMaxSize | USPosition;
        size.min_width = size.max_width = attributes.width;
        size.min_height = size.max_height = attributes.height;
        XSetWMNormalHints(d, her, &size);
        XSetTransientForHint(d, her, main);
    });
    if (!set) return fail("desktop: the companion's window cannot be set up");

    // The watcher's connection hears the main window, its frame once it has
    // one, and the root window's work area.
    ::Display* e = x.events;
    // Event masks belong to the connection that sets them, so these selections leave alone
    // whatever the window's owner has selected for itself.
    XSelectInput(e, main, StructureNotifyMask | PropertyChangeMask);
    XSelectInput(e, DefaultRootWindow(e), PropertyChangeMask);
    Window root_return = None, parent = None, *children = nullptr;
    unsigned int count = 0;
    // A parent other than the root is the window manager's frame. A main window that is framed
    // only later is picked up by the ReparentNotify case in watch.
    if (XQueryTree(e, main, &root_return, &parent, &children, &count)) {
        if (children) XFree(children);
        if (parent != None && parent != root_return) XSelectInput(e, parent, StructureNotifyMask);
    }
    // The selections are in force at the server before open goes on. Events that arrive during
    // this call wait in Xlib's queue, and watch drains that queue before it first sleeps.
    XSync(e, False);

    out->options_ = std::move(options);
    out->stop_fd_.reset(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!out->stop_fd_) return fail("desktop: no event descriptor for the companion's watcher");
    // The raw pointer stays valid because moving the unique_ptr does not move the object, and the
    // destructor joins the thread. Everything watch reads, including the stop descriptor, must be
    // set before this line.
    out->watcher_ = std::thread([self = out.get()] { self->watch(); });
    return out;
}

// The thread uses x_, options_ and stop_fd_, so it has to end before the members go. Nothing reads
// the eventfd, so it stays readable and also stops a watcher that is not yet in poll. The join
// waits for a running `changed` call, so that callback must not wait for the thread that destroys
// this object.
CompanionWindow::~CompanionWindow() {
    if (watcher_.joinable()) {
        uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(stop_fd_.get(), &one, sizeof one);
        watcher_.join();
    }
}

void CompanionWindow::watch() {
    ::Display* e = x_->events;
    const Window main = options_.main;
    const Atom workarea = x_->workarea, extents = x_->frame_extents, desktop = x_->current_desktop;
    pollfd fds[2] = {{ConnectionNumber(e), POLLIN, 0}, {stop_fd_.get(), POLLIN, 0}};
    for (;;) {
        bool relevant = false;
        // The queue is emptied before poll, because Xlib may already have read events off the
        // socket. Poll would not report those, and they would lie there until something else
        // arrived.
        while (XPending(e) > 0) {
            XEvent ev;
            XNextEvent(e, &ev);
            switch (ev.type) {
                case ConfigureNotify:
                case MapNotify:
                case UnmapNotify:
                case DestroyNotify: relevant = true; break;
                case ReparentNotify:
                    if (ev.xreparent.window == main) {
                        // A new frame needs its own selection, or its moves would go unheard. The
                        // root is left out because XSelectInput replaces the mask, and the root's
                        // PropertyChangeMask would be lost with it.
                        if (ev.xreparent.parent != DefaultRootWindow(e))
                            XSelectInput(e, ev.xreparent.parent, StructureNotifyMask);
                        relevant = true;
                    }
                    break;
                case PropertyNotify: {
                    Atom a = ev.xproperty.atom;
                    // The work area and the current desktop are properties of the root, the frame
                    // extents one of the main window. Other property changes, such as a new title,
                    // do not move the companion.
                    relevant |= a == workarea || a == extents || a == desktop;
                    break;
                }
                default: break;
            }
        }
        // If three batches of events arrive before place runs, the first exchange returns false
        // and makes the call; the next two return true and stay quiet.
        if (relevant && !pending_.exchange(true) && options_.changed) options_.changed();
        if (::poll(fds, 2, -1) < 0 && errno != EINTR) return;
        if (fds[1].revents) return;
    }
}

Result<Bounds> CompanionWindow::main_frame() const {
    X& x = *x_;
    ::Display* d = x.requests;
    XWindowAttributes a{};
    int rx = 0, ry = 0;
    Window child = None;
    std::vector<long> ext;
    // The position in the attributes is relative to the parent, which may be a frame, so the
    // origin is translated to root coordinates instead.
    bool ok = x.checked([&] {
        XGetWindowAttributes(d, options_.main, &a);
        XTranslateCoordinates(d, options_.main, x.root, 0, 0, &rx, &ry, &child);
    });
    if (!ok) return fail("desktop: the main window cannot be read");
    ext = cardinals(d, options_.main, x.frame_extents, 4);
    float l = 0, r = 0, t = 0, b = 0;
    // The property lists left, right, top and bottom. A client area of 800x600 at (105, 230) with
    // extents 5, 5, 30, 5 gives a frame of 810x635 at (100, 200). Without the property the borders
    // count as 0.
    if (ext.size() == 4) l = float(ext[0]), r = float(ext[1]), t = float(ext[2]), b = float(ext[3]);
    return Bounds{{float(rx) - l, float(ry) - t}, {float(a.width) + l + r, float(a.height) + t + b}};
}

Result<CompanionSpot> CompanionWindow::place(float left) {
    // Cleared before the geometry is read, so a change from here on raises a new call. Clearing it
    // at the end would swallow a change that came in between.
    pending_.store(false);
    X& x = *x_;
    ::Display* d = x.requests;
    auto frame = main_frame();
    if (!frame) return std::unexpected(frame.error());
    XWindowAttributes main_attributes{}, her{};
    if (!x.checked([&] {
            XGetWindowAttributes(d, options_.main, &main_attributes);
            XGetWindowAttributes(d, options_.window, &her);
        }))
        return fail("desktop: the main window cannot be read");

    // The monitor that holds most of the frame, else the whole screen.
    Bounds screen{{0, 0}, {float(DisplayWidth(d, DefaultScreen(d))), float(DisplayHeight(d, DefaultScreen(d)))}};
    Bounds monitor = screen;
    if (x.randr) {
        int n = 0;
        XRRMonitorInfo* monitors = XRRGetMonitors(d, x.root, True, &n);
        float best = 0;
        for (int i = 0; i < n; ++i) {
            Bounds m{{float(monitors[i].x), float(monitors[i].y)},
                     {float(monitors[i].width), float(monitors[i].height)}};
            Bounds overlap = m.intersect(*frame);
            float area = overlap.size.width * overlap.size.height;
            // The first monitor is taken whatever its overlap, so a frame that lies on none of
            // them still gets a monitor. A later one must cover strictly more: 180000 square
            // pixels on the first and 300000 on the second choose the second.
            if (area > best || i == 0) best = std::max(best, area), monitor = m;
        }
        if (monitors) XRRFreeMonitors(monitors);
    }
    Bounds area = monitor;
    std::vector<long> desktops = cardinals(d, x.root, x.workarea, 4 * 64);
    std::vector<long> current = cardinals(d, x.root, x.current_desktop, 1);
    size_t index = current.empty() ? 0 : size_t(std::max(current[0], 0L));
    // The property holds four numbers for each desktop, so desktop 2 starts at item 8 and needs at
    // least 12 items. With a shorter list the whole monitor serves as the area.
    if (desktops.size() >= 4 * (index + 1)) {
        const long* w = &desktops[4 * index];
        Bounds work{{float(w[0]), float(w[1])}, {float(w[2]), float(w[3])}};
        // The work area is one rectangle over all monitors, so it is cut to the chosen one. Two
        // 1920x1080 monitors side by side with a work area of (0, 30) 3840x1050 leave (1920, 30)
        // 1920x1050 on the right one.
        Bounds inside = work.intersect(monitor);
        if (!inside.empty()) area = inside;
    }

    CompanionSpot spot = companion_spot(*frame, area, left, {float(her.width), float(her.height)});
    const bool main_shown = main_attributes.map_state == IsViewable;
    // The move is sent before the map, so the companion does not first appear at its old place.
    XMoveWindow(d, options_.window, int(std::lround(spot.origin.x)), int(std::lround(spot.origin.y)));
    if (main_shown && her.map_state == IsUnmapped) XMapWindow(d, options_.window);
    if (!main_shown && her.map_state != IsUnmapped) XUnmapWindow(d, options_.window);
    if (main_shown) {
        // A window manager keeps a transient above its main window; without
        // one she is stacked right above it here (with one, the main window
        // is no sibling of hers and the request fails harmlessly).
        x.checked([&] {
            XWindowChanges above{};
            above.sibling = options_.main;
            above.stack_mode = Above;
            XConfigureWindow(d, options_.window, CWSibling | CWStackMode, &above);
        });
    }
    // Placing is rare (the main window moved): waiting for the server keeps
    // what others read of her window in step with what was asked.
    XSync(d, False);
    return spot;
}

Result<float> CompanionWindow::pointer_x() const {
    ::Display* d = x_->requests;
    Window root = None, child = None;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned int mask = 0;
    if (!XQueryPointer(d, x_->root, &root, &child, &rx, &ry, &wx, &wy, &mask))
        return fail("desktop: the pointer is on another screen");
    return float(rx);
}

Result<float> CompanionWindow::screen_x(float x) const {
    ::Display* d = x_->requests;
    Window child = None;
    int rx = 0, ry = 0;
    // The server is asked for the window's present origin, because a window manager may have put
    // it elsewhere than place asked. With the origin at 780, an x of 12.5 gives 792.5.
    if (!XTranslateCoordinates(d, options_.window, x_->root, 0, 0, &rx, &ry, &child))
        return fail("desktop: the companion is on another screen");
    return float(rx) + x;
}

Result<bool> CompanionWindow::left_button_held() const {
    ::Display* d = x_->requests;
    Window root = None, child = None;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned int mask = 0;
    if (!XQueryPointer(d, x_->root, &root, &child, &rx, &ry, &wx, &wy, &mask))
        return fail("desktop: the pointer is on another screen");
    return (mask & Button1Mask) != 0;
}

// The server clears a selection when its owner exits, so the answer follows a compositor that
// stops or starts between calls.
bool CompanionWindow::compositor_running() const { return XGetSelectionOwner(x_->requests, x_->cm_selection) != None; }

void CompanionWindow::shape(const FrameAlpha* frame) {
    if (!x_->shape_extension) return;
    ::Display* d = x_->requests;
    if (!frame) {
        if (!is_shaped_) return;
        // Setting a mask of None removes the bounding shape, which gives the window its full
        // rectangle back.
        XShapeCombineMask(d, options_.window, ShapeBounding, 0, 0, None, ShapeSet);
        XFlush(d);
        is_shaped_ = false;
        shaped_.clear();
        return;
    }
    // Half-covered edge pixels are kept: without a compositor they show
    // darkened, and dropping them would fray the outline more.
    std::vector<ShapeRect> rects = covered_rects(frame->alpha, frame->width, frame->height, 96);
    // is_shaped_ is kept apart from the list because a fully transparent frame gives an empty list
    // that is still a shape, and it must be sent the first time.
    if (is_shaped_ && rects == shaped_) return;
    std::vector<XRectangle> xr;
    xr.reserve(rects.size());
    // X rectangles have 16-bit fields. Without the clamp an x of 40000 would wrap to -25536.
    for (const ShapeRect& r : rects)
        xr.push_back({short(std::clamp(r.x, -32768, 32767)), short(std::clamp(r.y, -32768, 32767)),
                      static_cast<unsigned short>(std::min(r.width, 65535u)),
                      static_cast<unsigned short>(std::min(r.height, 65535u))});
    XShapeCombineRectangles(d, options_.window, ShapeBounding, 0, 0, xr.data(), int(xr.size()), ShapeSet, Unsorted);
    // Requests wait in Xlib's buffer until something sends them, and no reply is read here that
    // would do so.
    XFlush(d);
    shaped_ = std::move(rects);
    is_shaped_ = true;
}

}  // namespace ui::desktop
