// A real window on the X server of the test run (xvfb-run): it opens, draws a
// frame, receives a key sent by xdotool, and closes through its hook.

#include "ui/backend/sdl/sdl_platform.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ui/app/test_app.h"
#include "ui/app/windows.h"
#include "ui/backend/display_turn.h"
#include "ui/backend/kept_contents.h"
#include "ui/backend/sdl/sdl_window.h"
#include "ui/element/div.h"
#include "ui/element/uniform_list.h"
#include "ui/element/window.h"
#include "ui/gpu/scene.h"

// After the program's headers: Xlib defines names such as None as macros.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

extern char** environ;

namespace ui::sdl {
namespace {

// Runs a program from an argument list and waits for it; its exit status.
int run(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Pumps the platform's events until `done` holds or `limit` has passed.
template <class Done>
void pump_until(SdlPlatform& p, Done done, std::chrono::milliseconds limit) {
    for (const auto until = std::chrono::steady_clock::now() + limit;
         !done() && std::chrono::steady_clock::now() < until;) {
        p.pump();
        SDL_Delay(1);
    }
}

// Runs the xdotool `commands` (key, keydown, keyup...) on the window titled
// `title` once it has the focus, until `all_seen` holds. A window beside this
// one may take the keyboard between the focus and the keys, or between a
// modifier and its key: they are sent again, up to four times, `clear`
// forgetting what came before each. False when xdotool could not reach the
// window.
bool xdotool_until(SdlPlatform& p, const std::string& title, const std::vector<std::string>& commands,
                   const std::function<void()>& clear, const std::function<bool()>& all_seen) {
    std::vector<std::string> args{"xdotool", "search", "--sync", "--name", title, "windowfocus", "--sync"};
    args.insert(args.end(), commands.begin(), commands.end());
    for (int attempt = 0; attempt < 4 && !all_seen(); ++attempt) {
        clear();
        if (run(args) != 0) return false;
        pump_until(p, all_seen, std::chrono::seconds(10));
    }
    return true;
}

// Types `chords` with xdotool, `delay` ms apart, as xdotool_until does.
bool type_until(SdlPlatform& p, const std::string& title, const std::vector<std::string>& chords, int delay,
                const std::function<void()>& clear, const std::function<bool()>& all_seen) {
    std::vector<std::string> commands{"key", "--delay", std::to_string(delay)};
    commands.insert(commands.end(), chords.begin(), chords.end());
    return xdotool_until(p, title, commands, clear, all_seen);
}

// Fills the window with one colour at each frame it asks for.
void fill_each_frame(PlatformWindow& w) {
    w.on_request_frame([&w] {
        Scene scene(w.content_size(), w.scale_factor());
        scene.fill({{0, 0}, w.content_size()}, Rgba::hex(0x336699ff));
        EXPECT_TRUE(w.draw(scene));
    });
}

TEST(SdlWindow, OpensDrawsTakesAKeyAndCloses) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "DISPLAY is not set (run the suite under xvfb-run)";
    // The keyboard focus is the whole display's: other test processes that type wait their turn.
    const test::DisplayTurn turn(std::getenv("DISPLAY"));
    auto platform = SdlPlatform::create();
    ASSERT_TRUE(platform) << platform.error().alternate();
    auto& p = **platform;
    auto opened = p.open_window(WindowOptions{.title = "nuvo-smoke", .size = {320, 200}, .min_size = Size{100, 100}});
    ASSERT_TRUE(opened) << opened.error().alternate();
    PlatformWindow& w = **opened;

    int frames = 0;
    std::vector<std::string> keys;
    w.on_request_frame([&] {
        Scene scene(w.content_size(), w.scale_factor());
        scene.fill({{0, 0}, w.content_size()}, Rgba::hex(0x336699ff));
        scene.fill({{20, 20}, {100, 60}}, Rgba::hex(0xff0000ff), Corners::all(8));
        EXPECT_TRUE(w.draw(scene));
        ++frames;
    });
    w.on_input([&](const PlatformInput& in) {
        if (const auto* k = std::get_if<KeyDownEvent>(&in)) keys.push_back(k->keystroke.to_string());
        return true;
    });
    bool allow_close = false;
    w.on_should_close([&] { return allow_close; });

    pump_until(
        p, [&] { return frames > 0; }, std::chrono::seconds(30));
    EXPECT_GE(frames, 1);
    EXPECT_EQ(w.content_size(), (Size{320, 200}));

    // Tests running beside this one open windows on the same display and may
    // take the keyboard between the focus and the key, or between Ctrl and B;
    // what reached this window was then not the whole chord, so it is sent
    // again (a few times at most).
    auto chord = [&] { return std::find(keys.begin(), keys.end(), "ctrl-b") != keys.end(); };
    for (int attempt = 0; attempt < 4 && !chord(); ++attempt) {
        if (run({"xdotool", "search", "--sync", "--name", "nuvo-smoke", "windowfocus", "--sync", "key", "--delay", "0",
                 "ctrl+b"}) != 0)
            GTEST_SKIP() << "xdotool could not reach the window";
        pump_until(p, chord, std::chrono::seconds(10));
    }
    if (!chord() && !w.is_active()) GTEST_SKIP() << "another window kept the keyboard focus";
    EXPECT_TRUE(chord()) << "keys seen: " << ::testing::PrintToString(keys);

    w.request_close();
    EXPECT_TRUE(w.is_visible());  // the hook said no
    allow_close = true;
    w.request_close();
    EXPECT_FALSE(w.is_visible());
}

// Alt and AltGr from real X key events. Alt types nothing of its own: its key
// comes with Alt among the modifiers, and the key's own text. AltGr
// (ISO_Level3_Shift, and Mode_switch), which SDL takes for the right Alt,
// types characters and is no Alt.
TEST(SdlWindow, AltIsAltAndAltGrIsNot) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "DISPLAY is not set (run the suite under xvfb-run)";
    // The keyboard focus is the whole display's: other test processes that type wait their turn.
    const test::DisplayTurn turn(std::getenv("DISPLAY"));
    {
        // xdotool holds AltGr through the modifier the keyboard map binds it to.
        ::Display* d = XOpenDisplay(nullptr);
        ASSERT_NE(d, nullptr);
        const bool bound =
            XkbKeysymToModifiers(d, XK_ISO_Level3_Shift) != 0 && XkbKeysymToModifiers(d, XK_Mode_switch) != 0;
        XCloseDisplay(d);
        if (!bound) GTEST_SKIP() << "the keyboard map binds no modifier to AltGr";
    }
    auto platform = SdlPlatform::create();
    ASSERT_TRUE(platform) << platform.error().alternate();
    auto& p = **platform;
    auto opened = p.open_window(WindowOptions{.title = "nuvo-alt", .size = {160, 100}});
    ASSERT_TRUE(opened) << opened.error().alternate();
    PlatformWindow& w = **opened;
    fill_each_frame(w);
    std::vector<KeyDownEvent> keys;
    w.on_input([&](const PlatformInput& in) {
        if (const auto* k = std::get_if<KeyDownEvent>(&in)) keys.push_back(*k);
        return true;
    });
    // Keys typed by tests beside this one into the focused window may come
    // too: only these keys without Control count.
    auto typed = [&](const std::string& name) {
        std::vector<KeyDownEvent> found;
        for (const KeyDownEvent& k : keys)
            if (k.keystroke.key == name && !k.keystroke.modifiers.control) found.push_back(k);
        return found;
    };
    auto all_seen = [&] { return !typed("b").empty() && !typed("e").empty() && !typed("f").empty(); };
    if (!type_until(
            p, "nuvo-alt", {"alt+b", "ISO_Level3_Shift+e", "Mode_switch+f"}, 0, [&] { keys.clear(); }, all_seen))
        GTEST_SKIP() << "xdotool could not reach the window";
    if (!all_seen() && !w.is_active()) GTEST_SKIP() << "another window kept the keyboard focus";
    ASSERT_TRUE(all_seen()) << "keys seen: " << keys.size();
    const auto alt_b = typed("b");
    EXPECT_TRUE(std::any_of(alt_b.begin(), alt_b.end(),
                            [](const KeyDownEvent& k) {
                                return k.keystroke.modifiers.alt && k.alt.left &&
                                       k.keystroke.key_char == std::optional<std::string>("b");
                            }))
        << "no Alt+B with its text b among " << alt_b.size() << " B keys";
    for (const char* name : {"e", "f"}) {
        for (const KeyDownEvent& k : typed(name)) {
            EXPECT_FALSE(k.keystroke.modifiers.alt) << k.keystroke.to_string();
            EXPECT_EQ(k.alt, AltKeys{});
        }
    }
}

// What Shift makes of a key, from real X key events: the keyboard map's
// second level of the key, whatever modifiers are held, where no text tells
// it (Control and Alt type none the terminal uses), on key-downs and key-ups.
TEST(SdlWindow, AKeyComesWithWhatShiftMakesOfIt) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "DISPLAY is not set (run the suite under xvfb-run)";
    // The keyboard focus is the whole display's: other test processes that type wait their turn.
    const test::DisplayTurn turn(std::getenv("DISPLAY"));
    {
        ::Display* d = XOpenDisplay(nullptr);
        ASSERT_NE(d, nullptr);
        const KeyCode one = XKeysymToKeycode(d, XK_1);
        const KeyCode comma = XKeysymToKeycode(d, XK_comma);
        const bool us = one != 0 && comma != 0 && XkbKeycodeToKeysym(d, one, 0, 1) == XK_exclam &&
                        XkbKeycodeToKeysym(d, comma, 0, 1) == XK_less;
        XCloseDisplay(d);
        if (!us) GTEST_SKIP() << "the keyboard map has no US digits and punctuation";
    }
    auto platform = SdlPlatform::create();
    ASSERT_TRUE(platform) << platform.error().alternate();
    auto& p = **platform;
    auto opened = p.open_window(WindowOptions{.title = "nuvo-shifted", .size = {160, 100}});
    ASSERT_TRUE(opened) << opened.error().alternate();
    PlatformWindow& w = **opened;
    fill_each_frame(w);
    struct Seen {
        Keystroke keystroke;
        std::optional<std::string> shifted;
        bool down;
    };
    std::vector<Seen> keys;
    w.on_input([&](const PlatformInput& in) {
        if (const auto* k = std::get_if<KeyDownEvent>(&in)) keys.push_back({k->keystroke, k->key_shifted, true});
        if (const auto* k = std::get_if<KeyUpEvent>(&in)) keys.push_back({k->keystroke, k->key_shifted, false});
        return true;
    });
    // Each key pressed with Control or Alt, released.
    auto seen = [&](const std::string& name, bool down) {
        return std::any_of(keys.begin(), keys.end(), [&](const Seen& k) {
            const Modifiers& m = k.keystroke.modifiers;
            return k.keystroke.key == name && k.down == down && (!down || (m.shift && (m.control || m.alt)));
        });
    };
    auto all_seen = [&] { return seen("1", true) && seen("1", false) && seen(",", true) && seen(",", false); };
    if (!type_until(
            p, "nuvo-shifted", {"alt+shift+1", "ctrl+shift+comma", "ctrl+alt+shift+1", "alt+shift+comma"}, 0,
            [&] { keys.clear(); }, all_seen))
        GTEST_SKIP() << "xdotool could not reach the window";
    if (!all_seen() && !w.is_active()) GTEST_SKIP() << "another window kept the keyboard focus";
    ASSERT_TRUE(all_seen()) << "keys seen: " << keys.size();
    for (const Seen& k : keys) {
        SCOPED_TRACE(k.keystroke.to_string() + (k.down ? " down" : " up"));
        if (k.keystroke.key == "1") {
            EXPECT_EQ(k.shifted, std::optional<std::string>("!"));
        } else if (k.keystroke.key == ",") {
            EXPECT_EQ(k.shifted, std::optional<std::string>("<"));
        }
    }
}

