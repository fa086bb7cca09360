/*
 * Checks how a shell's name becomes a launch (command, environment pairs, quoting, folder
 * reporting) and how the integration scripts reach the disk. The launch tests hand in a made-up
 * world instead of the machine's environment and user, so their results depend only on the
 * arguments. The install tests write real files below a temporary folder, and their fixture serves
 * again in the reopened namespace at the end, where the folder is published through an app. Tests
 * that change the process's environment keep the old values, since later tests in the same process
 * read it too.
 */
#include "src/term/session/shell.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>

#include <gtest/gtest.h>

#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace nuvoterminal::term::shell {
namespace {

namespace fs = std::filesystem;
using Env = std::vector<std::pair<std::string, std::string>>;
using ui::log::Level;

// Both arguments are captured by value, because the lambdas are called after this function has
// returned.
World fake(std::map<std::string, std::string> env, std::string user_shell = "/bin/zsh") {
    return World{
        .env = [env](std::string_view name) -> std::optional<std::string> {
            // An unset variable gives nullopt and one set to nothing gives an empty string. The
            // zsh cases need the difference: an empty ZDOTDIR is saved for the shell, an unset one
            // is not.
            auto it = env.find(std::string(name));
            if (it == env.end()) return std::nullopt;
            return it->second;
        },
        .user =
            [user_shell] {
                return ui::Result<unix::User>(unix::User{"ann", "/home/ann", user_shell});
            },
        .program_path = [](std::string_view shell) -> ui::Result<std::string> {
            // One name fails, an absolute path stays as it is, and a bare name lands in /usr/bin:
            // "zsh" becomes "/usr/bin/zsh", "/bin/bash" stays "/bin/bash". The empty check comes
            // first because front() on an empty view is undefined.
            if (shell == "nosuch") return ui::fail("shell is \"nosuch\", which names no program");
            if (!shell.empty() && shell.front() == '/') return std::string(shell);
            return "/usr/bin/" + std::string(shell);
        },
    };
}

// Absolute on purpose: an empty or relative folder makes launch leave the scripts out.
const fs::path kIntegration = "/data/NUVOTerminal/shell-integration";

TEST(Launch, ByShell) {
    struct Case {
        std::string_view name;
        std::string shell;
        std::string user_shell;
        std::map<std::string, std::string> env;
        // Without a value, the launch names no command and leaves the login shell to be started as
        // such. Login bash still gets one, as it needs the --rcfile arguments.
        std::optional<pty::Command> command;
        // Compared as a vector, so the order of the pairs counts as well as their content.
        Env pairs;
        bool reports_folder;
        drop::Quote quote;
    };
    const std::string zsh_dir = (kIntegration / "zsh").string();
    const std::string rc = (kIntegration / "bash/nuvoterminal.bash").string();
    const std::string data = kIntegration.string();
    // An empty shell setting means the user's login shell; otherwise the setting wins, as in
    // "configured zsh", whose user has bash. For fish the scripts' folder goes in front of the
    // search list: "/opt/share" becomes data + ":/opt/share", and the old value travels in
    // NUVO_FISH_XDG_DATA_DIRS. Unset and empty lists give the same result, the default folders
    // after ours and an empty saved value.
    const Case cases[] = {
        {"login zsh", "", "/bin/zsh", {}, std::nullopt, {{"ZDOTDIR", zsh_dir}}, true, drop::Quote::Posix},
        {"login zsh with the user's ZDOTDIR",
         "",
         "/bin/zsh",
         {{"ZDOTDIR", "/home/ann/.z"}},
         std::nullopt,
         {{"NUVO_ZSH_ZDOTDIR", "/home/ann/.z"}, {"ZDOTDIR", zsh_dir}},
         true,
         drop::Quote::Posix},
        {"login zsh with an empty ZDOTDIR",
         "",
         "/bin/zsh",
         {{"ZDOTDIR", ""}},
         std::nullopt,
         {{"NUVO_ZSH_ZDOTDIR", ""}, {"ZDOTDIR", zsh_dir}},
         true,
         drop::Quote::Posix},
        {"configured zsh keeps its command",
         "zsh",
         "/bin/bash",
         {},
         pty::Command{"/usr/bin/zsh", {}},
         {{"ZDOTDIR", zsh_dir}},
         true,
         drop::Quote::Posix},
        {"login bash",
         "",
         "/usr/bin/bash",
         {},
         pty::Command{"/usr/bin/bash", {"--rcfile", rc}},
         {{"NUVO_BASH_LOGIN", "1"}},
         true,
         drop::Quote::Posix},
        {"configured bash",
         "/bin/bash",
         "/bin/zsh",
         {},
         pty::Command{"/bin/bash", {"--rcfile", rc}},
         {{"NUVO_BASH_LOGIN", "1"}},
         true,
         drop::Quote::Posix},
        {"fish, name case folded, XDG_DATA_DIRS unset",
         "/usr/local/bin/Fish",
         "/bin/zsh",
         {},
         pty::Command{"/usr/local/bin/Fish", {}},
         {{"XDG_DATA_DIRS", data + ":/usr/local/share:/usr/share"}, {"NUVO_FISH_XDG_DATA_DIRS", ""}},
         true,
         drop::Quote::Posix},
        {"fish, XDG_DATA_DIRS empty",
         "",
         "/usr/bin/fish",
         {{"XDG_DATA_DIRS", ""}},
         std::nullopt,
         {{"XDG_DATA_DIRS", data + ":/usr/local/share:/usr/share"}, {"NUVO_FISH_XDG_DATA_DIRS", ""}},
         true,
         drop::Quote::Posix},
        {"fish, XDG_DATA_DIRS set",
         "",
         "/usr/bin/fish",
         {{"XDG_DATA_DIRS", "/opt/share"}},
         std::nullopt,
         {{"XDG_DATA_DIRS", data + ":/opt/share"}, {"NUVO_FISH_XDG_DATA_DIRS", "/opt/share"}},
         true,
         drop::Quote::Posix},
        {"cmd", "cmd", "/bin/zsh", {}, pty::Command{"/usr/bin/cmd", {}}, {}, false, drop::Quote::Cmd},
        {"sh", "", "/bin/sh", {}, std::nullopt, {}, false, drop::Quote::Posix},
        {"a shell without a file name", "", "/", {}, std::nullopt, {}, false, drop::Quote::Posix},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto got = launch(c.shell, "/work", kIntegration, fake(c.env, c.user_shell));
        ASSERT_TRUE(got.has_value()) << got.error().alternate();
        EXPECT_EQ(got->folder, "/work");
        EXPECT_EQ(got->command, c.command);
        EXPECT_EQ(got->env, c.pairs);
        EXPECT_EQ(got->reports_folder, c.reports_folder);
        EXPECT_EQ(got->quote, c.quote);
    }
}

// Without installed scripts (they could not be written) every shell starts as
// it would without us: no variable or argument points at a folder of scripts,
// least of all a relative one that the start folder could supply.
TEST(Launch, WithoutAnIntegrationFolderNoShellLoadsAScript) {
    for (const fs::path& none : {fs::path(), fs::path("shell-integration")}) {
        for (std::string_view shell : {"zsh", "bash", "fish", "pwsh", "cmd"}) {
            SCOPED_TRACE(std::string(shell) + " with " + none.string());
            // A fresh capture for each shell, so a line logged for an earlier one cannot satisfy
            // the check below.
            test_support::LogCapture logs{"nuvoterminal=trace"};
            // ZDOTDIR is set here so that the empty environment checked below also shows that no
            // saved copy of it is passed on.
            auto got = launch(shell, "/work", none, fake({{"ZDOTDIR", "/home/ann/.z"}}));
            ASSERT_TRUE(got.has_value()) << got.error().alternate();
            // The extra parentheses keep the comma inside the braces from splitting the macro's
            // arguments.
            EXPECT_EQ(got->command, (pty::Command{"/usr/bin/" + std::string(shell), {}}));
            EXPECT_TRUE(got->env.empty());
            EXPECT_FALSE(got->reports_folder);
            EXPECT_TRUE(logs.has(Level::Info, "shell integration: none for /usr/bin/" + std::string(shell) +
                                                  "; its folder goes unreported"));
        }
    }
    // With scripts, login bash would get a command with --rcfile. Without them it has nothing to
    // add and stays a plain login shell.
    auto login = launch("", "/work", fs::path(), fake({}, "/bin/bash"));
    ASSERT_TRUE(login.has_value());
    EXPECT_EQ(login->command, std::nullopt);
    EXPECT_TRUE(login->env.empty());
}

TEST(Launch, UnknownShellsLogBothLines) {
    // cmd has no script but is still recognised for quoting, so one line tells that integration is
    // missing and the other which kind of shell was chosen.
    test_support::LogCapture logs{"nuvoterminal=trace"};
    auto got = launch("cmd", "/", kIntegration, fake({}));
    ASSERT_TRUE(got.has_value());
    EXPECT_TRUE(logs.has(Level::Info, "shell integration: none for /usr/bin/cmd; its folder goes unreported"));
    EXPECT_TRUE(logs.has(Level::Info, "shell integration: /usr/bin/cmd as cmd"));
}

TEST(Launch, UnresolvedShellFails) {
    auto got = launch("nosuch", "/", kIntegration, fake({}));
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error().alternate(), "shell integration: shell is \"nosuch\", which names no program");
}

