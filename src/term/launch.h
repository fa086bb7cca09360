#pragma once
// What a session starts and how: the result of the launch rules (term::shell)
// that pty::spawn turns into a running program.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "src/term/drop.h"

namespace nuvoterminal::term::pty {

struct Command {
    std::string program;  // a path; never run through a shell
    std::vector<std::string> args;
    friend bool operator==(const Command&, const Command&) = default;
};

struct Launch {
    std::string folder;
    // Added to the child's environment after the base pairs; a later pair of the same name wins.
    std::vector<std::pair<std::string, std::string>> env;
    // None: the user's login shell, started as a login shell.
    std::optional<Command> command;
    // Whether a script makes this shell report its folder (OSC 7).
    bool reports_folder = false;
    drop::Quote quote = drop::Quote::Posix;
};

// The command as log lines show it.
std::string describe(const std::optional<Command>& command);

}  // namespace nuvoterminal::term::pty