// The test's own connection to the display.
struct XDisplay {
    ::Display* d = XOpenDisplay(nullptr);
    ~XDisplay() {
        if (d) XCloseDisplay(d);
    }
};

// Lock modifiers (of `mask`) that a test sets, left as they were found
// whatever the test comes to.
struct HeldLocks {
    ::Display* d;
    unsigned mask;
    unsigned found;
    void set(unsigned locked) const {
        XkbLockModifiers(d, XkbUseCoreKbd, mask, locked);
        XSync(d, False);
    }
    ~HeldLocks() { set(found); }
};

// The keypad's keys from real X key events, named by the keysym the server
// gives them under Num Lock: with it off the 5 is Begin ("begin") and the 7
// Home, with Control or Shift too, Shift being their modifier; with it on
// they are the digits they type, and Shift still makes the 5 Begin. Every
// one is marked as the keypad's.
TEST(SdlWindow, TheKeypadsKeysAreNamedByNumLock) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "DISPLAY is not set (run the suite under xvfb-run)";
    // The keyboard focus and the Num Lock are the whole display's: other test processes that type wait their turn.
    const test::DisplayTurn turn(std::getenv("DISPLAY"));
    const XDisplay x;
    ::Display* d = x.d;
    ASSERT_NE(d, nullptr);
    const unsigned num_lock = XkbKeysymToModifiers(d, XK_Num_Lock);
    const KeyCode five = XKeysymToKeycode(d, XK_KP_Begin);
    if (num_lock == 0 || five == 0 || XKeysymToKeycode(d, XK_KP_5) != five || XKeysymToKeycode(d, XK_KP_Home) == 0)
        GTEST_SKIP() << "the keyboard map has no Num Lock modifier or no keypad 5 with Begin";
    XkbStateRec state{};
    ASSERT_EQ(XkbGetState(d, XkbUseCoreKbd, &state), Success);
    const HeldLocks lock{d, num_lock, state.locked_mods & num_lock};

    auto platform = SdlPlatform::create();
    ASSERT_TRUE(platform) << platform.error().alternate();
    auto& p = **platform;
    auto opened = p.open_window(WindowOptions{.title = "nuvo-keypad", .size = {160, 100}});
    ASSERT_TRUE(opened) << opened.error().alternate();
    PlatformWindow& w = **opened;
    fill_each_frame(w);
    std::vector<KeyDownEvent> keys;
    w.on_input([&](const PlatformInput& in) {
        if (const auto* k = std::get_if<KeyDownEvent>(&in)) keys.push_back(*k);
        return true;
    });
    // Presses `pressed` under the lock until every keystroke of `expected`
    // came, in its text form, and each from the keypad.
    auto check = [&](bool num_lock_on, std::vector<std::string> pressed, const std::vector<std::string>& expected) {
        SCOPED_TRACE(num_lock_on ? "Num Lock on" : "Num Lock off");
        lock.set(num_lock_on ? num_lock : 0);
        auto seen = [&](const std::string& want) {
            return std::any_of(keys.begin(), keys.end(),
                               [&](const KeyDownEvent& k) { return k.keystroke.to_string() == want; });
        };
        auto all_seen = [&] { return std::all_of(expected.begin(), expected.end(), seen); };
        // The chords a little apart: typed with no pause, one here came with
        // the modifier of the chord before it too.
        if (!type_until(
                p, "nuvo-keypad", pressed, 30, [&] { keys.clear(); }, all_seen))
            return false;
        if (!all_seen() && !w.is_active()) return false;
        for (const std::string& want : expected) {
            EXPECT_TRUE(seen(want)) << want << " not among " << keys.size() << " keys";
            for (const KeyDownEvent& k : keys) {
                if (k.keystroke.to_string() == want) {
                    EXPECT_TRUE(k.keypad) << want;
                }
            }
        }
        return true;
    };
    if (!check(false, {"KP_Begin", "ctrl+KP_Begin", "shift+KP_Begin", "ctrl+shift+KP_Begin", "KP_Home"},
               {"begin", "ctrl-begin", "shift-begin", "ctrl-shift-begin", "home"}))
        GTEST_SKIP() << "xdotool could not reach the window, or another window kept the keyboard focus";
    if (!check(true, {"KP_Begin", "shift+KP_Begin", "KP_Home"}, {"5", "shift-begin", "7"}))
        GTEST_SKIP() << "xdotool could not reach the window, or another window kept the keyboard focus";
}

