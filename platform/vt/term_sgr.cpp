// SGR: character attributes and colours, with both the ';' and the ':'
// forms of extended colours and underline styles.

#include "vt/term.h"

namespace vt {

namespace {

// Extended colour starting at parameter i (the 38/48/58 itself). Returns the
// colour, if any, and sets `used` to the number of parameters consumed after i.
std::optional<Color> extended_color(const Params& ps, std::size_t i, std::size_t& used) {
    // Sub-parameters after i decide the form: 38:5:196 gives subs 2, 38;5;196 gives 0.
    const std::size_t subs = ps.subs_after(i);
    if (subs > 0) {
        // Colon form: 38:5:n, 38:2:r:g:b or 38:2:cs:r:g:b (colour space id ignored).
        used = subs;
        const uint16_t kind = ps[i + 1];
        // Parameters are 16 bits wide, so they are clamped before the cast: 256 becomes 255
        // instead of wrapping to 0.
        if (kind == 5 && subs >= 2) return Color::indexed(static_cast<uint8_t>(std::min<uint16_t>(ps[i + 2], 255)));
        if (kind == 2 && subs >= 4) {
            // 38:2:10:20:30 has four sub-parameters and red at i + 2; 38:2:0:10:20:30 has five, so
            // red moves to i + 3.
            const std::size_t base = subs >= 5 ? i + 3 : i + 2;
            auto ch = [&](std::size_t k) { return static_cast<uint8_t>(std::min<uint16_t>(ps[k], 255)); };
            return Color::rgb(Rgb{ch(base), ch(base + 1), ch(base + 2)});
        }
        // With `used` already set, the caller skips the whole colon group, keeps the old colour
        // and goes on with the next parameter.
        return std::nullopt;
    }
    // Semicolon form: 38;5;n or 38;2;r;g;b.
    const uint16_t kind = ps[i + 1];
    if (kind == 5 && i + 2 < ps.size()) {
        used = 2;
        return Color::indexed(static_cast<uint8_t>(std::min<uint16_t>(ps[i + 2], 255)));
    }
    if (kind == 2 && i + 4 < ps.size()) {
        // For 38;2;10;20;30;1 with i at 0, the caller moves i to 4 and its loop to 5, so the 1 is
        // read as bold.
        used = 4;
        auto ch = [&](std::size_t k) { return static_cast<uint8_t>(std::min<uint16_t>(ps[k], 255)); };
        return Color::rgb(Rgb{ch(i + 2), ch(i + 3), ch(i + 4)});
    }
    // Also reached for an unknown kind. 38;2;10;4 gives used 3 at i = 0, which ends the caller's
    // loop; otherwise the left-over 4 would be taken as underline.
    used = ps.size() - i - 1;  // malformed: the rest of the sequence is dropped
    return std::nullopt;
}

// Clears the underline flags first, so that styles replace one another instead of adding up. Style
// 0 leaves none, and an unknown one, as in 4:9, falls back to the plain underline.
void set_underline(Cell& tmpl, uint16_t style) {
    tmpl.flags &= static_cast<uint16_t>(~flags::AllUnderlines);
    switch (style) {
        case 0: break;
        case 2: tmpl.flags |= flags::DoubleUnderline; break;
        case 3: tmpl.flags |= flags::Undercurl; break;
        case 4: tmpl.flags |= flags::DottedUnderline; break;
        case 5: tmpl.flags |= flags::DashedUnderline; break;
        default: tmpl.flags |= flags::Underline; break;
    }
}

}  // namespace

// Applies the parameters from left to right to the cursor's template cell, so later ones override
// earlier ones. A case that has advanced i past its own arguments leaves by `continue`; the others
// break to the sub-parameter skip at the end of the loop.
void Term::sgr(const Params& ps) {
    Cell& t = cursor_.tmpl;
    auto on = [&](uint16_t f) { t.flags |= f; };
    auto off = [&](uint16_t f) { t.flags &= static_cast<uint16_t>(~f); };
    for (std::size_t i = 0; i < ps.size(); ++i) {
        const uint16_t p = ps[i];
        switch (p) {
            case 0: {
                // Protection is no SGR attribute: it stays (xterm).
                const uint16_t kept = t.flags & flags::Protected;
                t = Cell{};
                t.flags = kept;
                // The underline colour is held outside the cell, so assigning Cell{} does not
                // clear it.
                cursor_.tmpl_extra.underline_color.reset();
                break;
            }
            case 1: on(flags::Bold); break;
            case 2: on(flags::Dim); break;
            case 3: on(flags::Italic); break;
            case 4:
                if (ps.is_sub(i + 1)) {
                    set_underline(t, ps[i + 1]);
                    i += ps.subs_after(i);
                    continue;
                }
                set_underline(t, 1);
                break;
            case 7: on(flags::Inverse); break;
            case 8: on(flags::Hidden); break;
            case 9: on(flags::Strikeout); break;
            case 21: set_underline(t, 2); break;
            case 22: off(flags::Bold | flags::Dim); break;
            case 23: off(flags::Italic); break;
            case 24: off(flags::AllUnderlines); break;
            case 27: off(flags::Inverse); break;
            case 28: off(flags::Hidden); break;
            case 29: off(flags::Strikeout); break;
            case 38:
            case 48:
            case 58: {
                std::size_t used = 0;
                auto c = extended_color(ps, i, used);
                if (c) {
                    if (p == 38)
                        t.fg = *c;
                    else if (p == 48)
                        t.bg = *c;
                    else
                        cursor_.tmpl_extra.underline_color = *c;
                }
                i += used;
                continue;
            }
            case 39: t.fg = NamedColor::Foreground; break;
            case 49: t.bg = NamedColor::Background; break;
            case 59: cursor_.tmpl_extra.underline_color.reset(); break;
            default:
                // 31 maps to 1 and 97 to 15, the bright colours following the eight normal ones. A
                // number in none of these ranges changes nothing.
                if (p >= 30 && p <= 37)
                    t.fg = static_cast<NamedColor>(p - 30);
                else if (p >= 40 && p <= 47)
                    t.bg = static_cast<NamedColor>(p - 40);
                else if (p >= 90 && p <= 97)
                    t.fg = static_cast<NamedColor>(p - 90 + 8);
                else if (p >= 100 && p <= 107)
                    t.bg = static_cast<NamedColor>(p - 100 + 8);
                break;
        }
        // Sub-parameters of anything else are skipped with it.
        i += ps.subs_after(i);
    }
}

}  // namespace vt
