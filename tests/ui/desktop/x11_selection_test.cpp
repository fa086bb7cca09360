// The selections against a real X server and real peers. Reading: xclip holds
// the text (it hands large texts over in pieces, as desktop programs do), and
// a window of the test's own stands for an owner that never answers. Owning:
// xclip -o reads what the program holds, and windows of the test's own stand
// for requestors that ask for several targets at once, stop taking pieces, or
// go away before they are answered.
// gtest first: Xlib defines None and Bool as macros.
#include <gtest/gtest.h>

#include "ui/desktop/x11_errors.h"
#include "ui/desktop/x11_selection.h"
#include "ui/desktop/x11_selection_owner.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "common/unique_fd.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "ui/backend/display_turn.h"

extern char** environ;

namespace ui::desktop {
namespace {

using namespace std::chrono_literals;

// The wait for an owner's answer and each next piece, where the test's owner
// always gives them: out of reach of a loaded machine, so only a rule under
// test can end a read.
constexpr std::chrono::milliseconds kAnswers = 60s;

// Text as people copy it: lines of words, some of them beyond ASCII.
std::string copied_text(std::size_t size) {
    static const char* const kWords[] = {"paste", "größe", "клип", "→", "😀", "line", "x", "tab\t"};
    std::mt19937 random(7);
    std::string out;
    while (out.size() < size) {
        out += kWords[random() % std::size(kWords)];
        out += random() % 12 == 0 ? '\n' : ' ';
    }
    // Cut on a character's start, so the text stays UTF-8.
    out.resize(size);
    while (!out.empty() && (static_cast<unsigned char>(out.back()) & 0xC0) == 0x80) out.pop_back();
    if (!out.empty() && static_cast<unsigned char>(out.back()) >= 0xC0) out.pop_back();
    return out;
}

// Waits until `log` holds `n` lines that begin with `start`.
bool logged(const test_support::LogCapture& log, std::string_view start, std::size_t n) {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    for (;;) {
        const auto said = log.messages();
        if (static_cast<std::size_t>(std::count_if(said.begin(), said.end(),
                                                   [&](const std::string& m) { return m.starts_with(start); })) >= n)
            return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(10ms);
    }
}

// What one read found, waited for on the test's thread.
class Outcome {
public:
    X11Selections::Done done() {
        return [this](ClipboardRead r) {
            std::lock_guard lock(mutex_);
            got_ = std::move(r);
            changed_.notify_all();
        };
    }
    std::optional<ClipboardRead> wait(std::chrono::seconds limit = 60s) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, limit, [&] { return got_.has_value(); });
        return std::exchange(got_, std::nullopt);
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<ClipboardRead> got_;
};

class X11Selection : public ::testing::Test {
protected:
    void SetUp() override {
        const char* name = std::getenv("DISPLAY");
        if (!name || !*name) GTEST_SKIP() << "DISPLAY is not set (run the suite under xvfb-run)";
        // The clipboard is the whole display's: other test processes wait their turn.
        turn_.emplace(name);
        d_ = XOpenDisplay(nullptr);
        if (!d_) GTEST_SKIP() << "the display cannot be opened";
        clipboard_ = XInternAtom(d_, "CLIPBOARD", False);
    }
    void TearDown() override {
        end_owner();
        if (d_) XCloseDisplay(d_);
    }

    // Starts `args` with its output to `out` (none: nowhere) and its errors
    // nowhere; 0 when it cannot be started.
    pid_t spawn(std::vector<std::string> args, const std::string& out = "/dev/null") {
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        return spawned == 0 ? pid : 0;
    }
    // xclip holds `text` on the clipboard until the test ends it.
    void own_with_xclip(const std::string& text) {
        end_owner();
        take_with_xclip(text);
    }
    // xclip takes the clipboard from whoever owns it, for `text`.
    void take_with_xclip(const std::string& text) {
        const Window before = XGetSelectionOwner(d_, clipboard_);
        const auto file = folder_ / "clip";
        std::ofstream(file, std::ios::binary) << text;
        xclip_ = spawn({"xclip", "-selection", "clipboard", "-i", "-quiet", file.string()});
        ASSERT_NE(xclip_, 0) << "xclip cannot be started";
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        for (Window now = before; now == before || now == None || now == own_window_;
             now = XGetSelectionOwner(d_, clipboard_)) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "xclip did not take the clipboard";
            std::this_thread::sleep_for(10ms);
        }
    }
    // What `xclip -o` with `args` wrote, or none when it failed.
    std::optional<std::string> xclip_out(std::vector<std::string> args) {
        args.insert(args.begin(), {"xclip", "-o"});
        const auto file = folder_ / "out";
        const pid_t pid = spawn(std::move(args), file.string());
        if (pid == 0) {
            ADD_FAILURE() << "xclip cannot be started";
            return std::nullopt;
        }
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + 120s;
        while (::waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                ADD_FAILURE() << "xclip -o did not end";
                return std::nullopt;
            }
            std::this_thread::sleep_for(10ms);
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
        return test_support::read_text(file);
    }
    // A window of the test's that owns the clipboard and never answers.
    void own_silently() {
        end_owner();
        own_window_ = XCreateSimpleWindow(d_, DefaultRootWindow(d_), 0, 0, 1, 1, 0, 0, 0);
        XSetSelectionOwner(d_, clipboard_, own_window_, CurrentTime);
        XSync(d_, False);
    }
    // Whether a request reached the window of the test's that owns the
    // clipboard (own_silently), within a generous deadline.
    bool asked_of_own_window() {
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        XEvent e;
        while (!XCheckTypedWindowEvent(d_, own_window_, SelectionRequest, &e)) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(5ms);
        }
        return true;
    }
    void end_owner() {
        if (xclip_ > 0) {
            ::kill(xclip_, SIGTERM);
            ::waitpid(xclip_, nullptr, 0);
            xclip_ = 0;
        }
        if (own_window_ != None) {
            XDestroyWindow(d_, own_window_);
            own_window_ = None;
        }
        if (d_) {
            // No owner left behind for the next test: a window gone takes its ownership along.
            XSetSelectionOwner(d_, clipboard_, None, CurrentTime);
            XSync(d_, False);
        }
    }

    std::optional<ClipboardRead> read(X11Selections& selections, Selection which = Selection::Clipboard) {
        Outcome outcome;
        selections.read(which, outcome.done());
        return outcome.wait();
    }

    std::optional<test::DisplayTurn> turn_;
    ::Display* d_ = nullptr;
    Atom clipboard_ = None;
    Window own_window_ = None;
    pid_t xclip_ = 0;
    test_support::TempDir folder_{"nuvo-clipboard"};
};

