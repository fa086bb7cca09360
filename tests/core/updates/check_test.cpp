// The release check end to end against a fake curl first on PATH: what curl
// is asked, how the feed's answer becomes the Updates state, the notice of a
// newer release and what pressing it opens. Nothing reaches the network.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <thread>

#include "components/lib/init.h"
#include "core/app/desktop.h"
#include "src/services/notices.h"
#include "src/services/open.h"
#include "src/settings/window/terminal.h"
#include "src/updates/curl.h"
#include "src/updates/updates.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace nuvoterminal::testing {
namespace {

using namespace std::chrono_literals;
namespace updates = nuvoterminal::updates;

TEST(Release, ReadsTheTwoMembersAndNothingElse) {
    // Unknown members are skipped, even an array with an object inside, and the space after the
    // document is allowed.
    auto good = updates::release(R"({"url":"x","tag_name":"v1.0.0","assets":[{"a":1}],"html_url":"https://p"} )");
    ASSERT_TRUE(good) << good.error().alternate();
    EXPECT_EQ(*good, (updates::Release{"v1.0.0", "https://p"}));

    struct Case {
        const char* json;
        const char* error;
    };
    // A null is a wrong type, not a missing field, and a field given twice is refused instead of
    // taking either value. A second document after the first is a syntax error, and so is empty
    // input.
    const Case cases[] = {
        {R"({"html_url":"https://p"})", "missing field `tag_name`"},
        {R"({"tag_name":"v1"})", "missing field `html_url`"},
        {R"({"tag_name":"a","html_url":"b","tag_name":"c"})", "duplicate field `tag_name`"},
        {R"({"tag_name":1,"html_url":"b"})", "invalid type at `tag_name`: a number, expected a string"},
        {R"({"tag_name":null,"html_url":"b"})", "invalid type at `tag_name`: null, expected a string"},
        {R"([{"tag_name":"a","html_url":"b"}])", "invalid type at the document: an array, expected struct Release"},
        {R"({"tag_name":"a","html_url":"b"} {})", "syntax error"},
        {"", "syntax error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        auto r = updates::release(c.json);
        ASSERT_FALSE(r);
        // Searches within the whole error text, so words around the expected part do not matter.
        EXPECT_NE(r.error().alternate().find(c.error), std::string::npos) << r.error().alternate();
    }
}

// A fake curl in a folder of its own: it notes its arguments, its standard
// input and each run, then prints what the test put in its files.
class FakeCurl {
public:
    // Writes the script that stands in for curl. It finds its folder from its own path and leaves
    // there its arguments, one per line, the target of its standard input and one line per run.
    // Files that are missing count as no output and status 0. For err, `>&2` has to come before
    // `2>/dev/null`: the text goes to the real standard error first, and then cat's own complaints
    // are dropped.
    FakeCurl() {
        std::ofstream(dir_ / "curl") << "#!/bin/sh\n"
                                        "here=$(dirname \"$0\")\n"
                                        "printf '%s\\n' \"$@\" > \"$here/args\"\n"
                                        "readlink /proc/self/fd/0 > \"$here/stdin\"\n"
                                        "echo run >> \"$here/runs\"\n"
                                        "cat \"$here/out\" 2>/dev/null\n"
                                        "cat \"$here/err\" >&2 2>/dev/null\n"
                                        "exit $(cat \"$here/status\" 2>/dev/null || echo 0)\n";
        // Without the execute permission the search through PATH would not run the script.
        fs::permissions(dir_ / "curl", fs::perms::owner_all);
    }
    // A copy would have its dir_ bound to the folder of the object it was copied from, not to its
    // own.
    FakeCurl(const FakeCurl&) = delete;
    FakeCurl& operator=(const FakeCurl&) = delete;

    // Opening the files empties them, so each call replaces the whole previous answer. The streams
    // are temporaries and close at the end of their statements, so the files are complete before
    // curl runs.
    void answer(const std::string& out, int status = 0, const std::string& err = "") {
        std::ofstream(dir_ / "out") << out;
        std::ofstream(dir_ / "err") << err;
        std::ofstream(dir_ / "status") << status;
    }
    // A good answer of the feed. Tag and page go into the JSON as they are, so they must not hold
    // quotes or backslashes.
    void release(const std::string& tag, const std::string& page = "https://example.org/r") {
        answer(R"({"tag_name":")" + tag + R"(","html_url":")" + page + R"("})");
    }
    std::string read(const char* file) const { return test_support::read_text(dir_ / file); }
    // The script appends one line per run, so the line feeds give the count. Before the first run
    // there is no such file, and that has to count as 0.
    int runs() const {
        const std::string text = read("runs");
        return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    }
    const fs::path& dir() const { return dir_; }

private:
    test_support::TempDir temp_{"nuvo-curl"};
    // Refers to temp_ and so must be declared after it.
    const fs::path& dir_ = temp_.path();
};

// Runs the program with the fake curl and records what it asks of the desktop: notices as one line
// of id, title and body, and the addresses it wants opened. A test sets curl's answer, starts the
// program with launch() and asks again with check(). The hooks go into the options in the
// constructor because launch() hands these to the start.
class UpdateCheck : public ::testing::Test {
protected:
    explicit UpdateCheck(std::string settings = R"({"shell": "/bin/sh"})") : d(std::move(settings)) {
        d.options.start.services.notify = [this](ui::desktop::Notification n) {
            notices.push_back(n.id + " | " + n.title + " | " + n.body);
        };
        d.options.start.services.open = [this](const std::string& uri, ui::desktop::OpenDone done) {
            opened.push_back(uri);
            // With a refusal set, the answer is that failure; otherwise the open succeeds. The
            // address is recorded in both cases.
            if (refusal) {
                done(std::unexpected(*refusal));
            } else if (done) {
                done({});
            }
        };
    }
    // Starts the program (without a window, so only the daily loop's timer
    // runs when the clock moves) with the fake curl first on PATH; the daily
    // loop's first check runs at once.
    void launch() {
        // The system folders stay behind the fake one because the script itself needs dirname,
        // readlink and cat.
        path.emplace("PATH", curl.dir().string() + ":/usr/bin:/bin");
        ASSERT_TRUE(nuvo_component::init(d.app(), *d.platform().text_system()));
        ASSERT_TRUE(app::start(d.app(), d.platform(), d.options.start));
        // Runs the app until it is idle, so the first check has ended and state() shows its
        // result.
        d.test_app().run_until_parked();
    }
    std::string state() { return updates::debug(d.app().global<updates::Updates>()); }
    // Runs one check to its end. With notify false, a newer release changes the state but sends no
    // notice to the desktop.
    void check(bool notify) {
        updates::check(notify, d.app());
        d.test_app().run_until_parked();
    }

    FakeCurl curl;
    Desktop d;
    // Empty until launch(). A later emplace() first destroys the old value and then makes the new
    // one, so a test can switch PATH while the program runs.
    std::optional<ScopedEnv> path;
    std::vector<std::string> notices;
    std::vector<std::string> opened;
    // How the desktop answers an open, when it refuses.
    std::optional<ui::desktop::OpenFailure> refusal;
};

TEST_F(UpdateCheck, ANewerReleaseIsAnnouncedAndPressingItOpensItsPage) {
    test_support::LogCapture log("nuvoterminal=info");
    curl.release("v0.2.0", "https://example.org/r/0.2.0");
    launch();
    // The tag is v0.2.0; the state holds the version without its v.
    EXPECT_EQ(state(), R"(Newer { version: "0.2.0", page: "https://example.org/r/0.2.0" })");
    EXPECT_EQ(notices, std::vector<std::string>{
                           "nuvoterminal-update | NUVOTerminal | NUVOTerminal 0.2.0 is out. Press to open its page."});
    EXPECT_TRUE(log.has(ui::log::Level::Info, "updates: checking for a release newer than 0.1.7"));
    EXPECT_TRUE(
        log.has(ui::log::Level::Info, "updates: 0.2.0 is out, newer than 0.1.7, at https://example.org/r/0.2.0"));

    // Asked with the safe arguments, from the null device.
    std::string args;
    // Joined with one line feed after each argument, the form in which the script's printf notes
    // them.
    for (const auto& a : updates::curl_arguments(updates::kFeed)) args += a + "\n";
    EXPECT_EQ(curl.read("args"), args);
    EXPECT_EQ(curl.read("stdin"), "/dev/null\n");
    EXPECT_TRUE(std::string(updates::kFeed).starts_with("https://"));
    EXPECT_TRUE(std::string(updates::kFeed).ends_with("/NUVOTerminal/releases/latest"));

    app::notification_pressed(d.app(), "nuvoterminal-update");
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.org/r/0.2.0"});
    EXPECT_TRUE(log.has(ui::log::Level::Info, "updates: the notification opens https://example.org/r/0.2.0"));

    // A check from the settings window finds it too, and says nothing to the desktop.
    check(false);
    EXPECT_EQ(notices.size(), 1u);
    // The next daily pass announces it again.
    d.test_app().advance_clock(std::chrono::seconds(86400));
    EXPECT_EQ(notices.size(), 2u);
    // One run at launch, one from check(false) and one from the daily pass.
    EXPECT_EQ(curl.runs(), 3);
}

// The launch finds the release while the desktop still works; the refusal set afterwards meets
// just the open. The failure must then show up as a notice inside the program, with the address
// and the desktop's reason.
TEST_F(UpdateCheck, APageTheDesktopCannotOpenIsSaidInTheWindow) {
    curl.release("v0.2.0", "https://example.org/r/0.2.0");
    launch();
    refusal = ui::desktop::OpenFailure{.why = ui::desktop::OpenFailure::Why::Failed,
                                       .error = ui::Error("open: the launch failed"),
                                       .reason = "Operation not supported"};
    app::notification_pressed(d.app(), "nuvoterminal-update");
    d.test_app().run_until_parked();
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.org/r/0.2.0"});
    const auto shown = services::Notices::shown(d.app());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, services::kNotOpened);
    EXPECT_EQ(shown[0].body, "The desktop could not open “https://example.org/r/0.2.0”: Operation not supported.");
}

TEST_F(UpdateCheck, OutcomesOfTheFeed) {
    // No answer is set yet, so the first check reads empty output. Its result does not matter, as
    // each row below runs a check of its own and replaces the state.
    launch();
    struct Case {
        const char* name;
        std::string out;
        int status;
        std::string err;
        std::string state;
    };
    const Case cases[] = {
        {"same version", R"({"tag_name":"0.1.7","html_url":"https://e/"})", 0, "", "Latest"},
        {"older", R"({"tag_name":"v0.1.6","html_url":"https://e/"})", 0, "", "Latest"},
        {"numbers compare as numbers", R"({"tag_name":"0.10.0","html_url":"https://e/"})", 0, "",
         R"(Newer { version: "0.10.0", page: "https://e/" })"},
        {"upper-case V", R"({"tag_name":"V1.0.0","html_url":"https://e/"})", 0, "",
         R"(Failed("updates: \"V1.0.0\" is no version: invalid digit found in string"))"},
        {"two numbers", R"({"tag_name":"1.2","html_url":"https://e/"})", 0, "",
         R"(Failed("updates: \"1.2\" is no version of three numbers"))"},
        {"a page that is no https address", R"({"tag_name":"v9.0.0","html_url":"file:///etc/passwd"})", 0, "",
         R"(Failed("updates: the release's page \"file:///etc/passwd\" is no https address"))"},
        {"plain http", R"({"tag_name":"v9.0.0","html_url":"http://e/"})", 0, "",
         R"(Failed("updates: the release's page \"http://e/\" is no https address"))"},
        {"a page with a port, a query and a fragment",
         R"({"tag_name":"v9.0.0","html_url":"https://e.example:8443/r?x=1#y"})", 0, "",
         R"(Newer { version: "9.0.0", page: "https://e.example:8443/r?x=1#y" })"},
        {"a page of 900 KB", R"({"tag_name":"v9.0.0","html_url":"https://e/)" + std::string(900 * 1024, 'a') + R"("})",
         0, "", fmt::format(R"(Failed("updates: the release's page is {} bytes long, over 2048"))", 10 + 900 * 1024)},
        {"a page with an escape", R"({"tag_name":"v9.0.0","html_url":"https://e/\u001b]8;;file:///x"})", 0, "",
         R"(Failed("updates: the release's page holds a byte that no address may, 0x1b at 10"))"},
        {"a page with a line feed", R"({"tag_name":"v9.0.0","html_url":"https://e/\nforged line"})", 0, "",
         R"(Failed("updates: the release's page holds a byte that no address may, 0x0a at 10"))"},
        {"a page with a bidirectional override", R"({"tag_name":"v9.0.0","html_url":"https://e/\u202eexe.txt"})", 0, "",
         R"(Failed("updates: the release's page holds a byte that no address may, 0xe2 at 10"))"},
        {"user information before the host", R"({"tag_name":"v9.0.0","html_url":"https://github.com@evil.example/r"})",
         0, "", R"(Failed("updates: the release's page \"https://github.com@evil.example/r\" names no plain host"))"},
        {"a backslash in the host", R"({"tag_name":"v9.0.0","html_url":"https://evil.example\\.github.com/"})", 0, "",
         R"(Failed("updates: the release's page \"https://evil.example\\\\.github.com/\" names no plain host"))"},
        {"no host", R"({"tag_name":"v9.0.0","html_url":"https:///etc/passwd"})", 0, "",
         R"(Failed("updates: the release's page \"https:///etc/passwd\" names no plain host"))"},
        {"curl fails", "", 22, "\n  curl: (22) The requested URL returned error: 404 \n",
         R"(Failed("updates: curl failed: curl: (22) The requested URL returned error: 404"))"},
        {"not the release", R"({"message":"Not Found"})", 0, "",
         R"(Failed("updates: the latest release does not read: missing field `tag_name`"))"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        curl.answer(c.out, c.status, c.err);
        // A new capture for each row, so the count below covers this check alone.
        test_support::LogCapture log("nuvoterminal=info");
        check(false);
        EXPECT_EQ(state(), c.state);
        if (c.state.starts_with("Failed")) {
            // A failed check logs one error, not one for each layer that it passes through.
            EXPECT_EQ(log.messages(ui::log::Level::Error).size(), 1u);
        }
    }
    // Some rows do find a newer release; nothing is announced because check() was called with
    // notify false.
    EXPECT_TRUE(notices.empty());
}

// The settings window says why a check failed in words for people: no log
// area names, no curl error number; the log keeps the whole error.
TEST_F(UpdateCheck, TheSettingsRowSaysWhyACheckFailedWithoutTheLogsWords) {
    launch();
    struct Case {
        const char* name;
        std::string out;
        int status;
        std::string err;
        std::string row;
    };
    const Case cases[] = {
        {"no such host", "", 6, "curl: (6) Could not resolve host: api.example\n",
         "The check failed: the release feed could not be reached (Could not resolve host: api.example)"},
        {"an http error", "", 22, "\n  curl: (22) The requested URL returned error: 404 \n",
         "The check failed: the release feed could not be reached (The requested URL returned error: 404)"},
        {"curl's words with a control character", "", 7, "curl: (7) no\x1b]0;x\x07 route",
         "The check failed: the release feed could not be reached (no\\u{1b}]0;x\\u{7} route)"},
        {"not the release", R"({"message":"Not Found"})", 0, "",
         "The check failed: the release feed's answer does not read"},
        {"no version", R"({"tag_name":"V1.0.0","html_url":"https://e/"})", 0, "",
         "The check failed: the latest release's version does not read"},
        {"no page to open", R"({"tag_name":"v9.0.0","html_url":"file:///etc/passwd"})", 0, "",
         "The check failed: the latest release's page is no address to open"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        curl.answer(c.out, c.status, c.err);
        test_support::LogCapture log("nuvoterminal=info");
        check(false);
        EXPECT_EQ(settings::window::terminal::updates_text(d.app()), c.row);
        const auto errors = log.messages(ui::log::Level::Error);
        ASSERT_EQ(errors.size(), 1u);
        // The log keeps the area name that the row leaves out.
        EXPECT_TRUE(errors[0].starts_with("updates: ")) << errors[0];
    }

    fs::remove(curl.dir() / "curl");
    // The fake folder alone, now without its curl, so that a curl installed on the system cannot
    // be found instead.
    path.emplace("PATH", curl.dir().string());
    check(false);
    EXPECT_EQ(settings::window::terminal::updates_text(d.app()),
              "The check failed: curl, which asks the release feed, did not start");
}

// The notice of 0.2.0 may still be on the desktop when a later check fails. Pressing it goes by
// the last state, which has no page, so nothing opens and the log says why.
TEST_F(UpdateCheck, PressingTheNoticeAfterAFailureOpensNothing) {
    curl.release("v0.2.0");
    launch();
    curl.answer("", 6, "curl: (6) Could not resolve host");
    check(false);
    test_support::LogCapture log("nuvoterminal=info");
    app::notification_pressed(d.app(), "nuvoterminal-update");
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(
        log.has(ui::log::Level::Info,
                R"(updates: the notification was pressed, the last check finding Failed("updates: curl failed: )"
                R"(curl: (6) Could not resolve host"))"));
}

TEST_F(UpdateCheck, OneCheckAtATime) {
    curl.release("v0.1.7");
    launch();
    ASSERT_EQ(curl.runs(), 1);
    // Called directly, because the fixture's check() would run it to its end. The second call
    // comes while the state is Checking and starts nothing: the count goes from 1 to 2, not 3.
    updates::check(false, d.app());
    EXPECT_EQ(state(), "Checking");
    updates::check(false, d.app());
    d.test_app().run_until_parked();
    EXPECT_EQ(curl.runs(), 2);
    EXPECT_EQ(state(), "Latest");
}

TEST_F(UpdateCheck, CurlMissingOrTooTalkative) {
    curl.release("v0.1.7");
    launch();
    fs::remove(curl.dir() / "curl");
    // The script is gone and PATH names its folder only, so the start fails with error 2, no such
    // file.
    path.emplace("PATH", curl.dir().string());
    check(false);
    EXPECT_EQ(state(), R"x(Failed("updates: curl did not start: No such file or directory (os error 2)"))x");

    // A curl found only through a relative PATH entry is not run.
    path.emplace("PATH", ".");
    check(false);
    EXPECT_EQ(state(), R"x(Failed("updates: curl did not start: No such file or directory (os error 2)"))x");

    FakeCurl big;
    // 2 << 20 is 2097152 bytes, twice the limit of 1048576. A second fake is used because the
    // script of the first was removed above.
    std::ofstream(big.dir() / "out") << R"({"tag_name":")" << std::string(2 << 20, 'x') << R"("})";
    path.emplace("PATH", big.dir().string() + ":/usr/bin:/bin");
    check(false);
    EXPECT_EQ(state(), R"(Failed("updates: curl did not end: printed more than 1048576 bytes"))");
}

// A curl that never ends, whatever --max-time says: the fetch's own deadline
// kills it, and so does a stop (the App going at quit); it is reaped either way.
class HungCurl : public ::testing::Test {
protected:
    // Gives 0 while the file is missing or holds no number yet, which the tests take as not
    // started.
    pid_t noted_pid() const {
        pid_t pid = 0;
        std::ifstream(dir / "pid") >> pid;
        return pid;
    }

    // Comes first because noted builds its path from it. Both variables are set before the test
    // body runs, so the curl started there inherits them.
    test_support::TempDir dir{"nuvo-hung-curl"};
    ScopedEnv path{"PATH", std::string(NUVO_HUNG_CURL_DIR) + ":/usr/bin:/bin"};
    ScopedEnv noted{"NUVO_FAKE_CURL_PID", (dir / "pid").string()};
};

TEST_F(HungCurl, TheDeadlineKillsIt) {
    // One second plus 200 ms of grace gives the 1200 ms in the message.
    auto got = updates::fetch(updates::kFeed, updates::Deadline{.max_time = 1s, .grace = 200ms});
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().alternate(), "updates: curl did not end: ran past 1200 ms");
    const pid_t pid = noted_pid();
    // Process ids below 1 have a special meaning for kill(): 0 would ask about the test's own
    // process group.
    ASSERT_GT(pid, 0);
    // Signal 0 sends nothing and just asks whether the process exists. A killed child that nobody
    // waited for would still be found, so ESRCH shows that it was reaped as well.
    EXPECT_EQ(::kill(pid, 0), -1) << "curl is killed and reaped";
    EXPECT_EQ(errno, ESRCH);
    // curl is told the same limit, less the grace.
    const auto args = updates::curl_arguments(updates::kFeed, 1s);
    const auto at = std::find(args.begin(), args.end(), "--max-time");
    ASSERT_NE(at, args.end());
    ASSERT_NE(std::next(at), args.end());
    EXPECT_EQ(*std::next(at), "1");
}

TEST_F(HungCurl, AStopKillsIt) {
    ui::desktop::StopFlag stop;
    std::optional<ui::Result<std::string>> got;
    // fetch() blocks until curl ends, so it runs on a thread of its own. That thread writes got,
    // and the test reads it after the join.
    std::thread fetching([&] { got = updates::fetch(updates::kFeed, updates::Deadline{}, &stop); });
    // Waits up to 2000 * 5 ms, ten seconds, for curl to note its id, so that the stop meets a
    // running process.
    for (int i = 0; i < 2000 && noted_pid() <= 0; ++i) std::this_thread::sleep_for(5ms);
    const pid_t pid = noted_pid();
    stop.stop();
    // The join comes before the assertions: a failed one returns from the test, and destroying a
    // thread that is still joinable ends the whole program.
    fetching.join();
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(got);
    ASSERT_FALSE(*got);
    EXPECT_EQ(got->error().alternate(), "updates: curl did not end: stopped");
    EXPECT_EQ(::kill(pid, 0), -1) << "curl is killed and reaped";
    EXPECT_EQ(errno, ESRCH);
}

class UpdateCheckOff : public UpdateCheck {
protected:
    // The setting has to be off in the text that the program starts with, since the first check
    // runs during launch().
    UpdateCheckOff() : UpdateCheck(R"({"shell": "/bin/sh", "check_updates": false})") {}
};

TEST_F(UpdateCheckOff, TheDailyLoopSkipsWhileTheSettingIsOff) {
    curl.release("v0.2.0");
    launch();
    // Not even the first pass at launch asks the feed, so the state is still the initial one.
    EXPECT_EQ(state(), "Unchecked");
    d.test_app().advance_clock(std::chrono::seconds(86400));
    EXPECT_EQ(curl.runs(), 0);
    // The loop goes on while the setting is off. Once it is on, a further day brings one run and
    // one notice without a new start.
    ASSERT_TRUE(settings::store::SettingsStore::update(d.app(), [](settings::Settings& s) { s.check_updates = true; }));
    d.test_app().advance_clock(std::chrono::seconds(86400));
    EXPECT_EQ(curl.runs(), 1);
    EXPECT_EQ(notices.size(), 1u);
}

}  // namespace
}  // namespace nuvoterminal::testing
