/*
 * Turns an optional launch command into one line of text, with the program bare and each argument
 * in double quotes.
 */
#include "src/term/launch.h"

#include <fmt/format.h>

namespace nuvoterminal::term::pty {

std::string describe(const std::optional<Command>& command) {
    if (!command) return "the login shell";
    std::string out = command->program;
    for (const auto& a : command->args) out += fmt::format(" \"{}\"", a);
    return out;
}

}  // namespace nuvoterminal::term::pty
