/*
 * Sends one snapshot request over a Unix socket and turns the single reply line into an `Outcome`.
 * `ask` calls `exchange`, which works in a fixed order: check the path, open a socket, set its
 * timeouts, connect, check the peer, send, read one line. The first step that fails ends the
 * exchange with a `Fault`, and the `UniqueFd` closes the socket on each way out. `ask` then hands
 * the line to `read` and adds the socket's path to whichever error came back.
 */
#include "src/term/herdr/request.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "common/unique_fd.h"

namespace nuvoterminal::term::herdr {

namespace {

using Clock = std::chrono::steady_clock;

// An error of the talk with the server; missing sockets and refused
// connections mean no server runs there.
std::unexpected<Fault> trouble(std::string cause, bool absent = false) {
    return std::unexpected(Fault{ui::Error(std::move(cause)), absent});
}

// ENOENT means the socket file is not there; ECONNREFUSED means it is there but nobody listens, as
// when a server ended without removing it. Every other error leaves `absent` false.
std::unexpected<Fault> os_trouble(int error) {
    return trouble(ui::os_error(error), error == ENOENT || error == ECONNREFUSED);
}

// Whether `path` is a socket we may trust: a socket itself (not a link to
// one) owned by our user, so nobody else can stand in for herdr's server.
std::expected<void, Fault> ours(const std::filesystem::path& path) {
    struct stat st {};
    // lstat looks at the path itself; stat would follow a link, and the S_ISLNK test below could
    // then never be true.
    if (::lstat(path.c_str(), &st) != 0) return os_trouble(errno);
    if (S_ISLNK(st.st_mode)) return trouble("it is a symbolic link, not a socket");
    if (!S_ISSOCK(st.st_mode)) return trouble("it is not a socket");
    if (st.st_uid != ::geteuid()) return trouble(fmt::format("it belongs to user {}, not to us", st.st_uid));
    return {};
}

std::expected<void, Fault> set_timeouts(int fd, std::chrono::milliseconds timeout) {
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(timeout.count() / 1000);
    // tv_usec must stay below 1000000, so only the remainder goes here: 1500 ms becomes 1 s and
    // 500000 us. A timeout of 0 ms gives a zero timeval, which the kernel takes as no limit at
    // all.
    tv.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
    // Set before connect: Linux bounds a connect to a full listening queue by the send timeout.
    if (::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0 ||
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv) != 0) {
        return os_trouble(errno);
    }
    return {};
}

std::expected<void, Fault> connect_to(int fd, const std::filesystem::path& path, std::chrono::milliseconds timeout) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string& text = path.native();
    // The path must fit sun_path together with its NUL, which the copy below includes. A longer
    // path is refused rather than cut, since a cut path could name a different socket.
    if (text.size() >= sizeof address.sun_path) return os_trouble(ENAMETOOLONG);
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return {};
    const int error = errno;
    // With the send timeout set, EAGAIN is how a connect to a full queue reports that the time ran
    // out.
    if (error == EAGAIN || error == EINPROGRESS) {
        return trouble(fmt::format("its server took no connection within {} ms", timeout.count()));
    }
    return os_trouble(error);
}

// The server must run as our user: anyone else could feed us folders.
std::expected<void, Fault> peer_is_us(int fd) {
    ucred cred{};
    socklen_t size = sizeof cred;
    // The kernel supplies these credentials, not the peer. `ours` judged only the file, which may
    // have been replaced before the connect; this judges the process behind the connection, and
    // does so before a byte is sent.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0) return os_trouble(errno);
    if (cred.uid != ::geteuid()) return trouble(fmt::format("its server runs as user {}, not as us", cred.uid));
    return {};
}

std::expected<void, Fault> send_all(int fd, std::string_view bytes, std::chrono::milliseconds timeout) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error; without it SIGPIPE
        // would by default end the whole program. One call may take only part of the bytes, so the
        // loop goes on with the rest.
        const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return trouble(fmt::format("its server took no request within {} ms", timeout.count()));
        }
        if (n < 0) return os_trouble(errno);
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

// One line, read in chunks of 8192 bytes, up to its LF or the end of the
// stream; bounded in length and in time.
std::expected<std::string, Fault> read_line(int fd, const Limits& limits, Clock::time_point deadline) {
    std::string line;
    char chunk[8192];
    for (;;) {
        // Worked out anew on each pass, so neither signals nor a slow trickle of bytes extend the
        // budget. The cast drops fractions, so less than 1 ms left counts as none.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            return trouble(fmt::format("its reply did not end within {} ms", limits.budget.count()));
        }
        pollfd p{fd, POLLIN, 0};
        // Waits for the shorter of the two limits. With 1000 ms and 2000 ms, silence from the
        // start ends in the timeout's message after 1000 ms; after 1700 ms only 300 ms are left,
        // and the next pass reports the budget instead.
        const int ready = ::poll(&p, 1, static_cast<int>(std::min(left, limits.timeout).count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return os_trouble(errno);
        if (ready == 0) {
            if (left <= limits.timeout) continue;  // the budget's message
            return trouble(fmt::format("its server sent nothing for {} ms", limits.timeout.count()));
        }
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        if (n < 0) return os_trouble(errno);
        // The stream ended without an LF: what came so far, even nothing, goes to `read` to judge.
        if (n == 0) return line;
        std::string_view got(chunk, static_cast<std::size_t>(n));
        const std::size_t lf = got.find('\n');
        // Without an LF, `lf` is npos and this is the whole chunk; with one, the bytes after it
        // are dropped.
        const std::string_view part = got.substr(0, lf);
        // Checked before appending, so `line` never grows past the cap; a line of exactly max_line
        // bytes still passes.
        if (line.size() + part.size() > limits.max_line) {
            return trouble(fmt::format("its reply passes {} bytes", limits.max_line));
        }
        line.append(part);
        if (lf != std::string_view::npos) return line;
    }
}

std::expected<std::string, Fault> exchange(const std::filesystem::path& path, const Limits& limits) {
    // Taken before the first step, so time spent connecting and sending comes off what `read_line`
    // may wait.
    const auto deadline = Clock::now() + limits.budget;
    if (auto ok = ours(path); !ok) return std::unexpected(ok.error());
    common::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (fd.get() < 0) return os_trouble(errno);
    if (auto ok = set_timeouts(fd.get(), limits.timeout); !ok) return std::unexpected(ok.error());
    if (auto ok = connect_to(fd.get(), path, limits.timeout); !ok) return std::unexpected(ok.error());
    if (auto ok = peer_is_us(fd.get()); !ok) return std::unexpected(ok.error());
    if (auto ok = send_all(fd.get(), kRequest, limits.timeout); !ok) return std::unexpected(ok.error());
    return read_line(fd.get(), limits, deadline);
}

}  // namespace

std::expected<Outcome, Fault> ask(const std::filesystem::path& socket, const Limits& limits) {
    auto line = exchange(socket, limits);
    if (!line) {
        Fault fault = std::move(line.error());
        fault.error = fault.error.context(fmt::format("herdr: asking {}", socket.native()));
        return std::unexpected(std::move(fault));
    }
    auto outcome = read(*line);
    // `absent` stays false here: a server did answer, its reply just could not be used.
    if (!outcome) return std::unexpected(Fault{outcome.error().context(fmt::format("herdr: {}", socket.native()))});
    return std::move(*outcome);
}

}  // namespace nuvoterminal::term::herdr
