// CSI sequences (xterm ctlseqs: "Functions using CSI"). One switch over the
// packed selector; anything unknown is dropped.

#include <algorithm>
#include <span>
#include <string>
#include <utility>

#include "vt/functions.h"
#include "vt/term.h"

namespace vt {

namespace {
std::string csi_reply(const std::string& body) { return "\x1b[" + body; }
}  // namespace

void Term::csi_dispatch(const Params& ps, uint32_t key) {
    // Every sequence, REP itself and a voided one included, ends what REP may
    // repeat (xterm).
    const bool repeatable = std::exchange(repeatable_, false);
    if (key == seq_key('m')) {
        // SGR is most of what programs send; it skips the table lookup.
        sgr(ps);
        return;
    }
    // Sub-parameters are defined for SGR alone: elsewhere a colon makes the
    // sequence void, as in xterm. So does a parameter list longer than kept.
    if (ps.has_sub() || ps.overflowed()) return;
    // Anything not in the table is dropped here, the one place that decides.
    if (find_csi_function(key) == nullptr) return;
    const char prefix = static_cast<char>(key >> 16 & 0xFF);
    // Cursor motion and editing end any cluster in progress; SGR does not.
    after_zwj_ = false;
    last_ri_single_ = false;
    switch (key) {
        case seq_key('@'):  // ICH
            insert_blank(ps.get(0, 1));
            break;
        case seq_key('A'):  // CUU
            move_up(ps.get(0, 1));
            break;
        case seq_key('B'):  // CUD
        case seq_key('e'):  // VPR
            move_down(ps.get(0, 1));
            break;
        case seq_key('C'):  // CUF
        case seq_key('a'):  // HPR
            move_forward(ps.get(0, 1));
            break;
        case seq_key('D'):  // CUB
            move_backward(ps.get(0, 1));
            break;
        case seq_key('E'):  // CNL
            move_down(ps.get(0, 1));
            cursor_.col = 0;
            break;
        case seq_key('F'):  // CPL
            move_up(ps.get(0, 1));
            cursor_.col = 0;
            break;
        case seq_key('G'):  // CHA
        case seq_key('`'):  // HPA
            goto_col(ps.get(0, 1) - 1u);
            break;
        case seq_key('H'):  // CUP
        case seq_key('f'):  // HVP
            goto_point(ps.get(0, 1) - 1, ps.get(1, 1) - 1u);
            break;
        case seq_key('I'):  // CHT
            tab(ps.get(0, 1));
            break;
        case seq_key('J'):  // ED
            erase_in_display(ps[0], erase_keeps_protected(false));
            break;
        case seq_key('J', '?'):  // DECSED
            erase_in_display(ps[0], erase_keeps_protected(true));
            break;
        case seq_key('K'):  // EL
            erase_in_line(ps[0], erase_keeps_protected(false));
            break;
        case seq_key('K', '?'):  // DECSEL
            erase_in_line(ps[0], erase_keeps_protected(true));
            break;
        case seq_key('L'):  // IL
            insert_lines(ps.get(0, 1));
            break;
        case seq_key('M'):  // DL
            delete_lines(ps.get(0, 1));
            break;
        case seq_key('P'):  // DCH
            delete_chars(ps.get(0, 1));
            break;
        case seq_key('S'):  // SU
            scroll_up(ps.get(0, 1));
            break;
        case seq_key('T'):  // SD
            if (ps.size() <= 1) scroll_down(ps.get(0, 1));
            break;
        case seq_key('X'):  // ECH
            erase_chars(ps.get(0, 1), erase_keeps_protected(false));
            break;
        case seq_key('Z'):  // CBT
            back_tab(ps.get(0, 1));
            break;
        case seq_key('b'):  // REP
            if (repeatable) repeat_last(ps.get(0, 1));
            // What REP printed is no graphic character of the program's own.
            repeatable_ = false;
            break;
        case seq_key('c'):  // DA1: VT220 with ANSI colour
            if (ps[0] == 0) answer(csi_reply("?62;22c"));
            break;
        case seq_key('c', '>'):  // DA2
            if (ps[0] == 0) answer(csi_reply(">0;100;1c"));
            break;
        case seq_key('d'):  // VPA
            goto_line(ps.get(0, 1) - 1);
            break;
        case seq_key('g'):  // TBC
            if (ps[0] == 0)
                tabs_.clear(cursor_.col);
            else if (ps[0] == 3)
                tabs_.clear_all();
            break;
        case seq_key('h'):  // SM
            set_mode(ps, false, true);
            break;
        case seq_key('h', '?'):  // DECSET
            set_mode(ps, true, true);
            break;
        case seq_key('l'):  // RM
            set_mode(ps, false, false);
            break;
        case seq_key('l', '?'):  // DECRST
            set_mode(ps, true, false);
            break;
        case seq_key('n'):  // DSR
            if (ps[0] == 5) {
                answer(csi_reply("0n"));
            } else if (ps[0] == 6) {
                const int32_t line = cursor_.line - (modes_.has(Mode::Origin) ? static_cast<int32_t>(scroll_top_) : 0);
                answer(csi_reply(std::to_string(line + 1) + ";" + std::to_string(cursor_.col + 1) + "R"));
            }
            break;
        case seq_key('n', '?'):  // DECXCPR: the position and the page, always the first
            if (ps[0] == 6) {
                const int32_t line = cursor_.line - (modes_.has(Mode::Origin) ? static_cast<int32_t>(scroll_top_) : 0);
                answer(csi_reply(std::string("?").append(std::to_string(line + 1)) + ";" +
                                 std::to_string(cursor_.col + 1) + ";1R"));
            }
            break;
        case seq_key('p', 0, '$'):  // DECRQM, ANSI modes
            report_mode(ps[0], false);
            break;
        case seq_key('p', '?', '$'):  // DECRQM, DEC private modes
            report_mode(ps[0], true);
            break;
        case seq_key('p', 0, '!'):  // DECSTR
            soft_reset();
            break;
        case seq_key('q', 0, ' '):  // DECSCUSR
            set_cursor_style(ps[0]);
            break;
        case seq_key('q', 0, '"'):  // DECSCA
            set_protection(ps[0]);
            break;
        case seq_key('r'):  // DECSTBM
            set_scroll_region(ps[0], ps[1]);
            break;
        case seq_key('s'):  // SCOSC
            save_cursor();
            break;
        case seq_key('t'):  // window operations
            window_op(ps);
            break;
        case seq_key('u'):  // SCORC
            restore_cursor();
            break;
        case seq_key('u', '?'):
        case seq_key('u', '>'):
        case seq_key('u', '<'):
        case seq_key('u', '='): kitty_op(ps, prefix); break;
        default:  // unsupported: dropped
            break;
    }
}

void Term::set_mode(const Params& ps, bool dec, bool on) {
    const uint32_t mouse_before = modes_.bits() & kMouseModeBits;
    for (std::size_t i = 0; i < ps.size(); ++i) {
        if (ps.is_sub(i)) continue;
        const uint16_t n = ps[i];
        if (dec) {
            switch (n) {
                case 47: on ? enter_alt_screen(false, false) : leave_alt_screen(false, false); continue;
                case 1047: on ? enter_alt_screen(false, false) : leave_alt_screen(false, true); continue;
                case 1048: on ? save_cursor() : restore_cursor(); continue;
                case 1049: on ? enter_alt_screen(true, true) : leave_alt_screen(true, false); continue;
                case 12: set_cursor_blink(on); continue;
                case 6:  // DECOM homes the cursor
                    modes_.set(Mode::Origin, on);
                    goto_point(0, 0);
                    continue;
                case 3:  // DECCOLM
                    set_column_mode(on);
                    continue;
                default: break;
            }
        }
        if (auto e = find_mode(n, dec)) {
            // The mouse tracking modes are one setting, and so are the 1005,
            // 1006 and 1015 report encodings: setting one replaces the others.
            // Resetting any tracking mode turns tracking off; resetting an
            // encoding other than the one in force changes nothing (xterm).
            constexpr Mode kTracking[] = {Mode::MouseX10, Mode::MouseClick, Mode::MouseDrag, Mode::MouseMotion};
            constexpr Mode kEncoding[] = {Mode::Utf8Mouse, Mode::SgrMouse, Mode::UrxvtMouse};
            const auto exclusive = [&](std::span<const Mode> group, bool clears) {
                if (!clears || std::find(group.begin(), group.end(), e->mode) == group.end()) return;
                for (Mode m : group) modes_.set(m, false);
            };
            exclusive(kTracking, true);
            exclusive(kEncoding, on);
            modes_.set(e->mode, on);
            if (e->mode == Mode::AutoWrap && !on) cursor_.input_needs_wrap = false;
        }
    }
    observe_mouse(mouse_before);
}

void Term::report_mode(uint16_t number, bool dec) {
    // 1 set, 2 reset, 0 not recognised
    int state = 0;
    if (dec && (number == 47 || number == 1047 || number == 1049)) {
        state = alt_active_ ? 1 : 2;
    } else if (dec && number == 1048) {
        // Saving and restoring the cursor is an action, not a state; xterm
        // answers set, whatever came before.
        state = 1;
    } else if (auto e = find_mode(number, dec)) {
        state = modes_.has(e->mode) ? 1 : 2;
    }
    std::string body = std::string(dec ? "?" : "") + std::to_string(number) + ";" + std::to_string(state) + "$y";
    answer(csi_reply(body));
}

void Term::set_protection(uint16_t ps) {
    // DECSCA. Any value, even one it does not know, makes the DEC form the
    // one in force (xterm).
    protection_ = Protection::Dec;
    if (ps == 1)
        cursor_.tmpl.flags |= flags::Protected;
    else if (ps == 0 || ps == 2)
        cursor_.tmpl.flags &= static_cast<uint16_t>(~flags::Protected);
}

void Term::window_op(const Params& ps) {
    switch (ps[0]) {
        case 14: {  // text area size in pixels
            ask_owner(events::TextAreaSizeRequest{[](WindowSize w) {
                return csi_reply("4;" + std::to_string(uint32_t{w.lines} * w.cell_height) + ";" +
                                 std::to_string(uint32_t{w.columns} * w.cell_width) + "t");
            }});
            break;
        }
        case 18:  // text area size in characters
            answer(csi_reply("8;" + std::to_string(grid().lines()) + ";" + std::to_string(grid().columns()) + "t"));
            break;
        // There is one title (no separate icon name), so the second parameter,
        // which picks among them in xterm, picks nothing here.
        case 22:  // push the title
            titles_.push();
            break;
        case 23:  // pop the title
            if (auto title = titles_.pop()) {
                observe_title(*title);
                send(events::Title{std::move(*title)});
            }
            break;
        default: break;
    }
}

void Term::kitty_op(const Params& ps, char prefix) {
    if (!options_.kitty_keyboard) return;
    KittyStack& k = kitty_[alt_active_ ? 1 : 0];
    switch (prefix) {
        case '?':  // query
            answer(csi_reply(std::string("?").append(std::to_string(k.flags())) + "u"));
            break;
        case '>':  // push
            k.push(static_cast<uint8_t>(ps[0] & kitty::All));
            break;
        case '<':  // pop
            k.pop(ps.get(0, 1));
            break;
        case '=':  // set
            k.set(static_cast<uint8_t>(ps[0] & kitty::All), ps.get(1, 1));
            break;
        default: break;
    }
}

}  // namespace vt
