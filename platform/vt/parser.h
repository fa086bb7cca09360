#pragma once
// The escape-sequence parser. It knows only bytes: it turns them into calls on
// a handler (print, execute, ESC/CSI/OSC dispatch) and holds no terminal state.

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "common/utf8.h"
#include "vt/parse_table.h"

namespace vt {

// CSI parameters. Values saturate at 65535 (xterm's own bound), so a huge
// number can neither overflow nor turn negative.
class Params {
public:
    // Real programs stay far below this (a dense SGR line with colon
    // sub-parameters needs about 20); further parameters are dropped.
    static constexpr std::size_t kMax = 32;
    static constexpr uint16_t kMaxValue = 65535;

    std::size_t size() const { return count_; }
    uint16_t operator[](std::size_t i) const { return i < count_ ? values_[i] : 0; }
    // Parameter i, or `fallback` when it is absent or zero.
    uint16_t get(std::size_t i, uint16_t fallback) const {
        uint16_t v = (*this)[i];
        return v == 0 ? fallback : v;
    }
    // Parameter i was introduced by ':' (a sub-parameter of the one before).
    bool is_sub(std::size_t i) const { return i < count_ && (sub_mask_ >> i & 1) != 0; }
    // Some parameter was introduced by ':'.
    bool has_sub() const { return sub_mask_ != 0; }
    // More parameters came than are kept.
    bool overflowed() const { return overflowed_; }
    // Number of sub-parameters following parameter i.
    std::size_t subs_after(std::size_t i) const {
        std::size_t n = 0;
        while (is_sub(i + 1 + n)) ++n;
        return n;
    }

    void clear() {
        count_ = 0;
        current_ = 0;
        current_sub_ = false;
        sub_mask_ = 0;
        overflowed_ = false;
    }
    void digit(uint8_t d) { current_ = static_cast<uint16_t>(std::min<uint32_t>(current_ * 10u + d, kMaxValue)); }
    void finish(bool next_is_sub) {
        if (count_ < kMax) {
            values_[count_] = current_;
            if (current_sub_) sub_mask_ |= uint64_t{1} << count_;
            ++count_;
        } else {
            overflowed_ = true;
        }
        current_ = 0;
        current_sub_ = next_is_sub;
    }

private:
    uint16_t values_[kMax]{};
    uint64_t sub_mask_ = 0;
    std::size_t count_ = 0;
    uint16_t current_ = 0;
    bool current_sub_ = false;
    bool overflowed_ = false;
};

// A control function's selector packed in one integer: the private marker,
// the intermediate byte and the final byte. Dispatchers switch on it.
constexpr uint32_t seq_key(char final, char prefix = 0, char intermediate = 0) {
    return static_cast<uint32_t>(static_cast<uint8_t>(prefix)) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(intermediate)) << 8 | static_cast<uint8_t>(final);
}

// How an OSC string ended.
struct OscEnd {
    uint8_t terminator = 0x07;  // BEL, or the ESC that begins ST
    // Bytes of the whole sequence: ESC ], every byte after it (controls that
    // were not kept included) and the terminator, an ESC counting as the two
    // bytes of ST.
    std::size_t length = 0;
    // The data went past Parser::kMaxOsc: what is given is only its start.
    bool truncated = false;
    constexpr bool bel() const { return terminator == 0x07; }
};

template <class H>
concept ParserHandler = requires(H h, const uint8_t* p, std::size_t n, char32_t c, uint8_t b, const Params& ps,
                                 uint32_t key, std::string_view s, OscEnd end) {
    h.print_ascii(p, n);  // a run of bytes 0x20..0x7E
    h.print(c);           // one decoded character (never a C0 or C1 code point)
    h.execute(b);         // a C0 control
    h.esc_dispatch(key);
    h.csi_dispatch(ps, key);
    h.osc_dispatch(s, end);  // the OSC's data and how it ended
};

// A handler that acts on sequences alone, never on text or C0 controls, may
// say so; the parser then passes over everything between sequences at once.
template <class H>
concept SkipsText = H::kSkipsText;

// End of the run of printable ASCII (0x20..0x7E) that starts at `p`. Eight
// bytes at a time: a word passes when no byte is below 0x20 and none is
// above 0x7E (both tests are exact for presence), then bytewise.
inline const uint8_t* scan_printable(const uint8_t* p, const uint8_t* end) {
    constexpr uint64_t kOnes = 0x0101010101010101ULL;
    constexpr uint64_t kHigh = 0x8080808080808080ULL;
    while (end - p >= 8) {
        uint64_t v;
        std::memcpy(&v, p, 8);
        const uint64_t below = (v - kOnes * 0x20) & ~v & kHigh;
        const uint64_t above = ((v + kOnes) | v) & kHigh;
        if ((below | above) != 0) break;
        p += 8;
    }
    while (p < end && static_cast<uint8_t>(*p - 0x20) < 0x5F) ++p;
    return p;
}

