// A session that runs a herdr client follows its server: the agents become the
// session's records (shown by its row and its notices), the focused pane's
// folder becomes the session's, and all of it goes when herdr leaves the
// foreground. The client is the stand-in program, the server a test thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

#include <fmt/format.h>

#include "core/app/desktop.h"
#include "core/term/herdr/herdr_fakes.h"
#include "src/term/herdr/follow.h"
#include "src/term/stream/notices.h"
#include "src/term/view/view.h"
#include "support/log_capture.h"

namespace nuvoterminal::testing {
namespace {

using namespace std::chrono_literals;
using term::status::State;

std::string snapshot(std::string_view state, std::string_view cwd = "/tmp") {
    return fmt::format(R"({{"result":{{"snapshot":{{"focused_pane_id":"p","panes":[{{"pane_id":"p","cwd":"{}"}}],)"
                       R"("agents":[{{"pane_id":"p","agent_status":"{}","agent":"claude","name":"fix"}},)"
                       R"({{"pane_id":"q","agent_status":"unknown"}}]}}}}}})"
                       "\n",
                       cwd, state);
}

class HerdrFollow : public ::testing::Test {
protected:
    HerdrFollow() : d(std::string(R"({"shell": "/bin/sh"})")) {}

    void SetUp() override {
        ASSERT_TRUE(main::launch(d.app(), d.platform(), d.options));
        window = d.main_window();
        d.app().set_global(term::notices::Desk{
            .show = [this](const std::string& id, const std::string&,
                           const std::string& body) { posted.push_back(id + " " + body); },
            .dismiss = {},
        });
        socket = tmp.path() / "h.sock";
        server = std::make_unique<Server>(socket, [this](int fd, const std::string&) { answer(fd); });
        program = copy_client(tmp.path() / "bin" / "herdr");
    }
    void TearDown() override { server.reset(); }

    // The reply the server gives now; `during` runs first, while the request is in flight.
    void answer(int fd) {
        std::function<void()> before;
        std::string line;
        {
            std::lock_guard lock(mutex);
            line = reply;
            before = std::exchange(during, nullptr);
        }
        if (before) before();
        write_all(fd, line);
    }
    void set_reply(std::string line) {
        std::lock_guard lock(mutex);
        reply = std::move(line);
    }

    // A session whose shell runs herdr in a job of its own (its own process
    // group, in the terminal's foreground), then "back" when herdr ends. Herdr
    // reads the feed, so the test ends it by ending the feed.
    ui::Entity<term::TerminalView> start() {
        const std::string script =
            fmt::format("set -m; HERDR_SOCKET_PATH={} {} client < {}; echo back; exec sleep 1000", socket.string(),
                        program.string(), feed.path().string());
        auto view = d.start_session("/bin/bash", {"--norc", "-c", script});
        watch = d.app().subscribe<term::TerminalEvent>(
            view, [this](const ui::Entity<term::TerminalView>&, const term::TerminalEvent& e, ui::App&) {
                if (auto* s = std::get_if<term::view::events::Status>(&e)) statuses.push_back(s->state);
                if (auto* f = std::get_if<term::view::events::Folder>(&e)) folders.push_back(f->path);
            });
        EXPECT_TRUE(d.run_until([&] { return d.screen(view).find("ready") != std::string::npos; }));
        view.update(d.app(), [](term::TerminalView& v, ui::Context<term::TerminalView>& c) { v.set_shown(false, c); });
        return view;
    }
    void poll() { d.test_app().advance_clock(term::herdr::kPollInterval); }
    const workspace::Session& session() { return d.workspace(*window).read(d.app()).sessions().back(); }

