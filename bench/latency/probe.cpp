// Key-to-pixels latency of one terminal window on an X server, as a person
// feels it: a synthetic key press (XTest) at an empty shell prompt, then the
// screen is read back (MIT-SHM, or XGetImage without it) around the cursor
// until its pixels change. The key's release follows the change, as a typist's
// would, and a BackSpace then restores the prompt before the next sample.
// Pixels that change by themselves (an animated status mark) are found by
// watching the window before typing and are left out, so that only the echo
// counts.
//
//   latency_probe WINDOW type SAMPLES [SEED]
//   latency_probe WINDOW page SECONDS
//
// WINDOW is the window's id (decimal or 0x hex). `type` writes its samples to
// standard output, one per line: milliseconds ("timeout" for a key whose
// pixels never came) and the press's wall-clock time in microseconds; they are spaced by random pauses of 40 to 90 ms
// so that they do not lock to a terminal's frame timer. `page` presses space every 5 ms (in a pager) and writes how
// many different pictures a band across the window showed per second. What the probe found goes to standard error.
//
// Built and run by bench/latency.sh; not part of the project's build.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
};

// Reads rectangles of the root window, which under Xvfb is exactly what is on screen.
class Grabber {
public:
    explicit Grabber(Display* d) : d_(d), root_(DefaultRootWindow(d)) {
        int major = 0, minor = 0;
        Bool pixmaps = False;
        shm_ = XShmQueryVersion(d_, &major, &minor, &pixmaps) == True;
    }
    ~Grabber() { release(); }
    Grabber(const Grabber&) = delete;
    Grabber& operator=(const Grabber&) = delete;

    bool shared() const { return shm_; }

    // The pixels of `r` (32-bit rows packed), or nothing when the server refused.
    bool grab(const Rect& r, std::vector<uint32_t>& out) {
        if (shm_) return grab_shared(r, out);
        XImage* image = XGetImage(d_, root_, r.x, r.y, unsigned(r.w), unsigned(r.h), AllPlanes, ZPixmap);
        if (!image) return false;
        copy(image, r, out);
        XDestroyImage(image);
        return true;
    }

private:
    bool grab_shared(const Rect& r, std::vector<uint32_t>& out) {
        if (!image_ || image_->width != r.w || image_->height != r.h) {
            release();
            Visual* visual = DefaultVisual(d_, DefaultScreen(d_));
            int depth = DefaultDepth(d_, DefaultScreen(d_));
            image_ =
                XShmCreateImage(d_, visual, unsigned(depth), ZPixmap, nullptr, &info_, unsigned(r.w), unsigned(r.h));
            if (!image_) {
                shm_ = false;
                return grab(r, out);
            }
            info_.shmid =
                shmget(IPC_PRIVATE, size_t(image_->bytes_per_line) * size_t(image_->height), IPC_CREAT | 0600);
            info_.shmaddr = image_->data = static_cast<char*>(shmat(info_.shmid, nullptr, 0));
            info_.readOnly = False;
            XShmAttach(d_, &info_);
            XSync(d_, False);
            shmctl(info_.shmid, IPC_RMID, nullptr);  // gone once both sides detach
        }
        if (!XShmGetImage(d_, root_, image_, r.x, r.y, AllPlanes)) return false;
        copy(image_, r, out);
        return true;
    }

    static void copy(XImage* image, const Rect& r, std::vector<uint32_t>& out) {
        out.resize(size_t(r.w) * size_t(r.h));
        for (int y = 0; y < r.h; ++y) {
            uint32_t* row = out.data() + size_t(y) * size_t(r.w);
            if (image->bits_per_pixel == 32) {
                std::memcpy(row, image->data + size_t(y) * size_t(image->bytes_per_line), size_t(r.w) * 4);
                for (int x = 0; x < r.w; ++x) row[x] &= 0xffffff;
            } else {
                for (int x = 0; x < r.w; ++x) row[x] = uint32_t(XGetPixel(image, x, y)) & 0xffffff;
            }
        }
    }

    void release() {
        if (!image_) return;
        XShmDetach(d_, &info_);
        XSync(d_, False);
        shmdt(info_.shmaddr);
        image_->data = nullptr;
        XDestroyImage(image_);
        image_ = nullptr;
    }

    Display* d_;
    Window root_;
    bool shm_ = false;
    XImage* image_ = nullptr;
    XShmSegmentInfo info_{};
};

class Keyboard {
public:
    explicit Keyboard(Display* d) : d_(d) {}
    void press(KeySym sym) { send(sym, True); }
    void release(KeySym sym) { send(sym, False); }
    void tap(KeySym sym) {
        press(sym);
        release(sym);
    }

private:
    void send(KeySym sym, Bool down) {
        XTestFakeKeyEvent(d_, XKeysymToKeycode(d_, sym), down, CurrentTime);
        XFlush(d_);
    }
    Display* d_;
};