class Parser {
public:
    // Longest OSC string kept; of a longer one only this much reaches the
    // handler, marked truncated. The bound leaves room for a base64 OSC 52
    // payload of the default size.
    static constexpr std::size_t kMaxOsc = (1u << 20) * 4 / 3 + 64;

    template <ParserHandler H>
    void advance(H& h, std::span<const uint8_t> bytes);

    parse::State state() const { return state_; }
    void reset() { *this = Parser{}; }

private:
    template <ParserHandler H>
    void step(H& h, uint8_t b);
    void enter(parse::State next);
    template <ParserHandler H>
    void utf8(H& h, uint8_t b);
    template <ParserHandler H>
    void emit_char(H& h, char32_t c);
    template <ParserHandler H>
    void finish_osc(H& h, uint8_t terminator);
    void drop_osc();

    void collect(uint8_t b) {
        if (intermediate_ == 0)
            intermediate_ = static_cast<char>(b);
        else
            too_many_intermediates_ = true;
    }

    parse::State state_ = parse::State::Ground;
    Params params_;
    char prefix_ = 0;
    char intermediate_ = 0;
    bool too_many_intermediates_ = false;
    std::string osc_;
    std::size_t osc_length_ = 0;
    bool osc_overflow_ = false;
    // The OSC string met an ESC; the byte after it tells ST from a new sequence.
    bool osc_awaits_st_ = false;
    common::utf8::Decoder utf8_;
};

template <ParserHandler H>
void Parser::advance(H& h, std::span<const uint8_t> bytes) {
    const uint8_t* p = bytes.data();
    const uint8_t* end = p + bytes.size();
    while (p < end) {
        if constexpr (SkipsText<H>) {
            if (state_ == parse::State::Ground) {
                // Only an ESC can begin what the handler looks at. A character
                // cut short by it would only have shown as U+FFFD.
                utf8_.reset();
                const void* esc = std::memchr(p, 0x1B, static_cast<std::size_t>(end - p));
                if (esc == nullptr) return;
                p = static_cast<const uint8_t*>(esc);
            }
        }
        if (state_ == parse::State::Ground && !utf8_.pending()) {
            uint8_t b = *p;
            if (b >= 0xC2) {
                // A whole well-formed UTF-8 character in the buffer skips the state
                // machine; anything else takes the byte-by-byte path below.
                char32_t c;
                if (const uint8_t* q = common::utf8::decode_whole(p, end, c)) {
                    p = q;
                    emit_char(h, c);
                    continue;
                }
            } else if (b >= 0x20 && b < 0x7F) {
                // Bulk path: hand a whole run of printable ASCII over in one call.
                const uint8_t* q = scan_printable(p, end);
                h.print_ascii(p, static_cast<std::size_t>(q - p));
                p = q;
                continue;
            }
            ++p;
            if (b < 0x20) {
                if (b != 0x1B) {
                    h.execute(b);
                } else if (p < end && *p == '[') {
                    // ESC [ is by far the most common sequence start.
                    ++p;
                    enter(parse::State::CsiEntry);
                } else {
                    enter(parse::State::Escape);
                }
                continue;
            }
            step(h, b);
            continue;
        }
        if (state_ == parse::State::OscString) {
            // An OSC string's data (every byte from 0x20 up) is taken in one
            // piece up to the control that ends it.
            const uint8_t* q = p;
            while (q < end && *q >= 0x20) ++q;
            if (q != p) {
                const auto n = static_cast<std::size_t>(q - p);
                const std::size_t room = kMaxOsc - std::min(kMaxOsc, osc_.size());
                if (n > room) osc_overflow_ = true;
                osc_.append(reinterpret_cast<const char*>(p), std::min(n, room));
                osc_length_ += n;
                p = q;
                continue;
            }
        }
        if (state_ == parse::State::CsiEntry || state_ == parse::State::CsiParam) {
            // Parameter digits and ';' make up most of a CSI; take them without the table.
            while (p < end) {
                const uint8_t b = *p;
                if (static_cast<uint8_t>(b - '0') < 10)
                    params_.digit(static_cast<uint8_t>(b - '0'));
                else if (b == ';')
                    params_.finish(false);
                else
                    break;
                state_ = parse::State::CsiParam;
                ++p;
            }
            if (p == end) break;
            const uint8_t b = *p;
            if (b >= 0x40 && b <= 0x7E) {
                // The final byte, as the table would dispatch it.
                ++p;
                params_.finish(false);
                state_ = parse::State::Ground;
                if (!too_many_intermediates_)
                    h.csi_dispatch(params_, seq_key(static_cast<char>(b), prefix_, intermediate_));
                continue;
            }
        }
        step(h, *p++);
    }
}

