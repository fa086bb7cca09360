// What the field's 29 actions and the pointer do to a TextInput.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "components/forms/text/actions.h"
#include "components/forms/text/geometry.h"
#include "components/forms/text/motion.h"
#include "components/forms/text/text_input.h"
#include "ui/app/paste.h"
#include "ui/base/clipboard.h"
#include "ui/base/log.h"

namespace nuvo_component::forms::text {
namespace {

// Log target shared by the messages in this file.
constexpr std::string_view kActionsTarget = "nuvo_component::forms::text::actions";

// A clipboard that only writes, for a Copy or Cut that ran behind a paste.
class LaterWrites final : public Clipboard {
public:
    // Wraps the write function taken from the real clipboard when the action was held, so the
    // clipboard object itself need not be kept until the replay.
    explicit LaterWrites(std::function<void(std::string)> write) : write_(std::move(write)) {}
    ui::ClipboardReading read(std::function<void(ui::ClipboardRead)> done) override {
        // Answers on the spot with an empty read, so a caller waiting for `done` is not left
        // hanging.
        done(ui::ClipboardRead::empty());
        return {};
    }
    void write_text(std::string text) override { write_(std::move(text)); }
    // Hands out the same function again, so `handle` can hold a replayed action once more if it
    // finds a paste waiting.
    std::function<void(std::string)> writer() override { return write_; }

private:
    std::function<void(std::string)> write_;
};

}  // namespace

// Collapses the selection to a caret. The offset is stored as given, with no clamp, so callers
// must pass one that lies within the text.
void TextInput::move_to(size_t offset, ui::Context<TextInput>& cx) {
    state_.selection = {offset, offset};
    state_.reversed = false;
    restart_blink(cx);
}

// Moves one end of the selection and keeps the other as the anchor; `reversed` says that the
// moving end is the start. When the moving end crosses the anchor, the ends swap so that start <=
// end still holds: {2, 5} extended to 1 becomes {1, 2} reversed, and extending that to 7 gives {2,
// 7} unreversed.
void TextInput::extend_to(size_t offset, ui::Context<TextInput>& cx) {
    ByteRange& s = state_.selection;
    if (state_.reversed) {
        s.start = offset;
        if (s.end < s.start) {
            state_.reversed = false;
            s = {s.end, offset};
        }
    } else {
        s.end = offset;
        if (offset < s.start) {
            state_.reversed = true;
            s = {offset, s.start};
        }
    }
    restart_blink(cx);
}

// Finds the offset one row up or down by aiming at the middle of that row at the caret's x. With
// rows 20 high and the caret at y 20, up aims at 10 and down at 50. Without a layout, or when no
// line reaches the caret, the caret stays where it is.
size_t TextInput::vertical(bool down) const {
    const size_t at = head();
    if (!layout_) return at;
    ui::Point pos{0, 0};
    if (!layout_->placeholder) {
        auto p = geometry::caret_position(*layout_, geometry::to_shown(state_.text, masked_, at));
        if (!p) return at;
        pos = *p;
    }
    const float lh = layout_->line_height;
    const float target = pos.y + lh / 2 + (down ? lh : -lh);
    // Up from the first row aims above the text (0 + 10 - 20 = -10) and goes to the start.
    if (target < 0) return 0;
    // The point is put into window coordinates because `offset_for_point` takes off the origin and
    // adds the scroll again.
    return geometry::offset_for_point(*this, layout_->bounds.origin + ui::Point{pos.x, target} - scroll_);
}

void TextInput::delete_range(ByteRange range, ui::Context<TextInput>& cx) { replace(range, "", false, cx); }

void TextInput::insert(std::string_view text, ui::Context<TextInput>& cx) {
    replace(state_.selection, text, false, cx);
}

void TextInput::paste(Clipboard& clipboard, ui::Context<TextInput>& cx) {
    // One paste at a time: a second is dropped here, not queued.
    if (pastes_.waiting()) {
        ui::log::info(kActionsTarget, "text input: a paste while another waits is ignored");
        return;
    }
    // The text is made ready as `replace` would make it, off the UI thread
    // when it is long; the limit and the splice are left for when it lands.
    (void)pastes_.read(
        *this, &TextInput::pastes_,
        [&clipboard](std::function<void(ui::ClipboardRead)> done) { return clipboard.read(std::move(done)); },
        [multi_line = is_multi_line(), filter = state_.filter](std::string text) {
            // Uses only what was captured by value when the paste began, since it may run off the
            // UI thread, where the field must not be touched.
            return edit::EditState::prepare(text, multi_line, filter);
        },
        ui::PendingPaste<Held>::Answered<TextInput>(&TextInput::pasted), waits_word(cx.entity_id().value, window_), cx);
}

ui::WaitWord TextInput::waits_word(uint64_t field, ui::WindowId window) {
    // The application's global is looked up when the word is said, and again
    // when it is taken back.
    return ui::WaitWord{
        .say =
            [field, window](ui::App& app) {
                // Both the global and its callback may be absent; then nothing is said.
                if (const auto* waits = app.try_global<PasteWaits>(); waits && waits->waits) {
                    waits->waits(field, window, app);
                }
            },
        .unsay =
            [field](ui::App& app) {
                if (const auto* waits = app.try_global<PasteWaits>(); waits && waits->ended) waits->ended(field, app);
            },
    };
}

// Returns false, changing nothing, when there is no paste to give up.
bool TextInput::give_up_paste(ui::Context<TextInput>& cx) {
    if (!pastes_.give_up()) return false;
    ui::log::info(kActionsTarget, "text input: the paste is given up; what waited behind it goes on");
    // Set before the release, because steps held by `after_paste` read `paste_end_` as they run.
    paste_end_ = PasteEnd::GivenUp;
    release_held(cx);
    return true;
}

// False means that no paste waits and `then` was not kept, so the caller has to go on by itself.
bool TextInput::after_paste(AfterPaste then) {
    if (!pastes_.waiting()) return false;
    // Weighs nothing against the bound, so it is never dropped: its owner asks
    // for few of them.
    (void)pastes_.hold([then = std::move(then)](TextInput& t, ui::Context<TextInput>& c) { then(t.paste_end_, t, c); },
                       0);
    return true;
}

// True means the caller must not run the step itself, even when it was too heavy to hold and got
// dropped.
bool TextInput::held(Held step, size_t weight) {
    if (!pastes_.waiting()) return false;
    if (!pastes_.hold(std::move(step), weight))
        ui::log::warn(kActionsTarget, "text input: {} bytes given while a paste waits are dropped", weight);
    return true;
}

// Runs until `next` has nothing left. Each step gets the field as it is at that moment, so it
// works on the text the step before it left.
void TextInput::release_held(ui::Context<TextInput>& cx) {
    // Each step may be an edit of its own; none of them starts a paste.
    while (std::optional<Held> step = pastes_.next()) (*step)(*this, cx);
}

void TextInput::submit(ui::Context<TextInput>& cx) {
    ui::log::info(kActionsTarget, "text input: submitted");
    cx.emit(InputEvent::Submitted);
}

// Entry point for actions. While a paste waits, the field's other actions are held so that they
// apply after the pasted text; Paste itself goes straight to `act`, where `paste` refuses it.
// False means the action is not the field's.
bool TextInput::handle(const ui::Action& action, Clipboard* clipboard, ui::Context<TextInput>& cx) {
    if (!pastes_.waiting() || action.is<actions::Paste>()) return act(action, clipboard, cx);
    // Checked by name, since `act` cannot be run yet to find out whether it knows the action.
    if (!action.name().starts_with("nuvo_input::")) return false;
    // Behind the paste, with the clipboard a Copy or Cut then writes to.
    std::shared_ptr<const ui::Action> later = action.clone();
    // Only the write function is taken along; the pointer is not kept for the later call.
    std::function<void(std::string)> write = clipboard ? clipboard->writer() : nullptr;
    (void)held(
        [later = std::move(later), write = std::move(write)](TextInput& t, ui::Context<TextInput>& c) {
            // Declared outside the `if` so that the pointer given to `handle` stays valid through
            // the call.
            std::optional<LaterWrites> to;
            if (write) to.emplace(write);
            (void)t.handle(*later, to ? &*to : nullptr, c);
        },
        1);
    return true;
}

// Carries out one action at once and returns false for one it does not know. An action that has
// nothing to do, such as Backspace at the start, still counts as handled.
bool TextInput::act(const ui::Action& action, Clipboard* clipboard, ui::Context<TextInput>& cx) {
    namespace a = actions;
    const std::string& t = state_.text;
    // A copy, because the moves below overwrite the selection; `t` is a reference and follows
    // every edit.
    const ByteRange sel = state_.selection;
    const size_t at = head();

    if (action.is<a::Left>()) {
        // With a selection, Left only collapses it to its near edge: {2, 5} gives 2, and Right
        // gives 5.
        move_to(sel.empty() ? edit::prev_grapheme(t, at) : sel.start, cx);
    } else if (action.is<a::Right>()) {
        move_to(sel.empty() ? edit::next_grapheme(t, at) : sel.end, cx);
    } else if (action.is<a::Up>()) {
        move_to(vertical(false), cx);
    } else if (action.is<a::Down>()) {
        // A single-line field has no row below, so Down goes to the end of the text.
        move_to(is_multi_line() ? vertical(true) : t.size(), cx);
    } else if (action.is<a::Home>()) {
        move_to(edit::line_start(t, at), cx);
    } else if (action.is<a::End>()) {
        move_to(edit::line_end(t, at), cx);
    } else if (action.is<a::WordLeft>()) {
        move_to(edit::prev_word(t, at), cx);
    } else if (action.is<a::WordRight>()) {
        move_to(edit::next_word_end(t, at), cx);
    } else if (action.is<a::SelectLeft>()) {
        extend_to(edit::prev_grapheme(t, at), cx);
    } else if (action.is<a::SelectRight>()) {
        extend_to(edit::next_grapheme(t, at), cx);
    } else if (action.is<a::SelectUp>()) {
        extend_to(vertical(false), cx);
    } else if (action.is<a::SelectDown>()) {
        extend_to(vertical(true), cx);
    } else if (action.is<a::SelectHome>()) {
        extend_to(edit::line_start(t, at), cx);
    } else if (action.is<a::SelectEnd>()) {
        extend_to(edit::line_end(t, at), cx);
    } else if (action.is<a::SelectWordLeft>()) {
        extend_to(edit::prev_word(t, at), cx);
    } else if (action.is<a::SelectWordRight>()) {
        extend_to(edit::next_word_end(t, at), cx);
    } else if (action.is<a::SelectAll>()) {
        // The blink keeps its schedule.
        state_.selection = {0, t.size()};
        // Leaves 0 as the anchor, so a following extend moves the end.
        state_.reversed = false;
        cx.notify();
    } else if (action.is<a::Backspace>()) {
        if (!sel.empty()) {
            delete_range(sel, cx);
        } else if (at > 0) {
            // Removes a whole grapheme, so a letter and its combining accent go together.
            delete_range({edit::prev_grapheme(t, at), at}, cx);
        }
    } else if (action.is<a::Delete>()) {
        if (!sel.empty()) {
            delete_range(sel, cx);
        } else if (at < t.size()) {
            delete_range({at, edit::next_grapheme(t, at)}, cx);
        }
    } else if (action.is<a::DeleteWordLeft>()) {
        delete_range(sel.empty() ? ByteRange{edit::prev_word(t, at), at} : sel, cx);
    } else if (action.is<a::Copy>() || action.is<a::Cut>()) {
        // Masked text must not reach the clipboard. Cut stops here too, so it never deletes what
        // it could not copy.
        if (masked_ || sel.empty() || clipboard == nullptr) return true;
        // Written before the deletion, since `t` is the live text.
        clipboard->write_text(t.substr(sel.start, sel.size()));
        if (action.is<a::Cut>()) delete_range(sel, cx);
    } else if (action.is<a::Paste>()) {
        if (clipboard != nullptr) paste(*clipboard, cx);
    } else if (action.is<a::Undo>()) {
        undo(cx);
    } else if (action.is<a::Redo>()) {
        redo(cx);
    } else if (action.is<a::Enter>()) {
        if (is_multi_line()) {
            insert("\n", cx);
        } else {
            submit(cx);
        }
    } else if (action.is<a::Newline>()) {
        // In a single-line field the action is consumed without effect.
        if (is_multi_line()) insert("\n", cx);
    } else if (action.is<a::Submit>()) {
        submit(cx);
    } else if (action.is<a::ShowCharacterPalette>()) {
        // Linux desktops have no system character palette to open.
        ui::log::debug(kActionsTarget, "text input: no character palette on this platform");
    } else {
        return false;
    }
    return true;
}

// Double click takes the word, triple click or more the line, shift extends from the anchor. Only
// a plain press starts a drag.
void TextInput::mouse_down(size_t offset, uint32_t click_count, bool shift, ui::Context<TextInput>& cx) {
    if (state_.disabled) return;
    const std::string& t = state_.text;
    if (click_count == 2) {
        state_.selection = edit::word_at(t, offset);
        state_.reversed = false;
        cx.notify();
    } else if (click_count >= 3) {
        state_.selection = {edit::line_start(t, offset), edit::line_end(t, offset)};
        state_.reversed = false;
        cx.notify();
    } else if (shift) {
        extend_to(offset, cx);
    } else {
        // `mouse_drag` does nothing unless this is set.
        selecting_ = true;
        move_to(offset, cx);
    }
}

void TextInput::right_mouse_down(size_t offset, ui::Context<TextInput>& cx) {
    if (state_.disabled) return;
    const ByteRange s = state_.selection;
    // A click inside the selection or on either edge keeps it, so an action chosen next can still
    // use it: with {2, 5}, 5 keeps it and 6 moves the caret.
    if (s.empty() || offset < s.start || offset > s.end) move_to(offset, cx);
}

void TextInput::mouse_drag(size_t offset, ui::Context<TextInput>& cx) {
    if (selecting_) extend_to(offset, cx);
}

// Ends the drag; otherwise later pointer moves would go on extending the selection.
void TextInput::mouse_up(ui::Context<TextInput>&) { selecting_ = false; }

}  // namespace nuvo_component::forms::text