// Small texts come whole; 2 and 8 MiB come in pieces (xclip sends anything
// past its request size so); each arrives byte for byte.
TEST_F(X11Selection, ReadsWhatTheOwnerHoldsWholeAndInPieces) {
    X11Selections reader({.wait = kAnswers});
    struct Case {
        std::size_t size;
        const char* how;  // the reader's account of the transfer
    };
    for (const Case c :
         {Case{11, "whole"}, Case{std::size_t{2} << 20, "pieces"}, Case{std::size_t{8} << 20, "pieces"}}) {
        SCOPED_TRACE(c.size);
        test_support::LogCapture log("ui::desktop::clipboard=debug");
        const std::string text = copied_text(c.size);
        own_with_xclip(text);
        const auto got = read(reader);
        ASSERT_TRUE(got);
        ASSERT_EQ(got->kind, ClipboardRead::Kind::Text) << got->why;
        EXPECT_EQ(got->text.size(), text.size());
        EXPECT_TRUE(got->text == text);
        const auto said = log.messages();
        ASSERT_EQ(said.size(), 1U);
        EXPECT_TRUE(said[0].starts_with(fmt::format("clipboard: read {} bytes", text.size()))) << said[0];
        EXPECT_TRUE(said[0].ends_with(c.how)) << said[0];
    }
}

TEST_F(X11Selection, NoOwnerIsNoText) {
    X11Selections reader({});
    end_owner();
    const auto got = read(reader);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->kind, ClipboardRead::Kind::Empty);
}

// Past the bound nothing is kept: a text sent whole, and one sent in pieces,
// whose announced size already tells.
TEST_F(X11Selection, PastTheBoundTheReadIsTooLarge) {
    X11Selections reader({.limit = 1 << 20, .wait = kAnswers});
    for (const std::size_t size : {(std::size_t{1} << 20) + 100, std::size_t{3} << 20}) {
        SCOPED_TRACE(size);
        own_with_xclip(copied_text(size));
        const auto got = read(reader);
        ASSERT_TRUE(got);
        EXPECT_EQ(got->kind, ClipboardRead::Kind::TooLarge) << got->why;
        EXPECT_GT(got->size, std::size_t{1} << 20);
        EXPECT_TRUE(got->text.empty());
    }
    // A text within the bound still reads after them.
    own_with_xclip("within");
    const auto got = read(reader);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->text, "within");
}

// An owner that never answers fails the read once the wait is over, and the
// reader serves the next read; a reader ended while it waits ends at once.
TEST_F(X11Selection, AnOwnerThatNeverAnswersFailsTheRead) {
    {
        X11Selections reader({.wait = 300ms});
        own_silently();
        const auto got = read(reader);
        ASSERT_TRUE(got);
        EXPECT_EQ(got->kind, ClipboardRead::Kind::Failed);
        EXPECT_EQ(got->failure, ClipboardRead::Failure::NoAnswer);
        EXPECT_NE(got->why.find("did not answer"), std::string::npos) << got->why;
        own_with_xclip("answered");
        const auto next = read(reader);
        ASSERT_TRUE(next);
        EXPECT_EQ(next->text, "answered");
    }
    own_silently();
    Outcome never;
    const auto started = std::chrono::steady_clock::now();
    {
        X11Selections reader({.wait = 60s});
        reader.read(Selection::Clipboard, never.done());
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, 30s);
    EXPECT_FALSE(never.wait(0s)) << "an abandoned read is not answered";
}

// How an owner giving pieces paces them: `piece` bytes `every` after the last
// was taken, `pieces` of them; then the end, or nothing more.
struct PeerPace {
    std::size_t piece = 16;
    std::chrono::milliseconds every{0};
    std::size_t pieces = SIZE_MAX;
    bool ends = true;
};

