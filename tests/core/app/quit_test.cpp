// The real program's end, seen from outside: it ends when asked to, with
// status 0 and its settings written, even while a background look waits on a
// folder that does not answer. Needs a display, xdotool, and the
// right to mount the folder that does not answer (support/hung_mount.h).
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include "src/settings/store.h"
#include "support/hung_mount.h"
#include "support/pidfd_wait.h"
#include "support/proc.h"
#include "support/temp_dir.h"

extern char** environ;

namespace nuvoterminal::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Starts `argv` with `env` (the test's own environment when none), its input
// the null device and its output and standard error `out` and `err` (the null
// device when empty); its pid, or nothing when it could not start.
std::optional<pid_t> spawn(const std::vector<std::string>& argv, const fs::path& out = {}, const fs::path& err = {},
                           const std::vector<std::string>* env = nullptr) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> envp;
    if (env) {
        for (const std::string& e : *env) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    for (const auto& [fd, path] : {std::pair{1, &out}, std::pair{2, &err}}) {
        posix_spawn_file_actions_addopen(&actions, fd, path->empty() ? "/dev/null" : path->c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
    pid_t pid = 0;
    const int failed = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env ? envp.data() : environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) return std::nullopt;
    return pid;
}

// Runs `argv` to its end, its output into `out`; whether it ended with status 0.
bool succeeds(const std::vector<std::string>& argv, const fs::path& out = {}) {
    const std::optional<pid_t> pid = spawn(argv, out);
    if (!pid) return false;
    int status = 0;
    while (::waitpid(*pid, &status, 0) < 0 && errno == EINTR) {}
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Polls `done` until it holds or `ceiling` has passed.
bool eventually(const std::function<bool()>& done, std::chrono::seconds ceiling = 60s) {
    const auto until = std::chrono::steady_clock::now() + ceiling;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

// Each thread of `pid` as "name: state"; empty once the process has gone.
std::vector<std::string> threads_of(pid_t pid) {
    std::vector<std::string> out;
    std::error_code error;
    const fs::path tasks = fmt::format("/proc/{}/task", pid);
    for (auto it = fs::directory_iterator(tasks, error); !error && it != fs::directory_iterator();
         it.increment(error)) {
        const std::string task = "task/" + it->path().filename().string();
        const std::optional<std::string> name = test_support::proc_file(pid, task + "/comm");
        const std::optional<std::string> stat = test_support::proc_file(pid, task + "/stat");
        if (!name || !stat) continue;
        // "tid (name) S ...": the state follows the name's closing parenthesis.
        const std::size_t close = stat->rfind(')');
        if (close == std::string::npos || close + 2 >= stat->size()) continue;
        out.push_back(fmt::format("{}: {}", name->substr(0, name->find('\n')), (*stat)[close + 2]));
    }
    return out;
}

// The Files panel's listing, on a thread of its own, waits in the kernel,
// where no signal but a fatal one reaches it: its look into the folder that
// does not answer.
bool listing_stuck(pid_t pid) {
    for (const std::string& t : threads_of(pid)) {
        if (t == "files list: D") return true;
    }
    return false;
}

class Quit : public ::testing::Test {
protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) GTEST_SKIP() << "no display to start the program on";
        if (!succeeds({"xdotool", "version"})) GTEST_SKIP() << "xdotool is not installed";
    }
    void TearDown() override {
        // Still running (a failed test): it goes before the mount does.
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {}
        }
    }

    // Starts the program with `settings` in a home of its own, logging to `log`.
    void start(const std::string& settings) {
        fs::create_directories(settings_file().parent_path());
        std::ofstream(settings_file()) << settings;
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string_view entry(*e);
            bool replaced = false;
            for (const char* name :
                 {"HOME=", "XDG_CONFIG_HOME=", "XDG_DATA_HOME=", "XDG_CACHE_HOME=", "NUVO_LOG=", "NUVO_LOG_STYLE="}) {
                replaced = replaced || entry.starts_with(name);
            }
            if (!replaced) env.emplace_back(entry);
        }
        env.push_back("HOME=" + (work / "home").string());
        env.push_back("XDG_CONFIG_HOME=" + (work / "home" / "config").string());
        env.push_back("XDG_DATA_HOME=" + (work / "home" / "data").string());
        env.push_back("XDG_CACHE_HOME=" + (work / "home" / "cache").string());
        env.push_back("NUVO_LOG_STYLE=never");
        const std::optional<pid_t> pid = spawn({NUVO_TERMINAL_BINARY}, {}, log(), &env);
        ASSERT_TRUE(pid.has_value());
        pid_ = *pid;
    }
    // Waits for the program's end; its exit status, or nothing when it did not
    // end on its own within a generous ceiling.
    std::optional<int> ended() {
        const test_support::ProcessWatch watch(pid_);
        if (!watch.ends(60s)) return std::nullopt;
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {}
        pid_ = 0;
        if (!WIFEXITED(status)) return 128 + WTERMSIG(status);
        return WEXITSTATUS(status);
    }
    pid_t pid() const { return pid_; }
    fs::path settings_file() const { return work / "home" / "config" / "NUVOTerminal" / "settings.json"; }
    fs::path log() const { return work / "app.log"; }
    std::string said() const { return test_support::read_text(log()); }

    test_support::TempDir temp_{"nuvo-quit"};
    const fs::path& work = temp_.path();

private:
    pid_t pid_ = 0;
};

