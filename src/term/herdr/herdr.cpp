// How a herdr client finds its server, and how a snapshot reply reads.
#include "src/term/herdr/herdr.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "common/escape.h"
#include "common/utf8.h"
#include "src/json/reader.h"
#include "src/settings/settings.h"
#include "src/term/stream/folder.h"

namespace nuvoterminal::term::herdr {

namespace {

bool one_of(std::string_view arg, std::initializer_list<std::string_view> words) {
    return std::find(words.begin(), words.end(), arg) != words.end();
}

// Rule A: is this a client of a server, or a one-shot or another command?
bool is_client(const std::vector<std::string>& args) {
    // Starts at 1, past the program's own name. The first argument that decides ends the scan;
    // with none, as for a bare `herdr` or one with options only, it is a client.
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg.empty() || one_of(arg, {"-h", "-V", "--help", "--version", "--skill", "--default-config"})) {
            return false;
        }
        if (arg == "client") return true;
        // Only `session attach` opens a client; any other word after `session`, or none, is a
        // one-shot command.
        if (arg == "session") return i + 1 < args.size() && args[i + 1] == "attach";
        // The value must be skipped too: in `--session work`, "work" would otherwise be taken for
        // a command and the client missed. The joined form `--session=work` is one argument and
        // passes as an ordinary option below.
        if (one_of(arg, {"--remote", "--session", "--machine", "--remote-keybindings"})) {
            ++i;  // and its value
            continue;
        }
        if (arg.starts_with('-')) continue;
        return false;
    }
    return true;
}

// Rule B: a client of another machine's server shows folders that are not here.
bool remote(const std::vector<std::string>& args) {
    return std::any_of(args.begin(), args.end(), [](const std::string& arg) {
        // Both spellings count, with the value as the next argument or joined by "=".
        return arg == "--remote" || arg == "--machine" || arg.starts_with("--remote=") || arg.starts_with("--machine=");
    });
}

// Rule D: the session the arguments name, if any.
std::optional<std::string> session_name(const std::vector<std::string>& args) {
    // `herdr session attach work` names "work" by position; with more or fewer arguments only the
    // `--session` option is looked for.
    if (args.size() == 4 && args[1] == "session" && args[2] == "attach") return args[3];
    std::optional<std::string> name;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--") break;
        if (arg == "--session") {
            // The last `--session` wins, and one without a value after it clears a name found
            // earlier.
            name = i + 1 < args.size() ? std::optional<std::string>(args[i + 1]) : std::nullopt;
            ++i;
        } else if (arg.starts_with("--session=")) {
            name = arg.substr(std::string_view("--session=").size());
        }
    }
    return name;
}

}  // namespace

std::filesystem::path socket(const std::filesystem::path& config, std::string_view name) {
    // The default session's socket lies directly in the configuration folder; one named "work" has
    // sessions/work/herdr.sock below it.
    if (name == "default") return config / "herdr.sock";
    return config / "sessions" / std::filesystem::path(std::string(name)) / "herdr.sock";
}

ui::Result<std::filesystem::path> home(const Environment& env) {
    auto found = env.find("HOME");
    if (found == env.end()) return ui::fail("herdr: its client has no HOME");
    return std::filesystem::path(found->second) / ".config/herdr";
}

// There are three outcomes: a socket path to follow, none when the program is no client, and an
// error when it is a client whose server cannot be followed or located.
ui::Result<std::optional<std::filesystem::path>> follows(const std::vector<std::string>& args, const Environment& env) {
    // Without arguments there is nothing to judge by, so the program counts as a client of a local
    // server and the environment alone picks the socket.
    if (!args.empty()) {
        if (!is_client(args)) return std::nullopt;
        if (remote(args)) {
            return ui::fail("herdr: its client shows another machine's server, whose folders cannot show here");
        }
    }
    std::filesystem::path config;
    // HOME is only looked up when XDG_CONFIG_HOME is missing, so a client without HOME fails only
    // in that case.
    if (auto xdg = env.find("XDG_CONFIG_HOME"); xdg != env.end()) {
        config = std::filesystem::path(xdg->second) / "herdr";
    } else {
        auto under_home = home(env);
        if (!under_home) return std::unexpected(under_home.error());
        config = std::move(*under_home);
    }
    // The order of these checks is the precedence: a session named in the arguments, then
    // HERDR_SOCKET_PATH, then HERDR_SESSION, then the default socket. `--session work` therefore
    // wins over a socket path inherited from the environment.
    if (auto name = session_name(args)) return socket(config, *name);
    if (auto path = env.find("HERDR_SOCKET_PATH"); path != env.end()) return std::filesystem::path(path->second);
    if (auto named = env.find("HERDR_SESSION"); named != env.end()) return socket(config, named->second);
    return config / "herdr.sock";
}

