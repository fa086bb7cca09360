#pragma once
// A private session bus for tests: a dbus-daemon of the test's own, its
// address put in DBUS_SESSION_BUS_ADDRESS while it runs and the address before
// it put back after. An empty address means there is none.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "common/unique_fd.h"

extern char** environ;

namespace ui::desktop::testing {

// A dbus-daemon of our own, ended by its process id when the test ends.
class PrivateBus {
public:
    PrivateBus() {
        if (const char* before = getenv("DBUS_SESSION_BUS_ADDRESS")) before_ = before;
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0) return;
        common::UniqueFd from_bus(out[0]);
        common::UniqueFd to_bus(out[1]);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<std::string> args{"dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&pid_, "dbus-daemon", &actions, nullptr, argv.data(), environ) != 0) pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
        to_bus.reset();
        std::string line;
        char c;
        pollfd p{from_bus.get(), POLLIN, 0};
        while (pid_ && poll(&p, 1, 5000) == 1 && read(from_bus.get(), &c, 1) == 1 && c != '\n') line += c;
        address_ = line;
        if (!address_.empty()) setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
    }
    ~PrivateBus() {
        if (before_)
            setenv("DBUS_SESSION_BUS_ADDRESS", before_->c_str(), 1);
        else
            unsetenv("DBUS_SESSION_BUS_ADDRESS");
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;
    const std::string& address() const { return address_; }

private:
    pid_t pid_ = 0;
    std::string address_;
    std::optional<std::string> before_;
};

}  // namespace ui::desktop::testing
