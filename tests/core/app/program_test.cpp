// The real program's start-up failures, seen from outside: each ends the
// process with status 1 after exactly one error line on standard error, under
// the target "nuvoterminal". Needs a display (SDL starts before start-up runs).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/damaged_font.h"
#include "support/temp_dir.h"

extern char** environ;

namespace nuvoterminal::testing {
namespace {

namespace fs = std::filesystem;

struct Ran {
    int status = -1;
    bool timed_out = false;
    std::string stderr_text;
};

struct How {
    bool no_display = false;      // DISPLAY and WAYLAND_DISPLAY removed
    std::string terminate_after;  // SIGTERM once standard error holds this
    // Or SIGTERM once this holds of standard error.
    std::function<bool(const std::string&)> terminate_when;
    fs::path terminate_once;       // and, when set, once this file exists
    std::string path_first;        // a folder put before the others on PATH
    std::vector<std::string> env;  // more NAME=value entries
};

// Runs the program with `home` as HOME and its XDG folders inside it, the
// logging variables cleared, standard input the null device.
Ran run_program(const fs::path& home, const How& how = {}) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string_view entry(*e);
        bool replaced = false;
        for (const char* name : {"HOME=", "XDG_CONFIG_HOME=", "XDG_DATA_HOME=", "NUVO_LOG=", "NUVO_LOG_STYLE="}) {
            replaced = replaced || entry.starts_with(name);
        }
        if (!how.path_first.empty() && entry.starts_with("PATH=")) {
            env.push_back("PATH=" + how.path_first + ":" + std::string(entry.substr(5)));
            replaced = true;
        }
        if (how.no_display) {
            for (const char* name : {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER="}) {
                replaced = replaced || entry.starts_with(name);
            }
        }
        if (!replaced) env.emplace_back(entry);
    }
    env.push_back("HOME=" + home.string());
    env.push_back("XDG_CONFIG_HOME=" + (home / "config").string());
    env.push_back("XDG_DATA_HOME=" + (home / "data").string());
    env.push_back("NUVO_LOG_STYLE=never");
    env.insert(env.end(), how.env.begin(), how.env.end());
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    int err[2];
    if (pipe2(err, O_CLOEXEC) != 0) return {};
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(err[1], 2);
        char* argv[] = {const_cast<char*>(NUVO_TERMINAL_BINARY), nullptr};
        execve(NUVO_TERMINAL_BINARY, argv, envp.data());
        _exit(127);
    }
    close(err[1]);
    Ran ran;
    bool terminated = false;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    char buffer[4096];
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            ran.timed_out = true;
            kill(pid, SIGKILL);
            break;
        }
        // Waiting for a file to appear looks again every 50 ms.
        const bool ticks = !terminated && !how.terminate_once.empty();
        pollfd p{err[0], POLLIN, 0};
        if (poll(&p, 1, ticks ? std::min(50, int(left.count())) : int(left.count())) > 0) {
            ssize_t n = read(err[0], buffer, sizeof buffer);
            if (n <= 0) break;
            ran.stderr_text.append(buffer, size_t(n));
        }
        if (!terminated && !how.terminate_after.empty() &&
            ran.stderr_text.find(how.terminate_after) != std::string::npos &&
            (how.terminate_once.empty() || fs::exists(how.terminate_once))) {
            terminated = true;
            kill(pid, SIGTERM);
        }
        if (!terminated && how.terminate_when && how.terminate_when(ran.stderr_text)) {
            terminated = true;
            kill(pid, SIGTERM);
        }
    }
    close(err[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return ran;
}

// The messages of the error lines ("[stamp ERROR target] message").
std::vector<std::string> error_lines(const std::string& text, std::vector<std::string>& targets) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        auto at = line.find(" ERROR ");
        auto close = line.find("] ");
        if (!line.starts_with('[') || at == std::string::npos || close == std::string::npos || at > close) continue;
        targets.push_back(line.substr(at + 7, close - at - 7));
        out.push_back(line.substr(close + 2));
    }
    return out;
}

class Program : public ::testing::Test {
protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) GTEST_SKIP() << "no display to start the program on";
        ASSERT_FALSE(home.empty());
    }
    void write_settings(const std::string& text) {
        fs::path file = home / "config" / "NUVOTerminal" / "settings.json";
        fs::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }
    test_support::TempDir temp_{"nuvo-program"};
    const fs::path& home = temp_.path();
};

