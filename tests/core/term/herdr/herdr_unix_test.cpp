// herdr against real processes and sockets: discovery of a running client
// through /proc, and the snapshot request against a fake server, including
// servers that misbehave and sockets that must not be trusted.
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <thread>

#include <fmt/format.h>

#include "core/term/herdr/herdr_fakes.h"
#include "src/term/herdr/request.h"
#include "src/term/herdr/unix.h"
#include "support/log_capture.h"

namespace nuvoterminal::testing {
namespace {

using namespace std::chrono_literals;
namespace herdr = term::herdr;

TEST(HerdrDiscovery, ReadsArgumentsEnvironmentAndFolderOfARunningClient) {
    TempDir tmp;
    // The copy has to be called herdr, since the file name of the running program decides whether
    // it is a client at all.
    const fs::path program = copy_client(tmp.path() / "bin" / "herdr");
    // The client's working folder, which must exist before the process starts in it. It differs
    // from the program's folder, so a relative path resolved against the wrong one shows.
    fs::create_directories(tmp.path() / "work");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::vector<std::string> env;
        std::string socket;
    };
    // The first row also tests how the environment is read: `junk` has no equals sign and is
    // skipped, and of the two HOME entries the later one, /u, counts. In the relative rows the
    // path is joined to the client's own working folder, not the test's: run/h.sock becomes
    // work/run/h.sock under the temporary folder.
    const Case cases[] = {
        {"named session",
         {"herdr", "--session", "work", "client"},
         {"HOME=/Users/me", "junk", "HOME=/u"},
         "/u/.config/herdr/sessions/work/herdr.sock"},
        {"environment", {"herdr"}, {"HOME=/h", "HERDR_SESSION=s"}, "/h/.config/herdr/sessions/s/herdr.sock"},
        {"relative socket",
         {"herdr", "client"},
         {"HOME=/h", "HERDR_SOCKET_PATH=run/h.sock"},
         (tmp.path() / "work" / "run/h.sock").string()},
        {"relative config", {"herdr"}, {"XDG_CONFIG_HOME="}, (tmp.path() / "work" / "herdr/herdr.sock").string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Made inside the loop, so each row looks at a process of its own with just these
        // arguments and variables.
        Client client(program, c.args, c.env, tmp.path() / "work");
        ASSERT_GT(client.pid(), 0);
        // Discovery has two steps: running() looks at the process and finds its program, then
        // client() takes that result and decides about the socket.
        herdr::unix::Foreground fg = herdr::unix::running(client.pid());
        // The full path of the program file. The first argument is just `herdr`, so the path
        // cannot have come from there.
        EXPECT_EQ(fg.exe, program);
        auto found = herdr::unix::client(fg);
        ASSERT_TRUE(found) << found.error().alternate();
        ASSERT_TRUE(found->has_value());
        EXPECT_EQ((*found)->string(), c.socket);
    }
}

TEST(HerdrDiscovery, FollowsAnUpgradedClientWhoseFileIsGone) {
    TempDir tmp;
    const fs::path program = copy_client(tmp.path() / "herdr");
    Client client(program, {"herdr"}, {"HOME=/h"}, tmp.path());
    // Removed only after the client runs. Linux then adds " (deleted)" to the target of the
    // process's exe link, and that ending must be taken off again: otherwise the file name would
    // no longer be herdr and a client upgraded in place would be lost.
    fs::remove(program);
    herdr::unix::Foreground fg = herdr::unix::running(client.pid());
    EXPECT_EQ(fg.exe, program);
    auto found = herdr::unix::client(fg);
    ASSERT_TRUE(found && found->has_value());
    EXPECT_EQ((*found)->string(), "/h/.config/herdr/herdr.sock");
}

TEST(HerdrDiscovery, OnlyAProgramNamedHerdrIsACandidate) {
    TempDir tmp;
    struct Case {
        const char* file;
        bool candidate;
    };
    // The whole file name is compared without regard to case, so HERDR counts, while a name that
    // merely begins or ends with herdr does not.
    for (const Case& c :
         {Case{"HERDR", true}, Case{"herdr-dev", false}, Case{"herdr2", false}, Case{"xherdr", false}}) {
        SCOPED_TRACE(c.file);
        const fs::path program = copy_client(tmp.path() / c.file / c.file);
        // The first argument is `herdr` in every row, so a row that is no candidate is turned down
        // for its file name alone.
        Client client(program, {"herdr"}, {"HOME=/h"}, tmp.path());
        auto found = herdr::unix::client(herdr::unix::running(client.pid()));
        // A program of another name is no error: the call succeeds and holds no socket.
        ASSERT_TRUE(found);
        EXPECT_EQ(found->has_value(), c.candidate);
    }
}

TEST(HerdrDiscovery, AGoneProcessDoesNotRead) {
    pid_t gone = 0;
    {
        TempDir tmp;
        Client client(copy_client(tmp.path() / "herdr"), {"herdr"}, {}, tmp.path());
        // The number is kept past the block, whose end destroys the client, so that below it names
        // a process that is gone.
        gone = client.pid();
    }
    // The capture must let debug messages through, as the line checked below is logged at that
    // level, and it must start before running() writes it.
    test_support::LogCapture log("nuvoterminal=debug");
    herdr::unix::Foreground fg = herdr::unix::running(gone);
    EXPECT_EQ(fg.exe, std::nullopt);
    auto found = herdr::unix::client(fg);
    // A process that ends between two looks is ordinary, so client() answers "no client" here,
    // whereas cwd() below has no folder to give and returns an error.
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, std::nullopt);
    EXPECT_TRUE(
        log.has(ui::log::Level::Debug, fmt::format("herdr: process {}, another user's or gone, does not read", gone)));
    auto folder = herdr::unix::cwd(gone);
    ASSERT_FALSE(folder);
}

TEST(HerdrDiscovery, SplitsProcBlocks) {
    using namespace std::string_literals;
    // The `s` suffix matters: without it a literal would end at its first zero byte. The zero
    // after `w` ends that argument and does not begin a fourth, empty one. In the environment
    // `noequals` is skipped, the second A replaces the first, `C=x=y` is split at its first equals
    // sign, and the byte 0xff, which is not valid UTF-8, becomes U+FFFD (ef bf bd).
    auto block = herdr::unix::split("herdr\0--session\0w\0"s, "A=1\0noequals\0B=\0A=2\0C=x=y\0\xff=v"s);
    EXPECT_EQ(block.args, (std::vector<std::string>{"herdr", "--session", "w"}));
    EXPECT_EQ(block.env, (herdr::Environment{{"A", "2"}, {"B", ""}, {"C", "x=y"}, {"\xef\xbf\xbd", "v"}}));
    EXPECT_TRUE(herdr::unix::split("", "").args.empty());
}

// ---- the snapshot request ----

constexpr herdr::Limits kQuick{.timeout = 200ms, .budget = 600ms};
// For servers that answer at once: a loaded machine may not run them within kQuick's 200 ms.
constexpr herdr::Limits kPatient{.timeout = 10s, .budget = 20s};

// Ends in the line feed that closes a reply; the test of a server that just hangs up cuts this
// last byte off.
const std::string kGood =
    R"({"id":"nuvoterminal","result":{"snapshot":{"focused_pane_id":"p","panes":[{"pane_id":"p","cwd":"/w"}],)"
    R"("agents":[{"pane_id":"p","agent_status":"working","agent":"claude"}]}}})"
    "\n";

TEST(HerdrRequest, AsksOnceAndReadsTheSnapshot) {
    TempDir tmp;
    const fs::path path = tmp.path() / "herdr.sock";
    // The text after the first line feed is not JSON, so the request fails here if it parses more
    // than the first line.
    Server server(path, replies(kGood + "ignored second line\n"));
    auto out = herdr::ask(path, kPatient);
    ASSERT_TRUE(out) << out.error().error.alternate();
    EXPECT_EQ(out->folder, fs::path("/w"));
    ASSERT_EQ(out->records.size(), 1u);
    EXPECT_EQ(out->records[0].first, "herdr:p");
    // Comparing the whole list proves that exactly one request was sent, as well as what it said.
    EXPECT_EQ(server.requests(), std::vector<std::string>{std::string(herdr::kRequest)});
}

TEST(HerdrRequest, AReplyEndedByTheServerClosingStillReads) {
    TempDir tmp;
    const fs::path path = tmp.path() / "herdr.sock";
    // Without its line feed the reply is ended by the closed connection alone, and what had
    // arrived by then must still be read.
    Server server(path, replies(kGood.substr(0, kGood.size() - 1)));
    EXPECT_TRUE(herdr::ask(path, kPatient));
}

TEST(HerdrRequest, MisbehavingServersFailInTime) {
    TempDir tmp;
    struct Case {
        const char* name;
        Server::Answer answer;
        herdr::Limits limits;
        std::string cause;
    };
    // The two time limits guard against different servers. The timeout bounds the silence between
    // bytes, the budget the whole exchange. A byte every 20 ms never trips the 200 ms timeout, so
    // only the 600 ms budget ends that row, while the silent server is given up after 200 ms. The
    // size row sets max_line to 1 << 20, which is 1048576 bytes or sixteen of its 64 KiB blocks,
    // and has a longer budget so that size is what stops it.
    const Case cases[] = {
        {"malformed", replies("{\"result\": nope}\n"), kPatient, "its reply does not parse: "},
        {"herdr's error",
         replies(R"({"error":{"code":"busy","message":"try later"}})"
                 "\n"),
         kPatient, "busy: try later"},
        {"never ends",
         [](int fd, const std::string&) {
             // An opened object and then blanks: the reply is never complete and no line feed
             // comes.
             write_all(fd, "{\"result\":");
             // A byte at a time, more often than the timeout, until the client hangs up.
             while (::send(fd, " ", 1, MSG_NOSIGNAL) == 1) std::this_thread::sleep_for(20ms);
         },
         kQuick, "its reply did not end within 600 ms"},
        {"too long",
         [](int fd, const std::string&) {
             const std::string block(64 * 1024, ' ');
             // MSG_NOSIGNAL turns a client that hung up into a failed send, which ends the loop.
             // Otherwise SIGPIPE would end the whole test program.
             while (::send(fd, block.data(), block.size(), MSG_NOSIGNAL) > 0) {}
         },
         herdr::Limits{.timeout = 1s, .budget = 5s, .max_line = 1 << 20}, "its reply passes 1048576 bytes"},
        {"silent",
         [](int fd, const std::string&) {
             char c;
             // Holds the connection open without answering. The read returns 0 once the client
             // hangs up, so the server's thread can finish.
             while (::read(fd, &c, 1) > 0) {}
         },
         kQuick, "its server sent nothing for 200 ms"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder for each row, so that no socket file of an earlier row is in the way.
        const fs::path path = tmp.path() / c.name / "herdr.sock";
        Server server(path, c.answer);
        const auto start = std::chrono::steady_clock::now();
        auto out = herdr::ask(path, c.limits);
        ASSERT_FALSE(out);
        // A server was there and failed, which must not be taken for the quiet case of no server.
        EXPECT_FALSE(out.error().absent);
        const std::string text = out.error().error.alternate();
        // The message begins one way or the other depending on where the request failed; the test
        // accepts both and checks the cause behind them.
        const std::string asking = fmt::format("herdr: asking {}: ", path.string());
        const std::string reading = fmt::format("herdr: {}: ", path.string());
        EXPECT_TRUE(text.starts_with(asking + c.cause) || text.starts_with(reading + c.cause)) << text;
        // Bounded by the request's own budget, with room for a loaded machine.
        EXPECT_LT(std::chrono::steady_clock::now() - start, c.limits.budget + 10s);
    }
}

TEST(HerdrRequest, AServerThatNeverAcceptsTimesOut) {
    TempDir tmp;
    const fs::path path = tmp.path() / "herdr.sock";
    Server server(path, nullptr, 0);
    // Fill the listening queue, which nobody empties.
    std::vector<int> queued;
    // The sockets do not block, so the first connection that finds the queue full fails at once
    // and ends the loop, where a blocking connect would hang the test. The bound of 64 keeps the
    // loop finite.
    for (int i = 0; i < 64; ++i) {
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // Copying one byte less than the field holds leaves the last zero from the initialiser in
        // place, so the path stays terminated.
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        const bool in = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        // Stored before the check, so the descriptor whose connection failed is closed with the
        // others.
        queued.push_back(fd);
        if (!in) break;
    }
    auto out = herdr::ask(path, kQuick);
    // Closed before the assertions, because a failed ASSERT returns from the test and would leave
    // them open.
    for (int fd : queued) ::close(fd);
    ASSERT_FALSE(out);
    // The wait for a connection is bounded by the 200 ms timeout and does not use up the 600 ms
    // budget.
    EXPECT_EQ(out.error().error.alternate(),
              fmt::format("herdr: asking {}: its server took no connection within 200 ms", path.string()));
}

TEST(HerdrRequest, NoServerThereIsTheQuietKind) {
    TempDir tmp;
    const fs::path missing = tmp.path() / "missing.sock";
    auto out = herdr::ask(missing, kQuick);
    ASSERT_FALSE(out);
    // The flag tells callers that no server is there, apart from a server that answers badly.
    EXPECT_TRUE(out.error().absent);
    EXPECT_EQ(out.error().error.alternate(),
              fmt::format("herdr: asking {}: No such file or directory (os error 2)", missing.string()));

    // A socket left by a server that ended: nobody listens.
    const fs::path stale = tmp.path() / "stale.sock";
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, stale.c_str(), sizeof address.sun_path - 1);
    // Binding creates the socket file and closing the descriptor does not remove it. As listen()
    // was never called, a connection to it is refused, just as with a server that died.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    out = herdr::ask(stale, kQuick);
    ASSERT_FALSE(out);
    EXPECT_TRUE(out.error().absent);
    EXPECT_EQ(out.error().error.alternate(),
              fmt::format("herdr: asking {}: Connection refused (os error 111)", stale.string()));
}

TEST(HerdrRequest, RefusesWhatIsNotOurOwnSocket) {
    TempDir tmp;
    const fs::path real = tmp.path() / "real.sock";
    // A server that would answer well, so a refusal of the link can only be due to the link and
    // not to what it points at.
    Server server(real, replies(kGood));
    const fs::path link = tmp.path() / "link.sock";
    fs::create_symlink(real, link);
    const fs::path file = tmp.path() / "file.sock";
    std::ofstream(file) << "x";
    struct Case {
        fs::path path;
        std::string cause;
    };
    // The link is judged as itself and not followed, although its target is a socket of ours that
    // works.
    for (const Case& c : {Case{link, "it is a symbolic link, not a socket"}, Case{file, "it is not a socket"}}) {
        auto out = herdr::ask(c.path, kQuick);
        ASSERT_FALSE(out);
        // Something is at the path, so this is not the quiet case of a missing server.
        EXPECT_FALSE(out.error().absent);
        EXPECT_EQ(out.error().error.alternate(), fmt::format("herdr: asking {}: {}", c.path.string(), c.cause));
    }
    // No request reached the server through the link: the refusal comes before anything is sent.
    EXPECT_TRUE(server.requests().empty());
}

// Owners other than us need root to arrange.
constexpr uid_t kNobody = 65534;

TEST(HerdrRequest, RefusesASocketOfAnotherUser) {
    // Giving a file to another user takes privileges, so an ordinary run skips the test.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a socket away";
    TempDir tmp;
    const fs::path path = tmp.path() / "herdr.sock";
    Server server(path, replies(kGood));
    // Only the file changes hands. The server still runs as us, so the refusal rests on the file's
    // owner.
    ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0);
    auto out = herdr::ask(path, kQuick);
    ASSERT_FALSE(out);
    EXPECT_EQ(out.error().error.alternate(),
              fmt::format("herdr: asking {}: it belongs to user 65534, not to us", path.string()));
    // The owner is checked before the request goes out, so the server must have seen none.
    EXPECT_TRUE(server.requests().empty());
}

