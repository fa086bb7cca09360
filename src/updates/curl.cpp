#include "src/updates/curl.h"

#include <cerrno>

#include <fmt/format.h>

#include "common/escape.h"
#include "common/utf8.h"
#include "src/settings/settings.h"
#include "ui/desktop/process.h"

namespace nuvoterminal::updates {

namespace {

// Enough of curl's complaint to say what went wrong.
constexpr std::size_t kMaxMessage = 64 * 1024;
// Enough of it to show in a settings row.
constexpr std::size_t kShownMessage = 200;

constexpr std::string_view kDidNotStart = "updates: curl did not start";
constexpr std::string_view kDidNotEnd = "updates: curl did not end";
constexpr std::string_view kFailedPrefix = "updates: curl failed: ";

// curl's own words without its name and error number: "curl: (6) Could not
// resolve host: x" says "Could not resolve host: x".
std::string_view curl_words(std::string_view text) {
    if (text.starts_with("curl: (")) {
        const size_t close = text.find(") ");
        if (close != std::string_view::npos) text.remove_prefix(close + 2);
    }
    return text;
}

}  // namespace

std::string said(const ui::Error& error) {
    const std::string& message = error.message();
    if (message == kDidNotStart) return "curl, which asks the release feed, did not start";
    if (message == kDidNotEnd) return "curl did not finish asking the release feed";
    if (message.starts_with(kFailedPrefix)) {
        const std::string_view words = curl_words(std::string_view(message).substr(kFailedPrefix.size()));
        return fmt::format("the release feed could not be reached ({})", common::escaped(words, kShownMessage));
    }
    return "the release feed's answer does not read";
}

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
    if (!program) return ui::fail(ui::Error::os(ENOENT).context(std::string(kDidNotStart)));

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
        const std::string_view what = e.step == ui::desktop::ChildStep::Start ? kDidNotStart : kDidNotEnd;
        return ui::fail(e.error.context(std::string(what)));
    }
    if (!ran->status.success()) {
        const std::string complaint = common::utf8::lossy(ran->err);
        return ui::fail("{}{}", kFailedPrefix, common::utf8::trim(complaint));
    }
    return std::move(ran->out);
}

}  // namespace nuvoterminal::updates
