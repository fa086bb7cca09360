/*
 * Watches a session's raw bytes as they are read and reports titles, folders, prompt marks,
 * notification requests, agent status, full resets and mouse modes to the sink. Tapped::read pulls
 * bytes from the wrapped source, puts them through Tap::feed and hands on what feed returns, which
 * may differ in length. Inside feed, scan follows OSC, title-stack and reset sequences, and modes_
 * and prompts_ then go over the same bytes. Parser state lives in members between calls, so a
 * sequence split over two reads is still recognised.
 */
#include "src/term/tap.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "common/utf8.h"
#include "src/term/marks.h"
#include "src/term/status.h"
#include "ui/app/log.h"

namespace nuvoterminal::term::tap {
namespace {

constexpr std::string_view kTarget = "nuvoterminal::term::tap";

constexpr char kEsc = 0x1B;
constexpr char kBel = 0x07;
constexpr char kCan = 0x18;
constexpr char kSub = 0x1A;

bool hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// Expects a character that hex accepts; the last line takes whatever is left to be A to F.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

// An escape that is cut short or has a non-hex digit is copied as it stands, so decoding cannot
// fail: "%2F" gives 2 * 16 + 15 = 47, a slash, while "a%2" stays "a%2". The result may be
// ill-formed UTF-8, which the caller has to check.
std::string percent_decoded(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && hex(s[i + 1]) && hex(s[i + 2])) {
            out += static_cast<char>(hex_value(s[i + 1]) * 16 + hex_value(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

std::string_view tracking_name(mouse::Tracking t) {
    switch (t) {
        case mouse::Tracking::Off: return "off";
        case mouse::Tracking::X10: return "x10";
        case mouse::Tracking::Normal: return "normal";
        case mouse::Tracking::Button: return "button";
        case mouse::Tracking::Any: return "any";
    }
    return "?";
}

std::string_view format_name(mouse::Format f) {
    switch (f) {
        case mouse::Format::X10: return "x10";
        case mouse::Format::Utf8: return "utf8";
        case mouse::Format::Sgr: return "sgr";
    }
    return "?";
}

}  // namespace

// The static is filled on the first call and later calls return the same string. An empty result
// means the name could not be read or was not UTF-8; folder tests for that before it compares
// hosts.
const std::string& host_name() {
    static const std::string name = [] {
        char buf[256] = {};
        if (::gethostname(buf, sizeof buf - 1) != 0) return std::string();
        std::string n(buf, ::strnlen(buf, sizeof buf));
        return common::utf8::valid(n) ? n : std::string();
    }();
    return name;
}

// The prefix decides, so scan can ask while the string is still growing: by the time any limit is
// near, the number at its start is complete.
std::size_t osc_limit(std::string_view start) {
    if (start.starts_with("99;")) return 5124;
    if (start.starts_with("0;") || start.starts_with("2;")) return 65536;
    return 4096;
}

Tap::Tap(pty::Sink sink, uint32_t pid) : sink_(std::move(sink)), pid_(pid) {}

// One chunk's events keep a fixed order: those from scan come first, then at most one mouse mode,
// however often the chunk switched it. The bytes returned are those prompts_ lets through, not
// necessarily the ones passed in.
std::string_view Tap::feed(std::string_view bytes) {
    scan(bytes);
    if (auto mode = modes_.feed(bytes)) {
        ui::log::info(kTarget, "pty {}: mouse {} tracking, {} format", pid_, tracking_name(mode->tracking),
                      format_name(mode->format));
        if (!sink_(*mode)) ui::log::debug(kTarget, "pty {}: a mouse mode after its session closed", pid_);
    }
    return prompts_.pass(bytes);
}

void Tap::send(pty::PtyEvent event) {
    if (!sink_(std::move(event))) ui::log::debug(kTarget, "pty {}: an event after its session closed", pid_);
}

void Tap::scan(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char b = bytes[i];
        const auto c = static_cast<unsigned char>(b);
        switch (state_) {
            case State::Ground: {
                // Plain text is skipped in one jump to the next ESC. The loop's own increment then
                // steps past it, so the next byte is read in the Escape state.
                const void* esc = std::memchr(bytes.data() + i, kEsc, bytes.size() - i);
                if (!esc) return;
                i = static_cast<std::size_t>(static_cast<const char*>(esc) - bytes.data());
                state_ = State::Escape;
                break;
            }
            case State::Escape:
                if (b == '[') {
                    // A sequence without digits counts as one parameter of 0. An empty
                    // first_param_ means something else: a sequence that must not act on the title
                    // stack.
                    first_param_ = 0;
                    param_count_ = 1;
                    state_ = State::Csi;
                } else if (b == ']') {
                    osc_.clear();
                    // Starts at 2 for the ESC and the bracket. With "9;hi" and a BEL the total
                    // reported is 2 + 4 + 1 = 7 bytes.
                    osc_count_ = 2;
                    overflow_ = false;
                    state_ = State::Osc;
                } else if (b == 'c') {
                    report_reset();
                    state_ = State::Ground;
                } else if (b == kCan || b == kSub || (c >= 0x20 && c <= 0x7E)) {
                    state_ = State::Ground;
                }
                break;
            case State::Osc:
                if (b == kBel || b == kCan || b == kSub) {
                    finish_osc(1);
                    state_ = State::Ground;
                } else if (b == kEsc) {
                    // The string ends at the ESC, counted as the two bytes of ESC and backslash.
                    // The Escape state then takes the backslash back to Ground, or starts a new
                    // sequence if another byte follows.
                    finish_osc(2);
                    state_ = State::Escape;
                } else {
                    // Counts control characters too, though they are not kept, so the total is the
                    // length on the wire and can exceed the size of osc_.
                    ++osc_count_;
                    if (c >= 0x20) {
                        if (osc_.size() >= 2 && osc_.size() >= osc_limit(osc_)) {
                            // The rest is still consumed up to the terminator, so the tail of a
                            // dropped OSC is not taken for plain text. A string of exactly the
                            // limit passes; one more byte sets the flag.
                            overflow_ = true;
                        } else {
                            osc_ += b;
                        }
                    }
                }
                break;
            case State::Csi:
                if (b == kCan || b == kSub) {
                    state_ = State::Ground;
                } else if (b == kEsc) {
                    state_ = State::Escape;
                } else if (c < 0x20 || c >= 0x7F) {
                    // C0 controls run inside a CSI without ending it.
                } else if (b >= '0' && b <= '9') {
                    // Digits count for the first parameter alone, as it selects the operation:
                    // "23;0t" is a pop whatever follows the 23. The value sticks at UINT32_MAX,
                    // since wrapping could turn a huge number into 22 or 23.
                    if (param_count_ == 1 && first_param_) {
                        const uint64_t next = uint64_t{*first_param_} * 10 + static_cast<uint32_t>(b - '0');
                        first_param_ = next > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(next);
                    }
                } else if (b == ':' || b == ';') {
                    // Stops at the maximum: a wrap to 0 would slip under kMaxCsiParams again.
                    if (param_count_ < UINT32_MAX) ++param_count_;
                } else if (b == 't') {
                    if (first_param_ && param_count_ <= kMaxCsiParams) {
                        if (*first_param_ == 22) titles_.push();
                        if (*first_param_ == 23) report_pop();
                    }
                    state_ = State::Ground;
                } else if (c <= 0x3F) {
                    // A private marker or an intermediate byte makes this a different sequence.
                    // With first_param_ empty, later digits are ignored and "?22t" does not push a
                    // title.
                    first_param_.reset();
                } else {
                    state_ = State::Ground;
                }
                break;
        }
    }
}

// Both ways out clear the buffer and the flag, so one oversized OSC does not affect the next. The
// limit in the warning is worked out from osc_, hence before the clear.
void Tap::finish_osc(std::size_t terminator_length) {
    if (overflow_) {
        ui::log::warn(kTarget, "pty: an OSC over {} bytes dropped", osc_limit(osc_));
    } else {
        report_osc(osc_, osc_count_ + terminator_length);
    }
    osc_.clear();
    overflow_ = false;
}

void Tap::report_reset() {
    ui::log::debug(kTarget, "pty {}: a full reset", pid_);
    titles_.reset();
    send(pty::Reset{});
}

// A pop that yields no title sends nothing, so the title last reported stands.
void Tap::report_pop() {
    if (auto title = titles_.pop()) send(pty::Title{std::move(*title)});
}

void Tap::report_osc(std::string_view data, std::size_t total_length) {
    if (data.size() >= 4 && data.starts_with("133;")) {
        if (auto mark = marks::read(data.substr(4))) {
            ui::log::debug(kTarget, "pty {}: {}", pid_, *mark);
            send(*mark);
            return;
        }
    }
    if (data.size() > 4 && data.starts_with("7501;")) {
        auto outcome = status::read(data.substr(5), total_length);
        if (outcome) {
            ui::log::debug(kTarget, "pty {}: {}", pid_, *outcome);
            send(std::move(*outcome));
        } else {
            ui::log::warn(kTarget, "pty: OSC 7501 dropped: {}", outcome.error());
        }
        return;
    }
    std::optional<notify::Ask> ask;
    bool asked = false;
    if (data.starts_with("99;")) {
        ask = kitty_.read(data.substr(3));
        asked = true;
    } else if (data.starts_with("777;")) {
        ask = notify::rxvt(data.substr(4));
        asked = true;
    } else if (data.starts_with("9;")) {
        ask = notify::nine(data.substr(2));
        asked = true;
    }
    if (asked) {
        if (ask) {
            ui::log::debug(kTarget, "pty {}: {}", pid_, *ask);
            send(std::move(*ask));
        }
        return;
    }
    if (data.starts_with("7;")) {
        folder(data.substr(2));
        return;
    }
    // The title sent is what titles_ returns from set, not the raw data, so the view and the stack
    // work from the same text.
    if (data.starts_with("0;") || data.starts_with("2;")) {
        send(pty::Title{titles_.set(data.substr(2))});
    }
}

void Tap::folder(std::string_view text) {
    constexpr std::string_view scheme = "file://";
    if (!text.starts_with(scheme)) {
        ui::log::warn(kTarget, "pty: OSC 7 without file:// ({})", common::utf8::lossy(text));
        return;
    }
    const std::string_view rest = text.substr(scheme.size());
    const std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return;
    const std::string_view host = rest.substr(0, slash);
    // Only this machine's folders: a path on another host means nothing here.
    const bool local = host.empty() || common::utf8::equal_ascii_nocase(host, "localhost") ||
                       (!host_name().empty() && common::utf8::equal_ascii_nocase(host, host_name()));
    if (!local) {
        ui::log::debug(kTarget, "pty: OSC 7 from host {}, not this one", common::utf8::lossy(host));
        return;
    }
    std::string path = percent_decoded(rest.substr(slash));
    if (!common::utf8::valid(path)) {
        ui::log::warn(kTarget, "pty: OSC 7 path is not UTF-8 after decoding");
        return;
    }
    std::filesystem::path folder(path);
    // The event at the end goes out for a repeated folder too; this test just picks the log level
    // and refreshes folder_.
    if (folder_ != folder) {
        ui::log::info(kTarget, "pty {}: folder {}", pid_, path);
        folder_ = folder;
    } else {
        ui::log::debug(kTarget, "pty {}: folder {} again", pid_, path);
    }
    send(pty::Folder{std::move(folder)});
}

Tapped::Tapped(std::unique_ptr<vt::PtySource> pty, pty::Sink sink, uint32_t pid)
    : pty_(std::move(pty)), tap_(std::move(sink), pid) {}

vt::IoResult Tapped::read(std::span<std::uint8_t> buffer) {
    const std::size_t reserved = tap_.pending() + kSlack;
    // The copy at the end relies on this budget: space for pending bytes and the slack is set
    // aside, and the remainder is divided by kPerByte, as feed can return more bytes than it was
    // given. A change to how much prompts_ may add has to be matched in these constants.
    const std::size_t room = buffer.size() > reserved ? buffer.size() - reserved : 0;
    // Anything less would make want 0 and ask the source for an empty read.
    if (room < kPerByte) return vt::IoResult{};
    const std::size_t want = room / kPerByte;
    // Grows and never shrinks, so repeated reads reuse the same memory.
    if (scratch_.size() < want) scratch_.resize(want);
    const vt::IoResult got = pty_->read(std::span<std::uint8_t>(scratch_.data(), want));
    if (!got) return got;
    const std::string_view bytes(reinterpret_cast<const char*>(scratch_.data()), got.bytes);
    const std::string_view out = tap_.feed(bytes);
    std::memcpy(buffer.data(), out.data(), out.size());
    // The length is that of the filtered output, not got.bytes.
    return vt::IoResult{out.size(), {}};
}

}  // namespace nuvoterminal::term::tap
