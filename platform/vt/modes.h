#pragma once
// Terminal modes: one table states each mode's number, kind and default;
// set, reset, DECRQM, soft reset and full reset all read it.

#include <array>
#include <cstdint>
#include <optional>

namespace vt {

enum class Mode : uint32_t {
    AppCursor = 1u << 0,         // DECCKM, ?1
    Origin = 1u << 1,            // DECOM, ?6
    AutoWrap = 1u << 2,          // DECAWM, ?7
    CursorBlink = 1u << 3,       // ?12
    ShowCursor = 1u << 4,        // DECTCEM, ?25
    MouseX10 = 1u << 5,          // ?9
    MouseClick = 1u << 6,        // ?1000
    MouseDrag = 1u << 7,         // ?1002
    MouseMotion = 1u << 8,       // ?1003
    FocusInOut = 1u << 9,        // ?1004
    Utf8Mouse = 1u << 10,        // ?1005
    SgrMouse = 1u << 11,         // ?1006
    AlternateScroll = 1u << 12,  // ?1007
    UrxvtMouse = 1u << 13,       // ?1015
    AltScreen = 1u << 14,        // ?47, ?1047, ?1049 (which screen is shown)
    BracketedPaste = 1u << 15,   // ?2004
    Insert = 1u << 16,           // IRM, 4
    LineFeedNewLine = 1u << 17,  // LNM, 20
    AppKeypad = 1u << 18,        // DECKPAM / DECKPNM
    ReverseWrap = 1u << 19,      // ?45
    ColumnMode = 1u << 20,       // DECCOLM, ?3 (clears and homes; the size stays the window's)
    ReverseVideo = 1u << 21,     // DECSCNM, ?5 (recorded only)
    AllowColumnMode = 1u << 22,  // ?40: DECCOLM is honoured only while this is set
    GraphemeCluster = 1u << 23,  // ?2027: clusters of several code points take one width
};

// A set of modes; the owner reads it for key and mouse encoding.
class ModeSet {
public:
    constexpr bool has(Mode m) const { return (bits_ & static_cast<uint32_t>(m)) != 0; }
    constexpr void set(Mode m, bool on) {
        if (on)
            bits_ |= static_cast<uint32_t>(m);
        else
            bits_ &= ~static_cast<uint32_t>(m);
    }
    constexpr uint32_t bits() const { return bits_; }
    friend constexpr bool operator==(ModeSet, ModeSet) = default;

private:
    uint32_t bits_ = 0;
};

// The mouse modes an observer follows: the tracking modes and the report encodings.
inline constexpr uint32_t kMouseModeBits =
    static_cast<uint32_t>(Mode::MouseX10) | static_cast<uint32_t>(Mode::MouseClick) |
    static_cast<uint32_t>(Mode::MouseDrag) | static_cast<uint32_t>(Mode::MouseMotion) |
    static_cast<uint32_t>(Mode::Utf8Mouse) | static_cast<uint32_t>(Mode::SgrMouse) |
    static_cast<uint32_t>(Mode::UrxvtMouse);

struct ModeEntry {
    uint16_t number;
    bool dec;  // DEC private (CSI ?) or ANSI
    Mode mode;
    bool default_on;
};

// Modes with a plain on/off meaning. The alternate-screen switches (47, 1047,
// 1049) act on the screens and are handled beside this table.
inline constexpr std::array<ModeEntry, 22> kModes{{
    {1, true, Mode::AppCursor, false},         {3, true, Mode::ColumnMode, false},
    {5, true, Mode::ReverseVideo, false},      {6, true, Mode::Origin, false},
    {7, true, Mode::AutoWrap, true},           {9, true, Mode::MouseX10, false},
    {12, true, Mode::CursorBlink, false},      {25, true, Mode::ShowCursor, true},
    {45, true, Mode::ReverseWrap, false},      {66, true, Mode::AppKeypad, false},
    {1000, true, Mode::MouseClick, false},     {1002, true, Mode::MouseDrag, false},
    {1003, true, Mode::MouseMotion, false},    {1004, true, Mode::FocusInOut, false},
    {1005, true, Mode::Utf8Mouse, false},      {1006, true, Mode::SgrMouse, false},
    {1007, true, Mode::AlternateScroll, true}, {1015, true, Mode::UrxvtMouse, false},
    {2004, true, Mode::BracketedPaste, false}, {4, false, Mode::Insert, false},
    {40, true, Mode::AllowColumnMode, false},  {2027, true, Mode::GraphemeCluster, false},
}};

inline constexpr std::optional<ModeEntry> find_mode(uint16_t number, bool dec) {
    if (!dec && number == 20) return ModeEntry{20, false, Mode::LineFeedNewLine, false};
    for (const auto& e : kModes)
        if (e.number == number && e.dec == dec) return e;
    return std::nullopt;
}

inline constexpr ModeSet default_modes() {
    ModeSet s;
    for (const auto& e : kModes) s.set(e.mode, e.default_on);
    return s;
}

// The kitty keyboard protocol's progressive-enhancement flags.
namespace kitty {
inline constexpr uint8_t Disambiguate = 1;
inline constexpr uint8_t ReportEventTypes = 2;
inline constexpr uint8_t ReportAlternateKeys = 4;
inline constexpr uint8_t ReportAllKeys = 8;
inline constexpr uint8_t ReportAssociatedText = 16;
inline constexpr uint8_t All = 31;
}  // namespace kitty

}  // namespace vt