template <ParserHandler H>
void Parser::step(H& h, uint8_t b) {
    using parse::Action;
    if (utf8_.pending()) {
        utf8(h, b);
        return;
    }
    if (osc_awaits_st_) {
        // An ESC ended an OSC string: with a backslash it was ST and the string
        // takes effect; any other byte broke the terminator off, and as in
        // xterm the string is dropped whole and the ESC begins what follows.
        osc_awaits_st_ = false;
        if (b == '\\')
            finish_osc(h, 0x1B);
        else
            drop_osc();
    }
    const parse::Transition t = parse::kTable[static_cast<int>(state_)][b];
    // The exit action of an OSC string (dispatch) comes before the transition's
    // own. CAN and SUB cancel the string instead, as in xterm: it does nothing.
    if (state_ == parse::State::OscString) {
        if (t.next == state_) {
            ++osc_length_;
        } else if (b == 0x18 || b == 0x1A) {
            drop_osc();
        } else if (b == 0x1B) {
            osc_awaits_st_ = true;
        } else {
            finish_osc(h, b);
        }
    }
    switch (t.action) {
        case Action::None:
        case Action::Ignore: break;
        case Action::Print: h.print_ascii(&b, 1); break;
        case Action::Execute: h.execute(b); break;
        case Action::Collect: collect(b); break;
        case Action::Prefix:
            if (prefix_ == 0)
                prefix_ = static_cast<char>(b);
            else
                too_many_intermediates_ = true;
            break;
        case Action::Param: params_.digit(static_cast<uint8_t>(b - '0')); break;
        case Action::ParamSep: params_.finish(false); break;
        case Action::SubParamSep: params_.finish(true); break;
        case Action::EscDispatch:
            if (!too_many_intermediates_) h.esc_dispatch(seq_key(static_cast<char>(b), 0, intermediate_));
            break;
        case Action::CsiDispatch:
            params_.finish(false);
            if (!too_many_intermediates_)
                h.csi_dispatch(params_, seq_key(static_cast<char>(b), prefix_, intermediate_));
            break;
        case Action::OscPut:
            if (osc_.size() < kMaxOsc)
                osc_.push_back(static_cast<char>(b));
            else
                osc_overflow_ = true;
            break;
        case Action::Utf8: utf8(h, b); return;
    }
    if (t.next != state_) enter(t.next);
}

inline void Parser::enter(parse::State next) {
    using parse::State;
    state_ = next;
    switch (next) {
        case State::OscString: osc_length_ = 2; break;
        case State::Escape:
        case State::CsiEntry:
        case State::DcsEntry:
            params_.clear();
            prefix_ = 0;
            intermediate_ = 0;
            too_many_intermediates_ = false;
            break;
        default: break;
    }
}

template <ParserHandler H>
void Parser::finish_osc(H& h, uint8_t terminator) {
    const OscEnd end{terminator, osc_length_ + (terminator == 0x1B ? 2u : 1u), osc_overflow_};
    h.osc_dispatch(std::string_view(osc_), end);
    drop_osc();
}

inline void Parser::drop_osc() {
    osc_.clear();
    // A hostile OSC can leave a large buffer behind; give it back.
    if (osc_.capacity() > 4096) osc_.shrink_to_fit();
    osc_overflow_ = false;
}

template <ParserHandler H>
void Parser::utf8(H& h, uint8_t b) {
    using Step = common::utf8::Decoder::Step;
    char32_t c = 0;
    switch (utf8_.feed(b, c)) {
        case Step::More: break;
        case Step::Char:
        case Step::Invalid: emit_char(h, c); break;
        case Step::Reread:
            // The sequence broke off: one replacement character, and the byte is
            // read again on its own.
            emit_char(h, c);
            step(h, b);
            break;
    }
}

template <ParserHandler H>
void Parser::emit_char(H& h, char32_t c) {
    // A C1 code point decoded from UTF-8 is no control: controls are bytes,
    // and in a UTF-8 stream the bytes 0x80..0x9F are continuation bytes. Nor
    // is it a graphic character, so it shows nothing.
    if (c >= 0x80 && c <= 0x9F) return;
    h.print(c);
}

}  // namespace vt
