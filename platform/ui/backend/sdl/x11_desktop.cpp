/*
 * Reaches past SDL2 to Xlib and GLX. The free functions that take an SDL window work on SDL's own
 * display connection and do nothing, or answer a null, 0, -1 or false, when the window is not on
 * X11. X11Desktop holds a second connection for questions about the screen and for properties of
 * windows named by id; requests on the two connections have no order between them unless one is
 * synced first. X11DesktopOpening makes that object on a thread and hands it over after a join.
 * X11DesktopWatcher keeps a third connection, used by its own thread alone, and sleeps in poll()
 * on it and on an eventfd that its destructor signals.
 */
#include "ui/backend/sdl/x11_desktop.h"

#include <GL/glx.h>
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <errno.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "common/utf8.h"
#include "ui/text/unicode.h"

namespace ui::sdl {

namespace {

// GLX's functions through SDL's OpenGL library, looked up on first use:
// linking libGL (or a loader such as libepoxy) would map it into every
// program, drawing with the CPU too. Null where the library or the function
// is missing.
struct Glx {
    decltype(&::glXQueryExtension) QueryExtension = nullptr;
    decltype(&::glXQueryExtensionsString) QueryExtensionsString = nullptr;
    decltype(&::glXChooseFBConfig) ChooseFBConfig = nullptr;
    decltype(&::glXGetFBConfigAttrib) GetFBConfigAttrib = nullptr;
    decltype(&::glXGetVisualFromFBConfig) GetVisualFromFBConfig = nullptr;
    PFNGLXCREATECONTEXTATTRIBSARBPROC CreateContextAttribsARB = nullptr;
    PFNGLXCOPYSUBBUFFERMESAPROC CopySubBufferMESA = nullptr;