TEST(Launch, PowerShellArgumentsQuoteEveryQuoteCharacter) {
    // Holds an ASCII apostrophe, U+2019 and U+201B. PowerShell accepts each of them as a single
    // quote, so any one left undoubled would end the quoted path early.
    const fs::path folder = "/data/it's \xE2\x80\x99quoted\xE2\x80\x9B";
    // The second name shows that letter case and the .exe ending do not matter when the shell is
    // recognised.
    for (std::string_view shell : {"pwsh", "/opt/PowerShell.exe"}) {
        SCOPED_TRACE(shell);
        auto got = launch(shell, "/", folder, fake({}));
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(got->quote, drop::Quote::PowerShell);
        EXPECT_TRUE(got->env.empty());
        ASSERT_TRUE(got->command.has_value());
        const auto& args = got->command->args;
        // Stops the test on a wrong count, since the lines below reach for the first five
        // arguments and args[5].
        ASSERT_EQ(args.size(), 6u);
        EXPECT_EQ((std::vector<std::string>(args.begin(), args.begin() + 5)),
                  (std::vector<std::string>{"-NoLogo", "-NoExit", "-ExecutionPolicy", "Bypass", "-Command"}));
        EXPECT_EQ(
            args[5],
            "try { . '/data/it''s \xE2\x80\x99\xE2\x80\x99quoted\xE2\x80\x9B\xE2\x80\x9B/pwsh/nuvoterminal.ps1' } "
            "catch { [Console]::Error.WriteLine(\"NUVOTerminal: shell integration failed: $_\"); exit 1 }");
    }
}