// Pixels that change on their own (a status animation, a clock) whatever is
// typed: one flag per pixel of a rectangle, set where the probe saw a change
// while nothing was typed. They are left out of every comparison, so that the
// probe sees the echo and not the animation next to it.
using Restless = std::vector<uint8_t>;

// The flags of `whole` that fall inside `r`.
Restless crop(const Restless& restless, const Rect& whole, const Rect& r) {
    Restless out(size_t(r.w) * size_t(r.h), 0);
    for (int y = 0; y < r.h; ++y)
        for (int x = 0; x < r.w; ++x)
            out[size_t(y) * size_t(r.w) + size_t(x)] =
                restless[size_t(r.y - whole.y + y) * size_t(whole.w) + size_t(r.x - whole.x + x)];
    return out;
}

// Whether `a` and `b` hold the same pixels where the screen holds still.
bool same(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, const Restless& restless) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && !restless[i]) return false;
    return true;
}

// Waits until `r` shows `want` (or, with `differ`, anything but `want`); the
// time it took, or nothing at the deadline.
std::optional<double> wait_for(Grabber& g, const Rect& r, const std::vector<uint32_t>& want, const Restless& restless,
                               bool differ, double deadline_ms, Clock::time_point t0) {
    std::vector<uint32_t> now;
    for (;;) {
        if (!g.grab(r, now)) return std::nullopt;
        double t = ms_since(t0);
        if (!same(now, want, restless) == differ) return t;
        if (t > deadline_ms) return std::nullopt;
    }
}

// Waits until `r` holds still for `quiet_ms`; returns its pixels then.
std::vector<uint32_t> settle(Grabber& g, const Rect& r, const Restless& restless, double quiet_ms, double deadline_ms) {
    std::vector<uint32_t> last, now;
    g.grab(r, last);
    auto start = Clock::now(), still = start;
    while (ms_since(still) < quiet_ms && ms_since(start) < deadline_ms) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        g.grab(r, now);
        if (!same(now, last, restless)) still = Clock::now();
        last.swap(now);
    }
    return last;
}

// The pixels of `r` that change while nothing is typed, watched for `ms`.
Restless restless_pixels(Grabber& g, const Rect& r, double ms) {
    Restless restless(size_t(r.w) * size_t(r.h), 0);
    std::vector<uint32_t> first, now;
    g.grab(r, first);
    const auto start = Clock::now();
    while (ms_since(start) < ms) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        g.grab(r, now);
        for (size_t i = 0; i < now.size(); ++i)
            if (now[i] != first[i]) restless[i] = 1;
    }
    return restless;
}

// The smallest rectangle holding every pixel that differs where the screen
// holds still, in `r`'s coordinates.
std::optional<Rect> changed(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, const Restless& restless,
                            const Rect& r) {
    int x0 = r.w, y0 = r.h, x1 = -1, y1 = -1;
    for (int y = 0; y < r.h; ++y)
        for (int x = 0; x < r.w; ++x) {
            size_t i = size_t(y) * size_t(r.w) + size_t(x);
            if (a[i] == b[i] || restless[i]) continue;
            x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        }
    if (x1 < 0) return std::nullopt;
    return Rect{r.x + x0, r.y + y0, x1 - x0 + 1, y1 - y0 + 1};
}

int fail(const char* what) {
    std::fprintf(stderr, "probe: %s\n", what);
    return 1;
}