// The locks as the server applied them to each key reach its events, a lock
// set by another client too, which SDL never saw a key for. The keypad's 7
// pressed with Shift under Num Lock comes as Home and, let go after Shift,
// goes up as 7: its press and its release tell the same physical key.
TEST(SdlWindow, AKeyTellsTheLocksAndItsPhysicalKey) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "DISPLAY is not set (run the suite under xvfb-run)";
    // The keyboard focus and the locks are the whole display's: other test processes that type wait their turn.
    const test::DisplayTurn turn(std::getenv("DISPLAY"));
    const XDisplay x;
    ::Display* d = x.d;
    ASSERT_NE(d, nullptr);
    const unsigned num_lock = XkbKeysymToModifiers(d, XK_Num_Lock);
    const unsigned caps_lock = XkbKeysymToModifiers(d, XK_Caps_Lock);
    const KeyCode seven = XKeysymToKeycode(d, XK_KP_Home);
    if (num_lock == 0 || caps_lock == 0 || seven == 0 || XKeysymToKeycode(d, XK_KP_7) != seven)
        GTEST_SKIP() << "the keyboard map has no Num Lock or Caps Lock modifier, or no keypad 7 with Home";
    XkbStateRec state{};
    ASSERT_EQ(XkbGetState(d, XkbUseCoreKbd, &state), Success);
    const HeldLocks locks{d, num_lock | caps_lock, state.locked_mods & (num_lock | caps_lock)};

    auto platform = SdlPlatform::create();
    ASSERT_TRUE(platform) << platform.error().alternate();
    auto& p = **platform;
    auto opened = p.open_window(WindowOptions{.title = "nuvo-locks", .size = {160, 100}});
    ASSERT_TRUE(opened) << opened.error().alternate();
    PlatformWindow& w = **opened;
    fill_each_frame(w);
    std::vector<KeyDownEvent> downs;
    std::vector<KeyUpEvent> ups;
    w.on_input([&](const PlatformInput& in) {
        if (const auto* k = std::get_if<KeyDownEvent>(&in)) downs.push_back(*k);
        if (const auto* k = std::get_if<KeyUpEvent>(&in)) ups.push_back(*k);
        return true;
    });
    auto clear = [&] {
        downs.clear();
        ups.clear();
    };
    auto down_of = [&](const std::string& keystroke) -> const KeyDownEvent* {
        for (const KeyDownEvent& k : downs)
            if (k.keystroke.to_string() == keystroke) return &k;
        return nullptr;
    };
    // xdotool may let a chord's modifiers go before its key: a release is found by the key alone.
    auto up_of = [&](const std::string& key) -> const KeyUpEvent* {
        for (const KeyUpEvent& k : ups)
            if (k.keystroke.key == key) return &k;
        return nullptr;
    };
    const std::string unreachable = "xdotool could not reach the window, or another window kept the keyboard focus";

    // Each lock alone, both and neither, set from outside: the keypad's 4
    // (Left without Num Lock) with Control, which SDL types no text for.
    struct Case {
        unsigned locked;
        const char* key;
    };
    const Case cases[] = {{num_lock, "4"}, {caps_lock, "left"}, {num_lock | caps_lock, "4"}, {0, "left"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key + std::string(c.locked & num_lock ? ", Num Lock" : "") +
                     (c.locked & caps_lock ? ", Caps Lock" : ""));
        locks.set(c.locked);
        const std::string keystroke = std::string("ctrl-") + c.key;
        auto seen = [&] { return down_of(keystroke) != nullptr && up_of(c.key) != nullptr; };
        if (!type_until(p, "nuvo-locks", {"ctrl+KP_Left"}, 30, clear, seen) || (!seen() && !w.is_active()))
            GTEST_SKIP() << unreachable;
        ASSERT_TRUE(seen());
        EXPECT_EQ(down_of(keystroke)->num_lock, (c.locked & num_lock) != 0);
        EXPECT_EQ(down_of(keystroke)->caps_lock, (c.locked & caps_lock) != 0);
        EXPECT_EQ(up_of(c.key)->num_lock, (c.locked & num_lock) != 0);
        EXPECT_EQ(up_of(c.key)->caps_lock, (c.locked & caps_lock) != 0);
    }

    locks.set(num_lock);
    auto seen = [&] { return down_of("shift-home") != nullptr && up_of("7") != nullptr; };
    if (!xdotool_until(p, "nuvo-locks",
                       {"keydown", "shift", "sleep", "0.03", "keydown", "KP_Home", "sleep", "0.03", "keyup", "shift",
                        "sleep", "0.03", "keyup", "KP_Home"},
                       clear, seen) ||
        (!seen() && !w.is_active()))
        GTEST_SKIP() << unreachable;
    ASSERT_TRUE(seen());
    const KeyDownEvent& pressed = *down_of("shift-home");
    const KeyUpEvent& released = *up_of("7");
    EXPECT_TRUE(pressed.keypad);
    EXPECT_TRUE(released.keypad);
    ASSERT_TRUE(pressed.code.has_value());
    EXPECT_EQ(released.code, pressed.code);
}

