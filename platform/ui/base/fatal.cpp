/*
 * Logs the message, writes it to stderr even when a log sink is set, then aborts.
 */
#include "ui/base/fatal.h"

#include <cstdio>
#include <cstdlib>

#include "ui/base/log.h"

namespace ui {

void fatal(std::string_view message) {
    log::error("ui", "{}", message);
    std::fprintf(stderr, "fatal: %.*s\n", static_cast<int>(message.size()), message.data());
    std::fflush(stderr);
    std::abort();
}

}  // namespace ui
