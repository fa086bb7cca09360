#pragma once
// Every session's herdr task: twice a second it reads which program runs in
// the foreground of the session's terminal; while that is a herdr client of a
// server on this machine, it asks the server for a snapshot, makes its agents
// the session's "herdr:" status records and its focused pane's folder the
// session's folder. When herdr leaves the foreground, its records go with it.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "src/term/herdr/request.h"
#include "src/term/stream/status.h"
#include "ui/app/app.h"
#include "ui/base/task.h"

namespace nuvoterminal::term::herdr {

inline constexpr auto kPollInterval = std::chrono::milliseconds(500);

// The session's view as the task sees it, for the length of one update of the view.
class Host {
public:
    // The process id of the session's program.
    virtual uint32_t pid() = 0;
    // The session's pseudo-terminal master, for asking its foreground process group.
    virtual int terminal() = 0;
    // How many folder reports (OSC 7) the program has made.
    virtual uint64_t folder_reports() = 0;
    // Replaces the session's "herdr:" records; restates and redraws when that changed anything.
    virtual void agents(const std::vector<std::pair<std::string, status::Record>>& records) = 0;
    // Tells the workspace the session's folder.
    virtual void folder(const std::filesystem::path& path) = 0;
    // Whether the task follows a herdr server of this session: the pointer
    // then leaves herdr its own link presses and counts Command as Control.
    virtual void following(bool herdr) = 0;

protected:
    ~Host() = default;
};

// Runs `step` against the session's view on the UI thread; false when the view is gone.
using Reach = std::function<bool(const std::function<void(Host&)>& step)>;

// Logs `fault` for session `pid` unless its text repeats `last`, which it
// then becomes: a failure that repeats every poll is logged once. No server
// listening there is told at info level, everything else at error level.
void failure(std::string& last, uint32_t pid, const Fault& fault);

// The polling task of a view. It reaches the view only through `reach`, and
// ends when the view is gone or the task is dropped.
ui::Task<void> follow(Reach reach, ui::AsyncApp cx);

}  // namespace nuvoterminal::term::herdr
