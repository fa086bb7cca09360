// The event pump's batches: everything the session's program said since the
// last batch, applied in arrival order.
#include "src/term/view/pump.h"

#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "common/escape.h"
#include "common/overloaded.h"
#include "src/term/stream/text.h"
#include "ui/base/log.h"

namespace nuvoterminal::term::pump {

namespace {

// A notice's title and body as one text: their lines, each made plain, empty ones dropped.
std::string notice_text(const notify::Notice& notice) {
    std::vector<std::string> lines;
    // Title before body, so the title's lines come first in the result.
    for (std::string_view text : {std::string_view(notice.title), std::string_view(notice.body)}) {
        std::size_t from = 0;
        for (;;) {
            const std::size_t lf = text.find('\n', from);
            // On the last line `lf` is npos and is passed as the length, which substr cuts to the
            // end of the text. A title "a" with body "b\n\nc" gives the pieces a, b, an empty one
            // and c, and the result "a\nb\nc".
            std::string piece = term::text::plain(text.substr(from, lf == std::string_view::npos ? lf : lf - from));
            if (!piece.empty()) lines.push_back(std::move(piece));
            // Tested after the piece is stored, so text after the last line feed, or text with
            // none, is still kept.
            if (lf == std::string_view::npos) break;
            from = lf + 1;
        }
    }
    return fmt::format("{}", fmt::join(lines, "\n"));
}

}  // namespace

bool Pump::apply(std::vector<pty::PtyEvent> batch, Host& host) {
    ui::log::trace(kTarget, "terminal {}: {} events from the program", pid_, batch.size());
    // Set by a wake-up and never cleared within the batch, so one wake-up among many other events
    // is enough for a true result.
    bool new_content = false;
    for (auto& event : batch) {
        std::visit(common::Overloaded{
                       [&](vt::Event& e) { engine(e, host, new_content); },
                       [&](pty::Folder& folder) {
                           // Counts reports, not changes: the same folder reported twice adds two.
                           ++program_.folder_reports;
                           host.emit(view::events::Folder{std::move(folder.path)});
                       },
                       [&](mouse::MouseMode& mode) { program_.mouse_mode = mode; },
                       [&](pty::Title& title) {
                           // The copy must come before the move in the next line. The other way
                           // round, the program state would be left with a moved-from string.
                           program_.title = title.text;
                           host.emit(view::events::Title{std::move(title.text)});
                       },
                       [&](pty::Reset&) {
                           // Records and title are emptied before `restate`, because the scene it
                           // receives carries the title. Restating first would use the old one.
                           host.notices().records().reset();
                           program_.title.clear();
                           host.emit(view::events::Title{});
                           host.notices().restate(scene(host), host.outlet());
                       },
                       [&](marks::Mark& m) { mark(m, host); },
                       [&](status::Status& said) {
                           auto& records = host.notices().records();
                           std::visit(common::Overloaded{
                                          [&](status::Report& r) {
                                              // Marked on a report alone; a clear or a query does
                                              // not set it.
                                              records.set_speaks();
                                              records.put(std::move(r.id), std::move(r.record));
                                          },
                                          [&](status::Clear& c) { records.clear(c.id); },
                                          [&](status::Query&) { answer(status::kQueryReply); },
                                      },
                                      said);
                           // Runs after the inner visit, so the notices are restated from records
                           // that already hold this change.
                           host.notices().restate(scene(host), host.outlet());
                       },
                       [&](notify::Ask& a) {
                           ask(a, host);
                           host.notices().restate(scene(host), host.outlet());
                       },
                   },
                   event);
    }
    // The batch's answers go to the program in one write: a program asking
    // thousands of questions costs the reader one wake-up per batch.
    if (!answers_.empty()) {
        // Answers of all kinds share one buffer and so leave in the order their questions came.
        // With no question in the batch there is no write.
        host.write(answers_);
        // Emptied after the write, or the next batch would send the same answers again.
        answers_.clear();
    }
    return new_content;
}

// Only appends. An answer queued outside `apply` would wait until the next batch is applied.
void Pump::answer(std::string_view bytes) { answers_ += bytes; }

void Pump::engine(vt::Event& event, Host& host, bool& new_content) {
    std::visit(common::Overloaded{
                   [&](const vt::events::Wakeup&) { new_content = true; },
                   [&](const vt::events::Bell&) {
                       ui::log::debug(kTarget, "terminal {}: a bell, kept silent", pid_);
                       host.emit(view::events::Bell{});
                   },
                   [&](const vt::events::ClipboardStore& store) {
                       // The store names its target: Selection goes to the primary selection, any
                       // other to the clipboard.
                       const bool primary = store.target == vt::ClipboardType::Selection;
                       ui::log::limited::info(kTarget, ui::log::Session{pid_}, "terminal {}: OSC 52 writes the {}",
                                              pid_, primary ? "Selection" : "Clipboard");
                       host.copy(store.text, primary);
                   },
                   [&](const vt::events::ClipboardLoad&) {
                       // Once per session: a program may ask again and again.
                       if (!std::exchange(clipboard_read_refused_, true)) {
                           ui::log::warn(kTarget,
                                         "terminal {}: the program asks to read the clipboard; OSC 52 reads are off",
                                         pid_);
                       }
                   },
                   [&](const vt::events::ColorRequest& request) { answer(request.reply(host.colour(request.index))); },
                   [&](const vt::events::PtyWrite& w) { answer(w.text); },
                   [&](const vt::events::TextAreaSizeRequest& request) { answer(request.reply(host.text_area())); },
                   [&](const vt::events::ChildExit& exit) { host.emit(view::events::Exited{exit.status}); },
                   [&](const vt::events::Exit&) { ui::log::debug(kTarget, "terminal {}: the grid closed", pid_); },
                   [](const auto&) {},  // titles come from the tap; cursor changes need no work here
               },
               event);
}

void Pump::mark(const marks::Mark& m, Host& host) {
    using Kind = marks::Mark::Kind;
    // Follows the shell through prompt, input, output and done. The first three return from their
    // case; Done leaves the switch for the code below it, so the exit status and the notice are
    // handled for that mark alone.
    switch (m.kind) {
        case Kind::Prompt:
            program_.prompt_phase = PromptPhase::Prompt;
            program_.prompt_clicks = m.clicks;
            // A new prompt means the agents that were busy in the last command
            // are no longer; what they finished or failed stays to be seen.
            host.notices().records().remove_if([](const status::Record& r) {
                // Records in any other state are kept.
                return r.state == status::State::Idle || r.state == status::State::Working ||
                       r.state == status::State::Blocked;
            });
            host.notices().restate(scene(host), host.outlet());
            return;
        case Kind::Input:
            // An input mark with no prompt mark before it has no click style of its own, so it
            // gets the default instead of one left by an earlier prompt. After a prompt mark the
            // phase is Prompt, and the style that mark brought stays.
            if (program_.prompt_phase == PromptPhase::None) program_.prompt_clicks = marks::Clicks::Arrows;
            program_.prompt_phase = PromptPhase::Input;
            return;
        case Kind::Output:
            // Remembered until the next done mark, which posts a notice only if this was set.
            program_.command_started = true;
            program_.prompt_phase = PromptPhase::None;
            return;
        case Kind::Done: break;
    }
    // Logs changes only. Done marks with 0, 0 and 1 reach the log call at the first and the third,
    // since no status is stored before the first.
    if (m.status != program_.last_exit) {
        ui::log::limited::info(notices::kTarget, ui::log::Session{pid_}, "terminal {}: its last command ended {}", pid_,
                               m.status ? fmt::format("with {}", *m.status) : std::string("with no status"));
    }
    // Stored before the early return below, so a done mark without its output mark still updates
    // the last status.
    program_.last_exit = m.status;
    // Reads and clears in one step: one output mark followed by two done marks posts a single
    // notice.
    if (!std::exchange(program_.command_started, false)) {
        ui::log::debug(notices::kTarget, "terminal {}: an end without its start posts nothing", pid_);
        return;
    }
    // A status of 2 gives "Command exited with 2". Zero and a missing status both give "Command
    // finished", so a shell that sends no status is not shown as failed. The null says that no
    // program notice stands behind this one.
    host.notices().post(
        m.status && *m.status != 0 ? fmt::format("Command exited with {}", *m.status) : std::string("Command finished"),
        nullptr, scene(host), host.outlet());
}

void Pump::ask(notify::Ask& a, Host& host) {
    std::visit(common::Overloaded{
                   [&](notify::Show& show) {
                       // The joined plain text goes along with the notice itself, which lets the
                       // presenter use its other fields.
                       host.notices().post(notice_text(show.notice), &show.notice, scene(host), host.outlet());
                   },
                   [&](notify::Close& close) { host.notices().close(close.id, host.outlet()); },
                   [&](notify::Alive& alive) {
                       const std::vector<std::string> ids = host.notices().alive();
                       std::vector<std::string> shown;
                       // Quoted for the log only, as the ids come from the program and may hold
                       // control characters. The reply below carries the ids as they are.
                       for (const auto& id : ids) shown.push_back(common::quoted(id));
                       ui::log::debug(notices::kTarget, "pty {}: notifications alive: [{}]", pid_,
                                      fmt::join(shown, ", "));
                       answer(notify::alive_reply(alive.id, ids));
                   },
                   [&](notify::Query& query) { answer(notify::query_reply(query.id)); },
                   [&](notify::Progress& progress) { host.notices().records().progress(progress); },
               },
               a);
}

notices::Scene Pump::scene(Host& host) const {
    // Built anew for each call: the title can change between two events of one batch, and time and
    // visibility are asked of the host each time.
    return notices::Scene{.now = host.now(), .in_view = host.in_view(), .title = program_.title};
}

ui::Task<void> drain(outbox::Reader events, std::function<bool(std::vector<pty::PtyEvent>)> apply, ui::AsyncApp cx) {
    for (;;) {
        // The parameters are taken by value, so they live in the coroutine's frame and stay valid
        // across its waits after the caller has returned.
        std::vector<pty::PtyEvent> batch = events.take(kMaxTurn);
        if (batch.empty()) {
            // Looked at only once the queue is empty, so events left by writers that are already
            // gone are still applied before the end.
            if (events.is_closed()) co_return;
            co_await events.arrival();
            continue;
        }
        // Noted before the batch is moved into `apply`, after which its size can no longer be
        // relied on.
        const bool full = batch.size() == kMaxTurn;
        if (!apply(std::move(batch))) co_return;
        // More may wait: the jobs, input and painting already queued on the UI
        // loop go first, as the loop runs what was queued before this job.
        if (full) co_await cx.foreground().spawn([] {});
    }
}

}  // namespace nuvoterminal::term::pump
