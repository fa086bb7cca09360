/*
 * Checks the release feed for a newer version and keeps the outcome in the application global
 * `Updates`. A check marks the state as `Checking`, fetches and reads the feed on a background
 * thread, then returns to the UI thread, where finish() sets `Latest`, `Newer` or `Failed`.
 * start() launches a loop that asks for such a check once per interval, and the settings window
 * can ask for one too. A pressed notification reads the same global to find the page to open.
 */
#include "src/updates/updates.h"

#include <chrono>
#include <memory>

#include "common/escape.h"
#include "src/services/open.h"
#include "src/services/services.h"
#include "src/settings/settings.h"
#include "src/settings/store.h"
#include "src/updates/curl.h"
#include "ui/app/app.h"
#include "ui/base/log.h"

namespace nuvoterminal::updates {

// NUVO_RELEASE_FEED has to be defined by the build as a string. The extern declaration in the
// header gives this const external linkage.
const std::string_view kFeed = NUVO_RELEASE_FEED;

namespace {

constexpr auto kInterval = std::chrono::seconds(86400);

// The daily loop, kept for the life of the application.
struct Daily {
    std::shared_ptr<ui::Task<void>> task;
};

// The state changes only through here, and as a whole, so no field of an earlier outcome stays
// behind.
void set(ui::App& cx, Updates updates) { cx.set_global(std::move(updates)); }

// A check that failed: the error for the log, and what people are told.
struct Failure {
    ui::Error error;
    std::string said;
};

// The log gets the text escaped, because it can hold curl's own words or a quoted tag. The state
// keeps it unescaped.
void fail(ui::App& cx, const Failure& failure) {
    const std::string text = failure.error.alternate();
    ui::log::error(kTarget, "{}", common::escaped(text));
    set(cx, Updates{Failed{text, failure.said}});
}

// The check's outcome, on the UI thread.
void finish(std::expected<Release, Failure> fetched, bool notify, ui::App& cx) {
    // Tag and page are both checked before the versions are compared, so a feed with a bad page
    // ends in `Failed` even when its release is not newer. Every path sets a new state, which ends
    // `Checking` and lets the next check start.
    if (!fetched) return fail(cx, fetched.error());
    const Release& found = *fetched;
    auto theirs = version(found.tag_name);
    if (!theirs) return fail(cx, {theirs.error(), "the latest release's version does not read"});
    // The page goes to the system's opener and into log lines.
    if (auto page = page_address(found.html_url); !page) {
        return fail(cx, {page.error(), "the latest release's page is no address to open"});
    }
    const std::string shown(bare(found.tag_name));
    // kVersion is read without a test, so it must stay three dot-separated numbers. Arrays compare
    // from the first number on: {0, 1, 10} is newer than {0, 1, 7}, and an equal or older release
    // counts as the latest.
    if (*theirs > *version(kVersion)) {
        ui::log::info(kTarget, "updates: {} is out, newer than {}, at {}", common::escaped(shown), kVersion,
                      common::escaped(found.html_url));
        if (notify) {
            services::get(cx).desktop.notify(ui::desktop::Notification{
                .id = std::string(kNoticeId),
                .title = "NUVOTerminal",
                .body = fmt::format("NUVOTerminal {} is out. Press to open its page.", shown),
            });
        }
        return set(cx, Updates{Newer{shown, found.html_url}});
    }
    ui::log::info(kTarget, "updates: {} is the latest", kVersion);
    set(cx, Updates{Latest{}});
}

// Stops the fetch when the check's coroutine goes: at its end, or when the
// App drops it unfinished at quit, so no curl outlives the program.
struct StopWhenGone {
    // Shared with the background job, which may still be reading the flag when this object is
    // gone.
    std::shared_ptr<ui::desktop::StopFlag> flag = std::make_shared<ui::desktop::StopFlag>();
    StopWhenGone() = default;
    // A copy would stop the running fetch as soon as the copy was destroyed.
    StopWhenGone(const StopWhenGone&) = delete;
    StopWhenGone& operator=(const StopWhenGone&) = delete;
    ~StopWhenGone() { flag->stop(); }
};

// Made outside the coroutine that awaits it: g++ 12 destroys a lambda's
// captures twice when the lambda is built inside a co_await expression.
ui::Task<std::expected<Release, Failure>> fetch_later(const ui::AsyncApp& cx,
                                                      std::shared_ptr<ui::desktop::StopFlag> stop) {
    // The lambda owns a share of the flag, as fetch() gets only a bare pointer to it.
    return cx.background().spawn([stop = std::move(stop)]() -> std::expected<Release, Failure> {
        auto text = fetch(kFeed, Deadline{}, stop.get());
        if (!text) return std::unexpected(Failure{text.error(), said(text.error())});
        auto read = release(*text);
        if (!read) {
            return std::unexpected(Failure{read.error().context("updates: the latest release does not read"),
                                           "the release feed's answer does not read"});
        }
        return std::move(*read);
    });
}

ui::Task<void> run_check(bool notify, ui::AsyncApp cx) {
    const StopWhenGone stop;
    auto job = fetch_later(cx, stop.flag);
    auto fetched = co_await std::move(job);
    (void)cx.update([&](ui::App& app) { finish(std::move(fetched), notify, app); });
}

ui::Task<void> daily(ui::AsyncApp cx) {
    for (;;) {
        // The setting is read anew each round. While it is off the loop goes on waiting, so
        // turning it on takes effect at the next round.
        auto alive = cx.update([](ui::App& app) {
            if (settings::store::SettingsStore::get(app).settings().check_updates) check(true, app);
        });
        // No application is left to update, so the loop ends.
        if (!alive) co_return;
        // check() returns as soon as its task is spawned, so the interval runs from the start of a
        // check and not from its end.
        co_await cx.timer(kInterval);
    }
}

}  // namespace

void start(ui::App& cx) {
    set(cx, Updates{Unchecked{}});
    auto task = cx.spawn([](ui::AsyncApp acx) { return daily(std::move(acx)); });
    cx.set_global(Daily{std::make_shared<ui::Task<void>>(std::move(task))});
}

// `Checking` is set before the task is spawned, so a second call returns at the test below. The
// check under way keeps its own `notify`.
void check(bool notify, ui::App& cx) {
    const auto* now = cx.try_global<Updates>();
    if (now && std::holds_alternative<Checking>(now->state)) return;
    ui::log::info(kTarget, "updates: checking for a release newer than {}", kVersion);
    set(cx, Updates{Checking{}});
    cx.spawn([notify](ui::AsyncApp acx) { return run_check(notify, std::move(acx)); }).detach();
}

// True means the identifier is the update notice's, even when no page opens. The state may have
// moved on since the notice was sent, to `Checking` or `Failed` for instance, and then the press
// is only logged.
bool pressed(std::string_view id, ui::App& cx) {
    if (id != kNoticeId) return false;
    const auto* updates = cx.try_global<Updates>();
    if (const auto* newer = updates ? std::get_if<Newer>(&updates->state) : nullptr) {
        ui::log::info(kTarget, "updates: the notification opens {}", common::escaped(newer->page));
        // finish() has passed this page through page_address() before storing it.
        services::open(cx, newer->page);
    } else {
        ui::log::info(kTarget, "updates: the notification was pressed, the last check finding {}",
                      debug(updates ? *updates : Updates{Unchecked{}}));
    }
    return true;
}

}  // namespace nuvoterminal::updates