TEST_F(Program, AStartUpFailureEndsWithOneErrorLineAndStatusOne) {
    struct Case {
        const char* name;
        const char* settings;
        const char* error_begins;
        const char* error_holds;
    };
    const Case cases[] = {
        {"a settings file that does not parse", "{ \"font_size\": ", "settings: ", ""},
        {"a shell that names no program", R"({"shell": "nuvo-no-such-shell"})", "",
         "shell is \"nuvo-no-such-shell\", which names no program"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_settings(c.settings);
        Ran ran = run_program(home);
        ASSERT_FALSE(ran.timed_out) << ran.stderr_text;
        EXPECT_EQ(ran.status, 1) << ran.stderr_text;
        std::vector<std::string> targets;
        auto errors = error_lines(ran.stderr_text, targets);
        ASSERT_EQ(errors.size(), 1u) << ran.stderr_text;
        EXPECT_EQ(targets[0], "nuvoterminal");
        EXPECT_TRUE(errors[0].starts_with(c.error_begins)) << errors[0];
        EXPECT_NE(errors[0].find(c.error_holds), std::string::npos) << errors[0];
    }
}

// How many times `text` holds `part`, and where the first one begins.
std::size_t count(const std::string& text, const std::string& part, std::size_t from = 0) {
    std::size_t n = 0;
    for (auto at = text.find(part, from); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

// A font family fontconfig lists but whose file was damaged since: the
// program starts with the default family in its place and says so in one
// line, however many frames its terminal draws after.
TEST_F(Program, AFamilyWhoseFileIsDamagedIsToldOnceAndTheDefaultStandsIn) {
    test_support::DamagedFont font;
    if (!font.ready()) GTEST_SKIP() << "DejaVu Sans Mono is not installed";
    // Listing it writes fontconfig's cache, which the program then reads.
    ASSERT_TRUE(font.list());
    font.damage();
    // `yes` keeps the terminal drawing, each frame a trace line of its own.
    write_settings(R"({"shell": "yes", "check_updates": false, "nuvo": false, "font_family": "Nuvo Broken Mono"})");
    const std::string told = "fonts: the terminal cannot load \"Nuvo Broken Mono\": ";
    const std::string frame = "the frame's snapshot waited";
    Ran ran = run_program(home, How{.terminate_when =
                                        [&](const std::string& text) {
                                            const auto at = text.find(told);
                                            return at != std::string::npos && count(text, frame, at) >= 20;
                                        },
                                    .env = {"FONTCONFIG_FILE=" + font.config().string(),
                                            "NUVO_LOG=nuvoterminal=info,nuvoterminal::term::view=trace"}});
    ASSERT_FALSE(ran.timed_out) << ran.stderr_text.substr(0, 4000);
    EXPECT_EQ(ran.status, 0) << ran.stderr_text.substr(0, 4000);
    EXPECT_EQ(count(ran.stderr_text, "Nuvo Broken Mono\""), 1u) << ran.stderr_text.substr(0, 4000);
    EXPECT_NE(ran.stderr_text.find(" WARN  nuvoterminal::term::fonts] " + told), std::string::npos);
    EXPECT_NE(ran.stderr_text.find("; the terminal draws with \"JetBrains Mono\" instead"), std::string::npos);
}

TEST(ProgramWithoutDisplay, EndsWithOneErrorLineAndStatusOne) {
    const test_support::TempDir home("nuvo-program");
    ASSERT_FALSE(home.path().empty());
    Ran ran = run_program(home.path(), How{.no_display = true});
    ASSERT_FALSE(ran.timed_out) << ran.stderr_text;
    EXPECT_EQ(ran.status, 1) << ran.stderr_text;
    std::vector<std::string> targets;
    auto errors = error_lines(ran.stderr_text, targets);
    ASSERT_EQ(errors.size(), 1u) << ran.stderr_text;
    EXPECT_EQ(targets[0], "nuvoterminal");
    EXPECT_TRUE(errors[0].starts_with("sdl: no display")) << errors[0];
}

// The libraries the program opens only when something asks for them: none is
// loaded before main() (the loader, asked to list what it loads, does not run
// the program), or every start pays for mapping and relocating it.
TEST(ProgramLibraries, ThoseOpenedOnDemandAreNotLoadedBeforeMain) {
    const std::string command = "LD_TRACE_LOADED_OBJECTS=1 '" + std::string(NUVO_TERMINAL_BINARY) + "'";
    FILE* out = popen(command.c_str(), "r");
    ASSERT_NE(out, nullptr);
    std::string listed;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, out)) > 0;) listed.append(buffer, n);
    ASSERT_EQ(pclose(out), 0) << listed;
    ASSERT_NE(listed.find("libSDL2"), std::string::npos) << "the loader listed nothing:\n" << listed;
    for (const char* library :
         {"libcairo.so", "libpixman-1.so", "libfontconfig.so", "librsvg-2.so", "libgio-2.0.so", "libicuuc.so"}) {
        EXPECT_EQ(listed.find(library), std::string::npos) << library << " is loaded before main():\n" << listed;
    }
}

TEST_F(Program, SigtermEndsTheProgramWithStatusZero) {
    write_settings(R"({"shell": "/bin/sh"})");
    Ran ran = run_program(home, How{.terminate_after = "app: main window open"});
    ASSERT_FALSE(ran.timed_out) << ran.stderr_text;
    EXPECT_EQ(ran.status, 0) << ran.stderr_text;
}

// An update check whose curl never ends must not keep the program from
// quitting, nor outlive it: quitting stops the check and its curl.
TEST_F(Program, QuittingEndsAnUpdateCheckThatHangs) {
    write_settings(R"({"shell": "/bin/sh"})");
    const fs::path noted = home / "curl.pid";
    Ran ran = run_program(home, How{.terminate_after = "app: main window open",
                                    .terminate_once = noted,
                                    .path_first = NUVO_HUNG_CURL_DIR,
                                    .env = {"NUVO_FAKE_CURL_PID=" + noted.string()}});
    ASSERT_FALSE(ran.timed_out) << ran.stderr_text;
    EXPECT_EQ(ran.status, 0) << ran.stderr_text;
    pid_t curl = 0;
    std::ifstream(noted) >> curl;
    ASSERT_GT(curl, 0);
    EXPECT_EQ(kill(curl, 0), -1) << "curl is killed and reaped with the program";
    EXPECT_EQ(errno, ESRCH);
}

}  // namespace
}  // namespace nuvoterminal::testing
