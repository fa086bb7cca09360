// The find box of a session: its state, its pattern field and the search as
// the user types, steps, the scroll to the current match, and the box itself.
#include <utility>

#include "components/editor/find_widget.h"
#include "components/forms/text/text_input.h"
#include "src/term/view/find.h"
#include "src/term/view/input.h"
#include "ui/app/app.h"
#include "ui/base/log.h"
#include "ui/element/div.h"
#include "vt/term.h"

namespace nuvoterminal::term::find {

namespace {

using nuvo_component::forms::text::InputEvent;
using nuvo_component::forms::text::TextInput;

// Only for the trace log: match 3 reads "Some(3)", no match reads "None".
std::string index_text(std::optional<std::size_t> i) { return i ? fmt::format("Some({})", *i) : "None"; }

}  // namespace

// The open box: its pattern field, options, matches and current match.
struct Open {
    // The entity behind the pattern field; search reads the pattern from it each time, so no
    // second copy can fall out of step.
    ui::Entity<TextInput> input;
    ui::Subscription subscription;
    FindOptions options;
    // The result of the last search. It is replaced whole, and `current` must be set along with
    // it, since it indexes into `points`.
    Found found;
    std::optional<std::size_t> current;  // always below found.size() when present
    std::optional<std::string> error;    // why the last pattern cannot be searched
    // Gets the keyboard when the box closes.
    ui::FocusHandle back;
    std::function<void(ui::App&)> changed;
};

// Owned by the Controller, while the field's subscription and the box's controls hold it weakly,
// so a callback that outlives the Controller does nothing. Whether `open` has a value is the one
// sign that the box is open; each method here returns at once without it.
struct Controller::State {
    pty::SharedTerm term;
    uint32_t pid = 0;
    std::optional<Open> open;

    // Searches again: `fresh` after the user changed the pattern or the
    // options (the newest match becomes current and comes into view),
    // otherwise because the grid changed (the current match stays on its line).
    void search(bool fresh, ui::App& app) {
        if (!open) return;
        const std::string pattern = open->input.read(app).text();
        std::expected<Found, std::string> result;
        {
            // The lock covers the search alone. It ends with this block because reveal() below
            // takes it again.
            auto locked = term->lock();
            result = Found::search(*locked, pattern, open->options);
        }
        // Stays empty when the pattern is refused: the earlier matches and the current one then
        // go, and the box shows the error instead.
        Found found;
        if (result) {
            found = std::move(*result);
            open->error.reset();
        } else {
            ui::log::debug(kTarget, "terminal {}: a pattern of {} bytes is no pattern: {}", pid, pattern.size(),
                           result.error());
            // Moved only after the log line above has read it.
            open->error = std::move(result.error());
        }
        std::optional<std::size_t> current;
        // Matches are in text order, so the last is the newest: of 5 matches, index 4 becomes
        // current.
        if (found.size() > 0) current = found.size() - 1;
        // Needs the old matches, so it must run before they are replaced below. If there was no
        // current match, the newest one chosen above stands, as when output brings the first
        // match.
        if (!fresh && open->current) current = Found::follow(found, open->found, *open->current);
        open->found = std::move(found);
        open->current = current;
        if (fresh) {
            ui::log::debug(kTarget, "terminal {}: {} matches of a pattern of {} bytes", pid, open->found.size(),
                           pattern.size());
            // Only a search the user caused scrolls; one caused by output leaves the view where it
            // is.
            reveal();
        } else {
            ui::log::trace(kTarget, "terminal {}: {} matches as the grid changed, current {}", pid, open->found.size(),
                           index_text(open->current));
        }
    }

    // `next` goes towards newer matches, further down the text. With 3 matches and the first
    // current, step(false) wraps from index 0 to 2.
    void step(bool next) {
        if (!open) return;
        open->current = find::step(open->current, open->found.size(), next);
        reveal();
    }

    // Scrolls the grid so that the current match is in view.
    void reveal() {
        // With a current match present, `current` is below the number of matches, so the index
        // below is in range.
        if (!open || !open->current) return;
        const vt::Point first = open->found.points[*open->current].first;
        ui::log::trace(kTarget, "terminal {}: match at line {}, column {}", pid, first.line.value, first.column.value);
        auto locked = term->lock();
        locked->scroll_to_point(first);
    }

