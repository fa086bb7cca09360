#pragma once
// The POSIX side of a session: the user record, opening a pseudo-terminal,
// starting the child on it, SIGCHLD, resize and hang-up.

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "common/unique_fd.h"
#include "src/term/session/launch.h"
#include "ui/base/error.h"
#include "vt/pty_source.h"

namespace nuvoterminal::term::unix {

struct User {
    std::string name;
    std::string home;
    std::string shell;

    // USER, HOME and SHELL from the environment; the password entry fills in what is missing.
    static ui::Result<User> find();
};

using vt::WindowSize;

// How long a program has, after its hang-up, to end before it is killed.
inline constexpr std::chrono::milliseconds kHangupGrace{1000};

// How long a held child waits for its start before it runs anyway: a view
// that is never laid out must not keep its program from running for good.
inline constexpr std::chrono::milliseconds kHoldLimit{10000};

// The login route: the user's shell, started directly under the name "-" plus
// its file name, the convention that makes a shell a login shell.
pty::Command login_command(const User& user);

// The pseudo-terminal the read loop owns. Dropping it hangs up the child's
// process group, gives it kHangupGrace to end, kills the group if it has not,
// and reaps the child; that wait blocks, so it happens on the session's reader
// thread. Nothing of the session outlives the drop.
class Pty final : public vt::PtySource {
public:
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;
    Pty(Pty&& other) noexcept;
    Pty& operator=(Pty&&) = delete;
    ~Pty();

    // The master, non-blocking, for reading and writing.
    int master() const { return master_.get(); }
    // Readable after every SIGCHLD the process receives.
    int child_events() const { return sigchld_rx_.get(); }
    uint32_t pid() const { return static_cast<uint32_t>(pid_); }

    vt::IoResult read(std::span<std::uint8_t> buffer) override;
    vt::IoResult write(std::span<const std::uint8_t> bytes) override;
    vt::PtyDescriptors descriptors() const override { return {master_.get(), master_.get(), sigchld_rx_.get()}; }
    // After the SIGCHLD receiver turned readable: the child's wait status when it has ended.
    std::optional<vt::events::ChildExit> next_child_event() override;
    void on_resize(WindowSize size) override;

    // The write end of a held child's gate, a socket: a byte there starts the
    // program; closing it without one makes the child leave without running
    // anything. Send the byte with MSG_NOSIGNAL: a child that ran its program
    // on its own once kHoldLimit passed, or ended, has closed its end. Empty
    // for a child started at once, and after the first call.
    common::UniqueFd take_gate() { return std::move(gate_); }

private:
    friend ui::Result<Pty> spawn(const std::optional<pty::Command>&, const std::string&,
                                 const std::map<std::string, std::string>&, WindowSize, pty::Start, bool);
    Pty(pid_t pid, common::UniqueFd master, common::UniqueFd sigchld_rx, int sigchld_slot, common::UniqueFd sigchld_tx);

    void hang_up();
    void signal_group(int sig) const;
    // The child's wait status once it has ended within `grace`.
    std::optional<int> wait_for_exit(std::chrono::milliseconds grace);

    pid_t pid_ = -1;
    common::UniqueFd master_;
    common::UniqueFd sigchld_rx_;
    int sigchld_slot_ = -1;
    common::UniqueFd sigchld_tx_;  // written by the signal handler; closed only after the slot is removed
    bool reaped_ = false;
    common::UniqueFd gate_;
};

// Starts `command` (or the login route) in `folder` on a new pseudo-terminal;
// with `entered`, in the folder the calling thread entered (`enter`), which
// the child does not look up again. `env` is applied over the inherited
// environment. A held child does all its preparation (its session, folder and
// terminal) and then waits at its gate (`take_gate`) before it runs the
// program, at most kHoldLimit.
ui::Result<Pty> spawn(const std::optional<pty::Command>& command, const std::string& folder,
                      const std::map<std::string, std::string>& env, WindowSize size,
                      pty::Start start = pty::Start::Now, bool entered = false);

// Gives the calling thread a current folder of its own, apart from the
// process's, and enters `folder` there. A child the thread starts then begins
// there. It waits as long as the folder takes to answer, which on a mount
// that stopped answering is as long as the mount does. Why `folder` could not
// be entered (an errno value: it may not, or the folder went), the thread then
// staying where it was; an error when the thread cannot have a folder of its
// own. Called again, it enters another folder.
ui::Result<std::optional<int>> enter(const std::string& folder);
// Takes the calling thread out of the folder it entered, back to the one it
// was in before `enter` (to "/" when that cannot be entered again): the
// threads it started meanwhile share its folder, and would otherwise hold
// that one, and a worker of the pool that called it goes on where it was.
void leave();

// Gives the pseudo-terminal behind `fd` (either end) a new size; errno on failure.
bool set_size(int fd, WindowSize size);

}  // namespace nuvoterminal::term::unix
