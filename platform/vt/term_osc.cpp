// OSC sequences the engine acts on: titles, colours, hyperlinks, clipboard
// (xterm ctlseqs: "Operating System Commands"), and the prompt regions of the
// semantic prompt marks (OSC 133).

#include <charconv>
#include <cstdio>
#include <string>

#include "common/base64.h"
#include "common/utf8.h"
#include "vt/term.h"

namespace vt {

namespace {

constexpr std::size_t kMaxUriBytes = 2048;

std::string_view next_field(std::string_view& rest) {
    const auto semi = rest.find(';');
    std::string_view field = rest.substr(0, semi);
    rest = semi == std::string_view::npos ? std::string_view{} : rest.substr(semi + 1);
    return field;
}

std::optional<uint32_t> number(std::string_view s) {
    uint32_t v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc{} || p != s.data() + s.size() || s.empty()) return std::nullopt;
    return v;
}

int hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// One channel of 1 to 4 hex digits, scaled to 8 bits.
std::optional<uint8_t> channel(std::string_view s) {
    if (s.empty() || s.size() > 4) return std::nullopt;
    uint32_t v = 0;
    for (char c : s) {
        const int h = hex(c);
        if (h < 0) return std::nullopt;
        v = v * 16 + static_cast<uint32_t>(h);
    }
    const uint32_t max = (1u << (4 * s.size())) - 1;
    return static_cast<uint8_t>((v * 255 + max / 2) / max);
}

// X11 colour specs: rgb:r/g/b (1-4 hex digits each) and #rgb, #rrggbb, #rrrgggbbb, #rrrrggggbbbb.
std::optional<Rgb> parse_color(std::string_view s) {
    if (s.starts_with("rgb:")) {
        s.remove_prefix(4);
        const auto a = s.find('/');
        if (a == std::string_view::npos) return std::nullopt;
        const auto b = s.find('/', a + 1);
        if (b == std::string_view::npos) return std::nullopt;
        auto r = channel(s.substr(0, a));
        auto g = channel(s.substr(a + 1, b - a - 1));
        auto bl = channel(s.substr(b + 1));
        if (!r || !g || !bl) return std::nullopt;
        return Rgb{*r, *g, *bl};
    }
    if (s.starts_with('#')) {
        s.remove_prefix(1);
        if (s.empty() || s.size() % 3 != 0 || s.size() > 12) return std::nullopt;
        const std::size_t n = s.size() / 3;
        auto r = channel(s.substr(0, n));
        auto g = channel(s.substr(n, n));
        auto bl = channel(s.substr(2 * n, n));
        if (!r || !g || !bl) return std::nullopt;
        return Rgb{*r, *g, *bl};
    }
    return std::nullopt;
}

std::string color_reply(std::string_view prefix, Rgb c, bool bel) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "rgb:%02x%02x/%02x%02x/%02x%02x", c.r, c.r, c.g, c.g, c.b, c.b);
    return "\x1b]" + std::string(prefix) + ";" + buf + (bel ? "\a" : "\x1b\\");
}

}  // namespace

void Term::osc_dispatch(std::string_view data, OscEnd end) {
    repeatable_ = false;
    if (end.truncated) {
        // Too long to be anything the engine takes; a link that long still
        // ends the one before it.
        if (data.starts_with("8;")) cursor_.tmpl_extra.hyperlink.reset();
        observe_osc(data, end);
        return;
    }
    const bool bel = end.bel();
    std::string_view rest = data;
    const std::string_view kind = next_field(rest);
    const auto n = number(kind);
    if (!n) {
        observe_osc(data, end);
        return;
    }
    switch (*n) {
        case 0:
        case 2: {
            if (data.size() > Titles::kMaxSequence) {
                observe_osc(data, end);
                return;
            }
            std::string title = titles_.set(rest);
            observe_title(title);
            send(events::Title{std::move(title)});
            break;
        }
        case 4: osc_palette(rest, bel); break;
        case 8: osc_hyperlink(rest); break;
        case 10:
        case 11:
        case 12: osc_color(rest, 256 + (*n - 10), bel, kind); break;
        case 52: osc_clipboard(rest, bel); break;
        case 133:
            osc_prompt_mark(data);
            observe_osc(data, end);
            break;
        case 104: osc_reset_palette(rest); break;
        case 110: colors_.reset(256); break;
        case 111: colors_.reset(257); break;
        case 112: colors_.reset(258); break;
        default:  // the observer's: folder, notifications, prompt marks, agent status and the like
            observe_osc(data, end);
            break;
    }
}