    void close(ui::Window& window, ui::App& app) {
        if (!open) return;
        // Taken out before anything is called, so `back` and `changed` outlive the reset, and code
        // they reach already finds the box closed. Moving out of the optional does not empty it,
        // hence the reset.
        Open closed = std::move(*open);
        open.reset();
        ui::log::debug(kTarget, "terminal {}: find closes", pid);
        closed.back.focus(window);
        closed.changed(app);
    }
};

Controller::Controller(pty::SharedTerm term, uint32_t pid)
    : state_(std::make_shared<State>(State{.term = std::move(term), .pid = pid, .open = std::nullopt})) {}

// On a box that is already open only the selection and the focus at the end apply: it keeps its
// first `back` and `changed`, and the new ones are dropped.
void Controller::open(ui::Window& window, ui::App& app, ui::FocusHandle back, std::function<void(ui::App&)> changed) {
    State& s = *state_;
    if (!s.open) {
        auto input =
            app.new_entity<TextInput>([&window](ui::Context<TextInput>& c) { return TextInput::create(window, c); });
        // A strong pointer in the callback would keep the State alive for as long as the callback,
        // whose subscription the State itself holds.
        std::weak_ptr<State> weak = state_;
        auto subscription =
            app.subscribe<InputEvent>(input, [weak](ui::Entity<TextInput>, const InputEvent& event, ui::App& a) {
                auto state = weak.lock();
                if (!state || !state->open) return;
                switch (event) {
                    case InputEvent::Changed: state->search(true, a); break;
                    // Enter steps to the older match, since a search starts at the newest;
                    // Shift+Enter arrives as FindNewer in the box and steps the other way.
                    case InputEvent::Submitted: state->step(false); break;
                    case InputEvent::Focused:
                    case InputEvent::Blurred: return;
                }
                // Neither search nor step closes the box, so `open` still has its value here.
                // Focus changes have returned above and ask for no frame.
                state->open->changed(a);
            });
        ui::log::debug(kTarget, "terminal {}: find opens", s.pid);
        s.open = Open{.input = std::move(input),
                      .subscription = std::move(subscription),
                      .options = {},
                      .found = {},
                      .current = std::nullopt,
                      .error = std::nullopt,
                      .back = std::move(back),
                      .changed = std::move(changed)};
    }
    s.open->input.update(app, [](TextInput& t, ui::Context<TextInput>& c) { t.select(0, t.text().size(), c); });
    s.open->input.read(app).focus_handle().focus(window);
}

void Controller::refresh(ui::App& app) { state_->search(false, app); }

std::vector<frame::Highlight> Controller::highlights(vt::Line top, vt::Line bottom, ui::Hsla colour) const {
    if (!state_->open) return {};
    return find::highlights(state_->open->found, state_->open->current, top, bottom, colour);
}

bool Controller::is_open() const { return state_->open.has_value(); }

std::optional<ui::AnyElement> Controller::box(ui::ElementId id, ui::Window& window, ui::App& app) {
    if (!state_->open) return std::nullopt;
    namespace kit = nuvo_component::editor::find;
    const Open& open = *state_->open;
    std::weak_ptr<State> weak = state_;
    // The box's controls act on the state and then ask the owner for a frame.
    auto act = [weak](ui::App& a, auto&& f) {
        auto state = weak.lock();
        if (!state || !state->open) return;
        // A copy, so the function stays alive through its own call even if the owner closes the
        // box in it.
        auto changed = state->open->changed;
        f(*state);
        changed(a);
    };
    auto widget =
        kit::FindWidget::make(std::move(id), open.input, open.current, open.found.size()).options(open.options);
    if (open.error) widget = std::move(widget).note(std::make_shared<const std::string>(*open.error));
    widget = std::move(widget)
                 .on_options([act](kit::FindOptions options, ui::Window&, ui::App& a) {
                     // The options are stored first because the search reads them from the open
                     // box; it counts as fresh, so the newest match becomes current.
                     act(a, [&](State& s) {
                         s.open->options = options;
                         s.search(true, a);
                     });
                 })
                 .on_step([act](bool next, ui::Window&, ui::App& a) { act(a, [&](State& s) { s.step(next); }); })
                 .on_close([weak](ui::Window& w, ui::App& a) {
                     // Does not go through `act`: close calls `changed` itself, and the owner
                     // would be asked twice.
                     if (auto state = weak.lock()) state->close(w, a);
                 });
    // This outer element carries the "TerminalFind" context that the Shift+Enter binding expects
    // above the input, and handles its action.
    ui::Div keys = ui::div();
    keys.key_context("TerminalFind")
        .on_action<FindNewer>(
            [act](const FindNewer&, ui::Window&, ui::App& a) { act(a, [](State& s) { s.step(true); }); })
        .child(std::move(widget).render(window, app));
    ui::Div box = ui::div();
    // Presses on the box are its own, not the terminal's under it.
    box.absolute().top(ui::rems(0.5f)).right(ui::rems(1)).block_mouse().child(ui::AnyElement(std::move(keys)));
    return ui::AnyElement(std::move(box));
}

}  // namespace nuvoterminal::term::find