// An owner of the clipboard on a connection of its own, on a thread of its
// own, that answers every request in its own way: not at all, with nothing,
// with something that is not text, or with a text in pieces at a pace of its
// own, which it ends, or stops sending.
class PeerOwner {
public:
    enum class Way : uint8_t {
        Refuses,      // answers that it has no such target
        GivesImage,   // gives bytes of type image/png
        GivesWords,   // gives UTF8_STRING in 32-bit items
        GivesPieces,  // announces a text in pieces, and puts them at its pace
    };
    using Pace = PeerPace;
    PeerOwner(Way way, Pace pace = {})
        : way_(way), pace_(pace), text_(pace.pieces == SIZE_MAX ? "" : copied_text(pace.piece * pace.pieces)) {
        // Whole pieces, every one of them `piece` bytes.
        text_.resize(pace.pieces == SIZE_MAX ? 0 : pace.piece * pace.pieces, 'x');
        d_ = XOpenDisplay(nullptr);
        if (!d_) return;
        watch_x_errors(d_, &errors_);
        clipboard_ = XInternAtom(d_, "CLIPBOARD", False);
        w_ = XCreateSimpleWindow(d_, DefaultRootWindow(d_), 0, 0, 1, 1, 0, 0, 0);
        XSetSelectionOwner(d_, clipboard_, w_, CurrentTime);
        XSync(d_, False);
        thread_ = std::thread([this] { serve(); });
    }
    ~PeerOwner() {
        const uint64_t one = 1;
        [[maybe_unused]] const auto woke = ::write(stop_.get(), &one, sizeof one);
        if (thread_.joinable()) thread_.join();
        if (!d_) return;
        XDestroyWindow(d_, w_);
        XSync(d_, False);
        unwatch_x_errors(d_);
        XCloseDisplay(d_);
    }
    bool owns() const { return d_ != nullptr; }
    // The pieces put so far.
    std::size_t pieces() const {
        std::lock_guard lock(mutex_);
        return pieces_;
    }
    // What its pieces add up to, when it has an end.
    const std::string& text() const { return text_; }

private:
    void serve() {
        const Atom utf8 = XInternAtom(d_, "UTF8_STRING", False);
        const Atom incr = XInternAtom(d_, "INCR", False);
        const Atom png = XInternAtom(d_, "image/png", False);
        Window to = None;
        Atom into = None;
        // When the next piece goes: once the last was taken.
        auto next_piece = std::chrono::steady_clock::time_point::max();
        for (;;) {
            while (XPending(d_) > 0) {
                XEvent e;
                XNextEvent(d_, &e);
                if (e.type == SelectionRequest) {
                    const XSelectionRequestEvent& r = e.xselectionrequest;
                    XSelectionEvent reply{};
                    reply.type = SelectionNotify;
                    reply.requestor = r.requestor;
                    reply.selection = r.selection;
                    reply.target = r.target;
                    reply.time = r.time;
                    reply.property = r.property;
                    const unsigned char png_bytes[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
                    const long words[] = {0x41424344, 0x45464748};
                    switch (way_) {
                        case Way::Refuses: reply.property = None; break;
                        case Way::GivesImage:
                            XChangeProperty(d_, r.requestor, r.property, png, 8, PropModeReplace, png_bytes,
                                            sizeof png_bytes);
                            break;
                        case Way::GivesWords:
                            XChangeProperty(d_, r.requestor, r.property, utf8, 32, PropModeReplace,
                                            reinterpret_cast<const unsigned char*>(words), 2);
                            break;
                        case Way::GivesPieces: {
                            const long announced = text_.empty() ? 1 << 20 : static_cast<long>(text_.size());
                            XSelectInput(d_, r.requestor, PropertyChangeMask);
                            XChangeProperty(d_, r.requestor, r.property, incr, 32, PropModeReplace,
                                            reinterpret_cast<const unsigned char*>(&announced), 1);
                            to = r.requestor;
                            into = r.property;
                            break;
                        }
                    }
                    XSendEvent(d_, r.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
                    XFlush(d_);
                } else if (e.type == PropertyNotify && e.xproperty.window == to && e.xproperty.atom == into &&
                           e.xproperty.state == PropertyDelete && put_ <= pace_.pieces) {
                    // Past its pieces it puts the end at once, or nothing ever again.
                    if (put_ < pace_.pieces) {
                        next_piece = std::chrono::steady_clock::now() + pace_.every;
                    } else if (pace_.ends) {
                        next_piece = std::chrono::steady_clock::now();
                    }
                }
            }
            if (std::chrono::steady_clock::now() >= next_piece) {
                next_piece = std::chrono::steady_clock::time_point::max();
                std::string piece;
                if (put_ < pace_.pieces) {
                    piece =
                        text_.empty() ? std::string(pace_.piece, 'x') : text_.substr(put_ * pace_.piece, pace_.piece);
                }
                ++put_;
                XChangeProperty(d_, to, into, utf8, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(piece.data()), static_cast<int>(piece.size()));
                XFlush(d_);
                std::lock_guard lock(mutex_);
                if (!piece.empty()) ++pieces_;
            }
            int timeout = -1;
            if (next_piece != std::chrono::steady_clock::time_point::max())
                timeout = static_cast<int>(std::max<int64_t>(
                    0, std::chrono::ceil<std::chrono::milliseconds>(next_piece - std::chrono::steady_clock::now())
                           .count()));
            // Putting a piece can read events into Xlib's queue, where the
            // connection's descriptor no longer tells of them.
            if (XPending(d_) > 0) continue;
            pollfd fds[2] = {{ConnectionNumber(d_), POLLIN, 0}, {stop_.get(), POLLIN, 0}};
            (void)::poll(fds, 2, timeout);
            if (fds[1].revents != 0) return;
        }
    }

    Way way_;
    Pace pace_;
    // The text of an owner with an end, and the pieces put so far, the end included.
    std::string text_;
    std::size_t put_ = 0;
    ::Display* d_ = nullptr;
    unsigned long errors_ = 0;
    Atom clipboard_ = None;
    Window w_ = None;
    // Readable once the owner is to stop.
    common::UniqueFd stop_{::eventfd(0, EFD_CLOEXEC)};
    mutable std::mutex mutex_;
    std::size_t pieces_ = 0;
    std::thread thread_;
};

// An owner that has no text, or gives something else, finds no text, and the
// read says so; the reader goes on to read the next owner's text.
TEST_F(X11Selection, AnOwnerWithoutTextIsNotText) {
    X11Selections reader({.wait = kAnswers});
    struct Case {
        PeerOwner::Way way;
        const char* why;
    };
    const Case cases[] = {
        {PeerOwner::Way::Refuses, "the owner of CLIPBOARD has no text to give"},
        {PeerOwner::Way::GivesImage, "the owner of CLIPBOARD gave image/png in 8-bit items, not text"},
        {PeerOwner::Way::GivesWords, "the owner of CLIPBOARD gave UTF8_STRING in 32-bit items, not text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        end_owner();
        {
            PeerOwner peer(c.way);
            ASSERT_TRUE(peer.owns());
            const auto got = read(reader);
            ASSERT_TRUE(got);
            EXPECT_EQ(got->kind, ClipboardRead::Kind::NotText) << got->why;
            EXPECT_EQ(got->why, c.why);
        }
        own_with_xclip("text again");
        const auto next = read(reader);
        ASSERT_TRUE(next);
        EXPECT_EQ(next->text, "text again");
    }
}

// Owners that take their time over a large text, as a remote display or a
// clipboard manager does, paste all of it however long it takes, with the
// reader's own rate rule: 300 KiB at 100 KiB/s, 2 MiB at 427 KiB/s.
TEST_F(X11Selection, HonestSlowOwnersPasteAllTheirText) {
    X11Selections reader({.wait = kAnswers});
    struct Case {
        const char* what;
        PeerOwner::Pace pace;
    };
    const Case cases[] = {
        {"300 KiB at 100 KiB/s", {.piece = 10 << 10, .every = 100ms, .pieces = 30}},
        {"2 MiB at 427 KiB/s", {.piece = 64 << 10, .every = 150ms, .pieces = 32}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        end_owner();
        PeerOwner peer(PeerOwner::Way::GivesPieces, c.pace);
        ASSERT_TRUE(peer.owns());
        const auto got = read(reader);
        ASSERT_TRUE(got);
        ASSERT_EQ(got->kind, ClipboardRead::Kind::Text) << got->why;
        EXPECT_EQ(got->text.size(), peer.text().size());
        EXPECT_TRUE(got->text == peer.text());
    }
}

// An owner that drips its pieces, each well within the wait for the next, is
// ended as too slow once a span of the transfer brought far less than the
// least rate; the next read is served.
TEST_F(X11Selection, AnOwnerThatDripsIsEndedAsTooSlow) {
    // No wait for a next piece runs out: whatever the load, only the rate ends it.
    X11Selections reader({.wait = 60s, .rate_span = 1s});
    end_owner();
    {
        PeerOwner peer(PeerOwner::Way::GivesPieces, {.every = 100ms});
        ASSERT_TRUE(peer.owns());
        const auto got = read(reader);
        ASSERT_TRUE(got) << "the read still goes on after " << peer.pieces() << " pieces";
        EXPECT_EQ(got->kind, ClipboardRead::Kind::Failed);
        EXPECT_EQ(got->failure, ClipboardRead::Failure::Slow) << got->why;
        EXPECT_TRUE(got->why.starts_with("the owner of CLIPBOARD sent ")) << got->why;
        EXPECT_NE(got->why.find(" in 1000 ms, slower than 8192 bytes a second ("), std::string::npos) << got->why;
    }
    own_with_xclip("after the slow one");
    const auto next = read(reader);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->text, "after the slow one");
}

// An owner that stops sending in the middle of a text is ended once the wait
// for its next piece is over, and the read says it stopped, not that it was slow.
TEST_F(X11Selection, AnOwnerThatStopsSendingIsStalled) {
    X11Selections reader({.wait = 1s});
    end_owner();
    PeerOwner peer(PeerOwner::Way::GivesPieces, {.pieces = 2, .ends = false});
    ASSERT_TRUE(peer.owns());
    const auto got = read(reader);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->kind, ClipboardRead::Kind::Failed);
    EXPECT_EQ(got->failure, ClipboardRead::Failure::Stalled) << got->why;
    EXPECT_EQ(got->why, "the owner of CLIPBOARD stopped sending after 32 bytes in 2 pieces");
}

// A read given up by its asker ends at once, its answer never comes, and the
// next read is served; one given up while it waits its turn never begins.
TEST_F(X11Selection, AReadGivenUpEndsAndTheNextIsServed) {
    X11Selections reader({.wait = 60s});
    own_silently();
    Outcome given_up, never_begun;
    test_support::LogCapture log("ui::desktop::clipboard=debug");
    ClipboardReading first = reader.read(Selection::Clipboard, given_up.done());
    ClipboardReading second = reader.read(Selection::Clipboard, never_begun.done());
    // The first is under way once its request reaches the owner; the second waits behind it.
    ASSERT_TRUE(asked_of_own_window());
    second.cancel();
    first.cancel();
    ASSERT_TRUE(logged(log, "clipboard: a read was given up by its asker", 1));
    own_with_xclip("served");
    const auto next = read(reader);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->text, "served");
    EXPECT_FALSE(given_up.wait(0s));
    EXPECT_FALSE(never_begun.wait(0s));
}

// --- Owning --------------------------------------------------------------------

class X11SelectionOwning : public X11Selection {
protected:
    Atom intern(const char* name) { return XInternAtom(d_, name, False); }

