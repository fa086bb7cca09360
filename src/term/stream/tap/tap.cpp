#include "src/term/stream/tap/tap.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "common/escape.h"
#include "common/percent.h"
#include "common/utf8.h"
#include "src/term/stream/folder.h"
#include "src/term/stream/marks.h"
#include "src/term/stream/status.h"
#include "ui/base/log.h"

namespace nuvoterminal::term::tap {
namespace {

constexpr std::string_view kTarget = "nuvoterminal::term::tap";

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

const std::string& host_name() {
    static const std::string name = [] {
        char buf[256] = {};
        if (::gethostname(buf, sizeof buf - 1) != 0) return std::string();
        std::string n(buf, ::strnlen(buf, sizeof buf));
        return common::utf8::valid(n) ? n : std::string();
    }();
    return name;
}

std::size_t osc_limit(std::string_view start) {
    if (start.starts_with("99;")) return 5124;
    if (start.starts_with("0;") || start.starts_with("2;")) return vt::Titles::kMaxSequence;
    return 4096;
}

Tap::Tap(pty::Sink sink, uint32_t pid) : sink_(std::move(sink)), pid_(pid) {}

// The tap's side of the parser: it looks at ESC c, CSI t, the mouse-mode
// switches and OSC strings, and nothing in between.
struct Tap::Reader {
    static constexpr bool kSkipsText = true;
    Tap& tap;
    void print_ascii(const uint8_t*, std::size_t) {}
    void print(char32_t) {}
    void execute(uint8_t) {}
    void esc_dispatch(uint32_t key) { tap.on_esc(key); }
    void csi_dispatch(const vt::Params& params, uint32_t key) { tap.on_csi(params, key); }
    void osc_dispatch(std::string_view data, vt::OscEnd end) { tap.on_osc(data, end); }
};
std::string_view Tap::feed(std::string_view bytes) {
    static_assert(vt::ParserHandler<Reader> && vt::SkipsText<Reader>);
    const mouse::MouseMode before = modes_.mode();
    Reader reader{*this};
    parser_.advance(reader, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    if (const mouse::MouseMode mode = modes_.mode(); mode != before) {
        ui::log::info(kTarget, "pty {}: mouse {} tracking, {} format", pid_, tracking_name(mode.tracking),
                      format_name(mode.format));
        if (!sink_(mode)) ui::log::debug(kTarget, "pty {}: a mouse mode after its session closed", pid_);
    }
    return prompts_.pass(bytes);
}

void Tap::send(pty::PtyEvent event) {
    if (!sink_(std::move(event))) ui::log::debug(kTarget, "pty {}: an event after its session closed", pid_);
}

void Tap::on_esc(uint32_t key) {
    if (key != vt::seq_key('c')) return;
    modes_.reset();
    report_reset();
}

void Tap::on_csi(const vt::Params& params, uint32_t key) {
    // The engine voids a sequence with a colon or with more parameters than it
    // keeps; so does the tap, so the two never disagree on a title or a mode.
    if (params.has_sub() || params.overflowed()) return;
    switch (key) {
        case vt::seq_key('t'):
            if (params[0] == 22) titles_.push();
            if (params[0] == 23) report_pop();
            break;
        case vt::seq_key('h', '?'): modes_.apply(params, true); break;
        case vt::seq_key('l', '?'): modes_.apply(params, false); break;
        default: break;
    }
}

void Tap::on_osc(std::string_view data, vt::OscEnd end) {
    const std::size_t limit = osc_limit(data);
    if (end.truncated || data.size() > limit) {
        ui::log::warn(kTarget, "pty: an OSC over {} bytes dropped", limit);
        return;
    }
    report_osc(data, end.length);
}

void Tap::report_reset() {
    ui::log::debug(kTarget, "pty {}: a full reset", pid_);
    titles_.reset();
    send(pty::Reset{});
}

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
    if (data.starts_with("0;") || data.starts_with("2;")) {
        send(pty::Title{titles_.set(data.substr(2))});
    }
}

void Tap::folder(std::string_view text) {
    constexpr std::string_view scheme = "file://";
    if (!text.starts_with(scheme)) {
        ui::log::warn(kTarget, "pty: OSC 7 without file:// ({})", common::escaped(text));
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
        ui::log::debug(kTarget, "pty: OSC 7 from host {}, not this one", common::escaped(host));
        return;
    }
    std::string path = common::percent::decoded(rest.substr(slash));
    if (const auto refused = folder::refusal(path)) {
        switch (*refused) {
            case folder::Refusal::NotUtf8: ui::log::warn(kTarget, "pty: OSC 7 path is not UTF-8 after decoding"); break;
            case folder::Refusal::Control: ui::log::warn(kTarget, "pty: OSC 7 path holds a control character"); break;
        }
        return;
    }
    std::filesystem::path folder(path);
    // Shells report their folder at every prompt: only a change is worth a
    // line, and a change of folder is routine.
    if (folder_ != folder) {
        ui::log::debug(kTarget, "pty {}: folder {}", pid_, common::escaped(path));
        folder_ = folder;
    }
    send(pty::Folder{std::move(folder)});
}

Tapped::Tapped(std::unique_ptr<vt::PtySource> pty, pty::Sink sink, uint32_t pid)
    : pty_(std::move(pty)), tap_(std::move(sink), pid), pid_(pid) {}

vt::IoResult Tapped::read(std::span<std::uint8_t> buffer) {
    const std::size_t reserved = tap_.pending() + kSlack;
    const std::size_t room = buffer.size() > reserved ? buffer.size() - reserved : 0;
    if (room < kPerByte) return vt::IoResult{};
    const std::size_t want = room / kPerByte;
    if (scratch_.size() < want) scratch_.resize(want);
    const vt::IoResult got = pty_->read(std::span<std::uint8_t>(scratch_.data(), want));
    if (!got) return got;
    ui::log::trace(kTarget, "pty {}: {} bytes read", pid_, got.bytes);
    const std::string_view bytes(reinterpret_cast<const char*>(scratch_.data()), got.bytes);
    const std::string_view out = tap_.feed(bytes);
    std::memcpy(buffer.data(), out.data(), out.size());
    return vt::IoResult{out.size(), {}};
}

vt::IoResult Tapped::write(std::span<const std::uint8_t> bytes) {
    const vt::IoResult put = pty_->write(bytes);
    if (put) ui::log::trace(kTarget, "pty {}: {} bytes written", pid_, put.bytes);
    return put;
}

}  // namespace nuvoterminal::term::tap
