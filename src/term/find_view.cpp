// The view's side of find: the box opens with its pattern field, searches as
// the user types, keeps a current match through output, steps with wrap-around,
// scrolls the grid to the current match and closes. Like every typed text, the
// pattern stays out of the logs; they count its bytes.
#include <utility>

#include "src/term/find.h"
#include "src/term/view.h"
#include "ui/app/log.h"
#include "ui/app/window.h"

namespace nuvoterminal::term::view {

namespace {

using nuvo_component::forms::text::InputEvent;
using nuvo_component::forms::text::TextInput;

std::string index_text(std::optional<std::size_t> i) { return i ? fmt::format("Some({})", *i) : "None"; }

}  // namespace

void TerminalView::open_find(ui::Window& window, ui::Context<TerminalView>& cx) {
    // With the box already open, its field, matches and options are kept, and only the selecting
    // and focusing below happen again.
    if (!find_) {
        auto input = cx.app().new_entity<TextInput>(
            [&window](ui::Context<TextInput>& c) { return TextInput::create(window, c); });
        auto subscription = cx.template subscribe<InputEvent>(
            input, [](TerminalView& v, ui::Entity<TextInput>, const InputEvent& event, ui::Context<TerminalView>& c) {
                switch (event) {
                    case InputEvent::Changed: v.search(true, c); break;
                    // Enter goes to the previous match, because a fresh search starts at the last
                    // one: with 5 matches it moves from index 4 to 3.
                    case InputEvent::Submitted: v.step_find(false, c); break;
                    case InputEvent::Focused:
                    case InputEvent::Blurred: break;
                }
            });
        ui::log::debug(find::kTarget, "terminal {}: find opens", pid());
        find_ = find::Finder{.current = std::nullopt,
                             .found = {},
                             .error = std::nullopt,
                             .input = std::move(input),
                             .subscription = std::move(subscription),
                             .options = {}};
    }
    // Typing replaces the last pattern.
    find_->input.update(cx.app(), [](TextInput& t, ui::Context<TextInput>& c) { t.select(0, t.text().size(), c); });
    find_->input.read(cx.app()).focus_handle().focus(window);
    cx.notify();
}

// `fresh` means the pattern was typed: the newest match becomes current and is scrolled to.
// Otherwise the same pattern is searched again in a changed grid, and the current match is carried
// over.
void TerminalView::search(bool fresh, ui::Context<TerminalView>& cx) {
    if (!find_) return;
    const std::string pattern = find_->input.read(cx.app()).text();
    std::expected<find::Found, std::string> result;
    {
        // The search needs the emulator lock, but the block must end before reveal, which takes
        // the lock of the same terminal itself.
        auto term = pty_.term()->lock();
        result = find::Found::search(*term, pattern, find_->options);
    }
    // Stays empty when the pattern is refused, so the matches of the pattern before it do not
    // linger beside the error.
    find::Found found;
    if (result) {
        found = std::move(*result);
        find_->error.reset();
    } else {
        ui::log::debug(find::kTarget, "terminal {}: a pattern of {} bytes is no pattern: {}", pid(), pattern.size(),
                       result.error());
        find_->error = std::move(result.error());
    }
    std::optional<std::size_t> newest;
    if (found.size() > 0) newest = found.size() - 1;
    std::optional<std::size_t> current = newest;
    // This must run before `found` is replaced below, as it compares the new matches with the old
    // ones. It gives none when nothing was found, which keeps `current` below the number of
    // matches.
    if (!fresh && find_->current) current = find::Found::follow(found, find_->found, *find_->current);
    find_->found = std::move(found);
    find_->current = current;
    if (fresh) {
        ui::log::debug(find::kTarget, "terminal {}: {} matches of a pattern of {} bytes", pid(), find_->found.size(),
                       pattern.size());
        reveal(cx);
    } else {
        ui::log::trace(find::kTarget, "terminal {}: {} matches as the grid changed, current {}", pid(),
                       find_->found.size(), index_text(find_->current));
        // Repaints without scrolling, so that new output does not pull the view away from where
        // the user is reading.
        cx.notify();
    }
}

void TerminalView::step_find(bool next, ui::Context<TerminalView>& cx) {
    if (!find_) return;
    // Without matches `current` is none and stays none, and reveal then only repaints.
    find_->current = find::step(find_->current, find_->found.size(), next);
    reveal(cx);
}

void TerminalView::reveal(ui::Context<TerminalView>& cx) {
    if (find_ && find_->current) {
        // The index holds because search and step_find set `current` to fit `found`. The line is
        // in the engine's numbering, negative in the scrollback, as scroll_to_point gets it.
        const vt::Point first = find_->found.points[*find_->current].first;
        ui::log::trace(find::kTarget, "terminal {}: match at line {}, column {}", pid(), first.line.value,
                       first.column.value);
        auto term = pty_.term()->lock();
        term->scroll_to_point(first);
    }
    cx.notify();
}

void TerminalView::close_find(ui::Window& window, ui::Context<TerminalView>& cx) {
    if (!find_) return;
    // Drops the input field and its subscription along with the matches, so the focus has to go
    // back to the terminal below.
    find_.reset();
    ui::log::debug(find::kTarget, "terminal {}: find closes", pid());
    focus_.focus(window);
    cx.notify();
}

}  // namespace nuvoterminal::term::view
