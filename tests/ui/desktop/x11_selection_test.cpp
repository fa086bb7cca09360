// The clipboard reader against a real X server and real owners: xclip holds
// the text (it hands large texts over in pieces, as desktop programs do), and
// a window of the test's own stands for an owner that never answers.
// gtest first: Xlib defines None and Bool as macros.
#include <gtest/gtest.h>

#include "ui/desktop/x11_selection.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "ui/backend/display_turn.h"

extern char** environ;

namespace ui::desktop {
namespace {

using namespace std::chrono_literals;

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

// What one read found, waited for on the test's thread.
class Outcome {
public:
    X11SelectionReader::Done done() {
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

    // xclip holds `text` on the clipboard until the test ends it.
    void own_with_xclip(const std::string& text) {
        end_owner();
        const auto file = folder_ / "clip";
        std::ofstream(file, std::ios::binary) << text;
        std::vector<std::string> args{"xclip", "-selection", "clipboard", "-i", "-quiet", file.string()};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int spawned = posix_spawnp(&xclip_, "xclip", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ASSERT_EQ(spawned, 0) << "xclip cannot be started";
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (XGetSelectionOwner(d_, clipboard_) == None || XGetSelectionOwner(d_, clipboard_) == own_window_) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "xclip did not take the clipboard";
            std::this_thread::sleep_for(10ms);
        }
    }
    // A window of the test's that owns the clipboard and never answers.
    void own_silently() {
        end_owner();
        own_window_ = XCreateSimpleWindow(d_, DefaultRootWindow(d_), 0, 0, 1, 1, 0, 0, 0);
        XSetSelectionOwner(d_, clipboard_, own_window_, CurrentTime);
        XSync(d_, False);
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

    std::optional<ClipboardRead> read(X11SelectionReader& reader) {
        Outcome outcome;
        reader.read(outcome.done());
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
    X11SelectionReader reader({});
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
    X11SelectionReader reader({});
    end_owner();
    const auto got = read(reader);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->kind, ClipboardRead::Kind::Empty);
}

// Past the bound nothing is kept: a text sent whole, and one sent in pieces,
// whose announced size already tells.
TEST_F(X11Selection, PastTheBoundTheReadIsTooLarge) {
    X11SelectionReader reader({.limit = 1 << 20});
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
        X11SelectionReader reader({.wait = 300ms});
        own_silently();
        const auto got = read(reader);
        ASSERT_TRUE(got);
        EXPECT_EQ(got->kind, ClipboardRead::Kind::Failed);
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
        X11SelectionReader reader({.wait = 60s});
        reader.read(never.done());
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, 30s);
    EXPECT_FALSE(never.wait(0s)) << "an abandoned read is not answered";
}

}  // namespace
}  // namespace ui::desktop