// Samples of key-to-pixels latency, one line each on standard output.
int type_samples(Grabber& grabber, Keyboard& keys, const Rect& whole, int samples, unsigned seed) {
    // What moves by itself is watched first and left out from then on: a
    // status animation elsewhere in the window is not the echo.
    const Restless restless = restless_pixels(grabber, whole, 1500);
    const size_t moving = size_t(std::count(restless.begin(), restless.end(), uint8_t{1}));
    // Where the echo shows: type one character, see what changes, take it back.
    const std::vector<uint32_t> before = settle(grabber, whole, restless, 400, 5000);
    keys.tap(XK_x);
    // The echo's frame may come later than a quiet spell of settle's (software
    // OpenGL on a loaded machine): wait for the first change, then for the rest.
    if (!wait_for(grabber, whole, before, restless, true, 10000, Clock::now()))
        return fail("typing changed nothing in the window within 10 s");
    const std::vector<uint32_t> typed = settle(grabber, whole, restless, 400, 5000);
    auto spot = changed(before, typed, restless, whole);
    if (!spot) return fail("typing changed nothing in the window");
    keys.tap(XK_BackSpace);
    // The cursor cell and the character's: a margin of one line height around
    // them catches glyphs of any shape, and stays clear of the rest of the screen.
    const int margin = spot->h;
    Rect area{std::max(whole.x, spot->x - margin), std::max(whole.y, spot->y - 2), 0, 0};
    area.w = std::min(whole.x + whole.w, spot->x + spot->w + margin) - area.x;
    area.h = std::min(whole.y + whole.h, spot->y + spot->h + 2) - area.y;
    const Restless still = crop(restless, whole, area);
    std::vector<uint32_t> prompt = settle(grabber, area, still, 400, 5000);
    std::fprintf(stderr, "probe: the echo changes %dx%d at %d,%d; watching %dx%d at %d,%d\n", spot->w, spot->h,
                 spot->x - whole.x, spot->y - whole.y, area.w, area.h, area.x - whole.x, area.y - whole.y);
    if (moving)
        std::fprintf(stderr, "probe: %zu pixels of the window change by themselves, %zu of them watched; left out\n",
                     moving, size_t(std::count(still.begin(), still.end(), uint8_t{1})));

    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> pause(40, 90);
    static constexpr KeySym kLetters[] = {XK_a, XK_b, XK_c, XK_d, XK_e, XK_f, XK_g, XK_h, XK_i, XK_j, XK_k, XK_l, XK_m,
                                          XK_n, XK_o, XK_p, XK_q, XK_r, XK_s, XK_t, XK_u, XK_v, XK_w, XK_x, XK_y, XK_z};
    std::uniform_int_distribution<size_t> letter(0, std::size(kLetters) - 1);
    int lost = 0;
    for (int i = 0; i < samples; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(pause(rng)));
        KeySym key = kLetters[letter(rng)];
        const auto wall = std::chrono::system_clock::now();
        auto t0 = Clock::now();
        keys.press(key);
        std::optional<double> took = wait_for(grabber, area, prompt, still, true, 2000, t0);
        keys.release(key);
        // The press's wall-clock time lets a log of the terminal's be laid beside it.
        const long long wall_us =
            std::chrono::duration_cast<std::chrono::microseconds>(wall.time_since_epoch()).count();
        if (took)
            std::printf("%.3f %lld\n", *took, wall_us);
        else
            std::printf("timeout %lld\n", wall_us);
        std::fflush(stdout);
        keys.tap(XK_BackSpace);
        if (!wait_for(grabber, area, prompt, still, false, 3000, Clock::now())) {
            // The prompt came back looking otherwise (a redraw that moved a
            // pixel): take what it settles at as the prompt from now on.
            prompt = settle(grabber, area, still, 400, 5000);
            if (++lost > 5) return fail("the prompt does not come back after BackSpace");
        }
    }
    return 0;
}

// Pages through a pager with a space every 5 ms, faster than any display
// shows them, for `seconds`; prints how many different pictures a band across
// the middle of the window showed per second.
int page_rate(Grabber& grabber, Keyboard& keys, const Rect& whole, double seconds) {
    const Rect band{whole.x, whole.y + whole.h / 2 - 20, whole.w, 40};
    std::vector<uint32_t> last, now;
    grabber.grab(band, last);
    auto t0 = Clock::now(), next_key = t0;
    long pictures = 0;
    while (ms_since(t0) < seconds * 1000) {
        if (Clock::now() >= next_key) {
            keys.tap(XK_space);
            next_key += std::chrono::milliseconds(5);
        }
        if (!grabber.grab(band, now)) return fail("the screen cannot be read");
        if (now != last) {
            ++pictures;
            last.swap(now);
        }
    }
    std::printf("%.1f\n", double(pictures) / seconds);
    return 0;
}

int run(Display* d, Window window, const std::string& mode, int argc, char** argv) {
    Grabber grabber(d);
    Keyboard keys(d);

    XWindowAttributes a;
    if (!XGetWindowAttributes(d, window, &a)) return fail("no such window");
    int wx = 0, wy = 0;
    Window child = 0;
    XTranslateCoordinates(d, window, DefaultRootWindow(d), 0, 0, &wx, &wy, &child);
    const Rect whole{wx, wy, a.width, a.height};
    std::fprintf(stderr, "probe: window 0x%lx, %dx%d at %d,%d, reading with %s\n", window, a.width, a.height, wx, wy,
                 grabber.shared() ? "MIT-SHM" : "XGetImage");

    // Keys go to the window with the input focus; the pointer goes inside too
    // for terminals that follow it.
    XRaiseWindow(d, window);
    XSetInputFocus(d, window, RevertToParent, CurrentTime);
    XTestFakeMotionEvent(d, DefaultScreen(d), wx + a.width / 2, wy + a.height / 2, CurrentTime);
    XSync(d, False);

    if (mode == "type")
        return type_samples(grabber, keys, whole, std::atoi(argv[3]),
                            argc > 4 ? unsigned(std::strtoul(argv[4], nullptr, 0)) : 1u);
    if (mode == "page") return page_rate(grabber, keys, whole, std::atof(argv[3]));
    return fail("the mode is type or page");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) return fail("usage: latency_probe WINDOW type SAMPLES [SEED] | WINDOW page SECONDS");
    const Window window = std::strtoul(argv[1], nullptr, 0);
    const std::string mode = argv[2];
    Display* d = XOpenDisplay(nullptr);
    if (!d) return fail("no display");
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(d, &event, &error, &major, &minor)) return fail("the X server has no XTest");
    int status = run(d, window, mode, argc, argv);
    XCloseDisplay(d);
    return status;
}
