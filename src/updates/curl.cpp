#include "src/updates/curl.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "src/settings/settings.h"
#include "src/term/unix.h"
#include "common/unique_fd.h"
#include "common/utf8.h"

extern char** environ;

namespace nuvoterminal::updates {

namespace {

// Enough of curl's complaint to say what went wrong.
constexpr std::size_t kMaxMessage = 64 * 1024;

struct Pipe {
    Pipe() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return;
        read_end.reset(fds[0]);
        write_end.reset(fds[1]);
    }
    bool ok() const { return static_cast<bool>(read_end); }
    common::UniqueFd read_end;
    common::UniqueFd write_end;
};

struct Ran {
    int status = 0;  // as waitpid gives it
    std::string out;
    std::string err;
    bool too_long = false;
};

// Drains both outputs until curl closes them; past kMaxFeed of output curl is killed.
void drain(pid_t pid, Pipe& out, Pipe& err, Ran& ran) {
    pollfd fds[2] = {{out.read_end.get(), POLLIN, 0}, {err.read_end.get(), POLLIN, 0}};
    char chunk[8192];
    int open = 2;
    while (open > 0) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            const ssize_t n = ::read(fds[i].fd, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                fds[i].fd = -1;
                --open;
                continue;
            }
            std::string& into = i == 0 ? ran.out : ran.err;
            const std::size_t limit = i == 0 ? kMaxFeed : kMaxMessage;
            const std::size_t room = limit - std::min(limit, into.size());
            into.append(chunk, std::min(room, static_cast<std::size_t>(n)));
            if (i == 0 && static_cast<std::size_t>(n) > room && !ran.too_long) {
                ran.too_long = true;
                ::kill(pid, SIGKILL);
            }
        }
    }
}

ui::Result<Ran> run(const std::string& program, const std::vector<std::string>& args) {
    Pipe out, err;
    if (!out.ok() || !err.ok()) return ui::fail("{}", term::unix::os_error(errno));

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out.write_end.get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err.write_end.get(), STDERR_FILENO);
    // The program ignores SIGPIPE and may block signals on its threads; curl gets the defaults.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>("curl"));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int started = ::posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (started != 0) return ui::fail("{}", term::unix::os_error(started));

    out.write_end.reset();
    err.write_end.reset();
    Ran ran;
    drain(pid, out, err, ran);
    while (::waitpid(pid, &ran.status, 0) < 0 && errno == EINTR) {
    }
    return ran;
}

}  // namespace

std::vector<std::string> curl_arguments(std::string_view address) {
    return {"--fail", "--silent",      "--show-error", "--location", "--proto", "=https",
            "--proto-redir", "=https", "--max-time",   "30",         std::string(address)};
}

ui::Result<std::string> fetch(std::string_view address) {
    auto program = settings::in_path("curl");
    if (!program) return ui::fail(ui::Error(term::unix::os_error(ENOENT)).context("updates: curl did not start"));
    auto ran = run(*program, curl_arguments(address));
    if (!ran) return ui::fail(ran.error().context("updates: curl did not start"));
    if (ran->too_long) {
        return ui::fail(ui::Error(fmt::format("it passes {} bytes", kMaxFeed))
                            .context("updates: the latest release does not read"));
    }
    if (!WIFEXITED(ran->status) || WEXITSTATUS(ran->status) != 0) {
        const std::string said = common::utf8::lossy(ran->err);
        return ui::fail("updates: curl failed: {}", common::utf8::trim(said));
    }
    return std::move(ran->out);
}

}  // namespace nuvoterminal::updates
