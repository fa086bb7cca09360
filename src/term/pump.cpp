// The event pump's batch: everything the session's program said since the last
// batch, applied in arrival order on the UI thread, then one re-render.
#include <algorithm>
#include <cmath>
#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "src/sessions/text.h"
#include "src/settings/store.h"
#include "src/term/ink.h"
#include "src/term/view.h"
#include "src/themes/active.h"
#include "src/themes/chrome.h"
#include "ui/app/log.h"

namespace nuvoterminal::term::view {

namespace {

// Inherits the call operator of each lambda it is given, so std::visit picks the handler by
// ordinary overload resolution. A generic handler such as the engine's last one is chosen only for
// a type that no other handler names.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
// Deduces the lambda types from the braces, which is what lets the visitors below be written in
// place.
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// Maps a colour part from 0..1 to a byte, rounding to the nearest: 0.5 gives 127.5 and so 128. The
// clamp comes before the cast because converting an out-of-range float to an integer is undefined;
// 1.2 scales to 306 and yields 255.
uint8_t channel(float v) {
    float scaled = std::round(v * 255.0f);
    if (scaled < 0) return 0;
    return scaled > 255 ? 255 : static_cast<uint8_t>(scaled);
}

vt::Rgb rgb_of(ui::Hsla colour) {
    ui::Rgba c = colour.to_rgba();
    return vt::Rgb{channel(c.r), channel(c.g), channel(c.b)};
}

}  // namespace

// The batch is taken by value, so handlers may move strings and records out of its events.
// Handlers run strictly in order, as later events build on the fields earlier ones set.
void TerminalView::apply(std::vector<pty::PtyEvent> batch, ui::Context<TerminalView>& cx) {
    auto write = [this](std::string_view bytes) {
        if (!bytes.empty()) (void)pty_.sender().input(bytes);  // a closed session drops it
    };
    bool new_content = false;
    // Built once and used for each engine event in the batch. It captures by reference, so what it
    // sets, such as new_content, outlives the single visit.
    auto engine = Overloaded{
        [&](const vt::events::Wakeup&) {
            caret_on_ = true;
            new_content = true;
        },
        [&](const vt::events::Bell&) {
            ui::log::debug(kTarget, "terminal {}: a bell, kept silent", pid());
            cx.emit(TerminalEvent{events::Bell{}});
        },
        [&](const vt::events::ClipboardStore& store) {
            // Any target other than Selection is treated as the clipboard.
            bool primary = store.target == vt::ClipboardType::Selection;
            ui::log::info(kTarget, "terminal {}: OSC 52 writes the {}", pid(), primary ? "Selection" : "Clipboard");
            copy_text(store.text, primary, cx);
        },
        [&](const vt::events::ClipboardLoad&) {
            // Nothing is written back, so the program gets no answer to its read.
            ui::log::error(kTarget, "terminal {}: a clipboard read arrived though OSC 52 reads are off", pid());
        },
        [&](const vt::events::ColorRequest& request) {
            // The scheme is looked up when the request is applied, so the answer follows the
            // settings and window appearance of that moment.
            const auto& settings = settings::store::SettingsStore::get(cx.app()).settings();
            themes::Scheme scheme = themes::active(settings, themes::chrome::window_appearance(cx.app()), cx.app());
            ui::Hsla colour;
            {
                // The term stays locked while its colours are read. The inner block ends before
                // the reply is built and sent, so the lock is not held during the write.
                auto term = pty_.term()->lock();
                ink::Ink ink = ink::Ink::make(scheme, term->colors());
                if (request.index == 256) {
                    colour = ink.foreground;
                } else if (request.index == 257) {
                    colour = ink.background;
                } else if (request.index == 258) {
                    colour = ink.cursor;
                } else {
                    // Other indexes go to the palette, capped at 255 before narrowing: 300 becomes
                    // 255, where a bare cast would wrap it to 44.
                    colour =
                        ink.indexed(static_cast<uint8_t>(std::min<std::size_t>(request.index, 255)), term->colors());
                }
            }
            write(request.reply(rgb_of(colour)));
        },
        [&](const vt::events::PtyWrite& w) { write(w.text); },
        [&](const vt::events::TextAreaSizeRequest& request) {
            // The size comes from the view's current grid and cell fields, so a resize since the
            // program asked is already reflected.
            write(request.reply(pty::fit(columns_, rows_, cell_width_, cell_height_)));
        },
        [&](const vt::events::ChildExit& exit) { cx.emit(TerminalEvent{events::Exited{exit.status}}); },
        [&](const vt::events::Exit&) { ui::log::debug(kTarget, "terminal {}: the grid closed", pid()); },
        [&](const auto&) {},  // titles come from the tap; cursor changes need no work here
    };
    for (auto& event : batch) {
        std::visit(Overloaded{
                       [&](vt::Event& e) { std::visit(engine, e); },
                       [&](pty::Folder& folder) {
                           // Counts reports, not changes: the same path reported twice counts
                           // twice.
                           ++folder_reports_;
                           cx.emit(TerminalEvent{events::Folder{std::move(folder.path)}});
                       },
                       [&](mouse::MouseMode& mode) { mouse_mode_ = mode; },
                       [&](pty::Title& title) {
                           // The copy must come before the move on the next line, which leaves
                           // title.text unspecified.
                           title_ = title.text;
                           cx.emit(TerminalEvent{events::Title{std::move(title.text)}});
                       },
                       [&](pty::Reset&) {
                           // Drops both the records and the title, and the event with an empty
                           // title tells listeners to drop theirs as well.
                           records_.reset();
                           title_.clear();
                           cx.emit(TerminalEvent{events::Title{}});
                           restate(cx);
                       },
                       [&](marks::Mark& mark) { apply_mark(mark, cx); },
                       [&](status::Status& said) {
                           std::visit(Overloaded{
                                          [&](status::Report& r) {
                                              // Only a report sets this; a clear or a query leaves
                                              // it as it was.
                                              records_.set_speaks();
                                              records_.put(std::move(r.id), std::move(r.record));
                                          },
                                          [&](status::Clear& c) { records_.clear(c.id); },
                                          [&](status::Query&) { write(status::kQueryReply); },
                                      },
                                      said);
                           // Runs after the inner visit, so it sees the records with the report or
                           // the clear already applied.
                           restate(cx);
                       },
                       [&](notify::Ask& ask) {
                           // Only progress touches the records here, but the restate that follows
                           // runs for every kind of ask.
                           apply_ask(ask, cx);
                           restate(cx);
                       },
                   },
                   event);
    }
    // However many wake-ups the batch held, the matches follow the grid once.
    if (new_content && find_) search(false, cx);
    // Outside the loop, so it happens once per call, even for an empty batch.
    cx.notify();
}

// Follows the shell's marks through one command: Prompt sets the phase to 1, Input to 2 and Output
// back to 0. Only Done leaves the switch and reaches the code below, which records the exit status
// and posts a notice if an Output mark came first.
void TerminalView::apply_mark(const marks::Mark& mark, ui::Context<TerminalView>& cx) {
    using Kind = marks::Mark::Kind;
    switch (mark.kind) {
        case Kind::Prompt:
            prompt_phase_ = 1;
            prompt_clicks_ = mark.click_events;
            // A new prompt means the agents that were busy in the last command
            // are no longer; what they finished or failed stays to be seen.
            records_.remove_if([](const status::Record& r) {
                return r.state == status::State::Idle || r.state == status::State::Working ||
                       r.state == status::State::Blocked;
            });
            restate(cx);
            return;
        case Kind::Input:
            // An input mark in phase 0 had no prompt mark before it, so the click setting left by
            // an earlier prompt must not carry over.
            if (prompt_phase_ == 0) prompt_clicks_ = 0;
            prompt_phase_ = 2;
            return;
        case Kind::Output:
            command_started_ = true;
            prompt_phase_ = 0;
            return;
        case Kind::Done: break;
    }
    // Logs only when the status differs from the last one: after a 0, endings of 0, 1 and 1 give a
    // single line. A missing status counts as different from 0.
    if (mark.status != last_exit_) {
        ui::log::info(notices::kTarget, "terminal {}: its last command ended {}", pid(),
                      mark.status ? fmt::format("with {}", *mark.status) : std::string("with no status"));
    }
    last_exit_ = mark.status;
    // Reads and clears the flag in one step, so a second Done without a new Output posts nothing.
    // The exit status above is stored either way.
    const bool started = std::exchange(command_started_, false);
    if (!started) {
        ui::log::debug(notices::kTarget, "terminal {}: an end without its start posts nothing", pid());
        return;
    }
    // A status of 2 gives "Command exited with 2"; 0 or no status gives "Command finished". The
    // null pointer says that no program's notice lies behind this post.
    post(mark.status && *mark.status != 0 ? fmt::format("Command exited with {}", *mark.status)
                                          : std::string("Command finished"),
         nullptr, cx);
}

// Show and Close act on notifications, Alive and Query answer the program through its input, and
// Progress goes to the records. The caller restates afterwards, so no branch does it.
void TerminalView::apply_ask(notify::Ask& ask, ui::Context<TerminalView>& cx) {
    std::visit(
        Overloaded{
            [&](notify::Show& show) {
                // Gathers the title's lines, then the body's, leaving out those that are empty
                // once cleaned. A title "Build" with the body "ok", a blank line and "done"
                // becomes three lines.
                std::vector<std::string> lines;
                for (std::string_view text :
                     {std::string_view(show.notice.title), std::string_view(show.notice.body)}) {
                    std::size_t from = 0;
                    for (;;) {
                        // A text ending in a line feed leaves from equal to its length, which
                        // substr accepts; the last piece is then empty and is skipped.
                        std::size_t lf = text.find('\n', from);
                        std::string piece =
                            sessions::plain(text.substr(from, lf == std::string_view::npos ? lf : lf - from));
                        if (!piece.empty()) lines.push_back(std::move(piece));
                        if (lf == std::string_view::npos) break;
                        from = lf + 1;
                    }
                }
                post(fmt::format("{}", fmt::join(lines, "\n")), &show.notice, cx);
            },
            [&](notify::Close& close) {
                // The pid prefix keeps sessions apart when their programs choose the same id:
                // "build" from pid 412 is looked up as "412:build".
                const std::string id = fmt::format("{}:{}", pid(), close.id);
                auto& posted = notices_.posted;
                auto found =
                    std::find_if(posted.begin(), posted.end(), [&](const notices::Posted& p) { return p.id == id; });
                // An id that is not among the posted ones is ignored, so nothing is dismissed for
                // it.
                if (found == posted.end()) return;
                posted.erase(found);
                ui::log::info(notices::kTarget, "terminal {}: closes notification {}", pid(), id);
                notices::dismiss(cx.app(), id);
            },
            [&](notify::Alive& alive) {
                std::vector<std::string> ids;
                for (const auto& p : notices_.posted) {
                    // Notifications the program gave no id are left out of the answer.
                    if (p.program_id) ids.push_back(*p.program_id);
                }
                // Quoted copies serve the log line only; the reply carries the ids as the program
                // gave them.
                std::vector<std::string> shown;
                for (const auto& id : ids) shown.push_back(notices::quoted(id));
                ui::log::debug(notices::kTarget, "pty {}: notifications alive: [{}]", pid(), fmt::join(shown, ", "));
                (void)pty_.sender().input(notify::alive_reply(alive.id, ids));
            },
            [&](notify::Query& query) { (void)pty_.sender().input(notify::query_reply(query.id)); },
            [&](notify::Progress& progress) { records_.progress(progress); },
        },
        ask);
}

}  // namespace nuvoterminal::term::view