    // Makes the program own `which` for `text`, and waits for it: a read asked
    // after a copy finds it, without a trip through the server.
    void hold(X11Selections& selections, Selection which, const std::string& text) {
        selections.own(which, text);
        const auto got = read(selections, which);
        ASSERT_TRUE(got);
        ASSERT_EQ(got->kind, ClipboardRead::Kind::Text) << got->why;
        ASSERT_TRUE(got->text == text);
    }

    // A window of the test's that asks for the clipboard as `target` into
    // `property`, and hears its property changes.
    Window ask(Atom target, Atom property) {
        const Window w = XCreateSimpleWindow(d_, DefaultRootWindow(d_), 0, 0, 1, 1, 0, 0, 0);
        XSelectInput(d_, w, PropertyChangeMask);
        XConvertSelection(d_, clipboard_, target, property, w, CurrentTime);
        XSync(d_, False);
        return w;
    }
    // The answer to `w`'s request.
    std::optional<XSelectionEvent> answer(Window w) {
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        XEvent e;
        while (!XCheckTypedWindowEvent(d_, w, SelectionNotify, &e)) {
            if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
            pollfd fd{ConnectionNumber(d_), POLLIN, 0};
            ::poll(&fd, 1, 5);
        }
        return e.xselection;
    }
    struct Property {
        Atom type = None;
        int format = 0;
        std::string bytes;        // format 8
        std::vector<long> longs;  // format 32
    };
    Property property(Window w, Atom name) {
        Property out;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(d_, w, name, 0, 1 << 20, False, AnyPropertyType, &out.type, &out.format, &items, &after,
                               &data) == Success &&
            data) {
            if (out.format == 8) out.bytes.assign(reinterpret_cast<const char*>(data), items);
            if (out.format == 32)
                out.longs.assign(reinterpret_cast<const long*>(data), reinterpret_cast<const long*>(data) + items);
        }
        if (data) XFree(data);
        return out;
    }
};