// The session's program reports a folder that does not answer, and the
// panels look into it on threads of their own, where the looks wait for good.
// The window is resized, which the settings keep; then the program ends, as
// its last session's program does, and so does the process, within the bound
// its end gives the settings' last write, not once the folder answers.
TEST_F(Quit, ABackgroundLookThatWaitsOnAFolderDoesNotHoldTheEnd) {
    const fs::path hung = work / "hung";
    fs::create_directories(hung);
    test_support::HungMount mount(hung, std::chrono::minutes(3));
    if (!mount.refused().empty()) GTEST_SKIP() << mount.refused();

    const fs::path go = work / "go";
    const fs::path program = work / "reporter";
    std::ofstream(program) << fmt::format(
        "#!/bin/sh\n"
        "printf '\\033]7;file://%s\\007' '{}'\n"
        "while [ ! -e '{}' ]; do sleep 0.05; done\n",
        hung.string(), go.string());
    fs::permissions(program, fs::perms::owner_all);
    ASSERT_NO_FATAL_FAILURE(
        start(fmt::format(R"({{"shell": "{}", "nuvo": false, "check_updates": false, "window_width": 900,)"
                          R"( "window_height": 560}})",
                          program.string())));
    ASSERT_TRUE(eventually([&] { return listing_stuck(pid()); }))
        << "no background look waits on the folder; threads:\n"
        << fmt::format("{}", fmt::join(threads_of(pid()), "\n")) << "\nlog:\n"
        << said();

    // The main window: with the companion off, the program's only one shown.
    const fs::path found = work / "window";
    ASSERT_TRUE(succeeds(
        {"timeout", "60", "xdotool", "search", "--sync", "--onlyvisible", "--pid", std::to_string(pid())}, found))
        << said();
    const std::string window = test_support::read_text(found);
    ASSERT_TRUE(succeeds({"xdotool", "windowsize", window.substr(0, window.find('\n')), "700", "500"}));
    const auto kept = [&] {
        const auto stored = settings::store::load(settings_file());
        return stored && stored->window_width == 700.0f && stored->window_height == 500.0f;
    };
    ASSERT_TRUE(eventually(kept)) << said();

    std::ofstream(go) << "";
    const std::optional<int> status = ended();
    ASSERT_TRUE(status.has_value()) << "the program did not end; threads:\n"
                                    << fmt::format("{}", fmt::join(threads_of(pid()), "\n")) << "\nlog:\n"
                                    << said();
    EXPECT_EQ(*status, 0) << said();
    EXPECT_NE(said().find("app: the program ends without waiting for"), std::string::npos) << said();
    EXPECT_TRUE(kept()) << test_support::read_text(settings_file());
}

}  // namespace
}  // namespace nuvoterminal::testing