TEST(Launch, PowerShellQuotingLeavesOtherCharactersAlone) {
    // These two code points border the range U+2018 to U+201B on either side, so a range check
    // that is off by one at either end would double one of them.
    EXPECT_EQ(powershell_quoted("plain \xE2\x80\x9C\xE2\x80\x97"), "plain \xE2\x80\x9C\xE2\x80\x97");  // U+201C, U+2017
    // A curly quote is doubled by repeating its own three bytes, not by adding an ASCII one.
    EXPECT_EQ(powershell_quoted("\xE2\x80\x98"), "\xE2\x80\x98\xE2\x80\x98");
    EXPECT_EQ(powershell_quoted("a'"), "a''");
}

class Install : public ::testing::Test {
protected:
    // A fatal failure here makes gtest skip the test body, so nothing is installed relative to the
    // working folder.
    void SetUp() override { ASSERT_FALSE(dir_.empty()); }
    // Binary mode keeps the bytes exact for the comparison with the script's text. A file that
    // cannot be opened reads as empty.
    static std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    test_support::TempDir temp_{"nuvo-shell"};
    // Refers into temp_, so it must stay declared after it: members are initialised in the order
    // of declaration.
    const fs::path& dir_ = temp_.path();
};

TEST_F(Install, WritesOnlyWhatDiffers) {
    test_support::LogCapture logs{"nuvoterminal=trace"};
    ASSERT_TRUE(install(dir_).has_value());
    EXPECT_EQ(logs.messages(Level::Info).size(), 4u);
    for (const auto& s : scripts()) EXPECT_EQ(read(dir_ / s.path), s.text);

    // Drops the four lines of the first run; otherwise the check for silence would find them.
    logs.clear();
    ASSERT_TRUE(install(dir_).has_value());
    EXPECT_TRUE(logs.messages(Level::Info).empty());

    // An edited script and one replaced by bytes that are not UTF-8 are both put back.
    std::ofstream(dir_ / "bash/nuvoterminal.bash") << "edited";
    // The stream is a temporary, closed at the end of the statement, so the bytes are on file
    // before install compares them.
    std::ofstream(dir_ / "zsh/.zshenv", std::ios::binary) << "\xff\xfe";
    ASSERT_TRUE(install(dir_).has_value());
    // Only the two damaged scripts are written again. The zsh line comes first although bash was
    // damaged first: the order is install's own.
    EXPECT_EQ(logs.messages(Level::Info),
              (std::vector<std::string>{"shell integration: wrote " + (dir_ / "zsh/.zshenv").string(),
                                        "shell integration: wrote " + (dir_ / "bash/nuvoterminal.bash").string()}));
}

