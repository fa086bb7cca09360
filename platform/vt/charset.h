#pragma once
// Character sets designated to G0..G3 (SCS) and the mapping of DEC special
// graphics (line drawing) onto Unicode.

#include <array>
#include <cstdint>

namespace vt {

enum class Charset : uint8_t { Ascii, DecSpecialGraphics, British };

// Translation of 0x5F..0x7E in DEC special graphics.
inline constexpr std::array<char32_t, 32> kDecSpecial{
    U'\u00A0', U'◆', U'▒', U'␉', U'␌', U'␍', U'␊', U'°', U'±', U'␤', U'␋', U'┘', U'┐', U'┌', U'└', U'┼',
    U'⎺',      U'⎻', U'─', U'⎼', U'⎽', U'├', U'┤', U'┴', U'┬', U'│', U'≤', U'≥', U'π', U'≠', U'£', U'·'};

inline constexpr char32_t translate(Charset cs, char32_t c) {
    switch (cs) {
        case Charset::Ascii: return c;
        case Charset::DecSpecialGraphics: return c >= 0x5F && c <= 0x7E ? kDecSpecial[c - 0x5F] : c;
        case Charset::British: return c == U'#' ? U'£' : c;
    }
    return c;
}

struct Charsets {
    std::array<Charset, 4> g{Charset::Ascii, Charset::Ascii, Charset::Ascii, Charset::Ascii};
    uint8_t gl = 0;  // the set invoked into GL (SI: G0, SO: G1)
    Charset active() const { return g[gl]; }
    friend constexpr bool operator==(const Charsets&, const Charsets&) = default;
};

}  // namespace vt