// Another program reads the program's copy byte for byte from either
// selection: a small one and one of 2 MiB whole, one of 20 MiB (past the
// largest request the server takes) in pieces.
TEST_F(X11SelectionOwning, OtherProgramsReadWhatTheProgramHolds) {
    X11Selections selections({});
    struct Case {
        Selection which;
        const char* name;
        std::size_t size;
        const char* how;  // the program's account of the transfer
    };
    for (const Case c : {Case{Selection::Clipboard, "clipboard", 11, "whole"},
                         Case{Selection::Clipboard, "clipboard", std::size_t{2} << 20, "whole"},
                         Case{Selection::Clipboard, "clipboard", std::size_t{20} << 20, "in"},
                         Case{Selection::Primary, "primary", std::size_t{2} << 20, "whole"}}) {
        SCOPED_TRACE(fmt::format("{} bytes on {}", c.size, c.name));
        const std::string text = copied_text(c.size);
        test_support::LogCapture log("ui::desktop::clipboard=debug");
        ASSERT_NO_FATAL_FAILURE(hold(selections, c.which, text));
        EXPECT_EQ(log.count(fmt::format("clipboard: read {} bytes the program holds", text.size())), 1U);
        const auto out = xclip_out({"-selection", c.name, "-t", "UTF8_STRING"});
        ASSERT_TRUE(out) << "xclip -o failed";
        EXPECT_EQ(out->size(), text.size());
        EXPECT_TRUE(*out == text);
        EXPECT_TRUE(logged(log, fmt::format("clipboard: gave {} bytes {}", text.size(), c.how), 1));
    }
}