    TempDir tmp;
    Feed feed{tmp.path() / "feed"};
    Desktop d;
    // What the view told its workspace: the state its row shows, and folders.
    std::vector<std::optional<State>> statuses;
    std::vector<fs::path> folders;
    ui::Subscription watch;
    std::shared_ptr<ui::Window> window;
    fs::path socket;
    fs::path program;
    std::unique_ptr<Server> server;
    std::mutex mutex;
    std::string reply = snapshot("working");
    std::function<void()> during;
    std::vector<std::string> posted;
};

TEST_F(HerdrFollow, AgentsShowInTheRowAndGoWithHerdr) {
    test_support::LogCapture log("nuvoterminal=info");
    auto view = start();
    const uint32_t pid = view.read(d.app()).pid();

    poll();
    EXPECT_TRUE(log.has(ui::log::Level::Info,
                        fmt::format("terminal {}: herdr runs here, its server at {}", pid, socket.string())));
    EXPECT_EQ(statuses, (std::vector<std::optional<State>>{State::Working}));
    EXPECT_EQ(session().folder, fs::path("/tmp"));
    EXPECT_TRUE(session().reports_folder);
    EXPECT_TRUE(
        log.has(ui::log::Level::Info, fmt::format("terminal {}: herdr's agents are [\"herdr:p\" working]", pid)));
    EXPECT_TRUE(log.has(ui::log::Level::Info, fmt::format("terminal {}: herdr's focused pane is in /tmp", pid)));

    // The agent stops for the user: the row waits and a notice says why.
    set_reply(snapshot("blocked"));
    poll();
    EXPECT_EQ(statuses, (std::vector<std::optional<State>>{State::Working, State::Blocked}));
    EXPECT_TRUE(session().waits);
    EXPECT_EQ(posted, std::vector<std::string>{fmt::format("{} Waiting: claude · fix", pid)});

    // Herdr quits to the shell: its records go, and the row shows nothing.
    feed.end();
    ASSERT_TRUE(d.run_until([&] { return d.screen(view).find("back") != std::string::npos; }));
    poll();
    EXPECT_TRUE(log.has(ui::log::Level::Info,
                        fmt::format("terminal {}: herdr left the foreground, its agents' records with it", pid)));
    EXPECT_EQ(statuses, (std::vector<std::optional<State>>{State::Working, State::Blocked, std::nullopt}));
    const std::size_t asked = server->requests().size();
    poll();
    EXPECT_EQ(server->requests().size(), asked);
}

TEST_F(HerdrFollow, TheSameFolderIsToldOnceAndAFailedReplyKeepsTheRecords) {
    test_support::LogCapture log("nuvoterminal=info");
    auto view = start();
    const uint32_t pid = view.read(d.app()).pid();
    poll();
    poll();
    EXPECT_EQ(folders, std::vector<fs::path>{"/tmp"});

    set_reply(R"({"error":{"code":"busy","message":"try later"}})"
              "\n");
    poll();
    poll();
    const std::string failed =
        fmt::format("terminal {}: herdr: {}: busy: try later; the panel keeps its folder", pid, socket.string());
    EXPECT_EQ(std::ranges::count(log.messages(ui::log::Level::Error), failed), 1);
    EXPECT_EQ(statuses, (std::vector<std::optional<State>>{State::Working}));  // the records stay

    // A good reply clears the failure, so the next one is told again.
    set_reply(snapshot("working", "/var"));
    poll();
    EXPECT_EQ(folders, (std::vector<fs::path>{"/tmp", "/var"}));
    set_reply(R"({"error":{"code":"busy","message":"try later"}})"
              "\n");
    poll();
    EXPECT_EQ(std::ranges::count(log.messages(ui::log::Level::Error), failed), 2);
}

// A focused folder is taken only when the program could have reported it
// itself (no control characters) and it is a folder here.
TEST_F(HerdrFollow, AFolderThatCouldNotBeTheSessionsIsNot) {
    test_support::LogCapture log("nuvoterminal=info");
    auto view = start();
    const uint32_t pid = view.read(d.app()).pid();
    poll();
    ASSERT_EQ(folders, std::vector<fs::path>{"/tmp"});

    // A line feed fails the reply, once in the log (the line escapes the
    // reply's error, whose quotes escaped the folder); the records stay.
    set_reply(snapshot("blocked", "/tmp/a\\nb"));
    poll();
    poll();
    const std::string refused = fmt::format(
        R"(terminal {}: herdr: {}: pane "p"'s folder "/tmp/a\\nb" holds a control character; the panel keeps its folder)",
        pid, socket.string());
    EXPECT_EQ(std::ranges::count(log.messages(ui::log::Level::Error), refused), 1);
    EXPECT_EQ(statuses, (std::vector<std::optional<State>>{State::Working}));

    // A folder that is not here: the agents still count, the folder does not.
    const fs::path gone = tmp.path() / "gone";
    set_reply(snapshot("blocked", gone.string()));
    poll();
    poll();
    const std::string missing =
        fmt::format("terminal {}: herdr's focused pane is in {}, which is no folder here; the panel keeps its folder",
                    pid, gone.string());
    EXPECT_EQ(std::ranges::count(log.messages(ui::log::Level::Info), missing), 1);
    EXPECT_EQ(statuses, (std::vector<std::optional<State>>{State::Working, State::Blocked}));
    EXPECT_EQ(folders, std::vector<fs::path>{"/tmp"});
    EXPECT_EQ(session().folder, fs::path("/tmp"));

    // Once it is there, it is the session's folder.
    fs::create_directory(gone);
    poll();
    EXPECT_EQ(folders, (std::vector<fs::path>{"/tmp", gone}));
}

TEST_F(HerdrFollow, AFolderFromTheShellWinsOverAReplyInFlight) {
    auto view = start();
    poll();
    ASSERT_EQ(session().folder, fs::path("/tmp"));
    auto term = d.term(view);
    set_reply(snapshot("done", "/var"));
    // While the request is in flight, the program reports a folder of its own;
    // the reply waits until the view has it in its queue.
    {
        std::lock_guard lock(mutex);
        during = [this, term] {
            feed.write("\x1b]7;file:///usr\x07seen-osc7\n");
            for (int i = 0; i < 2000; ++i) {
                vt::Point start{vt::Line{0}, vt::Column{0}};
                auto t = term->lock();
                vt::Point end{vt::Line{static_cast<int32_t>(t->screen_lines()) - 1}, vt::Column{t->columns() - 1}};
                if (t->text_between(start, end, false).find("seen-osc7") != std::string::npos) return;
                std::this_thread::sleep_for(5ms);
            }
        };
    }
    poll();
    EXPECT_EQ(session().folder, fs::path("/usr"));
    EXPECT_EQ(statuses, (std::vector<std::optional<State>>{State::Working}));  // the reply was not applied
    poll();
    EXPECT_EQ(session().folder, fs::path("/var"));
    EXPECT_EQ(statuses, (std::vector<std::optional<State>>{State::Working, State::Done}));
}

TEST_F(HerdrFollow, AMissingServerIsToldOnceQuietly) {
    server.reset();
    fs::remove(socket);
    test_support::LogCapture log("nuvoterminal=info");
    auto view = start();
    const uint32_t pid = view.read(d.app()).pid();
    poll();
    poll();
    const std::string line =
        fmt::format("terminal {}: herdr: asking {}: No such file or directory (os error 2); the panel keeps its folder",
                    pid, socket.string());
    EXPECT_EQ(std::ranges::count(log.messages(ui::log::Level::Info), line), 1);
    EXPECT_EQ(statuses, std::vector<std::optional<State>>{});
}

}  // namespace
}  // namespace nuvoterminal::testing
