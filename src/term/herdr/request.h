#pragma once
// The snapshot request: one line to a herdr server's Unix socket, one line
// back. The socket is trusted only when it is a socket of our own user and the
// server behind it runs as our user; every wait is bounded. Blocking: runs on
// the background executor.
#include <chrono>
#include <cstddef>
#include <expected>
#include <filesystem>

#include "src/term/herdr/herdr.h"
#include "ui/base/error.h"

namespace nuvoterminal::term::herdr {

// A failed request. `absent` marks a socket that is missing or that nobody
// listens on (herdr's server is simply not running), which is logged quietly.
struct Fault {
    ui::Error error;
    bool absent = false;
};

struct Limits {
    // Each send and each wait for reply bytes.
    std::chrono::milliseconds timeout{1000};
    // The whole request, however slowly the server trickles its reply.
    std::chrono::milliseconds budget{2000};
    // The reply line, LF excluded.
    std::size_t max_line = std::size_t{1} << 20;
};

// Asks the server at `socket` for its session's snapshot.
std::expected<Outcome, Fault> ask(const std::filesystem::path& socket, const Limits& limits = {});

}  // namespace nuvoterminal::term::herdr