TEST(HerdrRequest, RefusesAServerRunningAsAnotherUser) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a server as another user";
    TempDir tmp;
    const fs::path path = tmp.path() / "herdr.sock";
    // The child writes a byte here once it listens. Without this wait the request could come
    // before listen() and be refused as a connection to nobody.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    // The socket is ours, but the process listening on it is not.
    const pid_t child = ::fork();
    // The child leaves through _exit on each path, so it never returns into the test framework it
    // was forked from.
    if (child == 0) {
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        // The order matters. Binding first makes the socket file ours, so the check of its owner
        // passes. The group is changed before the user, because after setuid the right to change
        // it is gone. Listening comes last, since Linux reports the server's user as it was when
        // listen() was called.
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::setgid(kNobody) != 0 ||
            ::setuid(kNobody) != 0 || ::listen(fd, 8) != 0) {
            ::_exit(1);
        }
        (void)!::write(ready[1], "r", 1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char c;
    // The parent has closed its own write end, so if the child fails and exits, the read returns 0
    // and the assertion fails instead of waiting for ever.
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ::close(ready[0]);
    // Asked while the child still lives. It is killed and waited for before the assertions, so a
    // failing one leaves no process behind.
    auto out = herdr::ask(path, kQuick);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ASSERT_FALSE(out);
    EXPECT_EQ(out.error().error.alternate(),
              fmt::format("herdr: asking {}: its server runs as user 65534, not as us", path.string()));
}

}  // namespace
}  // namespace nuvoterminal::testing