void Term::osc_palette(std::string_view rest, bool bel) {
    // OSC 4 ; index ; spec [; index ; spec ...]
    while (!rest.empty()) {
        const auto index = number(next_field(rest));
        const std::string_view spec = next_field(rest);
        if (!index || *index > 255) return;
        if (spec == "?") {
            const std::string prefix = "4;" + std::to_string(*index);
            ask_owner(events::ColorRequest{*index, [prefix, bel](Rgb c) { return color_reply(prefix, c, bel); }});
        } else if (auto c = parse_color(spec)) {
            colors_.set(*index, *c);
        }
    }
}

void Term::osc_color(std::string_view rest, std::size_t first_index, bool bel, std::string_view) {
    // OSC 10/11/12 ; spec [; spec ...]: further specs set the following entries.
    std::size_t index = first_index;
    while (!rest.empty() && index <= 258) {
        const std::string_view spec = next_field(rest);
        if (spec == "?") {
            const std::string prefix = std::to_string(index - 256 + 10);
            ask_owner(events::ColorRequest{index, [prefix, bel](Rgb c) { return color_reply(prefix, c, bel); }});
        } else if (auto c = parse_color(spec)) {
            colors_.set(index, *c);
        }
        ++index;
    }
}

void Term::osc_reset_palette(std::string_view rest) {
    if (rest.empty()) {
        for (std::size_t i = 0; i < 256; ++i) colors_.reset(i);
        return;
    }
    while (!rest.empty()) {
        if (auto index = number(next_field(rest)); index && *index <= 255) colors_.reset(*index);
    }
}

void Term::osc_hyperlink(std::string_view rest) {
    // OSC 8 ; params ; URI. Params are key=value pairs split by ':'; only id counts.
    const auto semi = rest.find(';');
    if (semi == std::string_view::npos) return;
    std::string_view params = rest.substr(0, semi);
    const std::string_view uri = rest.substr(semi + 1);
    if (uri.empty()) {
        cursor_.tmpl_extra.hyperlink.reset();
        return;
    }
    // Every cell may hold a link of its own, so a link's size multiplies; longer
    // ones are not taken. Such a link still ends the one before it: the text
    // after it is not that link's.
    if (uri.size() > kMaxUriBytes || params.size() > kMaxUriBytes) {
        cursor_.tmpl_extra.hyperlink.reset();
        return;
    }
    std::string id;
    while (!params.empty()) {
        const auto colon = params.find(':');
        const std::string_view kv = params.substr(0, colon);
        if (kv.starts_with("id=")) id = std::string(kv.substr(3));
        params = colon == std::string_view::npos ? std::string_view{} : params.substr(colon + 1);
    }
    cursor_.tmpl_extra.hyperlink = std::make_shared<const Hyperlink>(Hyperlink{std::move(id), std::string(uri)});
}

void Term::osc_prompt_mark(std::string_view data) {
    // "133;" and a letter that stands alone or before ";"; marks longer than
    // the observer takes open nothing either.
    constexpr std::size_t kMaxMark = 4096;
    if (data.size() < 5 || data.size() > kMaxMark || (data.size() > 5 && data[5] != ';')) return;
    using Kind = PromptRegion::Kind;
    PromptRegion& region = cursor_.tmpl_extra.region;
    switch (data[4]) {
        case 'A':
        case 'N': region = PromptRegion{Kind::Prompt, ++prompt_marks_}; break;
        case 'B':
        case 'I':
            // The input follows a prompt; without one there is no region to go on.
            if (region.kind == Kind::Prompt) region = PromptRegion{Kind::Input, command_marks_};
            break;
        case 'C':
        case 'D':
            ++command_marks_;
            region = PromptRegion{};
            break;
        default: break;
    }
}

void Term::osc_clipboard(std::string_view rest, bool bel) {
    // OSC 52 ; targets ; base64 data, or "?" to read
    const auto semi = rest.find(';');
    if (semi == std::string_view::npos) return;
    const std::string_view targets = rest.substr(0, semi);
    const std::string_view data = rest.substr(semi + 1);
    ClipboardType target = ClipboardType::Clipboard;
    for (char c : targets) {
        if (c == 'c') {
            target = ClipboardType::Clipboard;
            break;
        }
        if (c == 'p' || c == 's') {
            target = ClipboardType::Selection;
            break;
        }
    }
    if (data == "?") {
        const std::string prefix = std::string(targets.empty() ? "c" : targets);
        ask_owner(events::ClipboardLoad{target, [prefix, bel](std::string_view text) {
                                            return "\x1b]52;" + prefix + ";" + common::base64::encode(text) +
                                                   (bel ? "\a" : "\x1b\\");
                                        }});
        return;
    }
    if (common::base64::decoded_size_bound(data) > options_.osc52_max_bytes + 2) return;
    auto decoded = common::base64::decode(data);
    if (!decoded || decoded->size() > options_.osc52_max_bytes) return;
    send(events::ClipboardStore{target, common::utf8::lossy(*decoded)});
}

}  // namespace vt
