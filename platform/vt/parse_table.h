#pragma once
// The transition table of the escape-sequence parser: the DEC VT500 state
// machine (vt100.net's diagram), built at compile time from per-state range
// rules. Departures from the diagram, each on purpose:
// - C1 bytes 0x80..0x9F are not controls: the stream is UTF-8, where they are
//   continuation bytes. Nor are C1 code points decoded from UTF-8 (xterm's
//   ctlseqs: controls are processed once, before decoding); the parser drops
//   them. Programs write the 7-bit forms (ESC [, ESC ]) instead.
// - In ground, bytes from 0x80 up go to the UTF-8 decoder.
// - A colon inside CSI parameters separates sub-parameters (SGR 38:2::r:g:b, 4:3).
// - OSC strings keep bytes 0x7F and from 0x80 up (UTF-8 titles, DEL link ids).
// - CAN and SUB cancel an OSC string: it is dropped undispatched (xterm).
// - An ESC ends an OSC string only as ST, with a backslash after it; before
//   any other byte the string is dropped undispatched and the ESC begins the
//   next sequence (xterm). The parser holds the string over that one byte.

#include <array>
#include <cstdint>

namespace vt::parse {

enum class State : uint8_t {
    Ground,
    Escape,
    EscapeIntermediate,
    CsiEntry,
    CsiParam,
    CsiIntermediate,
    CsiIgnore,
    DcsEntry,
    DcsParam,
    DcsIntermediate,
    DcsPassthrough,
    DcsIgnore,
    OscString,
    SosPmApcString,
    Count,
};

enum class Action : uint8_t {
    None,
    Ignore,
    Print,        // printable ASCII in ground (the bulk path normally takes these)
    Execute,      // C0 control
    Collect,      // intermediate byte 0x20..0x2F
    Prefix,       // private marker 0x3C..0x3F at the start of CSI/DCS parameters
    Param,        // decimal digit
    ParamSep,     // ';'
    SubParamSep,  // ':'
    EscDispatch,
    CsiDispatch,
    OscPut,
    Utf8,  // a byte >= 0x80 in ground
};

struct Transition {
    State next = State::Ground;
    Action action = Action::None;
};

inline constexpr int kStates = static_cast<int>(State::Count);

using Table = std::array<std::array<Transition, 256>, kStates>;

namespace detail {

struct Builder {
    Table table{};
    std::array<std::array<uint8_t, 256>, kStates> set_count{};

    constexpr void range(State s, int lo, int hi, State next, Action a) {
        for (int b = lo; b <= hi; ++b) {
            auto& c = set_count[static_cast<int>(s)][b];
            if (c != 0) throw "parse table: a (state, byte) pair is set twice";
            c = 1;
            table[static_cast<int>(s)][b] = Transition{next, a};
        }
    }
    constexpr void single(State s, int b, State next, Action a) { range(s, b, b, next, a); }
    // Keep the state, do the action.
    constexpr void event(State s, int lo, int hi, Action a) { range(s, lo, hi, s, a); }

