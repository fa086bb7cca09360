// herdr discovery through /proc: the foreground's executable, then, for a
// program named herdr, its arguments, environment and folder.
#include "src/term/herdr/unix.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include <fmt/format.h>

#include "common/unique_fd.h"
#include "common/utf8.h"
#include "src/settings/settings.h"
#include "ui/base/log.h"

namespace nuvoterminal::term::herdr::unix {

namespace {

// Longer than any argument list and environment a shell hands a program; a
// process that claims more is not read further.
constexpr std::size_t kMaxBlock = 1 << 20;

// The leading space is part of the mark, so cutting this length leaves the bare path.
constexpr std::string_view kDeleted = " (deleted)";

std::string proc(pid_t pid, std::string_view what) { return fmt::format("/proc/{}/{}", pid, what); }

// Reads a link of any length up to the cap. readlink neither ends its result with a NUL nor says
// when it cut it, so only a result shorter than the buffer is known to be whole; otherwise the
// buffer doubles, 4096 to 8192 and so on, and the link is read again.
ui::Result<std::string> read_link(const std::string& path) {
    std::string buffer(4096, '\0');
    for (;;) {
        const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
        if (n < 0) return ui::fail(ui::Error::os(errno));
        if (static_cast<std::size_t>(n) < buffer.size()) {
            buffer.resize(static_cast<std::size_t>(n));
            return buffer;
        }
        if (buffer.size() >= kMaxBlock) return ui::fail("{} names a path over {} bytes", path, kMaxBlock);
        buffer.resize(buffer.size() * 2);
    }
}

// Reads until the end of the file instead of asking for its size first, because /proc reports a
// size of 0 for such files.
ui::Result<std::string> read_file(const std::string& path) {
    const common::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) return ui::fail(ui::Error::os(errno));
    std::string out;
    char chunk[8192];
    for (;;) {
        const ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return ui::fail(ui::Error::os(errno));
        if (n == 0) break;
        // Checked before appending: exactly kMaxBlock bytes pass, one more fails the whole read
        // instead of returning a cut block.
        if (out.size() + static_cast<std::size_t>(n) > kMaxBlock) {
            return ui::fail("{} holds over {} bytes", path, kMaxBlock);
        }
        out.append(chunk, static_cast<std::size_t>(n));
    }
    return out;
}

// The pieces of a /proc block, each ended by a NUL byte (a last piece without
// one still counts).
std::vector<std::string_view> pieces(std::string_view block) {
    // Empty pieces are kept, so an empty argument holds its place: "a", NUL, NUL, "b", NUL gives
    // "a", "" and "b". The views point into `block`, whose bytes must outlive them.
    std::vector<std::string_view> out;
    while (!block.empty()) {
        const std::size_t end = block.find('\0');
        out.push_back(block.substr(0, end));
        if (end == std::string_view::npos) break;
        block.remove_prefix(end + 1);
    }
    return out;
}

// Only the last part of the path counts, in any ASCII case; the folder it lies in does not matter.
bool named_herdr(const std::filesystem::path& exe) {
    return common::utf8::equal_ascii_nocase(exe.filename().native(), "herdr");
}

}  // namespace

Foreground running(pid_t pid) {
    auto link = read_link(proc(pid, "exe"));
    // Not an error here: the missing `exe` tells `client` that the process could not be read.
    if (!link) return Foreground{pid, std::nullopt};
    std::string path = std::move(*link);
    // The kernel marks an executable replaced since the start (an upgraded
    // herdr) this way; the path still names the program.
    if (path.ends_with(kDeleted)) path.resize(path.size() - kDeleted.size());
    return Foreground{pid, std::filesystem::path(std::move(path))};
}

std::optional<std::pair<std::string, std::string>> variable(std::string_view entry) {
    // Splits at the first "=", so "A=b=c" gives the name "A" and the value "b=c".
    const std::size_t eq = entry.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    return std::pair{common::utf8::lossy(entry.substr(0, eq)), std::string(entry.substr(eq + 1))};
}

Block split(std::string_view cmdline, std::string_view env) {
    Block out;
    for (std::string_view arg : pieces(cmdline)) out.args.push_back(common::utf8::lossy(arg));
    for (std::string_view entry : pieces(env)) {
        // insert_or_assign lets the later of two entries with the same name win, as `Environment`
        // requires; emplace would keep the first.
        if (auto v = variable(entry)) out.env.insert_or_assign(std::move(v->first), std::move(v->second));
    }
    return out;
}

ui::Result<std::filesystem::path> cwd(pid_t pid) {
    auto link = read_link(proc(pid, "cwd"));
    if (!link) return std::unexpected(link.error());
    return std::filesystem::path(std::move(*link));
}

// None means the process is not a client to follow or its executable did not read; an error means
// a program named herdr whose details could not be read or used. The cheap name test comes first,
// so other programs' arguments and environments are not opened.
ui::Result<std::optional<std::filesystem::path>> client(const Foreground& foreground) {
    if (!foreground.exe) {
        ui::log::debug(kTarget, "herdr: process {}, another user's or gone, does not read", foreground.pid);
        return std::nullopt;
    }
    if (!named_herdr(*foreground.exe)) return std::nullopt;

    auto cmdline = read_file(proc(foreground.pid, "cmdline"));
    // The environment is read only once the arguments did; the empty string merely fills the
    // place, so the test below reports the arguments' error.
    auto env = cmdline ? read_file(proc(foreground.pid, "environ")) : ui::Result<std::string>(std::string());
    if (!cmdline || !env) {
        const ui::Error& error = !cmdline ? cmdline.error() : env.error();
        return ui::fail(error.context(fmt::format("herdr: process {} does not read", foreground.pid)));
    }
    Block block = split(*cmdline, *env);

    auto found = follows(block.args, block.env);
    // An error, none and an absolute path go back as they are; only a relative path needs the
    // client's folder. A folder of /home/u/work and a socket of run/h.sock give
    // /home/u/work/run/h.sock.
    if (!found || !*found || (*found)->is_absolute()) return found;
    auto folder = cwd(foreground.pid);
    if (!folder)
        return ui::fail(
            folder.error().context(fmt::format("herdr: process {}'s folder does not read", foreground.pid)));
    return std::optional<std::filesystem::path>(*folder / **found);
}

}  // namespace nuvoterminal::term::herdr::unix