    // The two extension functions are left out on purpose: a driver may lack either and still
    // serve the visual lookup, so their callers test them separately.
    bool usable() const {
        return QueryExtension && QueryExtensionsString && ChooseFBConfig && GetFBConfigAttrib && GetVisualFromFBConfig;
    }
};

Glx load_glx() {
    Glx g;
    // Loading it here is what creating the first OpenGL window would do; the
    // reference taken is kept for the program's life, as the addresses are.
    if (SDL_GL_LoadLibrary(nullptr) != 0) return g;
    // The field's own type gives the cast its target, so each slot takes the function pointer type
    // it was declared with. A name not found leaves null there.
    auto find = [](auto& slot, const char* name) {
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(SDL_GL_GetProcAddress(name));
    };
    find(g.QueryExtension, "glXQueryExtension");
    find(g.QueryExtensionsString, "glXQueryExtensionsString");
    find(g.ChooseFBConfig, "glXChooseFBConfig");
    find(g.GetFBConfigAttrib, "glXGetFBConfigAttrib");
    find(g.GetVisualFromFBConfig, "glXGetVisualFromFBConfig");
    find(g.CreateContextAttribsARB, "glXCreateContextAttribsARB");
    find(g.CopySubBufferMESA, "glXCopySubBufferMESA");
    return g;
}

// Loaded once, even when two threads ask at the same time, as the language guarantees for a local
// static. A failed load is kept as well: the table then stays empty for the program's life and is
// not tried again.
const Glx& glx() {
    static const Glx g = load_glx();
    return g;
}

// Whether the screen's GLX names `extension` in its list of extensions.
bool has_glx_extension(::Display* d, std::string_view extension) {
    if (!glx().usable()) return false;
    const char* list = glx().QueryExtensionsString(d, DefaultScreen(d));
    if (!list) return false;
    // Whole names are compared, since a plain search would also find a name that is only the start
    // of a longer one. With "GLX_A GLX_AB", asking for "GLX_AB" fails on the first token, drops
    // its 5 characters and the space, then matches the rest, where find() gives npos and substr()
    // takes everything left.
    for (std::string_view rest(list); !rest.empty();) {
        const size_t end = rest.find(' ');
        if (rest.substr(0, end) == extension) return true;
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return false;
}

}  // namespace

// The fallback flag is set only when a see-through window was asked for and no visual exists for
// it; an opaque window ignores `argb_visual` even when there is one.
VisualChoice choose_visual(WindowBackground background, std::optional<VisualId> argb_visual) {
    if (background == WindowBackground::Opaque) return {};
    if (!argb_visual) return {std::nullopt, true};
    return {argb_visual, false};
}

unsigned long x11_window_of(SDL_Window* window) {
    SDL_SysWMinfo info;
    // SDL fills the struct only when the caller has first stated the version it was compiled with.
    // The subsystem must be checked before `info.info.x11` is read, as that is one member of a
    // union over all video drivers.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
    return info.info.x11.window;
}

// Repairs invalid UTF-8, composes, then maps code point by code point. "e" with U+0301 becomes
// U+00E9 and so the single byte 0xE9, while "€" (U+20AC) becomes "?". If composing fails, the
// repaired text is used as it is.
std::string latin1_title(std::string_view title) {
    const std::string valid = common::utf8::lossy(title);
    const std::string composed = unicode::composed(valid).value_or(valid);
    std::string out;
    out.reserve(composed.size());
    std::size_t pos = 0;
    while (const auto c = common::utf8::next(composed, pos)) {
        // Latin-1 byte values equal the code points, so the cast loses nothing in these two
        // ranges. The gaps, below 0x20 and from 0x7F to 0x9F, are control characters; a tab or
        // line break therefore ends up as "?".
        if ((*c >= 0x20 && *c < 0x7F) || (*c >= 0xA0 && *c <= 0xFF)) {
            out.push_back(static_cast<char>(*c));
            continue;
        }
        const int8_t category = unicode::category(*c);
        if (category == U_NON_SPACING_MARK || category == U_ENCLOSING_MARK) continue;
        out.push_back('?');
    }
    return out;
}

void set_x11_title(SDL_Window* window, std::string_view title) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    ::Display* d = info.info.x11.display;
    const ::Window w = info.info.x11.window;
    // UTF8_STRING must hold valid UTF-8, so the repair comes before both forms are made. The
    // lengths passed below count bytes, without a terminating null.
    const std::string utf8 = common::utf8::lossy(title);
    const std::string latin1 = latin1_title(utf8);
    XChangeProperty(d, w, XInternAtom(d, "_NET_WM_NAME", False), XInternAtom(d, "UTF8_STRING", False), 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(utf8.data()),
                    static_cast<int>(utf8.size()));
    XChangeProperty(d, w, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(latin1.data()), static_cast<int>(latin1.size()));
    XFlush(d);
}

int x11_connection_of(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return -1;
    return ConnectionNumber(info.info.x11.display);
}

// Walks the GL configurations until one has exactly the visual asked for and yields a context.
// Null means that the extension is missing, that no double-buffered configuration with 8 bits of
// alpha has this visual, or that every attempt failed. The caller owns the context.
void* create_gl_context_for_visual(SDL_Window* window, VisualId visual) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
    ::Display* d = info.info.x11.display;
    // Both tests are needed: GLX may hand out an address for a function that the driver does not
    // support, so a non-null pointer alone proves nothing.
    if (!has_glx_extension(d, "GLX_ARB_create_context_profile") || !glx().CreateContextAttribsARB) return nullptr;
    const int attributes[] = {GLX_X_RENDERABLE,
                              True,
                              GLX_DRAWABLE_TYPE,
                              GLX_WINDOW_BIT,
                              GLX_RENDER_TYPE,
                              GLX_RGBA_BIT,
                              GLX_DOUBLEBUFFER,
                              True,
                              GLX_ALPHA_SIZE,
                              8,
                              None};
    int count = 0;
    GLXFBConfig* configs = glx().ChooseFBConfig(d, DefaultScreen(d), attributes, &count);
    GLXContext context = nullptr;
    // Several configurations can share one visual, so a failed creation moves on to the next
    // instead of giving up.
    for (int i = 0; i < count && !context; ++i) {
        int id = 0;
        if (glx().GetFBConfigAttrib(d, configs[i], GLX_VISUAL_ID, &id) != Success || VisualId(id) != visual) continue;
        const int context_attributes[] = {
            GLX_CONTEXT_MAJOR_VERSION_ARB,    3,   GLX_CONTEXT_MINOR_VERSION_ARB, 3, GLX_CONTEXT_PROFILE_MASK_ARB,
            GLX_CONTEXT_CORE_PROFILE_BIT_ARB, None};
        // The null is the share list: the context shares no textures or buffers with another. True
        // asks for direct rendering.
        context = glx().CreateContextAttribsARB(d, configs[i], nullptr, True, context_attributes);
    }
    if (configs) XFree(configs);
    return context;
}

