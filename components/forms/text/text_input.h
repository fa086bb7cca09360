#pragma once
// The kit's text field: one editable UTF-8 text with a selection, an optional
// input-method composition, undo and redo, a character filter, a length limit
// and a blinking caret, living in an entity and telling its owner what happened
// through InputEvents.
//
//     auto field = app.new_entity<TextInput>([&](ui::Context<TextInput>& cx) {
//         return TextInput::create(window, cx).placeholder("Name");
//     });
//     auto sub = app.subscribe<InputEvent>(field, [](auto field, InputEvent e, ui::App& app) { ... });
//
// Every edit goes through EditState's rules (edit.h); this type adds events,
// frames, focus tracking and the caret blink. The actions' behaviour is in
// field_actions.cpp, the geometry in geometry.h, the input method in ime.h and
// the drawing in element.h.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "components/forms/text/clipboard.h"
#include "components/forms/text/edit.h"
#include "components/forms/text/ime.h"
#include "components/forms/text/layout.h"
#include "ui/app/app.h"
#include "ui/app/paste.h"
#include "ui/base/clipboard.h"
#include "ui/element/focus.h"
#include "ui/keys/action.h"
#include "ui/text/highlight_style.h"

namespace ui {
class Window;
}

namespace nuvo_component::forms::text {

using edit::ByteRange;

enum class InputEvent : uint8_t { Changed = 0, Submitted = 1, Focused = 2, Blurred = 3 };

// How the paste that something waited behind ended.
enum class PasteEnd : uint8_t {
    Landed,   // its text is in the field, or the clipboard held none at all
    Failed,   // it found nothing it could paste, and the user was told why
    GivenUp,  // the user gave it up
};

// The caret shows and hides in this rhythm while the field has the focus.
inline constexpr auto kBlinkInterval = std::chrono::milliseconds(530);

// Extra styling of the shown text: byte ranges with their styles. It is given
// the part of the text a frame lays out (the window around the caret,
// window.h), not the whole text, and its ranges count from that part's start.
using Highlighter = std::function<std::vector<ui::HighlightRange>(std::string_view, const ui::App&)>;

class TextInput {
public:
    // A field whose focus handle is tracked in `window`: gaining and losing the
    // focus there update it.
    static TextInput create(ui::Window& window, ui::Context<TextInput>& cx);
    // A field whose focus changes are reported by its owner (focus_gained,
    // focus_lost); for fields drawn outside a window and for tests.
    static TextInput create(ui::Context<TextInput>& cx);

    TextInput(TextInput&&) = default;
    TextInput& operator=(TextInput&&) = default;

    // ---- Builders (before the field is placed in its entity) ---------------
    // A multi-line field between `min` and `max` rows; requires 1 <= min <= max.
    TextInput multi_line(size_t min, size_t max) &&;
    TextInput filter(edit::Filter keep) &&;
    TextInput placeholder(std::string text) &&;
    TextInput label(std::string text) &&;
    // The most characters the text may hold; a one-line field without one takes
    // edit::kLineLongest, a multi-line one any number.
    TextInput max_chars(size_t limit) &&;
    TextInput masked(bool on) &&;
    TextInput disabled(bool on) &&;
    TextInput transform(edit::Transform f) &&;
    TextInput highlight(Highlighter f) &&;

    // ---- Reading -------------------------------------------------------------
    const std::string& text() const { return state_.text; }
    std::string_view committed() const { return state_.committed(); }
    const edit::EditState& state() const { return state_; }
    ByteRange selection() const { return state_.selection; }
    bool reversed() const { return state_.reversed; }
    // The moving end of the selection.
    size_t head() const { return state_.reversed ? state_.selection.start : state_.selection.end; }
    const ui::FocusHandle& focus_handle() const { return focus_; }
    const std::string& placeholder_text() const { return placeholder_; }
    const std::string& label_text() const { return label_; }
    const Highlighter& highlighter() const { return highlight_; }
    bool is_multi_line() const { return state_.rows.has_value(); }
    std::optional<std::pair<size_t, size_t>> rows() const { return state_.rows; }
    bool is_masked() const { return masked_; }
    bool is_disabled() const { return state_.disabled; }
    bool is_focused() const { return focused_; }
    bool is_selecting() const { return selecting_; }
    bool caret_visible() const { return caret_visible_; }
    bool is_blinking() const { return blink_.has_value(); }
    uint64_t blink_epoch() const { return blink_epoch_; }
    const std::optional<Layout>& layout() const { return layout_; }
    ui::Point scroll() const { return scroll_; }
    // What the length limit left out of the last text put in, while no other
    // edit came after it: the field's frame tells the user.
    const std::optional<edit::Cut>& cut() const { return state_.cut; }

    // The placeholder and the accessible label of a field already made (owners
    // that rebuild them each frame).
    void set_placeholder(std::string text) { placeholder_ = std::move(text); }
    void set_label(std::string text) { label_ = std::move(text); }

    // ---- Editing -----------------------------------------------------------
    std::string admit(std::string_view inserted, size_t used) const { return state_.admit(inserted, used); }
    // The one editing path of typing, pasting, deleting and commits.
    void replace(ByteRange range, std::string_view inserted, bool coalesce, ui::Context<TextInput>& cx);
    // Replaces the whole text from outside; always emits Changed.
    void set_text(std::string value, ui::Context<TextInput>& cx);
    // Sets the selection when it is ordered and on character boundaries; logs otherwise.
    void select(size_t start, size_t end, ui::Context<TextInput>& cx);
    void undo(ui::Context<TextInput>& cx);
    void redo(ui::Context<TextInput>& cx);
    void restart_blink(ui::Context<TextInput>& cx);
    // One blink tick: flips the caret and asks for a frame.
    void toggle_caret(ui::Context<TextInput>& cx);