// The targets the program offers, and what each gives: TEXT is the UTF-8 text,
// STRING its Latin-1 form, refused when a character has none.
TEST_F(X11SelectionOwning, EachTargetItOffersGivesTheText) {
    X11Selections selections({});
    ASSERT_NO_FATAL_FAILURE(hold(selections, Selection::Clipboard, "größe"));
    EXPECT_EQ(xclip_out({"-selection", "clipboard", "-t", "TARGETS"}),
              "TARGETS\nMULTIPLE\nTIMESTAMP\nUTF8_STRING\nSTRING\nTEXT\n");
    struct Case {
        std::string text;
        const char* target;
        std::optional<std::string> got;
    };
    const Case cases[] = {
        {"größe → x", "UTF8_STRING", "größe → x"},
        {"größe → x", "TEXT", "größe → x"},
        {"größe", "STRING",
         "gr\xF6\xDF"
         "e"},
        {"größe → x", "STRING", std::nullopt},
        {"plain\ttext\n", "STRING", "plain\ttext\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("{} as {}", c.text, c.target));
        ASSERT_NO_FATAL_FAILURE(hold(selections, Selection::Clipboard, c.text));
        EXPECT_EQ(xclip_out({"-selection", "clipboard", "-t", c.target}), c.got);
    }
}

// MULTIPLE asks for several targets at once, each into a property of its own;
// one the program cannot give has its property replaced by None.
TEST_F(X11SelectionOwning, SeveralTargetsAtOnce) {
    X11Selections selections({});
    ASSERT_NO_FATAL_FAILURE(hold(selections, Selection::Clipboard, "größe"));
    const Atom pairs = intern("NUVO_TEST_PAIRS"), one = intern("NUVO_TEST_ONE"), two = intern("NUVO_TEST_TWO"),
               three = intern("NUVO_TEST_THREE"), four = intern("NUVO_TEST_FOUR");
    const Atom utf8 = intern("UTF8_STRING"), timestamp = intern("TIMESTAMP"), unknown = intern("NUVO_TEST_NO_TARGET");
    const long asked[] = {long(utf8),      long(one),   long(XA_STRING), long(two),
                          long(timestamp), long(three), long(unknown),   long(four)};
    const Window w = XCreateSimpleWindow(d_, DefaultRootWindow(d_), 0, 0, 1, 1, 0, 0, 0);
    XChangeProperty(d_, w, pairs, intern("ATOM_PAIR"), 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(asked), 8);
    XConvertSelection(d_, clipboard_, intern("MULTIPLE"), pairs, w, CurrentTime);
    XSync(d_, False);
    const auto answered = answer(w);
    ASSERT_TRUE(answered);
    EXPECT_EQ(answered->property, pairs);
    const std::vector<long> expected = {long(utf8),      long(one),   long(XA_STRING), long(two),
                                        long(timestamp), long(three), long(unknown),   long(None)};
    EXPECT_EQ(property(w, pairs).longs, expected);
    EXPECT_EQ(property(w, one).type, utf8);
    EXPECT_EQ(property(w, one).bytes, "größe");
    EXPECT_EQ(property(w, two).type, XA_STRING);
    EXPECT_EQ(property(w, two).bytes,
              "gr\xF6\xDF"
              "e");
    const Property stamp = property(w, three);
    EXPECT_EQ(stamp.type, XA_INTEGER);
    ASSERT_EQ(stamp.longs.size(), 1U);
    EXPECT_NE(stamp.longs[0], 0);
    XDestroyWindow(d_, w);
}

// Another program taking the clipboard ends the program's hold: a read then
// finds the other's text, and once that one is gone, none. Copying again
// takes the clipboard back.
TEST_F(X11SelectionOwning, AnotherProgramTakingTheClipboardEndsTheHold) {
    X11Selections selections({});
    ASSERT_NO_FATAL_FAILURE(hold(selections, Selection::Clipboard, "ours"));
    {
        test_support::LogCapture log("ui::desktop::clipboard=debug");
        take_with_xclip("theirs");
        EXPECT_TRUE(logged(log, "clipboard: another program took CLIPBOARD", 1));
    }
    auto got = read(selections);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->text, "theirs");
    end_owner();
    got = read(selections);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->kind, ClipboardRead::Kind::Empty);
    ASSERT_NO_FATAL_FAILURE(hold(selections, Selection::Clipboard, "again"));
    EXPECT_EQ(xclip_out({"-selection", "clipboard"}), "again");
}

// Another program destroys the window that holds the program's copies: a new
// window takes the clipboard and the primary selection back, and every later
// copy reaches other programs, as later reads reach the program.
TEST_F(X11SelectionOwning, AnotherProgramDestroyingTheOwnersWindowEndsNothing) {
    X11Selections selections({});
    ASSERT_NO_FATAL_FAILURE(hold(selections, Selection::Clipboard, "before"));
    ASSERT_NO_FATAL_FAILURE(hold(selections, Selection::Primary, "primary before"));
    const Window owner = XGetSelectionOwner(d_, clipboard_);
    ASSERT_NE(owner, static_cast<Window>(None));
    test_support::LogCapture log("ui::desktop::clipboard=debug");
    XDestroyWindow(d_, owner);
    XSync(d_, False);
    EXPECT_TRUE(logged(log, "clipboard: the program's selection window went away; a new one holds its copies", 1));
    EXPECT_EQ(xclip_out({"-selection", "clipboard"}), "before");
    EXPECT_EQ(xclip_out({"-selection", "primary"}), "primary before");
    EXPECT_NE(XGetSelectionOwner(d_, clipboard_), owner);

    ASSERT_NO_FATAL_FAILURE(hold(selections, Selection::Clipboard, "after"));
    EXPECT_EQ(xclip_out({"-selection", "clipboard"}), "after");
    own_with_xclip("theirs");
    const auto got = read(selections);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->text, "theirs");
}

