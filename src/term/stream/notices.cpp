// A session's status and notices: posting with its two hold-backs, presses,
// expiry, closing on the program's request, and restating the state the
// session's row shows.
#include "src/term/stream/notices.h"

#include <algorithm>

#include <fmt/format.h>

#include "common/escape.h"
#include "src/term/stream/text.h"
#include "ui/app/app.h"
#include "ui/base/log.h"
#include "ui/desktop/notifications.h"

namespace nuvoterminal::term::notices {

// For session 42 this gives "42" without a notice, "42:build" for a notice with id build, and
// "42#3" for a third notice that has none. Only the last form depends on the count, so posting
// build again yields the same identifier.
std::string identifier(uint32_t pid, const notify::Notice* notice, uint64_t count) {
    if (!notice) return fmt::format("{}", pid);
    if (notice->id) return fmt::format("{}:{}", pid, *notice->id);
    return fmt::format("{}#{}", pid, count);
}

// The length is compared before the next character is read, as an identifier of the pid alone has
// none.
bool names_session(std::string_view id, uint32_t pid) {
    const std::string digits = fmt::format("{}", pid);
    if (!id.starts_with(digits)) return false;
    if (id.size() == digits.size()) return true;
    const char next = id[digits.size()];
    return next == '#' || next == ':';
}

// Both functions hold their own share of the service, so it lives as long as either of them does.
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

// A notice held back by either test leaves last_, count_ and posted_ as they were, and the program
// gets no reply for it.
void Presenter::post(std::string body, const notify::Notice* notice, const Scene& scene, Outlet& out) {
    if (scene.in_view) {
        ui::log::debug(kTarget, "terminal {}: in view, so it posts no {}", pid_, common::quoted(body));
        return;
    }
    // Measured from the last notice that went out, not the last attempt: with posts at 0, 2 and 4
    // s, the second is dropped and the third shown. Exactly 3 s is long enough.
    if (last_ && scene.now - *last_ < kQuiet) {
        ui::log::limited::info(kTarget, ui::log::Session{pid_}, "terminal {}: posted within 3 s, so it posts no {}",
                               pid_, common::quoted(body));
        return;
    }
    last_ = scene.now;
    ++count_;
    std::string id = identifier(pid_, notice, count_);

    // Keeps identifiers unique in posted_. The new record goes to the back, so the front is always
    // the oldest, and replacing a record never pushes another one out.
    std::erase_if(posted_, [&](const Posted& p) { return p.id == id; });
    // Only the record goes; the notice is not dismissed. A later press on it is still recognised
    // by names_session.
    if (posted_.size() >= kMax) {
        ui::log::debug(kTarget, "pty {}: notification {} goes from the {} kept", pid_, posted_.front().id, kMax);
        posted_.erase(posted_.begin());
    }
    posted_.push_back(Posted{
        .program_id = notice ? notice->id : std::nullopt,
        .id = id,
        .count = count_,
        .focus = notice ? notice->focus : true,
        .report = notice ? notice->report : false,
    });

    std::string title = term::text::plain(scene.title.empty() ? std::string_view("NUVOTerminal") : scene.title);
    ui::log::info(kTarget, "terminal {}: posts {}: {}, {}", pid_, id, common::quoted(title), common::quoted(body));
    out.show(id, title, body);

    // The reply goes out at posting time and says "untracked", so the program does not wait for
    // word of the closing.
    if (notice && notice->close) out.write(notify::close_reply(notice->id));
    // The count travels with the identifier so that expired can tell this posting from a later one
    // under the same identifier.
    if (notice && notice->expire) out.expire_later(id, count_, std::chrono::milliseconds(*notice->expire));
}

// A record answers one press: it is moved out before the erase, which would invalidate it, and
// then decides about the reply and the focus. A notice without a program id is reported as "0".
Pressed Presenter::pressed(std::string_view id, Outlet& out) {
    auto found = std::find_if(posted_.begin(), posted_.end(), [&](const Posted& p) { return p.id == id; });
    if (found != posted_.end()) {
        Posted entry = std::move(*found);
        posted_.erase(found);
        ui::log::info(kTarget, "terminal {}: notification {} pressed", pid_, id);
        if (entry.report) out.write(notify::pressed_reply(entry.program_id.value_or("0")));
        return entry.focus ? Pressed::Front : Pressed::Handled;
    }
    // The record may have been pushed out by newer ones, or taken by an earlier press. The
    // identifier still proves the session, but whether the program wanted a report is no longer
    // known.
    if (names_session(id, pid_)) {
        ui::log::info(kTarget, "terminal {}: notification {} pressed, its record gone, so it tells no program", pid_,
                      id);
        return Pressed::Front;
    }
    return Pressed::Elsewhere;
}

// If 42:build was posted as the 3rd and again as the 5th notice, the expiry of the 3rd returns
// early and leaves the 5th on the desktop.
void Presenter::expired(const std::string& id, uint64_t count, Outlet& out) {
    // Posted again under the same identifier since: that notice has its own expiry.
    if (std::any_of(posted_.begin(), posted_.end(), [&](const Posted& p) { return p.id == id && p.count > count; })) {
        return;
    }
    auto found =
        std::find_if(posted_.begin(), posted_.end(), [&](const Posted& p) { return p.id == id && p.count == count; });
    if (found != posted_.end()) {
        posted_.erase(found);
        ui::log::info(kTarget, "terminal {}: notification {} expires", pid_, id);
    }
    // Dismissed even when no record was found, because a record pushed out of posted_ leaves its
    // notice on the desktop.
    out.dismiss(id);
}

// Builds the pid:id form, so only notices the program named can be closed this way. An id with no
// record is ignored.
void Presenter::close(std::string_view program_id, Outlet& out) {
    const std::string id = fmt::format("{}:{}", pid_, program_id);
    auto found = std::find_if(posted_.begin(), posted_.end(), [&](const Posted& p) { return p.id == id; });
    if (found == posted_.end()) return;
    posted_.erase(found);
    ui::log::info(kTarget, "terminal {}: closes notification {}", pid_, id);
    out.dismiss(id);
}

std::vector<std::string> Presenter::alive() const {
    std::vector<std::string> ids;
    for (const auto& p : posted_) {
        if (p.program_id) ids.push_back(*p.program_id);
    }
    return ids;
}

// Acts only on a change of the shown state: a second record that leaves the row at Done posts
// nothing. The new state is stored before posting, so a notice that post holds back is not tried
// again on the next call.
void Presenter::restate(const Scene& scene, Outlet& out) {
    const status::Records::Entry* shown = records_.shown();
    const std::optional<status::State> state = shown ? std::optional(shown->record.state) : std::nullopt;
    if (state == row_state_) return;
    row_state_ = state;
    ui::log::limited::info(kTarget, ui::log::Session{pid_}, "terminal {}: its row shows {}", pid_,
                           state ? status::word(*state) : "nothing");
    out.restated(state);
    if (!state) return;
    // Only states that ask for the user's attention post; Idle and Working just change the row.
    switch (*state) {
        case status::State::Done:
        case status::State::Blocked:
        case status::State::Error:
            post(term::text::line(records_, shown->id, shown->record), nullptr, scene, out);
            break;
        case status::State::Idle:
        case status::State::Working: break;
    }
}

// Blocked records stay, as typing does not prove the block is over. The size before and after
// tells whether anything went, and without a removal the row is left alone.
void Presenter::answered(const Scene& scene, Outlet& out) {
    const std::size_t before = records_.size();
    records_.remove_entries_if([](const status::Records::Entry& e) {
        return (e.record.state == status::State::Done || e.record.state == status::State::Error) &&
               !e.id.starts_with("herdr:");
    });
    if (records_.size() != before) restate(scene, out);
}

}  // namespace nuvoterminal::term::notices
