/*
 * Connects the editing state to its entity: edits change EditState, and their Outcome decides
 * which events, redraws and blink restarts follow. Most edits pass through run_edit, which also
 * reports text left out by the length limit; set_text, undo and redo emit Changed themselves.
 * Input-method calls are first offered to held, which keeps them while a paste waits, and pasted
 * releases them once its own text is in. When the field ends a composition itself, it also tells
 * the platform, so both sides agree on what is marked.
 */
#include "components/forms/text/text_input.h"

#include <fmt/format.h>

#include "components/theme/theme.h"
#include "ui/base/fatal.h"
#include "ui/base/log.h"
#include "ui/base/platform_window.h"
#include "ui/element/window.h"
#include "ui/element/window_focus.h"

namespace nuvo_component::forms::text {
namespace {

constexpr std::string_view kTarget = "nuvo_component::forms::text";

// Runs until the field is gone or its task is dropped. It holds the field weakly, so a waiting
// timer does not keep it alive, and takes its parameters by value because they must outlast the
// call that spawned it.
ui::Task<void> blink_loop(ui::WeakEntity<TextInput> self, ui::AsyncApp cx, uint64_t epoch) {
    for (;;) {
        co_await cx.timer(kBlinkInterval);
        // A field that is gone ends the loop quietly.
        auto alive = self.update(cx, [epoch](TextInput& t, ui::Context<TextInput>& c) {
            // Only the loop of the latest restart may flip the caret. If restart_blink has moved
            // the epoch from 4 to 5, a tick of loop 4 changes nothing.
            if (t.blink_epoch() == epoch) t.toggle_caret(c);
        });
        if (!alive) co_return;
    }
}

}  // namespace

TextInput TextInput::create(ui::Context<TextInput>&) { return TextInput(ui::FocusHandle().tab_stop(true)); }

TextInput TextInput::create(ui::Window& window, ui::Context<TextInput>& cx) {
    TextInput t = create(cx);
    t.window_ = window.id();
    // The subscriptions are stored in the field itself, beside the focus handle they watch.
    t.subscriptions_.push_back(window.focus_order().on_focus_in(t.focus_, cx.listener(&TextInput::focus_gained)));
    t.subscriptions_.push_back(window.focus_order().on_focus_out(t.focus_, cx.listener(&TextInput::focus_lost)));
    return t;
}

TextInput TextInput::multi_line(size_t min, size_t max) && {
    // Having rows at all is what makes is_multi_line true, so 1..=1 is still a multi-line field.
    // Ranges such as 0..=3 and 4..=2 stop the program here.
    if (min == 0 || min > max) ui::fatal(fmt::format("text rows {}..={} are empty", min, max));
    state_.rows = {min, max};
    return std::move(*this);
}
TextInput TextInput::filter(edit::Filter keep) && {
    state_.filter = std::move(keep);
    return std::move(*this);
}
TextInput TextInput::placeholder(std::string text) && {
    placeholder_ = std::move(text);
    return std::move(*this);
}
TextInput TextInput::label(std::string text) && {
    label_ = std::move(text);
    return std::move(*this);
}
TextInput TextInput::max_chars(size_t limit) && {
    state_.max_chars = limit;
    return std::move(*this);
}
TextInput TextInput::masked(bool on) && {
    masked_ = on;
    return std::move(*this);
}
TextInput TextInput::disabled(bool on) && {
    state_.disabled = on;
    return std::move(*this);
}
TextInput TextInput::transform(edit::Transform f) && {
    state_.transform = std::move(f);
    return std::move(*this);
}
TextInput TextInput::highlight(Highlighter f) && {
    highlight_ = std::move(f);
    return std::move(*this);
}

// Nothing asks for no redraw. The other two outcomes get theirs from restart_blink, which ends
// with a notify, so no separate one is needed.
void TextInput::apply(edit::Outcome outcome, ui::Context<TextInput>& cx) {
    switch (outcome) {
        case edit::Outcome::Nothing: return;
        case edit::Outcome::Collapsed: restart_blink(cx); return;
        case edit::Outcome::Changed:
            cx.emit(InputEvent::Changed);
            restart_blink(cx);
            return;
    }
}

template <class Edit>
void TextInput::run_edit(Edit&& e, ui::Context<TextInput>& cx) {
    // Copied before the edit runs, since the edit may set or clear the cut, and the comparison
    // below needs the old value.
    const std::optional<edit::Cut> before = state_.cut;
    const edit::Outcome outcome = e();
    if (state_.cut) {
        ui::log::info(kTarget, "text input: the limit of {} characters left out {} of the text put in",
                      state_.cut->limit, state_.cut->dropped);
    }
    // A notice that comes or goes redraws the field even when the text stays.
    if (state_.cut != before) cx.notify();
    apply(outcome, cx);
}

void TextInput::reset_platform_composition(ui::App& app) {
    // The callback comes before the window checks, so an owner that draws the field offscreen is
    // told even though there is no platform window to reach.
    if (reset_composition_) reset_composition_();
    // Id 0 is a window the App never registered (drawn offscreen); it has no input method.
    if (window_.value == 0) return;
    const std::shared_ptr<ui::Window> window = app.window(window_);
    if (window == nullptr) return;
    if (ui::PlatformWindow* platform = window->platform_window()) platform->clear_composition();
}

void TextInput::replace(ByteRange range, std::string_view inserted, bool coalesce, ui::Context<TextInput>& cx) {
    run_edit([&] { return state_.replace(range, inserted, coalesce, cx.clock().now()); }, cx);
}

void TextInput::pasted(ui::PasteAnswer answer, ui::Context<TextInput>& cx) {
    ui::ClipboardRead& read = answer.read;
    // Set before anything else, because the steps released at the end are told how the paste
    // ended. An empty clipboard counts as Landed, not as a failure.
    paste_end_ = read.kind == ui::ClipboardRead::Kind::Text || read.kind == ui::ClipboardRead::Kind::Empty
                     ? PasteEnd::Landed
                     : PasteEnd::Failed;
    if (read.kind == ui::ClipboardRead::Kind::Text) {
        run_edit(
            [&] {
                // The text replaces the selection as it stands when the answer arrives, not as it
                // was when the paste was asked for. The character count comes ready with the
                // answer.
                return state_.replace_prepared(state_.selection, std::move(read.text), answer.characters, false,
                                               cx.clock().now());
            },
            cx);
    } else {
        ui::log_unpasted(kTarget, "text input", read);
        // An empty clipboard is logged but not reported to the user. Reporting is optional: it
        // needs a PasteFailures global with its `tell` set.
        if (read.kind != ui::ClipboardRead::Kind::Empty) {
            if (const auto* failures = cx.app().try_global<PasteFailures>(); failures && failures->tell)
                failures->tell(read, window_, cx.app());
        }
    }
    // Reached whether the paste landed or failed, so held steps are not stranded. Being last, it
    // makes keys typed during the wait land after the pasted text.
    release_held(cx);
}

void TextInput::set_text(std::string value, ui::Context<TextInput>& cx) {
    // The new text replaces the committed one (a transform sees it without the
    // marked text), and the composition ends with it.
    const bool composing = state_.marked || state_.composing;
    // Returning Nothing keeps apply silent, so run_edit only handles the limit notice here.
    // Changed is emitted once below, even when the new value equals the old one.
    run_edit(
        [&] {
            state_.set_text(std::move(value));
            return edit::Outcome::Nothing;
        },
        cx);
    if (composing) reset_platform_composition(cx.app());
    cx.emit(InputEvent::Changed);
    cx.notify();
}

void TextInput::select(size_t start, size_t end, ui::Context<TextInput>& cx) {
    // The state refuses a reversed range or one that splits a character. The refusal is logged,
    // and the caret does not restart.
    if (!state_.select(start, end)) {
        ui::log::error(kTarget, "text input: no selection {}..{} in {} bytes", start, end, state_.text.size());
        return;
    }
    restart_blink(cx);
}

void TextInput::undo(ui::Context<TextInput>& cx) {
    // Read before the undo, which ends the composition; afterwards there would be no sign that the
    // platform has to be told.
    bool composing = state_.marked || state_.composing;
    // With nothing to undo, the platform's composition is left alone and no event goes out.
    if (!state_.undo()) return;
    if (composing) reset_platform_composition(cx.app());
    cx.emit(InputEvent::Changed);
    restart_blink(cx);
}

// Follows the same order as undo: note the composition, change the state, reset the platform, then
// emit Changed.
void TextInput::redo(ui::Context<TextInput>& cx) {
    bool composing = state_.marked || state_.composing;
    if (!state_.redo()) return;
    if (composing) reset_platform_composition(cx.app());
    cx.emit(InputEvent::Changed);
    restart_blink(cx);
}

void TextInput::restart_blink(ui::Context<TextInput>& cx) {
    caret_visible_ = true;
    // Raised before the spawn below, so the new loop captures the new epoch and older loops no
    // longer match. Without focus, or with reduced motion, no loop runs and the caret flag stays
    // on.
    ++blink_epoch_;
    if (!focused_ || theme::ActiveTheme::theme(cx.app()).reduce_motion) {
        blink_.reset();
    } else {
        // Each restart begins a full interval with the caret shown. Keys 200 ms apart keep
        // restarting the 530 ms wait, so the caret stays solid while typing.
        blink_ = cx.spawn([epoch = blink_epoch_](ui::WeakEntity<TextInput> self, ui::AsyncApp acx) {
            return blink_loop(std::move(self), std::move(acx), epoch);
        });
    }
    cx.notify();
}

void TextInput::toggle_caret(ui::Context<TextInput>& cx) {
    caret_visible_ = !caret_visible_;
    cx.notify();
}

void TextInput::focus_gained(ui::Context<TextInput>& cx) {
    // Must come before restart_blink, which starts a loop only for a focused field.
    focused_ = true;
    restart_blink(cx);
    cx.emit(InputEvent::Focused);
}

void TextInput::focus_lost(ui::Context<TextInput>& cx) {
    // Cleared first, so that the commit below, which can reach restart_blink, does not start a new
    // loop. A drag selection in progress ends here too.
    focused_ = false;
    selecting_ = false;
    blink_.reset();
    // A composition cannot outlive the focus: the platform's input method drops
    // it, and marked text left behind would be replaced by the next keystroke.
    // What was composed is committed as it shows (filter, limit, undo step).
    if (state_.marked) {
        reset_platform_composition(cx.app());
        run_edit([&] { return ime::unmark(state_, cx.clock().now()); }, cx);
        blink_.reset();
    }
    // Comes after the commit, so an owner sees any Changed first and finds the final text in the
    // field when it handles Blurred.
    cx.emit(InputEvent::Blurred);
    cx.notify();
}

void TextInput::ime_replace_text(std::optional<ime::Utf16Range> range, std::string_view text,
                                 ui::Context<TextInput>& cx) {
    // The held step owns a copy of the text, because the caller's view may be gone when it runs.
    // It calls this same method again, and its range is then applied to the text of that moment.
    // The extra 1 gives even an empty step some weight towards the bound.
    if (held([range, text = std::string(text)](TextInput& t,
                                               ui::Context<TextInput>& c) { t.ime_replace_text(range, text, c); },
             text.size() + 1))
        return;
    ui::log::debug(kTarget, "text input {}: replace {} marked {} selection {}..{} in {} bytes", cx.entity_id(),
                   range ? fmt::format("{}..{}", range->start, range->end) : "none",
                   state_.marked ? fmt::format("{}..{}", state_.marked->start, state_.marked->end) : "none",
                   state_.selection.start, state_.selection.end, state_.text.size());
    run_edit([&] { return ime::replace_text_in_range(state_, range, text, cx.clock().now()); }, cx);
}

void TextInput::ime_replace_and_mark(std::optional<ime::Utf16Range> range, std::string_view text,
                                     std::optional<ime::Utf16Range> selected, ui::Context<TextInput>& cx) {
    if (held([range, text = std::string(text), selected](
                 TextInput& t, ui::Context<TextInput>& c) { t.ime_replace_and_mark(range, text, selected, c); },
             text.size() + 1))
        return;
    // Checked after held, so a step that waited is judged by whether the field is disabled when it
    // finally runs.
    if (state_.disabled) return;
    ui::log::debug(kTarget, "text input {}: compose {} selecting {} marked {} selection {}..{}", cx.entity_id(),
                   range ? fmt::format("{}..{}", range->start, range->end) : "none",
                   selected ? fmt::format("{}..{}", selected->start, selected->end) : "none",
                   state_.marked ? fmt::format("{}..{}", state_.marked->start, state_.marked->end) : "none",
                   state_.selection.start, state_.selection.end);
    // Goes straight to apply rather than run_edit: composed text is spliced in without the length
    // limit, so there is nothing left out to report.
    apply(ime::replace_and_mark(state_, range, text, selected, cx.clock().now()), cx);
}

// Keeps the marked text by committing it, where ime_cancel removes it.
void TextInput::ime_unmark(ui::Context<TextInput>& cx) {
    if (held([](TextInput& t, ui::Context<TextInput>& c) { t.ime_unmark(c); }, 1)) return;
    run_edit([&] { return ime::unmark(state_, cx.clock().now()); }, cx);
}

void TextInput::ime_cancel(ui::Context<TextInput>& cx) {
    if (held([](TextInput& t, ui::Context<TextInput>& c) { t.ime_cancel(c); }, 1)) return;
    // With no range given, the empty step resolves to the marked text and erases it, so "ab" with
    // "xy" composed after it returns to "ab".
    if (state_.marked) ime_replace_and_mark(std::nullopt, "", std::nullopt, cx);
}

void TextInput::ime_paste(const std::optional<std::string>& item, ui::Context<TextInput>& cx) {
    if (!item) return;
    if (held([text = *item](TextInput& t, ui::Context<TextInput>& c) { t.ime_paste(text, c); }, item->size() + 1))
        return;
    // Replaces the selection rather than the marked text, and passes false for coalesce, unlike
    // the input-method commits, which pass true.
    replace(state_.selection, *item, false, cx);
}

}  // namespace nuvo_component::forms::text
