// herdr's rules without a system: which clients are followed and where their
// server's socket is, and how a snapshot reply becomes records and a folder.
#include "src/term/herdr/herdr.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace nuvoterminal::term::herdr {
namespace {

using Args = std::vector<std::string>;

TEST(HerdrFollows, ArgumentsAndEnvironmentNameTheSocket) {
    // Most rows share this environment, which sets HOME alone, so a plain client comes out under
    // /Users/me/.config/herdr and any difference comes from its arguments.
    const Environment home{{"HOME", "/Users/me"}};
    struct Case {
        const char* name;
        Args args;
        Environment env;
        std::optional<std::string> socket;  // none: not followed
    };
    // The rows fix an order of precedence. A session named in the arguments beats
    // HERDR_SOCKET_PATH: `--session=x` with HERDR_SOCKET_PATH=/s gives sessions/x/herdr.sock under
    // the config folder, not /s. With no name in the arguments and no socket path, HERDR_SESSION
    // picks the session, also when `session attach work --verbose` has one argument too many to
    // count as a name. A relative path such as run/h.sock comes back as it stands, because these
    // rules do not know the client's working folder.
    const Case cases[] = {
        {"bare client", {"herdr"}, home, "/Users/me/.config/herdr/herdr.sock"},
        {"no arguments at all", {}, home, "/Users/me/.config/herdr/herdr.sock"},
        {"named session",
         {"herdr", "--session", "work", "client"},
         home,
         "/Users/me/.config/herdr/sessions/work/herdr.sock"},
        {"attach default", {"herdr", "session", "attach", "default"}, home, "/Users/me/.config/herdr/herdr.sock"},
        {"attach named", {"herdr", "session", "attach", "w"}, home, "/Users/me/.config/herdr/sessions/w/herdr.sock"},
        {"help", {"herdr", "--help"}, home, std::nullopt},
        {"version", {"herdr", "-V"}, home, std::nullopt},
        {"-h", {"herdr", "-h"}, home, std::nullopt},
        {"skill", {"herdr", "--skill"}, home, std::nullopt},
        {"default config", {"herdr", "--default-config"}, home, std::nullopt},
        {"server", {"herdr", "server"}, home, std::nullopt},
        {"empty argument", {"herdr", ""}, home, std::nullopt},
        {"session list", {"herdr", "session", "list"}, home, std::nullopt},
        {"session last", {"herdr", "session"}, home, std::nullopt},
        {"remote keybindings are no remote",
         {"herdr", "--remote-keybindings", "x", "client"},
         home,
         "/Users/me/.config/herdr/herdr.sock"},
        {"attach with more arguments names nothing",
         {"herdr", "session", "attach", "work", "--verbose"},
         {{"HOME", "/h"}, {"HERDR_SESSION", "s"}},
         "/h/.config/herdr/sessions/s/herdr.sock"},
        {"later name wins",
         {"herdr", "--session", "a", "--session=b", "client"},
         home,
         "/Users/me/.config/herdr/sessions/b/herdr.sock"},
        {"-- ends the names", {"herdr", "--", "--session", "a", "client"}, home, "/Users/me/.config/herdr/herdr.sock"},
        {"--session last names nothing", {"herdr", "-v", "--session"}, home, "/Users/me/.config/herdr/herdr.sock"},
        {"socket path from the environment",
         {"herdr"},
         {{"HOME", "/h"}, {"HERDR_SOCKET_PATH", "run/h.sock"}},
         "run/h.sock"},
        {"a name beats the socket path",
         {"herdr", "--session=x"},
         {{"HOME", "/h"}, {"HERDR_SOCKET_PATH", "/s"}},
         "/h/.config/herdr/sessions/x/herdr.sock"},
        {"session from the environment",
         {"herdr"},
         {{"HOME", "/h"}, {"HERDR_SESSION", "default"}},
         "/h/.config/herdr/herdr.sock"},
        {"XDG config", {"herdr"}, {{"HOME", "/h"}, {"XDG_CONFIG_HOME", "/x"}}, "/x/herdr/herdr.sock"},
        {"empty XDG config is relative", {"herdr"}, {{"XDG_CONFIG_HOME", ""}}, "herdr/herdr.sock"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The result has three forms: an error, success without a path (a program that is not
        // followed), and success with the socket's path. Being no client to follow is not a
        // failure, so both kinds of row must pass the assertion before the inner optional is
        // looked at.
        auto found = follows(c.args, c.env);
        ASSERT_TRUE(found) << found.error().alternate();
        if (!c.socket) {
            EXPECT_EQ(*found, std::nullopt);
        } else {
            // Asserted rather than expected, since the next line reads through the optional.
            ASSERT_TRUE(found->has_value());
            // native() compares the spelling of the path. The == of a filesystem path goes element
            // by element and would let a doubled slash pass.
            EXPECT_EQ((*found)->native(), *c.socket);
        }
    }
}

// These clients give an error and not a quiet "not followed", so that a caller has a reason to
// show.
TEST(HerdrFollows, RefusesRemoteServersAndClientsWithoutHome) {
    const Environment home{{"HOME", "/h"}};
    const std::string remote = "herdr: its client shows another machine's server, whose folders cannot show here";
    struct Case {
        Args args;
        Environment env;
        std::string error;
    };
    // The remote options count wherever they stand: `herdr client --machine=m2` is refused
    // although the option follows the command, and both `--remote host` and `--remote=h` are
    // recognised.
    const Case cases[] = {
        {{"herdr", "--remote", "host", "client"}, home, remote},
        {{"herdr", "client", "--machine=m2"}, home, remote},
        {{"herdr", "--remote=h"}, home, remote},
        {{"--machine", "client"}, home, remote},  // the program name counts too
        {{"herdr"}, {}, "herdr: its client has no HOME"},
        // The folder is needed before the rules that might not use it.
        {{"herdr"}, {{"HERDR_SOCKET_PATH", "/s"}}, "herdr: its client has no HOME"},
    };
    for (const auto& c : cases) {
        auto found = follows(c.args, c.env);
        // The last argument labels a failing row. Reading it needs a row with at least one
        // argument, so a row with empty arguments would need another label.
        ASSERT_FALSE(found) << c.args.back();
        EXPECT_EQ(found.error().alternate(), c.error);
    }
    // A one-shot command is not followed even without HOME.
    auto help = follows({"herdr", "--help"}, {});
    // The table above refuses a bare `herdr` with the same empty environment, so the test for
    // one-shot arguments has to run before HOME is asked for.
    ASSERT_TRUE(help);
    EXPECT_EQ(*help, std::nullopt);
}

// The name `default` maps to the config folder itself and gets no folder under sessions. The
// comparison heeds case, so `Default` is an ordinary session with a folder of its own.
TEST(HerdrSocket, DefaultIsTheConfigFoldersOwn) {
    EXPECT_EQ(socket("/c", "default").native(), "/c/herdr.sock");
    EXPECT_EQ(socket("/c", "work").native(), "/c/sessions/work/herdr.sock");
    EXPECT_EQ(socket("/c", "Default").native(), "/c/sessions/Default/herdr.sock");
}

// Builds a reply around pieces of raw JSON. The arguments go in unquoted, so a pane id must bring
// its own quotes, as in R"("p1")", while the default null stays bare. Doubled braces are fmt's
// escape for one literal brace. No line feed is added, as read() takes the text of the line alone.
std::string reply(std::string_view agents, std::string_view focused = "null",
                  std::string_view panes = R"([{"pane_id":"p1","cwd":"/work"}])") {
    return fmt::format(
        R"({{"id":"nuvoterminal","result":{{"snapshot":{{"focused_pane_id":{},"panes":{},"agents":{}}}}}}})", focused,
        panes, agents);
}

TEST(HerdrReply, AgentsBecomeRecordsAndTheFocusedPaneTheFolder) {
    // Each agent shows one rule. The first has both a name and a display_agent, and the name
    // becomes the title. The second has no name, so display_agent is the title, and its
    // terminal_title_stripped goes before its title as the message. The third carries a field the
    // reader does not know, which is skipped. The fourth has a null name, which counts as none.
    // The fifth has an unknown status, which drops that agent without failing the reply.
    auto out = read(reply(R"([
        {"pane_id":"1","agent_status":"idle","agent":"claude","name":"n","display_agent":"d","title":"t"},
        {"pane_id":"2","agent_status":"working","display_agent":"d","title":"t","terminal_title_stripped":"s"},
        {"pane_id":"3","agent_status":"blocked","extra":[1,{"x":2}]},
        {"pane_id":"4","agent_status":"done","name":null},
        {"pane_id":"5","agent_status":"sleeping"}
    ])",
                          R"("p1")"));
    ASSERT_TRUE(out) << out.error().alternate();
    using status::Record;
    using status::State;
    // A vector of pairs, so the comparison also fixes the order, which is that of the reply. The
    // key is the pane id behind `herdr:`, and pane 5 has no entry.
    const std::vector<std::pair<std::string, Record>> want = {
        {"herdr:1", Record{.state = State::Idle, .app = "claude", .title = "n", .msg = "t"}},
        {"herdr:2", Record{.state = State::Working, .title = "d", .msg = "s"}},
        {"herdr:3", Record{.state = State::Blocked}},
        {"herdr:4", Record{.state = State::Done}},
    };
    EXPECT_EQ(out->records, want);
    EXPECT_EQ(out->folder, std::filesystem::path("/work"));
}

// Having no folder to tell is a normal result: each of these replies must read, with or without a
// folder.
TEST(HerdrReply, FolderRules) {
    struct Case {
        const char* name;
        std::string line;
        std::optional<std::string> folder;
    };
    // When an id occurs twice the first pane decides: with focus on "a", the pane "b" is passed
    // over, /a is taken and /a2 is never reached. A focused id that matches no pane is a different
    // matter and fails the reply, as the next test shows.
    const Case cases[] = {
        {"no focused pane", reply("[]"), std::nullopt},
        {"focused pane without cwd", reply("[]", R"("a")", R"([{"pane_id":"a"}])"), std::nullopt},
        {"focused pane with null cwd", reply("[]", R"("a")", R"([{"pane_id":"a","cwd":null}])"), std::nullopt},
        {"first pane of the id", reply("[]", R"("a")", R"([{"pane_id":"b","cwd":"/b"},{"pane_id":"a","cwd":"/a"},
            {"pane_id":"a","cwd":"/a2"}])"),
         "/a"},
        {"agents may be missing",
         R"({"result":{"snapshot":{"focused_pane_id":"a","panes":[{"pane_id":"a","cwd":"/x"}]}}})", "/x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto out = read(c.line);
        ASSERT_TRUE(out) << out.error().alternate();
        // The expected text is made an optional path first, so that a row without a folder
        // compares as absent and not as an empty path.
        EXPECT_EQ(out->folder, c.folder ? std::optional<std::filesystem::path>(*c.folder) : std::nullopt);
    }
}

TEST(HerdrReply, WhatDoesNotReadSaysWhy) {
    struct Case {
        const char* name;
        std::string line;
        // Only the start of the message, because what follows "does not parse: " for broken JSON
        // is the parser's own wording.
        std::string error;
    };
    const Case cases[] = {
        {"herdr's error", R"({"error":{"code":"busy","message":"try later"},"result":null})", "busy: try later"},
        {"error beats result", R"({"error":{"code":"c","message":"m"},"result":{"snapshot":{"panes":[]}}})", "c: m"},
        {"no result", R"({"id":"x"})", "its reply holds no result"},
        {"null result", R"({"result":null,"error":null})", "its reply holds no result"},
        {"unknown focused pane", reply(R"([{"pane_id":"1","agent_status":"idle"}])", R"("zz")"),
         R"(its focused pane "zz" is not among its panes)"},
        {"relative folder", reply("[]", R"("a")", R"([{"pane_id":"a","cwd":"rel/x"}])"),
         R"(pane "a"'s folder "rel/x" is relative)"},
        {"folder with an escape", reply("[]", R"("a")", R"([{"pane_id":"a","cwd":"/tmp/\u001b]0;x\u0007"}])"),
         R"(pane "a"'s folder "/tmp/\u{1b}]0;x\u{7}" holds a control character)"},
        {"folder with a line feed", reply("[]", R"("a")", R"([{"pane_id":"a","cwd":"/tmp/a\nb"}])"),
         R"(pane "a"'s folder "/tmp/a\nb" holds a control character)"},
        {"folder with a C1 control", reply("[]", R"("a")", R"([{"pane_id":"a","cwd":"/tmp/\u009b31m"}])"),
         R"(pane "a"'s folder "/tmp/\u{9b}31m" holds a control character)"},
        {"not JSON", "hello", "its reply does not parse: "},
        {"empty", "", "its reply does not parse: "},
        {"trailing garbage", R"({"result":null} x)", "its reply does not parse: "},
        {"duplicate key", R"({"result":{"snapshot":{"panes":[],"panes":[]}}})",
         "its reply does not parse: duplicate field `panes` in `result.snapshot`"},
        {"missing panes", R"({"result":{"snapshot":{}}})",
         "its reply does not parse: missing field `panes` in `result.snapshot`"},
        {"missing snapshot", R"({"result":{}})", "its reply does not parse: missing field `snapshot` in `result`"},
        {"missing status", reply(R"([{"pane_id":"1"}])"),
         "its reply does not parse: missing field `agent_status` in `result.snapshot.agents[0]`"},
        {"wrong type", reply(R"([{"pane_id":1,"agent_status":"idle"}])"),
         "its reply does not parse: invalid type at `result.snapshot.agents[0].pane_id`: a number, expected a string"},
        {"null where required", reply(R"([{"pane_id":null,"agent_status":"idle"}])"),
         "its reply does not parse: invalid type at `result.snapshot.agents[0].pane_id`: null, expected a string"},
        {"optional of wrong type", reply(R"([{"pane_id":"1","agent_status":"idle","name":false}])"),
         "its reply does not parse: invalid type at `result.snapshot.agents[0].name`: a boolean, expected a string or "
         "null"},
        {"not an object", "[1]",
         "its reply does not parse: invalid type at the document: an array, expected struct Reply"},
        {"error without message", R"({"error":{"code":"c"}})",
         "its reply does not parse: missing field `message` in `error`"},
        {"deep nesting", std::string(R"({"x":)") + std::string(100, '[') + std::string(100, ']') + "}",
         "its reply does not parse: its nesting passes 64 levels"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto out = read(c.line);
        ASSERT_FALSE(out);
        // The whole message is printed on a mismatch, since a failed prefix test says nothing
        // about the text it got.
        EXPECT_TRUE(out.error().alternate().starts_with(c.error)) << out.error().alternate();
    }
}