TEST_F(Install, FifosInTheScriptsPlaceAreReplacedWithoutWaiting) {
    // One FIFO nobody writes to, one with a writer that never writes: reading
    // either the ordinary way waits for ever.
    fs::create_directories(dir_ / "zsh");
    fs::create_directories(dir_ / "bash");
    const fs::path idle = dir_ / "zsh/.zshenv";
    const fs::path held = dir_ / "bash/nuvoterminal.bash";
    ASSERT_EQ(::mkfifo(idle.c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(held.c_str(), 0600), 0);
    // On Linux, opening a FIFO for reading and writing succeeds without a peer, whereas a
    // write-only nonblocking open fails while nobody reads. Held open, this descriptor counts as a
    // writer, so a reader gets no end of file.
    const int writer = ::open(held.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(writer, 0);

    // Runs on its own thread so that the wait can have a limit. The future's destructor joins that
    // thread, so a stuck install has to be freed before the test may return.
    auto installed = std::async(std::launch::async, [this] { return install(dir_); });
    const bool done = installed.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    if (!done) {
        // Free a stuck install so the test can end: give each FIFO a reader and the reader an end.
        for (const fs::path& p : {idle, held}) ::close(::open(p.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
        ::close(writer);
    }
    // Returns on failure, so the writer closed in the branch above is not closed a second time
    // below.
    ASSERT_TRUE(done) << "install waited on a FIFO";
    ::close(writer);
    ASSERT_TRUE(installed.get().has_value());
    for (const auto& s : scripts()) {
        // Shows that the FIFO itself was replaced, not merely written into.
        EXPECT_TRUE(fs::is_regular_file(dir_ / s.path)) << s.path;
        EXPECT_EQ(read(dir_ / s.path), s.text);
    }
}

TEST_F(Install, ScriptsBeginWithTheirCommentAndCarryThePrefix) {
    ASSERT_EQ(scripts().size(), 4u);
    for (const auto& s : scripts()) {
        SCOPED_TRACE(s.path);
        EXPECT_TRUE(s.text.starts_with("# NUVOTerminal shell integration for "));
        EXPECT_EQ(s.text.find("7501"), std::string_view::npos);
    }
}

TEST_F(Install, UnwritableFolderFailsWithTheCause) {
    // Root passes over permission bits, so the read-only folder used further down would not stop
    // install.
    if (::geteuid() == 0) {
        // root writes anywhere; a file where a folder must be fails for everyone.
        std::ofstream(dir_ / "zsh") << "not a folder";
        auto r = install(dir_);
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error().message(), "shell integration: cannot create " + (dir_ / "zsh").string());
        ASSERT_EQ(r.error().causes().size(), 1u);
        return;
    }
    ::chmod(dir_.c_str(), 0500);
    // Mode 0500 allows listing and entering the folder but not creating "zsh" in it. The mode is
    // put back before any assertion can return, so the temporary folder can be removed again.
    auto r = install(dir_);
    ::chmod(dir_.c_str(), 0700);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message(), "shell integration: cannot create " + (dir_ / "zsh").string());
}

TEST(IntegrationFolder, FollowsXdgDataHome) {
    const char* old_data = std::getenv("XDG_DATA_HOME");
    // Copied at once, because setenv may invalidate the pointer that getenv returned. After that,
    // old_data only tells whether the variable was set.
    const std::string saved = old_data ? old_data : "";
    ::setenv("XDG_DATA_HOME", "/x/data", 1);
    EXPECT_EQ(integration_folder(), fs::path("/x/data/NUVOTerminal/shell-integration"));
    ::setenv("XDG_DATA_HOME", "relative", 1);
    const char* home = std::getenv("HOME");
    ASSERT_NE(home, nullptr);
    // A relative XDG_DATA_HOME is ignored, and the folder falls back to .local/share below HOME.
    EXPECT_EQ(integration_folder(), fs::path(home) / ".local/share/NUVOTerminal/shell-integration");
    if (old_data) {
        ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    } else {
        ::unsetenv("XDG_DATA_HOME");
    }
}

}  // namespace
}  // namespace nuvoterminal::term::shell

