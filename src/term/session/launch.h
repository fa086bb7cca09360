#pragma once
// What a session starts and how: the result of the launch rules (term::shell)
// that pty::spawn turns into a running program.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "src/term/session/drop.h"

namespace nuvoterminal::term::pty {

struct Command {
    std::string program;  // a path; never run through a shell
    std::vector<std::string> args;
    friend bool operator==(const Command&, const Command&) = default;
};

struct Launch {
    std::string folder;
    // The thread that starts the program has entered `folder`
    // (`unix::enter`): the program starts there without entering it again.
    bool entered = false;
    // Added to the child's environment after the base pairs; a later pair of the same name wins.
    std::vector<std::pair<std::string, std::string>> env;
    // None: the user's login shell, started as a login shell.
    std::optional<Command> command;
    // Whether a script makes this shell report its folder (OSC 7).
    bool reports_folder = false;
    drop::Quote quote = drop::Quote::Posix;
};

// When the program runs: at once, or once the view has fitted its grid, so
// that it reads the window's size at its start instead of a guess followed by
// a resize (`Pty::start`).
enum class Start : uint8_t { Now, Held };

// The command as log lines show it.
std::string describe(const std::optional<Command>& command);

}  // namespace nuvoterminal::term::pty
