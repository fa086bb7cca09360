/*
 * Feeds program output through the parser into the terminal's state, and carries replies and
 * events back out. Replies either go straight to the listener or, when answers are kept, collect
 * here until `take_answers` hands them over. A shared count of fences keeps the two routes in
 * order: before the owner is asked for something, the kept text is released to it, and while a
 * fence stands, new replies follow the same way. The remaining code looks up cell data on the
 * active grid, moves the view over the scrollback, applies new options and checks the invariants
 * between screens, cursors and selection.
 */
#include "vt/term.h"

#include <algorithm>
#include <utility>

#include "vt/dispatch.h"

namespace vt {

// `options` is moved from first, so later initialisers read `options_`; it and `primary_` must
// therefore be declared ahead of the members that use them. The alternate screen gets no
// scrollback, which `check` insists on.
Term::Term(TermSize size, Options options, std::shared_ptr<EventListener> listener)
    : options_(std::move(options)),
      listener_(std::move(listener)),
      primary_(clamp_size(size).columns, clamp_size(size).lines, options_.scrollback_lines),
      alt_(clamp_size(size).columns, clamp_size(size).lines, 0),
      tabs_(primary_.columns()) {
    modes_ = default_modes();
    // The region's bottom is an inclusive index: 24 lines give 23.
    scroll_bottom_ = primary_.lines() - 1;
}

void Term::advance(std::span<const uint8_t> bytes) {
    Dispatch d{*this};
    parser_.advance(d, bytes);
    if (observer_) observer_->parsed();
}

void Term::advance(std::string_view bytes) {
    advance(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

void Term::send(Event e) {
    if (listener_) listener_->send_event(std::move(e));
}

void Term::observe_osc(std::string_view data, OscEnd end) {
    if (!observer_) return;
    // The observer may ask the owner for an answer.
    release_kept();
    // True from the observer counts as an answer to come from the owner, so later replies must
    // queue behind it.
    if (observer_->osc(data, end)) fence();
}

void Term::answer(std::string text) {
    if (!keep_answers_) {
        send(events::PtyWrite{std::move(text)});
        return;
    }
    // The acquire pairs with the release in `~Fence`: whoever sees the count at zero also sees
    // what was done before the last fence fell.
    if (fences_->load(std::memory_order_acquire) != 0) {
        // Behind an answer of the owner's: this one goes the owner's way too,
        // with a fence of its own, or the fences ahead could fall while it
        // still waits in the owner's queue, and the next answer kept here
        // would reach the program first.
        send(events::PtyWrite{std::move(text)});
        fence();
        return;
    }
    // An answer that does not fit is dropped whole, never cut, and counted for `take_answers`.
    if (kept_answers_.size() + text.size() > kMaxKeptAnswers) {
        ++dropped_answers_;
        return;
    }
    kept_answers_ += text;
}

// The count stays raised for as long as anyone holds the event's shared pointer. With no listener
// the event dies inside `send`, and the fence falls at once.
void Term::fence() {
    if (!keep_answers_) return;
    class Fence {
    public:
        explicit Fence(std::shared_ptr<std::atomic<uint32_t>> count) : count_(std::move(count)) {
            count_->fetch_add(1, std::memory_order_relaxed);
        }
        // A copy would lower the count a second time for a single raise.
        Fence(const Fence&) = delete;
        Fence& operator=(const Fence&) = delete;
        ~Fence() { count_->fetch_sub(1, std::memory_order_release); }

    private:
        // Shared ownership lets a fence outlive the Term that raised it.
        std::shared_ptr<std::atomic<uint32_t>> count_;
    };
    send(events::AnswerFence{std::make_shared<const Fence>(fences_)});
}

void Term::release_kept() {
    // Answers kept so far must reach the program before the owner's next one:
    // they go the owner's way too, behind a fence of their own, since the
    // answers after them are held back only while a fence stands.
    if (kept_answers_.empty()) return;
    // The kept text is emptied before the listener runs, so it cannot be sent twice.
    send(events::PtyWrite{std::exchange(kept_answers_, {})});
    fence();
}

// The order matters: older answers go first, then the request, then the fence that makes later
// answers wait their turn behind it.
void Term::ask_owner(Event request) {
    release_kept();
    send(std::move(request));
    fence();
}

// Hands over the text and resets both stores. `dropped` is a number of answers, not bytes, since
// the last call.
std::string Term::take_answers(std::size_t& dropped) {
    dropped = std::exchange(dropped_answers_, 0);
    return std::exchange(kept_answers_, {});
}

// `before` must already be masked with `kMouseModeBits`, or an unrelated mode bit would look like
// a change.
void Term::observe_mouse(uint32_t before) {
    if (observer_ && (modes_.bits() & kMouseModeBits) != before) observer_->mouse_modes(modes_);
}

// The old cursor style and the new history limit are read before `options_` is replaced. The
// selection is clamped only on the primary screen, because the clamp measures against that
// screen's history.
void Term::set_options(Options options) {
    const CursorStyle before = cursor_style();
    const uint32_t dropped = primary_.set_max_history(options.scrollback_lines);
    options_ = std::move(options);
    if (dropped != 0 && !alt_active_) clamp_selection_to_history();
    cursor_style_changed(before);
}

const CellExtra* Term::extra(Point p) const {
    const Row& r = grid().row(p.line.value);
    // A packed scrollback row stores fewer cells than the grid has columns; a point past its end
    // has no extra data.
    return p.column.value < r.cells.size() ? r.extra(r.cells[p.column.value]) : nullptr;
}

// The view points into the row's side table, so use it before that row changes.
std::u32string_view Term::zerowidth(Point p) const {
    const CellExtra* e = extra(p);
    return e ? std::u32string_view(e->zerowidth) : std::u32string_view();
}

const Hyperlink* Term::hyperlink(Point p) const {
    const CellExtra* e = extra(p);
    return e ? e->hyperlink.get() : nullptr;
}

PromptRegion Term::prompt_region(Point p) const {
    const CellExtra* e = extra(p);
    return e ? e->region : PromptRegion{};
}

std::optional<Color> Term::underline_color(Point p) const {
    const CellExtra* e = extra(p);
    return e ? e->underline_color : std::nullopt;
}

CursorStyle Term::cursor_style() const {
    CursorStyle s = program_cursor_style_.value_or(options_.default_cursor_style);
    return s;
}

RenderCursor Term::render_cursor() const {
    RenderCursor r{cursor(), cursor_style().shape};
    if (!modes_.has(Mode::ShowCursor)) r.shape = CursorShape::Hidden;
    return r;
}

// Each screen has its own stack of flags, with the alternate screen's at index 1.
uint8_t Term::kitty_flags() const {
    if (!options_.kitty_keyboard) return 0;
    return kitty_[alt_active_ ? 1 : 0].flags();
}

void Term::cursor_style_changed(CursorStyle before) {
    if (cursor_style().blinking != before.blinking) send(events::CursorBlinkingChange{});
}

// The offset counts rows back from the live screen: 0 is the bottom and `history()` the oldest
// view. The sum is signed, so a page down from offset 5 on 24 lines gives -19, which is clamped to
// 0.
void Term::scroll_display(Scroll scroll) {
    Grid& g = grid();
    const int64_t offset = g.display_offset();
    int64_t next = offset;
    switch (scroll.kind) {
        case Scroll::Kind::Delta: next = offset + scroll.lines; break;
        case Scroll::Kind::PageUp: next = offset + g.lines(); break;
        case Scroll::Kind::PageDown: next = offset - g.lines(); break;
        case Scroll::Kind::Top: next = g.history(); break;
        case Scroll::Kind::Bottom: next = 0; break;
    }
    next = std::clamp<int64_t>(next, 0, g.history());
    if (next != offset) {
        g.set_display_offset(static_cast<uint32_t>(next));
        g.mark_all_dirty();
    }
}

void Term::scroll_to_point(Point p) {
    Grid& g = grid();
    const int32_t top = -static_cast<int32_t>(g.display_offset());
    const int32_t bottom = top + static_cast<int32_t>(g.lines()) - 1;
    if (p.line.value < top)
        scroll_display(Scroll::delta(top - p.line.value));
    else if (p.line.value > bottom)
        scroll_display(Scroll::delta(bottom - p.line.value));
}

// Returns the first broken invariant, or an empty string when all hold.
std::string Term::check() const {
    if (auto e = primary_.check(); !e.empty()) return "primary: " + e;
    if (auto e = alt_.check(); !e.empty()) return "alternate: " + e;
    if (alt_.history() != 0) return "alternate screen has scrollback";
    if (primary_.columns() != alt_.columns() || primary_.lines() != alt_.lines()) return "screens differ in size";
    const Grid& g = grid();
    if (cursor_.line < 0 || static_cast<uint32_t>(cursor_.line) >= g.lines()) return "cursor line off the screen";
    if (cursor_.col >= g.columns()) return "cursor column off the screen";
    if (scroll_top_ > scroll_bottom_ || scroll_bottom_ >= g.lines()) return "scroll region out of the screen";
    if (tabs_.columns() != g.columns()) return "tab stops do not match the columns";
    // Saved cursors are measured against the active grid, which serves for both screens since
    // their sizes were compared above.
    for (const SavedCursor& s : saved_)
        if (s.cursor.line < 0 || static_cast<uint32_t>(s.cursor.line) >= g.lines() || s.cursor.col >= g.columns())
            return "saved cursor off the screen";
    for (const KittyStack& k : kitty_)
        if (k.size() > KittyStack::kMax) return "kitty stack over its bound";
    // With 100 rows of history and 24 lines, anchors may lie on lines -100 to 23.
    if (selection_) {
        const int32_t top = -static_cast<int32_t>(g.history());
        const int32_t bottom = static_cast<int32_t>(g.lines());
        for (const Anchor* a : {&selection_->start, &selection_->end})
            if (a->point.line.value < top || a->point.line.value >= bottom || a->point.column.value >= g.columns())
                return "selection anchor off the grid";
    }
    if (titles_.depth() > Titles::kMaxStack || titles_.stack_bytes() > Titles::kMaxStackBytes)
        return "title stack over its bound";
    return {};
}

}  // namespace vt