// A text property of a window: the name of its type and its bytes; none
// when the window lacks it.
std::optional<std::pair<std::string, std::string>> text_property(::Display* d, ::Window w, const char* name) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, XInternAtom(d, name, False), 0, 1 << 16, False, AnyPropertyType, &type, &format,
                           &count, &after, &data) != Success ||
        type == 0) {
        if (data) XFree(data);
        return std::nullopt;
    }
    char* type_name = XGetAtomName(d, type);
    std::pair<std::string, std::string> out{type_name ? type_name : "",
                                            std::string(reinterpret_cast<char*>(data), count)};
    if (type_name) XFree(type_name);
    XFree(data);
    return out;
}

// What a window manager reads of a window's title: _NET_WM_NAME holds it
// whole in UTF-8, combining marks and all, and WM_NAME, which managers
// without the EWMH names read as Latin-1, a form Latin-1 can hold.
TEST(SdlWindow, TitlesReachTheWindowManagerWhole) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "DISPLAY is not set (run the suite under xvfb-run)";
    auto platform = SdlPlatform::create();
    ASSERT_TRUE(platform) << platform.error().alternate();
    auto& p = **platform;
    auto opened = p.open_window(WindowOptions{.title = "nuvo-titles", .size = {160, 100}});
    ASSERT_TRUE(opened) << opened.error().alternate();
    PlatformWindow& w = **opened;
    ::Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    const ::Window xid = w.x11_window();
    ASSERT_NE(xid, 0U);

    struct Case {
        const char* name;
        std::string title;
        std::string latin1;
    };
    const Case cases[] = {
        {"plain", "build", "build"},
        {"a combining mark", "x\u0301y", "xy"},
        {"a mark that composes", "cafe\u0301", "caf\xe9"},
        {"Latin-1 and beyond", "na\u00efve \u65e5\u672c \U0001F600", "na\xefve ?? ?"},
        {"control pictures", "a\u241bb", "a?b"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w.set_title(c.title);
        const std::pair<std::string, std::string> utf8{"UTF8_STRING", c.title};
        const std::pair<std::string, std::string> latin1{"STRING", c.latin1};
        // The title is written on SDL's connection; this one may read before the server took it.
        pump_until(
            p,
            [&] { return text_property(d, xid, "_NET_WM_NAME") == utf8 && text_property(d, xid, "WM_NAME") == latin1; },
            std::chrono::seconds(30));
        EXPECT_EQ(text_property(d, xid, "_NET_WM_NAME"), utf8);
        EXPECT_EQ(text_property(d, xid, "WM_NAME"), latin1);
    }
    XCloseDisplay(d);
}