TEST(HerdrReply, KeepsWhatItStoresWithinBounds) {
    // Longer than both the title's and the app's cap, so one string serves to test the two cuts.
    const std::string long_title(500, 'x');
    // "é" is two bytes; cutting at 192 must not split one.
    std::string accents;
    // 150 letters of two bytes make 300 bytes. The title keeps 192 of them, which is 96 whole
    // letters.
    for (int i = 0; i < 150; ++i) accents += "\xc3\xa9";
    std::string agents = "[";
    // More agents than are kept. The first has the accented name and the others the plain one, so
    // records 0 and 1 show the two kinds of cut.
    for (int i = 0; i < 300; ++i) {
        if (i) agents += ",";
        agents += fmt::format(R"({{"pane_id":"{}","agent_status":"working","name":"{}","agent":"{}"}})", i,
                              i == 0 ? accents : long_title, long_title);
    }
    // This agent comes after 300 usable ones, so the limit on their number could be what drops it.
    // The last reply of the test therefore holds such an agent alone.
    agents += fmt::format(R"(,{{"pane_id":"{}","agent_status":"idle"}}])", std::string(200, 'p'));
    auto out = read(reply(agents));
    ASSERT_TRUE(out) << out.error().alternate();
    // Surplus agents are dropped and the reply still reads. The count is asserted because the
    // lines below index into the records.
    ASSERT_EQ(out->records.size(), kMaxAgents);
    EXPECT_EQ(out->records[0].second.title->size(), 192u);
    // The cut takes the end off and leaves the start, so the title still begins with a whole
    // letter.
    EXPECT_EQ(out->records[0].second.title->substr(0, 2), "\xc3\xa9");
    EXPECT_EQ(out->records[1].second.title->size(), kMaxTitle);
    EXPECT_EQ(out->records[1].second.app->size(), kMaxApp);
    // An agent whose pane id passes the cap is left out rather than cut into another's id.
    auto long_id = read(reply(fmt::format(R"([{{"pane_id":"{}","agent_status":"idle"}}])", std::string(200, 'p'))));
    ASSERT_TRUE(long_id);
    // An id that is too long costs the agent its record but is no error for the reply.
    EXPECT_TRUE(long_id->records.empty());
}

}  // namespace
}  // namespace nuvoterminal::term::herdr
