// C0 controls and ESC sequences (xterm ctlseqs: "Single-character functions"
// and "Controls beginning with ESC").

#include <algorithm>

#include "vt/parser.h"
#include "vt/term.h"

namespace vt {

void Term::execute(uint8_t c) {
    // A control ends any cluster in progress, and what REP would repeat.
    after_zwj_ = false;
    last_ri_single_ = false;
    repeatable_ = false;
    switch (c) {
        case 0x07:  // BEL
            send(events::Bell{});
            break;
        case 0x08:  // BS
            backspace();
            break;
        case 0x09:  // HT
            tab(1);
            break;
        case 0x0A:  // LF
        case 0x0B:  // VT
        case 0x0C:  // FF
            linefeed();
            if (modes_.has(Mode::LineFeedNewLine)) carriage_return();
            break;
        case 0x0D:  // CR
            carriage_return();
            break;
        case 0x0E:  // SO: G1 into GL
            cursor_.charsets.gl = 1;
            break;
        case 0x0F:  // SI: G0 into GL
            cursor_.charsets.gl = 0;
            break;
        default: break;
    }
}

void Term::esc_dispatch(uint32_t key) {
    repeatable_ = false;
    const char final = static_cast<char>(key & 0xFF);
    const char inter = static_cast<char>(key >> 8 & 0xFF);
    if (inter == '(' || inter == ')' || inter == '*' || inter == '+') {
        // SCS: designate a character set to G0..G3.
        const std::size_t slot = inter == '(' ? 0 : inter == ')' ? 1 : inter == '*' ? 2 : 3;
        Charset cs = Charset::Ascii;
        if (final == '0')
            cs = Charset::DecSpecialGraphics;
        else if (final == 'A')
            cs = Charset::British;
        else if (final != 'B')
            return;
        cursor_.charsets.g[slot] = cs;
        return;
    }
    switch (key) {
        case seq_key('7'):  // DECSC
            save_cursor();
            break;
        case seq_key('8'):  // DECRC
            restore_cursor();
            break;
        case seq_key('D'):  // IND
            index();
            break;
        case seq_key('E'):  // NEL
            index();
            carriage_return();
            break;
        case seq_key('H'):  // HTS
            tabs_.set(cursor_.col);
            break;
        case seq_key('M'):  // RI
            reverse_index();
            break;
        case seq_key('c'):  // RIS
            full_reset();
            break;
        case seq_key('V'):  // SPA
            start_guarded_area();
            break;
        case seq_key('W'):  // EPA
            end_guarded_area();
            break;
        case seq_key('='):  // DECKPAM
            modes_.set(Mode::AppKeypad, true);
            break;
        case seq_key('>'):  // DECKPNM
            modes_.set(Mode::AppKeypad, false);
            break;
        case seq_key('8', 0, '#'):  // DECALN
            screen_alignment_test();
            break;
        default:  // ST (ESC \) and the rest: nothing to do
            break;
    }
}

void Term::carriage_return() {
    cursor_.col = 0;
    cursor_.input_needs_wrap = false;
}

void Term::backspace() {
    // As xterm: with reverse wraparound (and autowrap) a backspace while the
    // cursor waits to wrap only ends the wait; otherwise the cursor steps left
    // from the last column. At the left edge reverse wraparound goes on at the
    // end of the line above, and from the top line at the end of the bottom
    // one, within the scroll region when the cursor is in it.
    const bool reverse = modes_.has(Mode::ReverseWrap) && modes_.has(Mode::AutoWrap);
    const bool waiting = cursor_.input_needs_wrap;
    cursor_.input_needs_wrap = false;
    if (waiting && reverse) return;
    if (cursor_.col > 0) {
        --cursor_.col;
        return;
    }
    if (!reverse) return;
    const bool in_region =
        cursor_.line >= static_cast<int32_t>(scroll_top_) && cursor_.line <= static_cast<int32_t>(scroll_bottom_);
    const int32_t top = in_region ? static_cast<int32_t>(scroll_top_) : 0;
    const int32_t bottom = in_region ? static_cast<int32_t>(scroll_bottom_) : static_cast<int32_t>(grid().lines()) - 1;
    cursor_.line = cursor_.line > top ? cursor_.line - 1 : bottom;
    cursor_.col = grid().columns() - 1;
}

void Term::linefeed() {
    cursor_.input_needs_wrap = false;
    if (static_cast<uint32_t>(cursor_.line) == scroll_bottom_)
        scroll_up(1);
    else if (static_cast<uint32_t>(cursor_.line) + 1 < grid().lines())
        ++cursor_.line;
}

void Term::index() { linefeed(); }

void Term::reverse_index() {
    cursor_.input_needs_wrap = false;
    if (static_cast<uint32_t>(cursor_.line) == scroll_top_)
        scroll_down(1);
    else if (cursor_.line > 0)
        --cursor_.line;
}

void Term::tab(uint32_t n) {
    // A tab while the cursor waits to wrap leaves it waiting (xterm): the next
    // character still starts the next line.
    if (cursor_.input_needs_wrap) return;
    cursor_.col = tabs_.next(cursor_.col, n);
}

void Term::back_tab(uint32_t n) {
    cursor_.input_needs_wrap = false;
    cursor_.col = tabs_.previous(cursor_.col, n);
}

void Term::save_cursor() {
    SavedCursor& s = saved_[alt_active_ ? 1 : 0];
    s.cursor = cursor_;
    s.origin = modes_.has(Mode::Origin);
}

void Term::restore_cursor() {
    const SavedCursor& s = saved_[alt_active_ ? 1 : 0];
    cursor_ = s.cursor;
    modes_.set(Mode::Origin, s.origin);
    const Grid& g = grid();
    cursor_.line = std::min<int32_t>(cursor_.line, static_cast<int32_t>(g.lines()) - 1);
    cursor_.col = std::min(cursor_.col, g.columns() - 1);
}

void Term::start_guarded_area() {
    // The ISO form of protection: plain erasures honour it too.
    protection_ = Protection::Iso;
    cursor_.tmpl.flags |= flags::Protected;
}

void Term::end_guarded_area() { cursor_.tmpl.flags &= static_cast<uint16_t>(~flags::Protected); }

void Term::screen_alignment_test() {
    Grid& g = grid();
    Cell e;
    e.ch = U'E';
    for (uint32_t l = 0; l < g.lines(); ++l) g.row(static_cast<int32_t>(l)).reset(g.columns(), e);
    g.mark_all_dirty();
    set_scroll_region(1, g.lines());
    cursor_.line = 0;
    cursor_.col = 0;
    cursor_.input_needs_wrap = false;
}

void Term::soft_reset() {
    // DECSTR
    const CursorStyle before = cursor_style();
    modes_.set(Mode::ShowCursor, true);
    modes_.set(Mode::Insert, false);
    modes_.set(Mode::Origin, false);
    modes_.set(Mode::AutoWrap, true);
    modes_.set(Mode::AppCursor, false);
    modes_.set(Mode::AppKeypad, false);
    modes_.set(Mode::ReverseWrap, false);
    // The margins reset; the cursor stays where it is.
    scroll_top_ = 0;
    scroll_bottom_ = grid().lines() - 1;
    // Characters are written unprotected again, and those already protected
    // are no longer kept by any erasure (xterm).
    cursor_.tmpl = Cell{};
    cursor_.tmpl_extra = CellExtra{};
    protection_ = Protection::Off;
    cursor_.charsets = Charsets{};
    cursor_.input_needs_wrap = false;
    saved_[alt_active_ ? 1 : 0] = SavedCursor{};
    cursor_style_changed(before);
}

void Term::full_reset() {
    // RIS
    const CursorStyle before = cursor_style();
    const uint32_t mouse_before = modes_.bits() & kMouseModeBits;
    const uint32_t cols = grid().columns();
    const uint32_t lines = grid().lines();
    primary_ = Grid(cols, lines, options_.scrollback_lines);
    alt_ = Grid(cols, lines, 0);
    alt_active_ = false;
    cursor_ = Cursor{};
    saved_[0] = saved_[1] = SavedCursor{};
    scroll_top_ = 0;
    scroll_bottom_ = lines - 1;
    modes_ = default_modes();
    tabs_.reset(cols);
    colors_.reset_all();
    program_cursor_style_.reset();
    kitty_[0] = kitty_[1] = KittyStack{};
    selection_.reset();
    titles_.reset();
    protection_ = Protection::Off;
    last_char_ = 0;
    repeat_char_ = 0;
    repeatable_ = false;
    after_zwj_ = false;
    last_ri_single_ = false;
    last_line_ = -1;
    send(events::ResetTitle{});
    if (observer_) observer_->reset();
    observe_mouse(mouse_before);
    cursor_style_changed(before);
}

}  // namespace vt