TEST(SdlWindow, AnotherWindowsAnimationDoesNotHoldBackAFrame) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "DISPLAY is not set (run the suite under xvfb-run)";
    auto platform = SdlPlatform::create();
    ASSERT_TRUE(platform) << platform.error().alternate();
    auto& p = **platform;
    struct Drawn {
        PlatformWindow* window = nullptr;
        int frames = 0;
    };
    Drawn animated, quiet;
    for (Drawn* d : {&animated, &quiet}) {
        auto opened = p.open_window(WindowOptions{.title = "nuvo-pacing", .size = {160, 100}});
        ASSERT_TRUE(opened) << opened.error().alternate();
        d->window = opened->release();
        d->window->on_request_frame([d] {
            Scene scene(d->window->content_size(), d->window->scale_factor());
            scene.fill({{0, 0}, d->window->content_size()}, Rgba::hex(0x336699ff));
            EXPECT_TRUE(d->window->draw(scene));
            ++d->frames;
        });
    }
    std::unique_ptr<PlatformWindow> own_animated(animated.window), own_quiet(quiet.window);
    for (int i = 0; i < 200 && (animated.frames == 0 || quiet.frames == 0); ++i) p.pump();
    ASSERT_GE(quiet.frames, 1);
    // Both quiet for longer than a frame's period: a pump after the wait draws nothing.
    bool settled = false;
    for (int i = 0; i < 50 && !settled; ++i) {
        const int a = animated.frames, q = quiet.frames;
        SDL_Delay(40);
        p.pump();
        settled = a == animated.frames && q == quiet.frames;
    }
    ASSERT_TRUE(settled) << "the windows kept drawing frames nobody asked for";
    // One window draws a frame of its animation.
    const int animated_before = animated.frames, quiet_before = quiet.frames;
    animated.window->request_frame();
    p.pump();
    ASSERT_EQ(animated.frames, animated_before + 1);
    ASSERT_EQ(quiet.frames, quiet_before);
    // The other window's frame, asked for right after, is drawn at once.
    quiet.window->request_frame();
    p.pump();
    EXPECT_EQ(quiet.frames, quiet_before + 1);
}

struct ImeLog : PlatformInputHandler {
    std::vector<std::string> log;
    Bounds caret{{10.5f, 20}, {2, 16}};
    void replace_text_in_range(std::optional<ByteRange>, std::string_view text) override {
        log.push_back("commit " + std::string(text));
    }
    void replace_and_mark_text_in_range(std::optional<ByteRange> range, std::string_view text,
                                        std::optional<ByteRange> selected) override {
        std::string s = "mark " + std::string(text);
        if (range) s += " replacing";
        if (selected) s += " " + std::to_string(selected->start) + ".." + std::to_string(selected->end);
        log.push_back(s);
    }
    void unmark_text() override { log.push_back("unmark"); }
    std::optional<Bounds> caret_bounds() override { return caret; }
};

// Input-method events as SDL delivers them (pushed into its queue here) reach
// the window's input handler; the caret goes to SDL for the candidate window.
TEST(SdlWindow, CompositionAndCommitReachTheInputHandler) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "DISPLAY is not set (run the suite under xvfb-run)";
    auto platform = SdlPlatform::create();
    ASSERT_TRUE(platform) << platform.error().alternate();
    auto& p = **platform;
    auto opened = p.open_window(WindowOptions{.title = "nuvo-ime", .size = {200, 100}});
    ASSERT_TRUE(opened) << opened.error().alternate();
    auto& w = static_cast<SdlWindow&>(**opened);
    w.on_request_frame([&] {
        Scene scene(w.content_size(), w.scale_factor());
        EXPECT_TRUE(w.draw(scene));
    });
    auto ime = std::make_shared<ImeLog>();
    w.set_input_handler(ime);
    const uint32_t id = SDL_GetWindowID(w.sdl_window());

    auto editing = [&](const char* text, int start, int length) {
        SDL_Event e{};
        e.type = SDL_TEXTEDITING;
        e.edit.windowID = id;
        SDL_strlcpy(e.edit.text, text, sizeof(e.edit.text));
        e.edit.start = start;
        e.edit.length = length;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    };
    auto editing_ext = [&](const std::string& text, int start, int length) {
        SDL_Event e{};
        e.type = SDL_TEXTEDITING_EXT;
        e.editExt.windowID = id;
        e.editExt.text = SDL_strdup(text.c_str());
        e.editExt.start = start;
        e.editExt.length = length;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    };
    auto commit = [&](const char* text) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = id;
        SDL_strlcpy(e.text.text, text, sizeof(e.text.text));
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    };
    // "にほ" then "にほん" with the last character selected, a long composition,
    // a cancelled one, and a commit. Selections come in characters, go out in bytes.
    editing("にほ", 2, 0);
    editing("にほん", 2, 1);
    std::string long_text(40, 'a');
    long_text += "é";
    editing_ext(long_text, 40, 1);
    editing("", 0, 0);
    commit("日本");
    // Another window's events do not reach this one.
    SDL_Event other{};
    other.type = SDL_TEXTINPUT;
    other.text.windowID = id + 1000;
    SDL_strlcpy(other.text.text, "x", sizeof(other.text.text));
    SDL_PushEvent(&other);
    for (int i = 0; i < 20 && ime->log.size() < 5; ++i) p.pump();
    EXPECT_EQ(ime->log, (std::vector<std::string>{"mark にほ 6..6", "mark にほん 6..9", "mark " + long_text + " 40..42",
                                                  "unmark", "commit 日本"}));

    // The caret rectangle, in window pixels, follows each frame while the window has the keyboard.
    w.activate();
    for (int i = 0; i < 1000 && !w.is_active(); ++i) {
        p.pump();
        SDL_Delay(2);
    }
    if (!w.is_active()) GTEST_SKIP() << "the window did not get the keyboard focus";
    ime->caret = Bounds{{30, 40}, {2, 18}};
    const float k = p.desktop_scale();
    const SdlWindow::TextInputRect want{int(std::lround(30 * k)), int(std::lround(40 * k)), int(std::lround(2 * k)),
                                        int(std::lround(18 * k))};
    // Tests running beside this one open windows on the same display and may
    // take the keyboard meanwhile; the window asks for it back.
    for (int i = 0; i < 200 && w.text_input_rect() != want; ++i) {
        if (!w.is_active()) w.activate();
        w.request_frame();
        p.pump();
        SDL_Delay(2);
    }
    if (w.text_input_rect() != want && !w.is_active()) GTEST_SKIP() << "another window kept the keyboard focus";
    EXPECT_EQ(w.text_input_rect(), want);
}