// A request that names a window of the program's own connection as the place
// for the text, the owner's or the one a read of the program's waits on, is
// refused, even for a copy that would go in pieces; later copies still reach
// other programs.
TEST_F(X11SelectionOwning, ARequestNamingAWindowOfTheProgramsOwnIsRefused) {
    X11Selections selections({.wait = 60s});
    const std::string large = copied_text(std::size_t{20} << 20);
    ASSERT_NO_FATAL_FAILURE(hold(selections, Selection::Clipboard, large));
    ASSERT_NO_FATAL_FAILURE(hold(selections, Selection::Primary, large));
    test_support::LogCapture log("ui::desktop::clipboard=debug");
    const Atom utf8 = intern("UTF8_STRING"), into = intern("NUVO_TEST_INTO");
    constexpr std::string_view kRefused =
        "clipboard: a request names a window of the program's own as its requestor; refused";

    // The owner's own window.
    const Window owner = XGetSelectionOwner(d_, clipboard_);
    XConvertSelection(d_, clipboard_, utf8, into, owner, CurrentTime);
    XSync(d_, False);
    EXPECT_TRUE(logged(log, kRefused, 1));

    // The window of a read that waits for an owner that never answers: its
    // request to that owner names it. The program still holds PRIMARY.
    own_silently();
    Outcome waiting;
    ClipboardReading reading = selections.read(Selection::Clipboard, waiting.done());
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    XEvent e;
    while (!XCheckTypedWindowEvent(d_, own_window_, SelectionRequest, &e)) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the read asked nothing";
        std::this_thread::sleep_for(5ms);
    }
    XConvertSelection(d_, XA_PRIMARY, utf8, into, e.xselectionrequest.requestor, CurrentTime);
    XSync(d_, False);
    EXPECT_TRUE(logged(log, kRefused, 2));
    reading.cancel();

    ASSERT_NO_FATAL_FAILURE(hold(selections, Selection::Clipboard, "after"));
    EXPECT_EQ(xclip_out({"-selection", "clipboard"}), "after");
    const auto out = xclip_out({"-selection", "primary"});
    ASSERT_TRUE(out);
    EXPECT_TRUE(*out == large);
}

// The program's own read of a copy past the bound is too large, as any other.
TEST_F(X11SelectionOwning, ItsOwnCopyPastTheBoundIsTooLargeToRead) {
    X11Selections selections({.limit = 1 << 20});
    selections.own(Selection::Clipboard, std::string((1 << 20) + 1, 'a'));
    const auto got = read(selections);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->kind, ClipboardRead::Kind::TooLarge);
    EXPECT_EQ(got->size, std::size_t{(1 << 20) + 1});
}

// Requestors that stop taking pieces, or go away before they are answered
// or in the middle of a transfer, hold up no other: each is given up after the
// wait, and the X errors that a window gone brings end nothing. Past the most
// transfers at once a request is refused, until they are given up.
TEST_F(X11SelectionOwning, RequestorsThatStopOrGoAwayHoldUpNoOne) {
    X11Selections selections({.wait = 2s});
    const std::string text = copied_text(std::size_t{20} << 20);
    ASSERT_NO_FATAL_FAILURE(hold(selections, Selection::Clipboard, text));
    test_support::LogCapture log("ui::desktop::clipboard=debug");
    const Atom utf8 = intern("UTF8_STRING"), incr = intern("INCR"), into = intern("NUVO_TEST_INTO");
    std::vector<Window> stalled;
    // One takes the announcement and nothing more.
    stalled.push_back(ask(utf8, into));
    auto answered = answer(stalled.back());
    ASSERT_TRUE(answered);
    ASSERT_EQ(answered->property, into);
    EXPECT_EQ(property(stalled.back(), into).type, incr);
    // One takes the announcement, and goes before the first piece.
    const Window gone = ask(utf8, into);
    ASSERT_TRUE(answer(gone));
    XDeleteProperty(d_, gone, into);
    XDestroyWindow(d_, gone);
    // One goes before it is answered.
    XDestroyWindow(d_, ask(intern("TARGETS"), into));
    XSync(d_, False);

    // Meanwhile another program takes the whole text.
    const auto out = xclip_out({"-selection", "clipboard", "-t", "UTF8_STRING"});
    ASSERT_TRUE(out) << "xclip -o failed";
    EXPECT_TRUE(*out == text);
    EXPECT_TRUE(logged(log, "clipboard: a program took no piece for 2000 ms after", 2));

    // Past the most transfers at once, one more is refused.
    for (const Window w : stalled) XDestroyWindow(d_, w);
    stalled.clear();
    while (stalled.size() < X11SelectionOwner::kMaxTransfers) {
        stalled.push_back(ask(utf8, into));
        ASSERT_TRUE(answer(stalled.back()));
    }
    const Window refused = ask(utf8, into);
    answered = answer(refused);
    ASSERT_TRUE(answered);
    EXPECT_EQ(answered->property, None);
    EXPECT_TRUE(log.one_warning("clipboard: 8 programs take the text in pieces already; one more is refused"));
    // Once they are given up, another program takes the text again.
    EXPECT_TRUE(logged(log, "clipboard: a program took no piece for 2000 ms after", 2 + stalled.size()));
    const auto again = xclip_out({"-selection", "clipboard", "-t", "UTF8_STRING"});
    ASSERT_TRUE(again);
    EXPECT_EQ(again->size(), text.size());
    for (const Window w : stalled) XDestroyWindow(d_, w);
    XDestroyWindow(d_, refused);
}

