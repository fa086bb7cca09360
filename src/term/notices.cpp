// A session's notices to the system: posting with its two hold-backs, presses,
// expiry, and restating the state the session's row shows.
#include "src/term/notices.h"

#include <algorithm>
#include <charconv>

#include <fmt/format.h>

#include "src/sessions/text.h"
#include "src/settings/settings.h"
#include "src/term/view.h"
#include "ui/app/app.h"
#include "ui/app/log.h"
#include "ui/desktop/notifications.h"

namespace nuvoterminal::term {

namespace notices {

std::string identifier(uint32_t pid, const notify::Notice* notice, uint64_t count) {
    if (!notice) return fmt::format("{}", pid);
    if (notice->id) return fmt::format("{}:{}", pid, *notice->id);
    return fmt::format("{}#{}", pid, count);
}

bool names_session(std::string_view id, uint32_t pid) {
    const std::string digits = fmt::format("{}", pid);
    if (!id.starts_with(digits)) return false;
    if (id.size() == digits.size()) return true;
    // The returns above leave only identifiers longer than the digits, so this index is in range.
    const char next = id[digits.size()];
    return next == '#' || next == ':';
}

// Each function holds its own shared pointer, so the service lives as long as the desk or a copy
// of it.
Desk Desk::over(std::shared_ptr<ui::desktop::Notifications> service) {
    return Desk{
        .show =
            [service](const std::string& id, const std::string& title, const std::string& body) {
                service->show(ui::desktop::Notification{.id = id, .title = title, .body = body});
            },
        .dismiss = [service](const std::string& id) { service->close(id); },
    };
}

void show(ui::App& app, const std::string& id, const std::string& title, const std::string& body) {
    const Desk* desk = app.try_global<Desk>();
    if (desk && desk->show) desk->show(id, title, body);
}

void dismiss(ui::App& app, const std::string& id) {
    const Desk* desk = app.try_global<Desk>();
    if (desk && desk->dismiss) desk->dismiss(id);
}

std::string quoted(std::string_view text) { return settings::quote(text); }

}  // namespace notices

namespace view {

namespace {

constexpr const char* kReports = notices::kTarget;

// Waits out a notice's expiry time; the view may be gone by then, and the
// notice still leaves the desktop.
ui::Task<void> expire(ui::WeakEntity<TerminalView> self, std::string id, uint64_t count, uint32_t ms, ui::AsyncApp cx) {
    // The identifier and count are parameters taken by value, so they stay in the coroutine's
    // frame over the wait.
    co_await cx.timer(std::chrono::milliseconds(ms));
    auto alive = self.update(cx, [&](TerminalView& v, ui::Context<TerminalView>& c) { v.expired(id, count, c); });
    // With the view still there, expired() has already decided whether the notice leaves the
    // desktop.
    if (alive) co_return;
    ui::log::info(kReports, "app: notification {} expires after its session", id);
    (void)cx.update([&](ui::App& app) { notices::dismiss(app, id); });
}

}  // namespace

// Posts one notice unless the session is in view or posted too recently. A notice held back is
// dropped, not queued, and it returns before anything is recorded, so it neither extends the quiet
// time nor uses up a count. A null notice stands for the session's own news, not a program's
// request.
void TerminalView::post(std::string body, const notify::Notice* notice, ui::Context<TerminalView>& cx) {
    if (shown_ && window_active_) {
        ui::log::debug(kReports, "terminal {}: in view, so it posts no {}", pid(), notices::quoted(body));
        return;
    }
    const auto now = cx.clock().now();
    // With the last posting at 10 s, one at 12.9 s is dropped and one at 13 s goes out. The first
    // posting has no last time and passes.
    if (notices_.last && now - *notices_.last < notices::Notices::kQuiet) {
        ui::log::info(kReports, "terminal {}: posted within 3 s, so it posts no {}", pid(), notices::quoted(body));
        return;
    }
    notices_.last = now;
    // Raised before the identifier is made, because a notice without an id carries the count in
    // it.
    ++notices_.count;
    std::string id = notices::identifier(pid(), notice, notices_.count);

    auto& posted = notices_.posted;
    // The system knows one notice per identifier, so the older record goes and the new one joins
    // at the end.
    std::erase_if(posted, [&](const notices::Posted& p) { return p.id == id; });
    // Records stand oldest first, so the front one makes room. Only the record goes: its notice is
    // not dismissed, and a later press on it is recognised by names_session().
    if (posted.size() >= notices::Notices::kMax) {
        ui::log::debug(kReports, "pty {}: notification {} goes from the {} kept", pid(), posted.front().id,
                       notices::Notices::kMax);
        posted.erase(posted.begin());
    }
    posted.push_back(notices::Posted{
        .program_id = notice ? notice->id : std::nullopt,
        .id = id,
        .count = notices_.count,
        .focus = notice ? notice->focus : true,
        .report = notice ? notice->report : false,
    });

    std::string title = sessions::plain(title_.empty() ? std::string_view("NUVOTerminal") : std::string_view(title_));
    ui::log::info(kReports, "terminal {}: posts {}: {}, {}", pid(), id, notices::quoted(title), notices::quoted(body));
    notices::show(cx.app(), id, title, body);

    if (notice && notice->close) (void)pty_.sender().input(notify::close_reply(notice->id));
    if (notice && notice->expire) {
        // The timer takes this posting's count along, so it can tell this posting from a later one
        // under the same identifier.
        cx.spawn([id, count = notices_.count, ms = *notice->expire](ui::WeakEntity<TerminalView> s, ui::AsyncApp acx) {
              return expire(std::move(s), id, count, ms, std::move(acx));
          }).detach();
    }
}

// Settles a press for this session and uses up the record, so a second press on the same
// identifier takes the path without a record.
notices::Pressed TerminalView::pressed(std::string_view id) {
    auto& posted = notices_.posted;
    auto found = std::find_if(posted.begin(), posted.end(), [&](const notices::Posted& p) { return p.id == id; });
    if (found != posted.end()) {
        // Moved out first, because erasing makes the iterator invalid and the fields are still
        // needed below.
        notices::Posted entry = std::move(*found);
        posted.erase(found);
        ui::log::info(kReports, "terminal {}: notification {} pressed", pid(), id);
        if (entry.report) (void)pty_.sender().input(notify::pressed_reply(entry.program_id.value_or("0")));
        return entry.focus ? notices::Pressed::Front : notices::Pressed::Handled;
    }
    // The record may have been pushed out by newer ones, pressed before or expired. The identifier
    // still names the session, but the program's wishes on focus and reports are lost, so the
    // session just comes to the front.
    if (notices::names_session(id, pid())) {
        ui::log::info(kReports, "terminal {}: notification {} pressed, its record gone, so it tells no program", pid(),
                      id);
        return notices::Pressed::Front;
    }
    return notices::Pressed::Elsewhere;
}

// Ends one posting when its time is up. If 42:a was posted as count 3 and again as count 5, the
// timer of 3 finds 5 and leaves the notice alone.
void TerminalView::expired(const std::string& id, uint64_t count, ui::Context<TerminalView>& cx) {
    auto& posted = notices_.posted;
    // Posted again under the same identifier since: that notice has its own expiry.
    if (std::any_of(posted.begin(), posted.end(),
                    [&](const notices::Posted& p) { return p.id == id && p.count > count; })) {
        return;
    }
    auto found = std::find_if(posted.begin(), posted.end(),
                              [&](const notices::Posted& p) { return p.id == id && p.count == count; });
    if (found != posted.end()) {
        posted.erase(found);
        ui::log::info(kReports, "terminal {}: notification {} expires", pid(), id);
    }
    // Runs even when no record was found, since a record can be dropped while its notice is still
    // on the desktop.
    notices::dismiss(cx.app(), id);
}

// Announces a change in the state the session's row shows. Calls that find the same state end
// early, so repeated updates give neither a second event nor a second notice.
void TerminalView::restate(ui::Context<TerminalView>& cx) {
    auto state_of = [](const status::Records::Entry* e) {
        return e ? std::optional<status::State>(e->record.state) : std::nullopt;
    };
    const std::optional<status::State> state = state_of(records_.shown());
    if (state == records_.last_shown) return;
    // Stored before the event and the posting, so a nested call that finds the same state would
    // stop at the check above.
    records_.last_shown = state;
    ui::log::info(kReports, "terminal {}: its row shows {}", pid(), state ? status::word(*state) : "nothing");
    cx.emit(TerminalEvent{events::Status{state}});

    const status::Records::Entry* shown = records_.shown();
    // A row that went blank is still a change and has sent its event, but it has nothing to post.
    if (!shown) return;
    using status::State;
    if (shown->record.state == State::Done || shown->record.state == State::Blocked ||
        shown->record.state == State::Error) {
        // The null notice makes the identifier the bare pid, so this replaces the session's
        // previous status notice.
        post(sessions::line(records_, shown->id, shown->record), nullptr, cx);
    }
}

}  // namespace view
}  // namespace nuvoterminal::term