#include "ui/app/app.h"
#include "ui/app/test_app.h"

namespace nuvoterminal::term::shell {
namespace {

TEST_F(Install, InitInstallsAndPublishesTheFolder) {
    const char* names[] = {"XDG_DATA_HOME", "HOME"};
    // An optional keeps unset apart from empty, so each variable is put back exactly as it was.
    std::optional<std::string> saved[2];
    for (int i = 0; i < 2; ++i) {
        if (const char* v = std::getenv(names[i])) saved[i] = v;
    }
    ui::headless::TestApp t;
    ::setenv("XDG_DATA_HOME", dir_.c_str(), 1);
    ASSERT_TRUE(ShellIntegration::init(t.app()).has_value());
    const fs::path folder = dir_ / "NUVOTerminal" / "shell-integration";
    EXPECT_EQ(t.app().global<ShellIntegration>().folder, folder);
    EXPECT_TRUE(fs::exists(folder / "zsh/.zshenv"));

    // A second app, because the first already holds the global and could not show that a failed
    // init publishes none.
    ui::headless::TestApp bare;
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("HOME");
    auto r = ShellIntegration::init(bare.app());
    // Restored before the assertions, since a failing ASSERT returns at once and would leave later
    // tests without HOME.
    for (int i = 0; i < 2; ++i) {
        if (saved[i])
            ::setenv(names[i], saved[i]->c_str(), 1);
        else
            ::unsetenv(names[i]);
    }
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message(), "shell integration: the platform names no data folder");
    EXPECT_FALSE(bare.app().has_global<ShellIntegration>());
}

}  // namespace
}  // namespace nuvoterminal::term::shell
