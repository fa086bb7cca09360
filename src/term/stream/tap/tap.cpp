/*
 * Turns what the engine's parser observes into events for the session's sink. An OSC passes its
 * length check in osc, is told apart by its number in report_osc and leaves through send, while
 * titles and full resets are forwarded directly. Mouse modes take two steps: mouse_modes just
 * stores the latest value in mode_, and parsed compares it with reported_ and sends it when they
 * differ. The bool that osc hands back marks queries, so a new branch in report_osc must choose
 * its return value as well as send its event.
 */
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
#include "src/term/stream/tap/modes.h"
#include "ui/base/log.h"
#include "vt/titles.h"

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
        case mouse::Format::Urxvt: return "urxvt";
    }
    return "?";
}

}  // namespace

// Asks for at most 255 bytes in a zeroed buffer of 256, since gethostname need not terminate a
// name it cuts; strnlen then still finds an end. On failure or ill-formed UTF-8 the name stays
// empty for the life of the process, and folder then takes just an empty host or localhost as
// local.
const std::string& host_name() {
    static const std::string name = [] {
        char buf[256] = {};
        if (::gethostname(buf, sizeof buf - 1) != 0) return std::string();
        std::string n(buf, ::strnlen(buf, sizeof buf));
        return common::utf8::valid(n) ? n : std::string();
    }();
    return name;
}

// The limit counts the number and its semicolon too: of the 5124 bytes for OSC 99, 5121 are left
// after "99;".
std::size_t osc_limit(std::string_view start) {
    if (start.starts_with("99;")) return 5124;
    if (start.starts_with("0;") || start.starts_with("2;")) return vt::Titles::kMaxSequence;
    return 4096;
}

Tap::Tap(pty::Sink sink, uint32_t pid) : sink_(std::move(sink)), pid_(pid) {}

void Tap::send(pty::PtyEvent event) {
    if (!sink_(std::move(event))) ui::log::debug(kTarget, "pty {}: an event after its session closed", pid_);
}

bool Tap::osc(std::string_view data, vt::OscEnd end) {
    const std::size_t limit = osc_limit(data);
    // Both tests are needed: data the engine has already cut can lie within the limit by its size
    // alone.
    if (end.truncated || data.size() > limit) {
        ui::log::limited::warn(kTarget, ui::log::Session{pid_}, "pty: an OSC over {} bytes dropped", limit);
        return false;
    }
    return report_osc(data, end.length);
}

void Tap::title(const std::string& title) { send(pty::Title{title}); }

void Tap::mouse_modes(vt::ModeSet modes) { mode_ = modes::of(modes); }

void Tap::reset() {
    ui::log::debug(kTarget, "pty {}: a full reset", pid_);
    send(pty::Reset{});
}

void Tap::parsed() {
    // A program that turns tracking on and off again within one chunk leaves mode_ equal to
    // reported_, and nothing is sent. Since reported_ is set before the sink is asked, a refused
    // mode is not offered again.
    if (mode_ == reported_) return;
    reported_ = mode_;
    ui::log::limited::info(kTarget, ui::log::Session{pid_}, "pty {}: mouse {} tracking, {} format", pid_,
                           tracking_name(mode_.tracking), format_name(mode_.format));
    if (!sink_(mode_)) ui::log::debug(kTarget, "pty {}: a mouse mode after its session closed", pid_);
}

bool Tap::report_osc(std::string_view data, std::size_t total_length) {
    // A mark that cannot be read falls through to the end: no later prefix matches "133;", so the
    // result is false and no event goes out.
    if (data.size() >= 4 && data.starts_with("133;")) {
        if (auto mark = marks::read(data.substr(4), ui::log::Session{pid_})) {
            ui::log::debug(kTarget, "pty {}: {}", pid_, *mark);
            send(*mark);
            return false;
        }
    }
    if (data.size() > 4 && data.starts_with("7501;")) {
        auto outcome = status::read(data.substr(5), total_length);
        if (!outcome) {
            ui::log::limited::warn(kTarget, ui::log::Session{pid_}, "pty: OSC 7501 dropped: {}", outcome.error());
            return false;
        }
        ui::log::debug(kTarget, "pty {}: {}", pid_, *outcome);
        // Taken before the move below gives the outcome away.
        const bool query = std::holds_alternative<status::Query>(*outcome);
        send(std::move(*outcome));
        return query;
    }
    std::optional<notify::Ask> ask;
    bool asked = false;
    if (data.starts_with("99;")) {
        // OSC 99 is read by a member, unlike 777 and 9 with their free functions, so the requests
        // of one session all go through the same object.
        ask = kitty_.read(data.substr(3), ui::log::Session{pid_});
        asked = true;
    } else if (data.starts_with("777;")) {
        ask = notify::rxvt(data.substr(4), ui::log::Session{pid_});
        asked = true;
    } else if (data.starts_with("9;")) {
        ask = notify::nine(data.substr(2), ui::log::Session{pid_});
        asked = true;
    }
    if (asked) {
        if (!ask) return false;
        ui::log::debug(kTarget, "pty {}: {}", pid_, *ask);
        const bool query = std::holds_alternative<notify::Alive>(*ask) || std::holds_alternative<notify::Query>(*ask);
        send(std::move(*ask));
        return query;
    }
    if (data.starts_with("7;")) folder(data.substr(2));
    return false;
}

void Tap::folder(std::string_view text) {
    constexpr std::string_view scheme = "file://";
    if (!text.starts_with(scheme)) {
        ui::log::limited::warn(kTarget, ui::log::Session{pid_}, "pty: OSC 7 without file:// ({})",
                               common::escaped(text));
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
    // Checked after decoding, because an escape such as %0A becomes a control character only then.
    if (const auto refused = folder::refusal(path)) {
        switch (*refused) {
            case folder::Refusal::NotUtf8:
                ui::log::limited::warn(kTarget, ui::log::Session{pid_}, "pty: OSC 7 path is not UTF-8 after decoding");
                break;
            case folder::Refusal::Control:
                ui::log::limited::warn(kTarget, ui::log::Session{pid_}, "pty: OSC 7 path holds a control character");
                break;
        }
        return;
    }
    std::filesystem::path folder(path);
    // Shells report their folder at every prompt: only a change is worth a
    // line, and a change of folder is routine.
    if (folder_ != folder) {
        ui::log::debug(kTarget, "pty {}: folder {}", pid_, common::escaped(path));
        // Copied, not moved, as the event below still needs the folder. That event goes out even
        // when the folder is unchanged.
        folder_ = folder;
    }
    send(pty::Folder{std::move(folder)});
}

}  // namespace nuvoterminal::term::tap
