/*
 * Rewrites a program's output as it streams past: OSC 133 shell marks become OSC 8 hyperlinks
 * whose ids carry a region kind and number, so the cells written after a mark carry its region.
 * pass drives a state machine: Ground copies text, escape takes what follows an ESC, and osc
 * gathers a sequence until end swaps it through replace or sends it on as it came. State, held
 * bytes, region and the program's own link outlive a call, so a sequence may be split between two
 * calls.
 */
#include "src/term/stream/prompts.h"

#include <fmt/format.h>

#include "common/utf8.h"

namespace nuvoterminal::term::prompts {
namespace {

constexpr char kEsc = 0x1B;
constexpr char kBel = 0x07;
constexpr char kCan = 0x18;
constexpr char kSub = 0x1A;
constexpr char kDel = 0x7F;

unsigned char u(char c) { return static_cast<unsigned char>(c); }

}  // namespace

// With number 3 the id is DEL and "3" for a prompt, DEL and "3i" for an input, so the two
// numberings cannot collide.
std::string link(Region kind, uint32_t number, std::string_view uri) {
    std::string out = fmt::format("\x1b]8;id={}{}{};", kDel, number, kind == Region::Input ? "i" : "");
    out += uri;
    out += kBel;
    return out;
}

// The result views out_, so it holds only until the next call.
std::string_view Prompts::pass(std::string_view bytes) {
    out_.clear();
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char b = bytes[i];
        switch (state_) {
            case State::Ground: {
                // Plain text runs straight through up to the next ESC.
                const std::size_t esc = bytes.find(kEsc, i);
                const std::size_t stop = esc == std::string_view::npos ? bytes.size() : esc;
                out_.append(bytes.substr(i, stop - i));
                if (esc == std::string_view::npos) return out_;
                // The loop's ++i then steps to the byte after the ESC.
                i = esc;
                pending_.assign(1, kEsc);
                state_ = State::EscHeld;
                break;
            }
            case State::EscHeld:
            case State::EscWritten: escape(b); break;
            case State::OscHeld:
            case State::OscPassing: osc(b); break;
        }
    }
    return out_;
}

void Prompts::escape(char b) {
    const unsigned char c = u(b);
    // Other control characters go out at once, ahead of a held ESC, and leave the escape open.
    if (c < 0x20 && b != kCan && b != kSub && b != kEsc) {
        out_ += b;
        return;
    }
    if (b == kEsc) {
        out_ += pending_;
        pending_.assign(1, kEsc);
        state_ = State::EscHeld;
        return;
    }
    if (b == ']') {
        // When the ESC has gone out already, pending_ holds just the "]" and replace must leave
        // off its own ESC.
        esc_written_ = state_ == State::EscWritten;
        pending_ += b;
        osc_.clear();
        overflow_ = false;
        state_ = State::OscHeld;
        return;
    }
    // ESC c is a full reset, which ends the region and the link.
    if (b == 'c') {
        region_ = Region::None;
        link_.reset();
    }
    out_ += pending_;
    out_ += b;
    pending_.clear();
    // DEL and bytes from 0x80 up leave the escape open, now with its ESC written.
    state_ = c >= 0x7F ? State::EscWritten : State::Ground;
}

bool Prompts::agrees(std::string_view prefix) const {
    // Only the shared length counts, so an unfinished copy can agree: "13" fits "133;", "12" does
    // not.
    const std::size_t n = std::min(prefix.size(), osc_.size());
    return std::string_view(osc_).substr(0, n) == prefix.substr(0, n);
}

void Prompts::osc(char b) {
    if (b == kBel || b == kCan || b == kSub) {
        end(true, b);
        state_ = State::Ground;
        return;
    }
    if (b == kEsc) {
        if (end(false, 0)) {
            pending_.assign(1, kEsc);
            state_ = State::EscHeld;
        } else {
            out_ += kEsc;
            state_ = State::EscWritten;
        }
        return;
    }
    if (state_ == State::OscHeld) {
        if (pending_.size() >= kHeldLimit) overflow_ = true;
        pending_ += b;
    } else {
        out_ += b;
    }
    // Control characters stay in the bytes passed on but not in the copy that end reads.
    if (u(b) >= 0x20) {
        if (osc_.size() < kCopyLimit) {
            osc_ += b;
        } else {
            overflow_ = true;
        }
    }
    if (state_ == State::OscHeld) {
        // Bytes are held only while they can still become a mark, or a link inside a region; the
        // rest is released and streams through.
        const bool keep = !overflow_ && (agrees("133;") || (region_ != Region::None && agrees("8;")));
        if (!keep) {
            out_ += pending_;
            pending_.clear();
            state_ = State::OscPassing;
        }
    }
}

void Prompts::finish_plain(bool has_terminator, char terminator) {
    out_ += pending_;
    pending_.clear();
    if (has_terminator) out_ += terminator;
}

bool Prompts::replace(const std::string& replacement, bool has_terminator, char terminator) {
    if (state_ != State::OscHeld) {
        finish_plain(has_terminator, terminator);
        return false;
    }
    pending_.clear();
    out_.append(esc_written_ ? std::string_view(replacement).substr(1) : std::string_view(replacement));
    // The replacement brings its own BEL, so only a CAN or SUB is passed on.
    if (has_terminator && (terminator == kCan || terminator == kSub)) out_ += terminator;
    return true;
}

bool Prompts::end(bool has_terminator, char terminator) {
    const std::string_view copy = osc_;
    const std::string uri = link_.value_or(std::string(1, kDel));
    if (!overflow_ && copy.size() >= 5 && copy.starts_with("133;") && copy[4] >= 'A' && copy[4] <= 'N' &&
        (copy.size() == 5 || copy[5] == ';')) {
        switch (copy[4]) {
            case 'C':
            case 'D': {
                // C and D both count, even outside a region, where the break sends the mark on
                // unchanged.
                ++command_counter_;
                if (region_ == Region::None) break;
                region_ = Region::None;
                std::string r = "\x1b]8;;";
                // Brings back the program's own link, or closes the region's when there is none.
                if (link_) r += *link_;
                r += kBel;
                return replace(r, has_terminator, terminator);
            }
            case 'B':
            case 'I':
                if (region_ == Region::None || region_ == Region::Input) break;
                region_ = Region::Input;
                id_ = command_counter_;
                return replace(link(Region::Input, id_, uri), has_terminator, terminator);
            case 'A':
            case 'N':
                ++prompt_counter_;
                id_ = prompt_counter_;
                region_ = Region::Prompt;
                return replace(link(Region::Prompt, id_, uri), has_terminator, terminator);
            default: break;
        }
    } else if (!overflow_ && copy.starts_with("8;")) {
        // In "8;id=a;u" the second semicolon is at 6, so the target is "u". The link is kept
        // outside regions too, so a later mark can carry it.
        const std::size_t second = copy.find(';', 2);
        const std::string_view target = second == std::string_view::npos ? std::string_view{} : copy.substr(second + 1);
        if (target.find(';') != std::string_view::npos || (!target.empty() && common::utf8::valid(target))) {
            link_ = std::string(target);
        } else {
            link_.reset();
        }
        if (region_ != Region::None) {
            // The program's target goes out under the region's id in place of its own, so linked
            // cells still tell their region.
            return replace(link(region_, id_, link_.value_or(std::string(1, kDel))), has_terminator, terminator);
        }
    }
    finish_plain(has_terminator, terminator);
    return false;
}

}  // namespace nuvoterminal::term::prompts
