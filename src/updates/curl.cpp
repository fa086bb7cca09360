#include "src/updates/curl.h"

#include <cerrno>

#include <fmt/format.h>

#include "common/utf8.h"
#include "src/settings/settings.h"
#include "ui/desktop/process.h"

namespace nuvoterminal::updates {

namespace {

// Enough of curl's complaint to say what went wrong.
constexpr std::size_t kMaxMessage = 64 * 1024;

}  // namespace

std::vector<std::string> curl_arguments(std::string_view address, std::chrono::seconds max_time) {
    return {"--fail",
            "--silent",
            "--show-error",
            "--location",
            "--proto",
            "=https",
            "--proto-redir",
            "=https",
            "--max-time",
            fmt::format("{}", max_time.count()),
            std::string(address)};
}

ui::Result<std::string> fetch(std::string_view address, const Deadline& deadline, const ui::desktop::StopFlag* stop) {
    // Only an absolute PATH folder is searched: a relative one would run
    // whatever curl the current folder holds.
    auto program = settings::in_path("curl");
    if (!program) return ui::fail(ui::Error(ui::os_error(ENOENT)).context("updates: curl did not start"));

    ui::desktop::ChildRun run;
    run.program = *program;
    run.arguments = curl_arguments(address, deadline.max_time);
    run.output_limit = kMaxFeed;
    run.error_limit = kMaxMessage;
    run.time_limit = std::chrono::duration_cast<std::chrono::milliseconds>(deadline.max_time) + deadline.grace;
    run.stop = stop;
    auto ran = ui::desktop::run_child(run);
    if (!ran) {
        const auto& e = ran.error();
        const char* what =
            e.step == ui::desktop::ChildStep::Start ? "updates: curl did not start" : "updates: curl did not end";
        return ui::fail(e.error.context(what));
    }
    if (!ran->status.success()) {
        const std::string said = common::utf8::lossy(ran->err);
        return ui::fail("updates: curl failed: {}", common::utf8::trim(said));
    }
    return std::move(ran->out);
}

}  // namespace nuvoterminal::updates
