#pragma once
// herdr, an outside terminal multiplexer whose server runs coding agents in
// panes. When a session's foreground program is a herdr client, the session
// follows that server: its agents become the session's status records and its
// focused pane's folder the session's folder. This header holds the rules that
// need no system: how a client finds its server's socket (`follows`,
// `socket`), and how a snapshot reply reads (`read`).
#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "src/term/stream/status.h"
#include "ui/base/error.h"

namespace nuvoterminal::term::herdr {

inline constexpr const char* kTarget = "nuvoterminal::term::herdr";

// A process's environment: names decoded, values as the raw bytes; a later
// entry with the same name replaces the earlier one.
using Environment = std::map<std::string, std::string>;

// Whether a process with these arguments (program name first) and this
// environment is a client of a herdr server, and that server's socket path
// (relative when the client's environment made it so). None: a one-shot or
// another command, not followed.
ui::Result<std::optional<std::filesystem::path>> follows(const std::vector<std::string>& args, const Environment& env);

// The socket of the server named `name` under herdr's config folder.
std::filesystem::path socket(const std::filesystem::path& config, std::string_view name);

// herdr's config folder under the client's HOME ("herdr: its client has no HOME" without one).
ui::Result<std::filesystem::path> home(const Environment& env);

// ---- the snapshot reply ----

enum class AgentStatus : uint8_t { Idle, Working, Blocked, Done, Other };

struct Agent {
    std::string pane_id;
    AgentStatus agent_status = AgentStatus::Other;
    std::optional<std::string> agent;
    std::optional<std::string> display_agent;
    std::optional<std::string> name;
    std::optional<std::string> title;
    std::optional<std::string> terminal_title_stripped;
};

struct Pane {
    std::string pane_id;
    std::optional<std::string> cwd;
};

// herdr's session, not the workspace's.
struct Session {
    std::optional<std::string> focused_pane_id;
    std::vector<Pane> panes;
    std::vector<Agent> agents;
};

struct Snapshot {
    Session snapshot;
};

struct Failure {
    std::string code;
    std::string message;
};

struct Reply {
    std::optional<Snapshot> result;
    std::optional<Failure> error;
};

// The one request line, LF included.
inline constexpr std::string_view kRequest = R"({"id":"nuvoterminal","method":"session.snapshot","params":{}})"
                                             "\n";

// Caps on what a reply may make us keep. The line itself is capped where it
// is read; these keep each record within what a row and a notice can show,
// and the records within what a session keeps.
inline constexpr std::size_t kMaxAgents = 256;
inline constexpr std::size_t kMaxPaneId = 128;
inline constexpr std::size_t kMaxApp = 32;
inline constexpr std::size_t kMaxTitle = 192;
inline constexpr std::size_t kMaxMessage = 2048;

// Reads one reply line as JSON: unknown keys are passed over; a key given
// twice, a missing required key or a value of the wrong type is an error that
// names the key's path.
ui::Result<Reply> parse(std::string_view line);

// What a good reply means for the session: the focused pane's folder and the
// agents as status records, in the order of the reply.
struct Outcome {
    std::optional<std::filesystem::path> folder;
    std::vector<std::pair<std::string, status::Record>> records;
};

// A reply line made into an outcome, whole or not at all. The focused pane's
// folder must be absolute, UTF-8 and free of control characters, as a folder
// the program reports itself must be; otherwise the reply fails.
ui::Result<Outcome> read(std::string_view line);

}  // namespace nuvoterminal::term::herdr