bool gl_copy_sub_buffer_offered(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    ::Display* d = info.info.x11.display;
    return has_glx_extension(d, "GLX_MESA_copy_sub_buffer") && glx().CopySubBufferMESA;
}

// Tests the pointer but not the extension list, so call it only once gl_copy_sub_buffer_offered()
// has said yes for the window.
void gl_copy_sub_buffer(SDL_Window* window, int x, int y, int width, int height) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    if (!glx().CopySubBufferMESA) return;
    glx().CopySubBufferMESA(info.info.x11.display, info.info.x11.window, x, y, width, height);
}

namespace {

// The length limit counts 32-bit units: 1 << 18 is 262144 of them, 1048576 bytes, and longer text
// is cut there. A property that is missing or of another type gives none, while one that exists
// but is empty gives an empty string.
std::optional<std::string> read_resources(::Display* d) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    // The database is text of a few kilobytes; a megabyte bounds a hostile one.
    if (XGetWindowProperty(d, DefaultRootWindow(d), XA_RESOURCE_MANAGER, 0, 1 << 18, False, XA_STRING, &type, &format,
                           &items, &after, &data) != Success)
        return std::nullopt;
    std::optional<std::string> out;
    if (data && type == XA_STRING && format == 8) out = std::string(reinterpret_cast<const char*>(data), items);
    if (data) XFree(data);
    return out;
}

}  // namespace

// Each cached visual has a flag beside it because an empty optional is also an answer: without the
// flag, a screen with no such visual would be searched again on every call.
struct X11Desktop::Impl {
    ::Display* display = nullptr;
    Atom cm_selection = None;
    Window claim_window = None;
    bool visual_looked_up = false;
    std::optional<VisualId> argb;
    bool plain_visual_looked_up = false;
    std::optional<VisualId> plain_argb;
};

std::unique_ptr<X11Desktop> X11Desktop::open(const char* display_name) {
    ::Display* d = XOpenDisplay(display_name);
    if (!d) return nullptr;
    // make_unique cannot reach the private constructor. Once `display` is set below, the
    // destructor closes the connection.
    std::unique_ptr<X11Desktop> out(new X11Desktop());
    out->impl_ = std::make_unique<Impl>();
    out->impl_->display = d;
    // For screen 0 the name is "_NET_WM_CM_S0". Passing False creates the atom if nobody has yet,
    // so the selection can be asked about before any compositor has started.
    std::string name = "_NET_WM_CM_S" + std::to_string(DefaultScreen(d));
    out->impl_->cm_selection = XInternAtom(d, name.c_str(), False);
    return out;
}

X11Desktop::~X11Desktop() {
    if (!impl_) return;
    // Must come before the connection closes. Destroying the window also gives up the selection if
    // it still owns it.
    if (impl_->claim_window != None) XDestroyWindow(impl_->display, impl_->claim_window);
    XCloseDisplay(impl_->display);
}

bool X11Desktop::compositor_running() const { return XGetSelectionOwner(impl_->display, impl_->cm_selection) != None; }

