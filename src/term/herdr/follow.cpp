#include "src/term/herdr/follow.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <expected>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "common/escape.h"
#include "src/settings/settings.h"
#include "src/term/herdr/unix.h"
#include "src/term/stream/status.h"
#include "ui/app/app.h"
#include "ui/base/log.h"

namespace nuvoterminal::term::herdr {

namespace {

using Reading = std::optional<unix::Foreground>;  // none: the foreground does not read
using AgentList = std::vector<std::pair<std::string, status::State>>;

// What one poll takes from the view on the UI thread.
struct Taken {
    uint32_t pid = 0;
    uint64_t folder_reports = 0;
    pid_t group = -1;
    int error = 0;  // of tcgetpgrp, when `group` is -1
};

// The task's own state, kept across polls.
struct Follower {
    Reading last_reading;
    std::optional<std::filesystem::path> server;
    bool resolve = false;
    std::optional<std::filesystem::path> pane_folder;
    AgentList agent_list;
    std::string last_failure;
    std::optional<std::filesystem::path> told_missing;  // the last focused folder that was no folder here
};

// A snapshot, its focused folder checked against this machine's folders.
struct Asked {
    std::expected<Outcome, Fault> reply;
    // The focused pane's folder when it names no folder here (taken out of the
    // reply): removed since, or of a server that sees other folders than we do.
    std::optional<std::filesystem::path> missing;
};

// Paths compare component by component, so "/a/b/" and "/a/b" are one folder.
bool same_path(const std::optional<std::filesystem::path>& a, const std::optional<std::filesystem::path>& b) {
    if (!a || !b) return !a && !b;
    return a->compare(*b) == 0;
}

bool same_reading(const Reading& a, const Reading& b) {
    if (!a || !b) return !a && !b;
    return a->pid == b->pid && same_path(a->exe, b->exe);
}

std::string shown(const std::filesystem::path& path) { return common::escaped(path.native()); }

std::string shown(const AgentList& agents) {
    std::vector<std::string> parts;
    parts.reserve(agents.size());
    for (const auto& [id, state] : agents)
        parts.push_back(fmt::format("{} {}", common::quoted(id), status::word(state)));
    return fmt::format("[{}]", fmt::join(parts, ", "));
}

// The blocking steps as background jobs. They are made outside the coroutines
// that await them: g++ 12 destroys a lambda's init-captures twice when the
// lambda is built inside a co_await expression.
ui::Task<unix::Foreground> running_later(const ui::AsyncApp& cx, pid_t group) {
    return cx.background().spawn([group] { return unix::running(group); });
}
ui::Task<ui::Result<std::optional<std::filesystem::path>>> client_later(const ui::AsyncApp& cx,
                                                                        unix::Foreground reading) {
    return cx.background().spawn([reading = std::move(reading)] { return unix::client(reading); });
}
ui::Task<Asked> ask_later(const ui::AsyncApp& cx, std::filesystem::path socket) {
    return cx.background().spawn([socket = std::move(socket)] {
        Asked asked{ask(socket), std::nullopt};
        if (asked.reply && asked.reply->folder) {
            std::error_code error;
            if (!std::filesystem::is_directory(*asked.reply->folder, error)) {
                asked.missing = std::move(asked.reply->folder);
                asked.reply->folder.reset();
            }
        }
        return asked;
    });
}

// Steps 4 to 6 of a poll: the foreground read and compared, discovery when it changed.
ui::Task<bool> read_foreground(Follower& f, const Taken& taken, const Reach& reach, ui::AsyncApp& cx) {
    Reading reading;
    if (taken.group < 0) {
        if (f.last_reading) {
            ui::log::debug(kTarget, "terminal {}: its foreground does not read: {}", taken.pid,
                           ui::os_error(taken.error));
        }
    } else {
        auto job = running_later(cx, taken.group);
        reading = co_await std::move(job);
    }

    if (!same_reading(reading, f.last_reading)) {
        f.last_reading = reading;
        f.pane_folder.reset();
        f.told_missing.reset();
        f.resolve = true;
        f.last_failure.clear();
        if (f.server) {
            f.server.reset();
            ui::log::info(kTarget, "terminal {}: herdr left the foreground, its agents' records with it", taken.pid);
            f.agent_list.clear();
            if (!reach([](Host& h) {
                    h.following(false);
                    h.agents({});
                })) {
                co_return false;
            }
        }
    }

    if (!f.resolve) co_return true;
    if (!reading) {
        f.resolve = false;
    } else {
        auto job = client_later(cx, *reading);
        auto found = co_await std::move(job);
        if (!found) {
            failure(f.last_failure, taken.pid, Fault{found.error()});
            f.server.reset();
        } else {
            f.resolve = false;
            f.server = *found;
            if (f.server) {
                ui::log::info(kTarget, "terminal {}: herdr runs here, its server at {}", taken.pid, shown(*f.server));
            }
        }
    }
    const bool herdr = f.server.has_value();
    co_return reach([herdr](Host& h) { h.following(herdr); });
}

// Step 7: the snapshot asked for and applied, unless an OSC 7 folder came meanwhile.
ui::Task<bool> ask_server(Follower& f, const Taken& taken, const Reach& reach, ui::AsyncApp& cx) {
    auto job = ask_later(cx, *f.server);
    Asked asked = co_await std::move(job);
    if (!asked.reply) {
        failure(f.last_failure, taken.pid, asked.reply.error());
        co_return true;
    }
    f.last_failure.clear();
    Outcome& outcome = *asked.reply;
    std::optional<std::filesystem::path> folder;
    if (outcome.folder && !same_path(outcome.folder, f.pane_folder)) folder = outcome.folder;

    bool applied = false;
    const bool alive = reach([&](Host& h) {
        if (h.folder_reports() != taken.folder_reports) return;
        applied = true;
        h.agents(outcome.records);
        if (folder) h.folder(*folder);
    });
    if (!alive) co_return false;
    if (!applied) co_return true;

    AgentList agents;
    agents.reserve(outcome.records.size());
    for (const auto& [id, record] : outcome.records) agents.emplace_back(id, record.state);
    if (agents != f.agent_list) {
        ui::log::limited::info(kTarget, ui::log::Session{taken.pid}, "terminal {}: herdr's agents are {}", taken.pid,
                               shown(agents));
        f.agent_list = std::move(agents);
    }
    if (folder) {
        ui::log::limited::info(kTarget, ui::log::Session{taken.pid}, "terminal {}: herdr's focused pane is in {}",
                               taken.pid, shown(*folder));
        f.pane_folder = std::move(folder);
    }
    if (asked.missing && !same_path(asked.missing, f.told_missing)) {
        ui::log::limited::info(
            kTarget, ui::log::Session{taken.pid},
            "terminal {}: herdr's focused pane is in {}, which is no folder here; the panel keeps its folder",
            taken.pid, shown(*asked.missing));
    }
    f.told_missing = std::move(asked.missing);
    co_return true;
}

ui::Task<void> poll_loop(Reach reach, ui::AsyncApp cx) {
    Follower f;
    for (;;) {
        co_await cx.timer(kPollInterval);
        Taken taken;
        const bool alive = reach([&taken](Host& h) {
            taken = Taken{.pid = h.pid(), .folder_reports = h.folder_reports()};
            taken.group = ::tcgetpgrp(h.terminal());
            if (taken.group < 0) taken.error = errno;
        });
        if (!alive) co_return;
        if (!co_await read_foreground(f, taken, reach, cx)) co_return;
        if (f.server && !co_await ask_server(f, taken, reach, cx)) co_return;
    }
}

}  // namespace

void failure(std::string& last, uint32_t pid, const Fault& fault) {
    std::string text = fault.error.alternate();
    if (text == last) return;
    // What herdr answers may change at every poll: the lines are limited.
    if (fault.absent) {
        ui::log::limited::info(kTarget, ui::log::Session{pid}, "terminal {}: {}; the panel keeps its folder", pid,
                               common::escaped(text));
    } else {
        ui::log::limited::error(kTarget, ui::log::Session{pid}, "terminal {}: {}; the panel keeps its folder", pid,
                                common::escaped(text));
    }
    last = std::move(text);
}

ui::Task<void> follow(Reach reach, ui::AsyncApp cx) { return poll_loop(std::move(reach), std::move(cx)); }

}  // namespace nuvoterminal::term::herdr