// A request that reaches the owner just as it gives a stalled transfer up is
// answered all the same. Giving up flushes the connection, and the flush reads
// whatever the server sent meanwhile into Xlib's queue, out of sight of a wait
// on the socket: the owner must look there before it waits. Each round stalls
// a transfer and asks again at another moment around the end of its wait.
TEST_F(X11SelectionOwning, ARequestArrivingAsAStalledTransferIsGivenUpIsAnswered) {
    constexpr auto kWait = 4ms;
    X11Selections selections({.wait = kWait});
    ASSERT_NO_FATAL_FAILURE(hold(selections, Selection::Clipboard, copied_text(std::size_t{20} << 20)));
    // Each given up transfer says so.
    test_support::LogCapture log("ui::desktop::clipboard=info");
    const Atom utf8 = intern("UTF8_STRING"), targets = intern("TARGETS"), into = intern("NUVO_TEST_INTO");
    const Window stalled = XCreateSimpleWindow(d_, DefaultRootWindow(d_), 0, 0, 1, 1, 0, 0, 0);
    const Window asking = XCreateSimpleWindow(d_, DefaultRootWindow(d_), 0, 0, 1, 1, 0, 0, 0);
    for (int round = 0; round < 400; ++round) {
        XConvertSelection(d_, clipboard_, utf8, into, stalled, CurrentTime);
        XSync(d_, False);
        ASSERT_TRUE(answer(stalled)) << "round " << round;
        // From just before the owner gives the transfer up to well after, in steps of 25 us.
        const auto at = std::chrono::steady_clock::now() + kWait - 2ms + std::chrono::microseconds(25 * (round % 240));
        while (std::chrono::steady_clock::now() < at) {}
        XConvertSelection(d_, clipboard_, targets, into, asking, CurrentTime);
        XFlush(d_);
        const auto answered = answer(asking);
        ASSERT_TRUE(answered) << "round " << round << ": the owner did not answer";
        EXPECT_EQ(answered->property, into);
    }
    XDestroyWindow(d_, stalled);
    XDestroyWindow(d_, asking);
}

// With no room left for the clipboard's thread (here: no address space for
// its stack), a paste fails plainly, saying the clipboard cannot be read, a
// copy is dropped, the log says why, and the program goes on; once there is
// room again the thread starts. In a process of its own, started afresh, so
// that no stack a thread left behind can be reused.
TEST(X11SelectionThread, AThreadThatCannotStartFailsPlainly) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's own mappings leave no room for a limit on the address space";
#endif
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            test_support::LogCapture log("ui::desktop::clipboard=warn");
            X11Selections selections({.display = std::string("no display here")});
            std::optional<ClipboardRead> got;
            // The most the process has mapped now, and a little more for the
            // small allocations on the way, but never a thread's stack.
            long pages = 0;
            std::ifstream("/proc/self/statm") >> pages;
            rlimit before{};
            ::getrlimit(RLIMIT_AS, &before);
            rlimit tight = before;
            tight.rlim_cur = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + (512 << 10);
            if (::setrlimit(RLIMIT_AS, &tight) != 0) std::_Exit(10);
            (void)selections.read([&](ClipboardRead r) { got = std::move(r); });
            selections.own(Selection::Clipboard, "a copy");
            ::setrlimit(RLIMIT_AS, &before);
            if (!got || got->kind != ClipboardRead::Kind::Failed ||
                got->failure != ClipboardRead::Failure::Unreadable ||
                !got->why.starts_with("the clipboard's thread cannot be started: "))
                std::_Exit(11);
            const auto warnings = log.messages(ui::log::Level::Warn);
            if (warnings.size() != 2 || !warnings[0].starts_with("clipboard: its thread cannot be started: ") ||
                !warnings[1].starts_with("clipboard: a copy of 6 bytes is not kept: its thread cannot be started: "))
                std::_Exit(12);
            // Room again: the thread starts and answers, here without a display.
            Outcome later;
            (void)selections.read(later.done());
            const auto answered = later.wait();
            if (!answered || answered->why != "no display connection") std::_Exit(13);
            (void)log.messages();
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}

}  // namespace
}  // namespace ui::desktop