// Keeps two separate answers. The CPU path returns before any GLX call, so a program that draws
// without OpenGL never loads the library through here.
std::optional<VisualId> X11Desktop::argb_visual(bool for_gl) {
    if (!for_gl) {
        if (!impl_->plain_visual_looked_up) {
            impl_->plain_visual_looked_up = true;
            XVisualInfo vi{};
            if (XMatchVisualInfo(impl_->display, DefaultScreen(impl_->display), 32, TrueColor, &vi))
                impl_->plain_argb = vi.visualid;
        }
        return impl_->plain_argb;
    }
    if (impl_->visual_looked_up) return impl_->argb;
    impl_->visual_looked_up = true;
    ::Display* d = impl_->display;
    int screen = DefaultScreen(d);
    // Of the GL configurations with an alpha channel, one whose visual has
    // depth 32: the compositor reads its alpha; the depth 24 ones it ignores.
    const int attributes[] = {GLX_X_RENDERABLE,
                              True,
                              GLX_DRAWABLE_TYPE,
                              GLX_WINDOW_BIT,
                              GLX_RENDER_TYPE,
                              GLX_RGBA_BIT,
                              GLX_DOUBLEBUFFER,
                              True,
                              GLX_RED_SIZE,
                              8,
                              GLX_GREEN_SIZE,
                              8,
                              GLX_BLUE_SIZE,
                              8,
                              GLX_ALPHA_SIZE,
                              8,
                              None};
    int count = 0;
    GLXFBConfig* configs = nullptr;
    int glx_error = 0, glx_event = 0;
    // QueryExtension asks whether this server speaks GLX at all; if not, `configs` stays null,
    // `count` stays 0 and the loop is skipped.
    if (glx().usable() && glx().QueryExtension(d, &glx_error, &glx_event))
        configs = glx().ChooseFBConfig(d, screen, attributes, &count);
    for (int i = 0; i < count && !impl_->argb; ++i) {
        XVisualInfo* vi = glx().GetVisualFromFBConfig(d, configs[i]);
        if (!vi) continue;
        if (vi->depth == 32 && vi->c_class == TrueColor) impl_->argb = vi->visualid;
        XFree(vi);
    }
    if (configs) XFree(configs);
    // Without a GL configuration that fits, any depth 32 visual is taken. Nothing ties it to a GL
    // configuration, so create_gl_context_for_visual() may still answer null for it.
    if (!impl_->argb) {
        XVisualInfo vi{};
        if (XMatchVisualInfo(d, screen, 32, TrueColor, &vi)) impl_->argb = vi.visualid;
    }
    return impl_->argb;
}

std::optional<std::string> X11Desktop::resources() const { return read_resources(impl_->display); }

// Zero is what x11_window_of() gives for a window that is not on X11, so it is answered here
// without asking the server.
int X11Desktop::window_depth(unsigned long window) const {
    XWindowAttributes a{};
    if (window == 0 || !XGetWindowAttributes(impl_->display, window, &a)) return -1;
    return a.depth;
}