    // Transitions valid from every state.
    constexpr void anywhere(State s) {
        single(s, 0x18, State::Ground, Action::Execute);
        single(s, 0x1A, State::Ground, Action::Execute);
        single(s, 0x1B, State::Escape, Action::None);
    }
    // C0 controls other than CAN, SUB and ESC.
    constexpr void c0(State s, Action a) {
        event(s, 0x00, 0x17, a);
        event(s, 0x19, 0x19, a);
        event(s, 0x1C, 0x1F, a);
    }
};

}  // namespace detail

consteval Table build_table() {
    using enum State;
    detail::Builder b;

    b.anywhere(Ground);
    b.c0(Ground, Action::Execute);
    b.event(Ground, 0x20, 0x7E, Action::Print);
    b.event(Ground, 0x7F, 0x7F, Action::Ignore);
    b.event(Ground, 0x80, 0xFF, Action::Utf8);

    b.anywhere(Escape);
    b.c0(Escape, Action::Execute);
    b.range(Escape, 0x20, 0x2F, EscapeIntermediate, Action::Collect);
    b.range(Escape, 0x30, 0x4F, Ground, Action::EscDispatch);
    b.single(Escape, 0x50, DcsEntry, Action::None);
    b.range(Escape, 0x51, 0x57, Ground, Action::EscDispatch);
    b.single(Escape, 0x58, SosPmApcString, Action::None);
    b.range(Escape, 0x59, 0x5A, Ground, Action::EscDispatch);
    b.single(Escape, 0x5B, CsiEntry, Action::None);
    b.single(Escape, 0x5C, Ground, Action::EscDispatch);
    b.single(Escape, 0x5D, OscString, Action::None);
    b.range(Escape, 0x5E, 0x5F, SosPmApcString, Action::None);
    b.range(Escape, 0x60, 0x7E, Ground, Action::EscDispatch);
    b.event(Escape, 0x7F, 0xFF, Action::Ignore);

    b.anywhere(EscapeIntermediate);
    b.c0(EscapeIntermediate, Action::Execute);
    b.event(EscapeIntermediate, 0x20, 0x2F, Action::Collect);
    b.range(EscapeIntermediate, 0x30, 0x7E, Ground, Action::EscDispatch);
    b.event(EscapeIntermediate, 0x7F, 0xFF, Action::Ignore);

    b.anywhere(CsiEntry);
    b.c0(CsiEntry, Action::Execute);
    b.range(CsiEntry, 0x20, 0x2F, CsiIntermediate, Action::Collect);
    b.range(CsiEntry, 0x30, 0x39, CsiParam, Action::Param);
    b.single(CsiEntry, 0x3A, CsiParam, Action::SubParamSep);
    b.single(CsiEntry, 0x3B, CsiParam, Action::ParamSep);
    b.range(CsiEntry, 0x3C, 0x3F, CsiParam, Action::Prefix);
    b.range(CsiEntry, 0x40, 0x7E, Ground, Action::CsiDispatch);
    b.event(CsiEntry, 0x7F, 0xFF, Action::Ignore);

    b.anywhere(CsiParam);
    b.c0(CsiParam, Action::Execute);
    b.range(CsiParam, 0x20, 0x2F, CsiIntermediate, Action::Collect);
    b.event(CsiParam, 0x30, 0x39, Action::Param);
    b.event(CsiParam, 0x3A, 0x3A, Action::SubParamSep);
    b.event(CsiParam, 0x3B, 0x3B, Action::ParamSep);
    b.range(CsiParam, 0x3C, 0x3F, CsiIgnore, Action::None);
    b.range(CsiParam, 0x40, 0x7E, Ground, Action::CsiDispatch);
    b.event(CsiParam, 0x7F, 0xFF, Action::Ignore);

    b.anywhere(CsiIntermediate);
    b.c0(CsiIntermediate, Action::Execute);
    b.event(CsiIntermediate, 0x20, 0x2F, Action::Collect);
    b.range(CsiIntermediate, 0x30, 0x3F, CsiIgnore, Action::None);
    b.range(CsiIntermediate, 0x40, 0x7E, Ground, Action::CsiDispatch);
    b.event(CsiIntermediate, 0x7F, 0xFF, Action::Ignore);

    b.anywhere(CsiIgnore);
    b.c0(CsiIgnore, Action::Execute);
    b.event(CsiIgnore, 0x20, 0x3F, Action::Ignore);
    b.range(CsiIgnore, 0x40, 0x7E, Ground, Action::None);
    b.event(CsiIgnore, 0x7F, 0xFF, Action::Ignore);

    b.anywhere(DcsEntry);
    b.c0(DcsEntry, Action::Ignore);
    b.range(DcsEntry, 0x20, 0x2F, DcsIntermediate, Action::Collect);
    b.range(DcsEntry, 0x30, 0x39, DcsParam, Action::Param);
    b.single(DcsEntry, 0x3A, DcsIgnore, Action::None);
    b.single(DcsEntry, 0x3B, DcsParam, Action::ParamSep);
    b.range(DcsEntry, 0x3C, 0x3F, DcsParam, Action::Prefix);
    b.range(DcsEntry, 0x40, 0x7E, DcsPassthrough, Action::None);
    b.event(DcsEntry, 0x7F, 0xFF, Action::Ignore);

    b.anywhere(DcsParam);
    b.c0(DcsParam, Action::Ignore);
    b.range(DcsParam, 0x20, 0x2F, DcsIntermediate, Action::Collect);
    b.event(DcsParam, 0x30, 0x39, Action::Param);
    b.single(DcsParam, 0x3A, DcsIgnore, Action::None);
    b.event(DcsParam, 0x3B, 0x3B, Action::ParamSep);
    b.range(DcsParam, 0x3C, 0x3F, DcsIgnore, Action::None);
    b.range(DcsParam, 0x40, 0x7E, DcsPassthrough, Action::None);
    b.event(DcsParam, 0x7F, 0xFF, Action::Ignore);

    b.anywhere(DcsIntermediate);
    b.c0(DcsIntermediate, Action::Ignore);
    b.event(DcsIntermediate, 0x20, 0x2F, Action::Collect);
    b.range(DcsIntermediate, 0x30, 0x3F, DcsIgnore, Action::None);
    b.range(DcsIntermediate, 0x40, 0x7E, DcsPassthrough, Action::None);
    b.event(DcsIntermediate, 0x7F, 0xFF, Action::Ignore);

    // No device control string is acted on; their data is consumed up to ST.
    b.anywhere(DcsPassthrough);
    b.c0(DcsPassthrough, Action::Ignore);
    b.event(DcsPassthrough, 0x20, 0xFF, Action::Ignore);

    b.anywhere(DcsIgnore);
    b.c0(DcsIgnore, Action::Ignore);
    b.event(DcsIgnore, 0x20, 0xFF, Action::Ignore);

    b.anywhere(OscString);
    b.event(OscString, 0x00, 0x06, Action::Ignore);
    b.single(OscString, 0x07, Ground, Action::None);
    b.event(OscString, 0x08, 0x17, Action::Ignore);
    b.event(OscString, 0x19, 0x19, Action::Ignore);
    b.event(OscString, 0x1C, 0x1F, Action::Ignore);
    b.event(OscString, 0x20, 0xFF, Action::OscPut);

    b.anywhere(SosPmApcString);
    b.c0(SosPmApcString, Action::Ignore);
    b.event(SosPmApcString, 0x20, 0xFF, Action::Ignore);

    for (const auto& row : b.set_count)
        for (auto c : row)
            if (c != 1) throw "parse table: a (state, byte) pair is not set";
    return b.table;
}

inline constexpr Table kTable = build_table();

}  // namespace vt::parse