// ---- the reply ----

namespace {

using json::Fields;
using json::Json;

// Declares `var` with the value of `expr`, or returns its error from the enclosing function. It
// expands to several statements, so it needs a braced block around it, and each name can be used
// once per scope.
#define HERDR_TRY(var, expr)                                         \
    auto var##_result = (expr);                                      \
    if (!var##_result) return std::unexpected(var##_result.error()); \
    auto var = std::move(*var##_result)

AgentStatus agent_status(std::string_view word) {
    if (word == "idle") return AgentStatus::Idle;
    if (word == "working") return AgentStatus::Working;
    if (word == "blocked") return AgentStatus::Blocked;
    if (word == "done") return AgentStatus::Done;
    // An unknown word is no error, so a reply with a new status still parses; read leaves that
    // agent out.
    return AgentStatus::Other;
}

// The first field that fails is returned at once and list passes it on, so one malformed agent
// refuses the whole reply.
ui::Result<Agent> agent(const Json& value, std::string path) {
    HERDR_TRY(f, Fields::of(value, std::move(path), "struct Agent"));
    Agent out;
    HERDR_TRY(pane_id, f.text("pane_id"));
    HERDR_TRY(status, f.text("agent_status"));
    HERDR_TRY(app, f.optional_text("agent"));
    HERDR_TRY(display_agent, f.optional_text("display_agent"));
    HERDR_TRY(name, f.optional_text("name"));
    HERDR_TRY(title, f.optional_text("title"));
    HERDR_TRY(stripped, f.optional_text("terminal_title_stripped"));
    return Agent{
        .pane_id = std::move(pane_id),
        .agent_status = agent_status(status),
        .agent = std::move(app),
        .display_agent = std::move(display_agent),
        .name = std::move(name),
        .title = std::move(title),
        .terminal_title_stripped = std::move(stripped),
    };
}

ui::Result<Pane> pane(const Json& value, std::string path) {
    HERDR_TRY(f, Fields::of(value, std::move(path), "struct Pane"));
    HERDR_TRY(pane_id, f.text("pane_id"));
    HERDR_TRY(cwd, f.optional_text("cwd"));
    return Pane{.pane_id = std::move(pane_id), .cwd = std::move(cwd)};
}

template <class T, class Read>
ui::Result<std::vector<T>> list(const Json& value, const std::string& path, Read read_one) {
    if (!value.is_array()) {
        return ui::fail("invalid type at {}: {}, expected a sequence", Fields::shown(path), json::kind(value));
    }
    std::vector<T> out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        // Each item gets its index in the path, as in "panes[2]", so an error names the exact
        // element.
        HERDR_TRY(item, read_one(value[i], fmt::format("{}[{}]", path, i)));
        out.push_back(std::move(item));
    }
    return out;
}

ui::Result<Session> session(const Json& value, std::string path) {
    HERDR_TRY(f, Fields::of(value, std::move(path), "struct Session"));
    Session out;
    HERDR_TRY(focused, f.optional_text("focused_pane_id"));
    out.focused_pane_id = std::move(focused);
    HERDR_TRY(panes, f.required("panes"));
    HERDR_TRY(pane_list, list<Pane>(*panes, f.at("panes"), pane));
    out.panes = std::move(pane_list);
    // Agents may be missing, which leaves the list empty, while `panes` is fetched as required.
    if (const Json* agents = f.find("agents")) {
        HERDR_TRY(agent_list, list<Agent>(*agents, f.at("agents"), agent));
        out.agents = std::move(agent_list);
    }
    return out;
}

ui::Result<Reply> reply(const Json& value) {
    HERDR_TRY(f, Fields::of(value, "", "struct Reply"));
    Reply out;
    // A null `result` or `error` counts as absent. Both may be present after parsing; read decides
    // which one matters.
    if (const Json* result = f.find("result"); result && !result->is_null()) {
        HERDR_TRY(r, Fields::of(*result, "result", "struct Snapshot"));
        HERDR_TRY(snapshot, r.required("snapshot"));
        HERDR_TRY(s, session(*snapshot, "result.snapshot"));
        out.result = Snapshot{std::move(s)};
    }
    if (const Json* error = f.find("error"); error && !error->is_null()) {
        HERDR_TRY(e, Fields::of(*error, "error", "struct Failure"));
        HERDR_TRY(code, e.text("code"));
        HERDR_TRY(message, e.text("message"));
        out.error = Failure{std::move(code), std::move(message)};
    }
    return out;
}

#undef HERDR_TRY

// At most `limit` bytes of valid UTF-8, cut before a character that would pass it.
std::string capped(std::string text, std::size_t limit) {
    if (text.size() <= limit) return text;
    // With a limit of 4, two ASCII letters followed by a three-byte character are cut to the two
    // letters.
    text.resize(common::utf8::floor_boundary(text, limit));
    return text;
}

std::optional<std::string> capped(std::optional<std::string> text, std::size_t limit) {
    if (!text) return std::nullopt;
    return capped(std::move(*text), limit);
}

std::optional<status::State> state_of(AgentStatus s) {
    switch (s) {
        case AgentStatus::Idle: return status::State::Idle;
        case AgentStatus::Working: return status::State::Working;
        case AgentStatus::Blocked: return status::State::Blocked;
        case AgentStatus::Done: return status::State::Done;
        case AgentStatus::Other: return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

ui::Result<Reply> parse(std::string_view line) {
    auto document = json::parse(line);
    if (!document) return std::unexpected(document.error());
    return reply(*document);
}

// Turns one reply line into status records and the focused pane's folder. A failure at any point
// gives up the whole outcome, including records already collected.
ui::Result<Outcome> read(std::string_view line) {
    auto parsed = parse(line);
    if (!parsed) return ui::fail(parsed.error().context("its reply does not parse"));
    Reply& r = *parsed;
    // The server's own error comes first, even when a result stands beside it.
    if (r.error) return ui::fail("{}: {}", r.error->code, r.error->message);
    if (!r.result) return ui::fail("its reply holds no result");
    Session& s = r.result->snapshot;

    Outcome out;
    for (Agent& a : s.agents) {
        // Counts the records kept, not the agents seen, so skipped agents take no place.
        if (out.records.size() == kMaxAgents) break;
        auto state = state_of(a.agent_status);
        // An overlong pane id is skipped rather than cut, since two cut ids could become the same
        // record id.
        if (!state || a.pane_id.size() > kMaxPaneId) continue;
        // The title prefers `name` over `display_agent`, and the message the stripped terminal
        // title over `title`. Presence decides, so an empty `name` still wins. Only the chosen
        // field is moved from.
        status::Record record{
            .state = *state,
            .app = capped(std::move(a.agent), kMaxApp),
            .title = capped(a.name ? std::move(a.name) : std::move(a.display_agent), kMaxTitle),
            .msg = capped(a.terminal_title_stripped ? std::move(a.terminal_title_stripped) : std::move(a.title),
                          kMaxMessage),
        };
        // `pane_id` has not been moved from, so it still forms the id: pane "p1" becomes
        // "herdr:p1".
        out.records.emplace_back("herdr:" + a.pane_id, std::move(record));
    }

    // Without a focused pane the records still count; only the folder stays unset.
    if (!s.focused_pane_id) return out;
    auto focused =
        std::find_if(s.panes.begin(), s.panes.end(), [&](const Pane& p) { return p.pane_id == *s.focused_pane_id; });
    // A focused id that matches no pane means the snapshot contradicts itself, so it is refused as
    // a whole.
    if (focused == s.panes.end()) {
        return ui::fail("its focused pane {} is not among its panes", common::quoted(*s.focused_pane_id));
    }
    if (!focused->cwd) return out;
    std::filesystem::path folder(*focused->cwd);
    // A relative path would be resolved against this process's own working directory, not the
    // pane's.
    if (!folder.is_absolute()) {
        return ui::fail("pane {}'s folder {} is relative", common::quoted(focused->pane_id),
                        common::quoted(*focused->cwd));
    }
    // The same rule as for a folder the program reports itself (OSC 7).
    if (const auto refused = term::folder::refusal(*focused->cwd)) {
        return ui::fail("pane {}'s folder {} {}", common::quoted(focused->pane_id), common::quoted(*focused->cwd),
                        term::folder::worded(*refused));
    }
    // Only the path's text has been checked so far; ask_later in follow.cpp tests whether the
    // folder of a reply exists on this machine.
    out.folder = std::move(folder);
    return out;
}

}  // namespace nuvoterminal::term::herdr