// The wheel as X reports its buttons 4 and 5 (SDL's y of 1 and -1, pushed into
// SDL's queue here), from SDL's event to the offsets of a scrolling div and of
// a uniform list in an element window: towards the user goes on towards the
// end of each, as the terminal's scrollback does, and away comes back.
TEST(SdlWindow, TheWheelTowardsTheUserScrollsADivAndAListTowardsTheirEnds) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "DISPLAY is not set (run the suite under xvfb-run)";
    auto platform = SdlPlatform::create();
    ASSERT_TRUE(platform) << platform.error().alternate();
    auto& p = **platform;
    headless::TestApp t;
    ScrollHandle box;
    UniformListScrollHandle rows;
    auto opened = open_window(t.app(), p, WindowOptions{.title = "nuvo-wheel", .size = {200, 100}}, [&](Window& w) {
        w.set_root([&](Window&, App&) -> AnyElement {
            return div()
                .flex()
                .size_full()
                .child(
                    div().id("box").w(px(100)).h_full().flex().flex_col().overflow_y_scroll().track_scroll(box).child(
                        div().h(px(1000)).flex_shrink_0()))
                .child(uniform_list("rows", 100,
                                    [](size_t begin, size_t end, Window&, App&) {
                                        std::vector<AnyElement> out;
                                        for (size_t i = begin; i < end; ++i) out.push_back(div().h(px(20)));
                                        return out;
                                    })
                           .w(px(100))
                           .h_full()
                           .track_scroll(rows));
        });
    });
    ASSERT_TRUE(opened) << opened.error().alternate();
    Window& window = **opened;
    auto& sdl = static_cast<SdlWindow&>(*window.platform_window());
    pump_until(
        p, [&] { return box.max_offset().height > 0 && rows.base().max_offset().height > 0; },
        std::chrono::seconds(30));
    ASSERT_GT(box.max_offset().height, 0) << "no frame was drawn";

    // SDL's pointer is in window pixels, the desktop's scale of the element window's.
    const float k = p.desktop_scale();
    auto turn = [&](float x, int notches) {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.windowID = SDL_GetWindowID(sdl.sdl_window());
        e.wheel.y = notches;
        e.wheel.preciseY = static_cast<float>(notches);
        e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        e.wheel.mouseX = static_cast<int>(std::lround(x * k));
        e.wheel.mouseY = static_cast<int>(std::lround(50 * k));
        ASSERT_EQ(SDL_PushEvent(&e), 1);
        for (int i = 0; i < 20; ++i) p.pump();
    };
    struct Case {
        const char* name;
        float x;
        std::function<float()> offset;
    };
    const Case cases[] = {
        {"a scrolling div", 50, [&] { return box.offset().y; }},
        {"a uniform list", 150, [&] { return rows.base().offset().y; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        turn(c.x, -1);
        EXPECT_LT(c.offset(), 0) << "a notch towards the user goes on towards the end";
        const float one = c.offset();
        turn(c.x, -2);
        EXPECT_FLOAT_EQ(c.offset(), 3 * one);
        turn(c.x, 3);
        EXPECT_EQ(c.offset(), 0) << "notches away from the user come back to the start";
    }
}

// A notch of the wheel moves a scroll area three lines of the text it shows,
// as the terminal moves three rows: lines of the div's own text (12 px), and
// of the text the list stands in (10 px), from SDL's event to the offsets.
TEST(SdlWindow, ANotchScrollsThreeLinesOfTheAreasText) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "DISPLAY is not set (run the suite under xvfb-run)";
    auto platform = SdlPlatform::create();
    ASSERT_TRUE(platform) << platform.error().alternate();
    auto& p = **platform;
    headless::TestApp t;
    ScrollHandle box;
    UniformListScrollHandle rows;
    auto opened = open_window(t.app(), p, WindowOptions{.title = "nuvo-notch", .size = {200, 100}}, [&](Window& w) {
        w.set_root([&](Window&, App&) -> AnyElement {
            return div()
                .flex()
                .size_full()
                .child(div()
                           .id("box")
                           .w(px(100))
                           .h_full()
                           .flex()
                           .flex_col()
                           .line_height(px(12))
                           .overflow_y_scroll()
                           .track_scroll(box)
                           .child(div().h(px(1000)).flex_shrink_0()))
                .child(div().w(px(100)).h_full().line_height(px(10)).child(
                    uniform_list("rows", 100,
                                 [](size_t begin, size_t end, Window&, App&) {
                                     std::vector<AnyElement> out;
                                     for (size_t i = begin; i < end; ++i) out.push_back(div().h(px(20)));
                                     return out;
                                 })
                        .size_full()
                        .track_scroll(rows)));
        });
    });
    ASSERT_TRUE(opened) << opened.error().alternate();
    Window& window = **opened;
    auto& sdl = static_cast<SdlWindow&>(*window.platform_window());
    pump_until(
        p, [&] { return box.max_offset().height > 0 && rows.base().max_offset().height > 0; },
        std::chrono::seconds(30));
    ASSERT_GT(box.max_offset().height, 0) << "no frame was drawn";

    const float k = p.desktop_scale();
    auto turn = [&](float x, float notches) {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.windowID = SDL_GetWindowID(sdl.sdl_window());
        e.wheel.y = static_cast<Sint32>(notches);
        e.wheel.preciseY = notches;
        e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        e.wheel.mouseX = static_cast<int>(std::lround(x * k));
        e.wheel.mouseY = static_cast<int>(std::lround(50 * k));
        ASSERT_EQ(SDL_PushEvent(&e), 1);
        for (int i = 0; i < 20; ++i) p.pump();
    };
    struct Case {
        const char* name;
        float x;
        float line;
        std::function<float()> offset;
    };
    const Case cases[] = {
        {"a scrolling div, in its own text", 50, 12, [&] { return box.offset().y; }},
        {"a uniform list, in the text around it", 150, 10, [&] { return rows.base().offset().y; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        turn(c.x, -1);
        EXPECT_FLOAT_EQ(c.offset(), -3 * c.line);
        // A wheel that reports half notches moves half as far.
        turn(c.x, -0.5f);
        EXPECT_FLOAT_EQ(c.offset(), -4.5f * c.line);
    }
}

// A window opened with a frame interval starts its frames no closer together
// than that, however often it asks, and holds no other window back.
TEST(SdlWindow, AFrameIntervalPacesItsWindowAlone) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "DISPLAY is not set (run the suite under xvfb-run)";
    using Clock = std::chrono::steady_clock;
    constexpr auto kInterval = std::chrono::milliseconds(100);
    auto platform = SdlPlatform::create();
    ASSERT_TRUE(platform) << platform.error().alternate();
    auto& p = **platform;
    auto paced = p.open_window(WindowOptions{.title = "nuvo-paced", .size = {120, 80}, .frame_interval = kInterval});
    auto free = p.open_window(WindowOptions{.title = "nuvo-free", .size = {120, 80}});
    ASSERT_TRUE(paced && free);
    int paced_frames = 0, free_frames = 0;
    // Each frame asks for the next at once, as an animation does.
    auto animate = [](PlatformWindow& w, int& frames) {
        w.on_request_frame([&w, &frames] {
            Scene scene(w.content_size(), w.scale_factor());
            scene.fill({{0, 0}, w.content_size()}, Rgba::hex(0x336699ff));
            EXPECT_TRUE(w.draw(scene));
            ++frames;
            w.request_frame();
        });
        w.request_frame();
    };
    animate(**paced, paced_frames);
    animate(**free, free_frames);
    const auto start = Clock::now();
    while (free_frames < 12 && Clock::now() - start < std::chrono::seconds(60)) {
        p.pump();
        SDL_Delay(1);
    }
    const auto elapsed = Clock::now() - start;
    ASSERT_GE(free_frames, 12);
    EXPECT_GE(paced_frames, 1);
    EXPECT_LE(paced_frames, 1 + int(elapsed / kInterval));
}

// A large window's surface is made, and its memory backed on a thread, as the
// window opens; a resize before the first frame drops that surface. The frame
// is then drawn into the new one, at the new size, and shows.
TEST(SdlWindow, AWindowResizedBeforeItsFirstFrameShowsItAtTheNewSize) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "DISPLAY is not set (run the suite under xvfb-run)";
    auto platform = SdlPlatform::create();
    ASSERT_TRUE(platform) << platform.error().alternate();
    auto& p = **platform;
    auto opened = p.open_window(WindowOptions{.title = "nuvo-resized-first", .size = {1600, 1000}});
    ASSERT_TRUE(opened) << opened.error().alternate();
    PlatformWindow& w = **opened;
    ASSERT_TRUE(test::keep_contents(w.x11_window()));
    int frames = 0;
    w.on_request_frame([&] {
        Scene scene(w.content_size(), w.scale_factor());
        scene.fill({{0, 0}, w.content_size()}, Rgba::hex(0x336699ff));
        EXPECT_TRUE(w.draw(scene));
        ++frames;
    });
    w.resize(Size{400, 300});
    pump_until(
        p,
        [&] {
            return frames > 0 && w.content_size() == Size{400, 300};
        },
        std::chrono::seconds(30));
    ASSERT_GE(frames, 1);
    ASSERT_EQ(w.content_size(), (Size{400, 300}));
    w.request_frame();
    const int drawn = frames;
    pump_until(
        p, [&] { return frames > drawn; }, std::chrono::seconds(30));

    ::Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XSync(display, False);
    XImage* image = XGetImage(display, w.x11_window(), 390, 290, 1, 1, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(XGetPixel(image, 0, 0) & 0xffffff, 0x336699UL);
    XDestroyImage(image);
    XCloseDisplay(display);
}

// Frames drawn by one run of the key-frame scenario below, each counted right
// after the pump that may draw it; `stray` when a key the run did not send
// (xdotool in a test beside this one, typing into the focused window) reached
// the window, which makes its frame counts meaningless.
struct KeyFrameRun {
    bool stray = false;
    int first = 0;         // frames before anything was asked
    int paced = 0;         // after a frame asked for right after the first
    int after_key = 0;     // after the key went down
    int after_second = 0;  // after another frame asked for
    int after_third = 0;   // and one more
};

std::optional<KeyFrameRun> run_key_frames(SdlPlatform& p) {
    auto opened = p.open_window(
        WindowOptions{.title = "nuvo-key-frame", .size = {160, 100}, .frame_interval = std::chrono::seconds(30)});
    EXPECT_TRUE(opened) << opened.error().alternate();
    if (!opened) return std::nullopt;
    auto* w = dynamic_cast<SdlWindow*>(opened->get());
    EXPECT_NE(w, nullptr);
    if (!w) return std::nullopt;
    KeyFrameRun run;
    int frames = 0;
    w->on_request_frame([w, &frames] {
        Scene scene(w->content_size(), w->scale_factor());
        scene.fill({{0, 0}, w->content_size()}, Rgba::hex(0x336699ff));
        EXPECT_TRUE(w->draw(scene));
        ++frames;
    });
    bool sent = false;
    w->on_input([&](const PlatformInput& in) {
        if (const auto* k = std::get_if<KeyDownEvent>(&in); k && !(sent && k->keystroke.key == "a")) run.stray = true;
        return true;
    });
    for (int i = 0; i < 200 && frames == 0; ++i) p.pump();
    run.first = frames;
    w->request_frame();
    p.pump();
    run.paced = frames;

    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.windowID = SDL_GetWindowID(w->sdl_window());
    key.key.keysym.sym = SDLK_a;
    key.key.keysym.scancode = SDL_SCANCODE_A;
    EXPECT_EQ(SDL_PushEvent(&key), 1);
    sent = true;
    p.pump();
    run.after_key = frames;
    w->request_frame();
    p.pump();
    run.after_second = frames;
    w->request_frame();
    p.pump();
    run.after_third = frames;
    return run;
}

// A window paced at a long interval holds a frame asked for right after one it
// drew; a key that goes down in it lets the next frame (the key's echo) start
// at once, and shortly after the key the one after it, but no more. A run that
// a key from elsewhere reached is done again in a new window.
TEST(SdlWindow, TheFirstFrameAfterAKeyIsNotHeldBack) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "DISPLAY is not set (run the suite under xvfb-run)";
    auto platform = SdlPlatform::create();
    ASSERT_TRUE(platform) << platform.error().alternate();
    std::optional<KeyFrameRun> run;
    for (int attempt = 0; attempt < 5 && (!run || run->stray); ++attempt) {
        run = run_key_frames(**platform);
        ASSERT_TRUE(run);
    }
    if (run->stray) GTEST_SKIP() << "keys from other tests kept reaching the window";
    ASSERT_GE(run->first, 1);
    const int drawn = run->first;
    ASSERT_EQ(run->paced, drawn) << "the frame asked for right after one was not paced";
    EXPECT_EQ(run->after_key, drawn + 1) << "the frame asked for before the key waits no longer";
    // The one after it may still be the key's echo (the first frame may have
    // come between the key and the echo), so shortly after the key it goes at
    // once too; whether this one was that quick depends on the machine's
    // speed. After those two, frames are paced again.
    EXPECT_LE(run->after_second, drawn + 2);
    EXPECT_EQ(run->after_third, run->after_second) << "a third frame after one key is paced";
}