    // ---- Focus tracking ------------------------------------------------------
    void focus_gained(ui::Context<TextInput>& cx);
    void focus_lost(ui::Context<TextInput>& cx);

    // ---- Actions and pointer (field_actions.cpp) ----------------------------
    // Runs one of the 29 field actions; false for any other action. `clipboard`
    // may be null (Copy, Cut and Paste then do nothing). While a paste waits
    // for the clipboard, the actions wait behind it, and a Paste is ignored.
    bool handle(const ui::Action& action, Clipboard* clipboard, ui::Context<TextInput>& cx);
    // Whether a paste waits for the clipboard's text.
    bool paste_waits() const { return pastes_.waiting(); }
    // Gives up the paste that waits (the user's Escape); what waited behind it
    // goes on. False when none waits.
    bool give_up_paste(ui::Context<TextInput>& cx);
    // Pastes what a read of the clipboard found, once it came and was made ready.
    void pasted(ui::PasteAnswer answer, ui::Context<TextInput>& cx);
    // Runs `then` once the paste that waits has ended, in its place among what
    // the user gave the field meanwhile (after what came before this call),
    // told how the paste ended. False, holding nothing, while no paste waits.
    using AfterPaste = std::function<void(PasteEnd, TextInput&, ui::Context<TextInput>&)>;
    bool after_paste(AfterPaste then);
    // A left press at `offset` with `click_count` and Shift; the caller has
    // focused the field.
    void mouse_down(size_t offset, uint32_t click_count, bool shift, ui::Context<TextInput>& cx);
    void right_mouse_down(size_t offset, ui::Context<TextInput>& cx);
    // A pointer move with the left button held.
    void mouse_drag(size_t offset, ui::Context<TextInput>& cx);
    void mouse_up(ui::Context<TextInput>& cx);
    // Moves the caret to `offset` (motion) or the head to it (extension).
    void move_to(size_t offset, ui::Context<TextInput>& cx);
    void extend_to(size_t offset, ui::Context<TextInput>& cx);
    // The offset one row above or below the head, from the last layout.
    size_t vertical(bool down) const;

    // ---- Input method (ime.h does the work) ---------------------------------
    void ime_replace_text(std::optional<ime::Utf16Range> range, std::string_view text, ui::Context<TextInput>& cx);
    void ime_replace_and_mark(std::optional<ime::Utf16Range> range, std::string_view text,
                              std::optional<ime::Utf16Range> selected, ui::Context<TextInput>& cx);
    void ime_unmark(ui::Context<TextInput>& cx);
    // The input method ended a composition without committing it: what is
    // still marked goes.
    void ime_cancel(ui::Context<TextInput>& cx);
    void ime_paste(const std::optional<std::string>& item, ui::Context<TextInput>& cx);
    // When the field drops a composition itself (undo, redo, set_text, losing
    // the focus), the input method of the window it was last drawn in abandons
    // it too, or its next step would land on text the field no longer marks.
    // `f` is told as well (tests and owners that draw the field elsewhere).
    void on_composition_reset(std::function<void()> f) { reset_composition_ = std::move(f); }
    // The window whose input method feeds the field: set by `create(window)` and
    // by every frame that draws the field.
    void set_window(ui::WindowId id) { window_ = id; }
    ui::WindowId window() const { return window_; }

    // ---- Frame state (element.cpp) ------------------------------------------
    void set_layout(Layout layout) { layout_ = std::move(layout); }
    void set_scroll(ui::Point p) { scroll_ = p; }

private:
    explicit TextInput(ui::FocusHandle focus) : focus_(std::move(focus)) {}
    void apply(edit::Outcome outcome, ui::Context<TextInput>& cx);
    // Runs an edit of the state and then `apply`s it, telling what the limit left out.
    template <class Edit>
    void run_edit(Edit&& e, ui::Context<TextInput>& cx);
    void reset_platform_composition(ui::App& app);
    void delete_range(ByteRange range, ui::Context<TextInput>& cx);
    void insert(std::string_view text, ui::Context<TextInput>& cx);
    // Reads `clipboard` off the UI thread and pastes what it finds.
    void paste(Clipboard& clipboard, ui::Context<TextInput>& cx);
    void submit(ui::Context<TextInput>& cx);
    // The actions themselves, behind no paste.
    bool act(const ui::Action& action, Clipboard* clipboard, ui::Context<TextInput>& cx);

    // What the user gives the field while a paste waits, run once it landed.
    using Held = std::function<void(TextInput&, ui::Context<TextInput>&)>;
    // Holds `step` (`weight` bytes) when a paste waits: true when it is held
    // or dropped past the bound, false when it is to run now.
    bool held(Held step, size_t weight);
    void release_held(ui::Context<TextInput>& cx);
    // What the application says of a paste of field `field`, in `window`, that
    // waits long.
    static ui::WaitWord waits_word(uint64_t field, ui::WindowId window);

    ui::FocusHandle focus_;
    edit::EditState state_;
    std::string placeholder_;
    std::string label_;
    Highlighter highlight_;
    std::optional<Layout> layout_;
    std::optional<ui::Task<void>> blink_;
    std::vector<ui::Subscription> subscriptions_;
    std::function<void()> reset_composition_;
    ui::PendingPaste<Held> pastes_;
    // How the last paste ended, for what waited behind it.
    PasteEnd paste_end_ = PasteEnd::Landed;
    ui::WindowId window_;
    ui::Point scroll_;
    uint64_t blink_epoch_ = 0;
    bool masked_ = false;
    bool selecting_ = false;
    bool caret_visible_ = true;
    bool focused_ = false;
};

}  // namespace nuvo_component::forms::text
