/*
 * Tracks the mouse tracking level and report format by following private CSI sequences in the byte
 * stream. feed walks the bytes through a small state machine that gathers parameters after "ESC [
 * ?" and calls apply at a final h or l. State, parameters and mode persist between calls, so a
 * switch may be split across chunks.
 */
#include "src/term/tap/modes.h"

namespace nuvoterminal::term::tap::modes {
namespace {

constexpr char kEsc = 0x1B;
constexpr char kCan = 0x18;
constexpr char kSub = 0x1A;

}  // namespace

std::optional<mouse::MouseMode> Modes::feed(std::string_view bytes) {
    // Compared at the end, so a mode set and unset within the same bytes yields nullopt.
    const mouse::MouseMode before = mode_;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char b = bytes[i];
        const auto c = static_cast<unsigned char>(b);
        if (state_ == State::Ground) {
            const std::size_t esc = bytes.find(kEsc, i);
            if (esc == std::string_view::npos) break;
            i = esc;
            state_ = State::Escape;
            continue;
        }
        if (b == kCan || b == kSub) {
            state_ = State::Ground;
            continue;
        }
        if (b == kEsc) {
            state_ = State::Escape;
            continue;
        }
        // Control characters and bytes from 0x7F up are passed over without ending the sequence.
        if (c < 0x20 || c >= 0x7F) continue;
        switch (state_) {
            case State::Ground: break;
            case State::Escape:
                if (b == '[') {
                    state_ = State::CsiEntry;
                } else {
                    if (b == 'c') mode_ = mouse::MouseMode{};
                    state_ = State::Ground;
                }
                break;
            case State::CsiEntry:
                if (b == '?') {
                    params_[0] = 0;
                    count_ = 1;
                    sub_ = false;
                    state_ = State::Params;
                } else {
                    state_ = State::Ground;
                }
                break;
            case State::Params:
                if (b >= '0' && b <= '9') {
                    // Digits after a colon are dropped and their slot stays 0, which matches no
                    // mode: "?1000:1006h" sets tracking but not the format.
                    if (!sub_) {
                        uint32_t& p = params_[count_ - 1];
                        const uint64_t next = uint64_t{p} * 10 + static_cast<uint32_t>(b - '0');
                        // Held at the maximum because a wrap could hit a real mode: 4294968296
                        // would become 1000.
                        p = next > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(next);
                    }
                } else if (b == ':' || b == ';') {
                    // Keeps count_ - 1 inside params_. The whole sequence is given up, earlier
                    // parameters included, since apply runs at the final byte.
                    if (count_ >= kMaxParams) {
                        state_ = State::Ground;
                    } else if (b == ':') {
                        ++count_;
                        params_[count_ - 1] = 0;
                        sub_ = true;
                    } else {
                        ++count_;
                        params_[count_ - 1] = 0;
                        sub_ = false;
                    }
                } else if (b == 'h' || b == 'l') {
                    apply(b == 'h');
                    state_ = State::Ground;
                } else {
                    state_ = State::Ground;
                }
                break;
        }
    }
    if (mode_ != before) return mode_;
    return std::nullopt;
}

// Parameters act from left to right, so "?1000;1003h" ends with Any. Resetting any tracking mode
// turns tracking off, whichever one was active: 1003 set and then 1000 reset leaves Off. The
// formats fall back to X10 in the same way.
void Modes::apply(bool set) {
    using mouse::Format;
    using mouse::Tracking;
    for (std::size_t i = 0; i < count_; ++i) {
        switch (params_[i]) {
            case 9: mode_.tracking = set ? Tracking::X10 : Tracking::Off; break;
            case 1000: mode_.tracking = set ? Tracking::Normal : Tracking::Off; break;
            case 1002: mode_.tracking = set ? Tracking::Button : Tracking::Off; break;
            case 1003: mode_.tracking = set ? Tracking::Any : Tracking::Off; break;
            case 1005: mode_.format = set ? Format::Utf8 : Format::X10; break;
            case 1006: mode_.format = set ? Format::Sgr : Format::X10; break;
            default: break;
        }
    }
}

}  // namespace nuvoterminal::term::tap::modes
