/*
 * Puts a launch's command into one line of text, the program escaped and each argument quoted
 * after a space.
 */
#include "src/term/session/launch.h"

#include "common/escape.h"

namespace nuvoterminal::term::pty {

std::string describe(const std::optional<Command>& command) {
    if (!command) return "the login shell";
    std::string out = common::escaped(command->program);
    for (const auto& a : command->args) out += " " + common::quoted(a);
    return out;
}

}  // namespace nuvoterminal::term::pty