// The image fetched is 1 by 1 with its corner at x, y, which is why the pixel is then read at 0,
// 0.
std::optional<uint32_t> X11Desktop::window_pixel(unsigned long window, int x, int y) const {
    XImage* image = XGetImage(impl_->display, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return std::nullopt;
    uint32_t pixel = uint32_t(XGetPixel(image, 0, 0));
    XDestroyImage(image);
    return pixel;
}

// One window is made on the first claim and reused by later ones. The sync returns after the
// server has handled the claim, so other connections that ask afterwards see it.
void X11Desktop::claim_compositor_selection() {
    ::Display* d = impl_->display;
    if (impl_->claim_window == None)
        impl_->claim_window = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(d, impl_->cm_selection, impl_->claim_window, CurrentTime);
    XSync(d, False);
}

void X11Desktop::release_compositor_selection() {
    ::Display* d = impl_->display;
    // Gives up the selection only while our window owns it, so a compositor that took it over
    // keeps it. If nothing was claimed and nobody owns it, both sides are None and the call
    // changes nothing.
    if (XGetSelectionOwner(d, impl_->cm_selection) == impl_->claim_window)
        XSetSelectionOwner(d, impl_->cm_selection, None, CurrentTime);
    XSync(d, False);
}

// Marking both lookups as done keeps argb_visual() from replacing the value. Passing none makes
// the screen look as if it had no such visual.
void X11Desktop::override_argb_visual(std::optional<VisualId> visual) {
    impl_->visual_looked_up = true;
    impl_->argb = visual;
    impl_->plain_visual_looked_up = true;
    impl_->plain_argb = visual;
}

void X11Desktop::set_window_class(unsigned long window, const std::string& instance, const std::string& class_name) {
    if (window == 0) return;
    XClassHint hint{};
    // XClassHint has non-const fields, but XSetClassHint only reads the strings.
    hint.res_name = const_cast<char*>(instance.c_str());
    hint.res_class = const_cast<char*>(class_name.c_str());
    XSetClassHint(impl_->display, window, &hint);
    // SDL maps the window on its own connection next: the hint must be there first.
    XSync(impl_->display, False);
}

namespace {
constexpr const char* kBlurBehind = "_KDE_NET_WM_BLUR_BEHIND_REGION";
}  // namespace

bool X11Desktop::blur_behind_offered() const {
    ::Display* d = impl_->display;
    // True asks for the atom only if it exists. None then means no client has ever named it on
    // this server, so no property can bear it and the list need not be fetched.
    Atom atom = XInternAtom(d, kBlurBehind, True);
    if (atom == None) return false;
    int count = 0;
    Atom* properties = XListProperties(d, DefaultRootWindow(d), &count);
    bool found = false;
    for (int i = 0; i < count && !found; ++i) found = properties[i] == atom;
    if (properties) XFree(properties);
    return found;
}

void X11Desktop::set_blur_behind(unsigned long window, bool on) {
    if (window == 0) return;
    ::Display* d = impl_->display;
    Atom atom = XInternAtom(d, kBlurBehind, False);
    if (on) {
        // The property is written with no items: its presence is the request. has_blur_behind()
        // therefore looks at the type, which is None only when the property is absent, and not at
        // the item count.
        XChangeProperty(d, window, atom, XA_CARDINAL, 32, PropModeReplace, nullptr, 0);
    } else {
        XDeleteProperty(d, window, atom);
    }
    XFlush(d);
}

bool X11Desktop::has_blur_behind(unsigned long window) const {
    ::Display* d = impl_->display;
    Atom atom = XInternAtom(d, kBlurBehind, True);
    if (atom == None || window == 0) return false;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    bool present = XGetWindowProperty(d, window, atom, 0, 16, False, AnyPropertyType, &type, &format, &items, &after,
                                      &data) == Success &&
                   type != None;
    if (data) XFree(data);
    return present;
}

void X11Desktop::offer_blur_behind(bool offered) {
    ::Display* d = impl_->display;
    Atom atom = XInternAtom(d, kBlurBehind, False);
    if (offered) {
        XChangeProperty(d, DefaultRootWindow(d), atom, XA_CARDINAL, 32, PropModeReplace, nullptr, 0);
    } else {
        XDeleteProperty(d, DefaultRootWindow(d), atom);
    }
    // Waits for the server, unlike the flush in set_blur_behind(), so that a check made on another
    // connection right after sees the change.
    XSync(d, False);
}

X11DesktopOpening::X11DesktopOpening(const char* display_name) {
    // Xlib makes itself thread-safe on the first connection opened; done here,
    // before two threads open connections at once.
    XInitThreads();
    // Copied because the thread may read the name after the caller's string is gone. Null stays
    // distinct from a name, as XOpenDisplay takes it to mean the DISPLAY variable.
    std::optional<std::string> name = display_name ? std::optional<std::string>(display_name) : std::nullopt;
    thread_ =
        std::thread([this, name = std::move(name)] { desktop_ = X11Desktop::open(name ? name->c_str() : nullptr); });
}

// A std::thread destroyed while joinable ends the program, so the join is needed even when nobody
// called take().
X11DesktopOpening::~X11DesktopOpening() {
    if (thread_.joinable()) thread_.join();
}

// The join is what makes `desktop_` fit to read without a lock, as the thread writes it. A second
// call finds nothing to join and returns null.
std::unique_ptr<X11Desktop> X11DesktopOpening::take() {
    if (thread_.joinable()) thread_.join();
    return std::move(desktop_);
}

// Null means only that the eventfd could not be made. A display that cannot be opened is found
// later, on the thread, which then ends without calling either function.
std::unique_ptr<X11DesktopWatcher> X11DesktopWatcher::start(const char* display_name,
                                                            std::function<void(std::string)> changed,
                                                            std::function<void(bool)> compositor) {
    common::UniqueFd stop(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!stop) return nullptr;
    std::unique_ptr<X11DesktopWatcher> w(new X11DesktopWatcher());
    w->stop_fd_ = std::move(stop);
    w->changed_ = std::move(changed);
    w->compositor_ = std::move(compositor);
    // The connection and its round trips are made on the watcher's thread:
    // the window waits for none of them.
    std::optional<std::string> name = display_name ? std::optional<std::string>(display_name) : std::nullopt;
    // Started last, once every member the thread reads is in place. The raw pointer stays valid
    // because the object lives on the heap and its destructor joins the thread.
    w->thread_ = std::thread([p = w.get(), name = std::move(name)] {
        ::Display* d = XOpenDisplay(name ? name->c_str() : nullptr);
        if (!d) return;
        p->watch(d);
        XCloseDisplay(d);
    });
    return w;
}

// The eventfd is never read, so it stays readable: a stop sent while a callback runs is still seen
// at the next poll(). The join waits for that callback, so the watcher must not be destroyed from
// inside one.
X11DesktopWatcher::~X11DesktopWatcher() {
    uint64_t one = 1;
    if (stop_fd_) (void)!write(stop_fd_.get(), &one, sizeof one);
    if (thread_.joinable()) thread_.join();
}

void X11DesktopWatcher::watch(void* display) {
    ::Display* d = static_cast<::Display*>(display);
    XSelectInput(d, DefaultRootWindow(d), PropertyChangeMask);
    std::string cm = "_NET_WM_CM_S" + std::to_string(DefaultScreen(d));
    const Atom cm_selection = XInternAtom(d, cm.c_str(), False);
    // The server assigns XFixes its event numbers, so they are known only as an offset from this
    // base. At -1 compositors are not followed, which also keeps an empty `compositor_` from being
    // called, as `owner_changed` can then never be set.
    int fixes_event_base = -1, fixes_error = 0;
    if (compositor_ && XFixesQueryExtension(d, &fixes_event_base, &fixes_error)) {
        // Ownership can end without a new owner being set: a compositor that exits or crashes
        // shows up as its window destroyed or its connection closed.
        XFixesSelectSelectionInput(d, DefaultRootWindow(d), cm_selection,
                                   XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask |
                                       XFixesSelectionClientCloseNotifyMask);
    } else {
        fixes_event_base = -1;
    }
    XFlush(d);
    pollfd fds[2] = {{ConnectionNumber(d), POLLIN, 0}, {stop_fd_.get(), POLLIN, 0}};
    // The window read both before these subscriptions went in; what changed in
    // between is not lost, as the first round reports both as they stand (a
    // report of what the window already knows changes nothing).
    bool changed = true, owner_changed = fixes_event_base >= 0;
    // Each round empties the event queue into two flags, reports what they say, and sleeps only
    // when Xlib holds nothing more. Both callbacks run on this thread.
    for (;;) {
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type == PropertyNotify && e.xproperty.atom == XA_RESOURCE_MANAGER) changed = true;
            if (fixes_event_base >= 0 && e.type == fixes_event_base + XFixesSelectionNotify &&
                reinterpret_cast<XFixesSelectionNotifyEvent&>(e).selection == cm_selection)
                owner_changed = true;
        }
        // Events only say that something changed; the text is read afresh here. If the property
        // was deleted there is nothing to read, and `changed_` is not called.
        if (changed && changed_)
            if (auto r = read_resources(d)) changed_(std::move(*r));
        // The owner as it is now: a burst of changes reports once.
        if (owner_changed) compositor_(XGetSelectionOwner(d, cm_selection) != None);
        changed = owner_changed = false;
        // The reads above wait for their replies, and take in whatever the
        // server sent before them: that is in Xlib's queue now, out of sight of
        // the wait on the socket.
        if (XPending(d) > 0) continue;
        // A signal only sends the loop round again: poll() then leaves `revents` as they were,
        // zero or values that already passed the two checks below.
        if (poll(fds, 2, -1) < 0 && errno != EINTR) return;
        if (fds[1].revents) return;
        if (fds[0].revents & (POLLERR | POLLHUP)) return;
    }
}

}  // namespace ui::sdl