// The loop asleep with nothing to draw and no timer wakes for a job another
// thread queues (a session's output), and for an event from the X server.
TEST(SdlWindow, TheSleepingLoopWakesForAJobFromAnotherThreadAndForAKey) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "DISPLAY is not set (run the suite under xvfb-run)";
    // The keyboard focus is the whole display's: other test processes that type wait their turn.
    const test::DisplayTurn turn(std::getenv("DISPLAY"));
    auto platform = SdlPlatform::create();
    ASSERT_TRUE(platform) << platform.error().alternate();
    auto& p = **platform;
    auto opened = p.open_window(WindowOptions{.title = "nuvo-wake", .size = {160, 100}});
    ASSERT_TRUE(opened) << opened.error().alternate();
    PlatformWindow& w = **opened;
    fill_each_frame(w);
    std::vector<std::string> keys;
    w.on_input([&](const PlatformInput& in) {
        if (const auto* k = std::get_if<KeyDownEvent>(&in)) {
            keys.push_back(k->keystroke.to_string());
            p.quit();
        }
        return true;
    });
    auto dispatcher = p.dispatcher();
    bool job_ran = false;
    bool stuck = false;
    std::thread other;
    p.run([&] {
        // Only a stuck loop reaches this; it ends the run so the test fails instead of hanging.
        dispatcher->dispatch_after(std::chrono::seconds(60), [&] {
            stuck = true;
            p.quit();
        });
        other = std::thread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            dispatcher->dispatch_main([&] {
                job_ran = !stuck;
                p.quit();
            });
        });
    });
    other.join();
    EXPECT_TRUE(job_ran) << "the job queued by another thread never woke the loop";

    p.run([&] {
        // The key is sent while the loop sleeps.
        other = std::thread([] {
            (void)run({"xdotool", "search", "--sync", "--name", "nuvo-wake", "windowfocus", "--sync", "key", "--delay",
                       "0", "ctrl+k"});
        });
        dispatcher->dispatch_after(std::chrono::seconds(60), [&] { p.quit(); });
    });
    other.join();
    if (keys.empty() && !w.is_active()) GTEST_SKIP() << "the window did not get the keyboard focus";
    ASSERT_EQ(keys.size(), 1u) << "the key sent while the loop slept never arrived";
    EXPECT_EQ(keys.front(), "ctrl-k");
}

}  // namespace
}  // namespace ui::sdl
