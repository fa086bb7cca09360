/*
 * Builds the list of built-in colour schemes and answers lookups in it. `all` keeps one list, made
 * by `build` on first use: the kit palettes go through `from_kit` and the bundled texts through
 * `parse`, which relies on `hex` and `read_index`. The parsers hand their errors back, and `build`
 * turns an error into a program stop, so a list that exists is complete.
 */
#include "src/themes/builtin/themes.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <utility>

#include <fmt/format.h>

#include "common/utf8.h"
#include "components/theme/color.h"
#include "components/theme/palette.h"
#include "src/themes/builtin/texts.h"
#include "ui/base/fatal.h"

namespace nuvoterminal::themes {

namespace {

using nuvo_component::theme::palette::Palette;

// The result is a view into the argument and lives no longer than its text. Text of spaces alone
// comes back empty.
std::string_view trim(std::string_view s) {
    while (!s.empty() && common::utf8::is_ascii_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && common::utf8::is_ascii_space(s.back())) s.remove_suffix(1);
    return s;
}

// Reads an unsigned decimal number the way the standard number readers do: an
// optional "+" and then digits only; the messages are theirs.
ui::Result<uint64_t> read_index(std::string_view text) {
    if (text.empty()) return ui::fail("cannot parse integer from empty string");
    std::string_view digits = text;
    // One sign is dropped: "+7" reads as 7, while "++7" fails on the second sign and a lone "+" on
    // the empty check.
    if (digits.front() == '+') digits.remove_prefix(1);
    if (digits.empty()) return ui::fail("invalid digit found in string");
    uint64_t value = 0;
    // Digits are checked before the conversion, so an overlong number with a stray letter is
    // reported as an invalid digit, not as too large.
    for (char c : digits) {
        if (c < '0' || c > '9') return ui::fail("invalid digit found in string");
    }
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec == std::errc::result_out_of_range) return ui::fail("number too large to fit in target type");
    if (ec != std::errc() || end != digits.data() + digits.size()) return ui::fail("invalid digit found in string");
    return value;
}

ui::Error caused(std::string message, const ui::Error& cause) { return cause.context(std::move(message)); }

Scheme from_kit(std::string id, std::string name, const Palette& p) {
    Scheme s;
    s.id = std::move(id);
    s.name = std::move(name);
    s.background = p.background;
    s.foreground = p.text;
    s.cursor = p.accent;
    s.cursor_text = p.background;
    s.selection_background = p.accent_soft;
    s.palette = p.ansi;
    // Kit schemes have no colour of their own for selected text, while `parse` insists on one, so
    // readers must allow for the empty case.
    s.selection_foreground = std::nullopt;
    s.from_kit = true;
    return s;
}

}  // namespace

std::vector<Scheme> build(const TextLookup& text_of) {
    std::vector<Scheme> out;
    out.reserve(2 + texts::kBundled.size());
    out.push_back(from_kit("nuvo-dark", "Nuvo Dark", Palette::dark(false)));
    out.push_back(from_kit("nuvo-light", "Nuvo Light", Palette::light(false)));
    for (const auto& row : texts::kBundled) {
        // The text only has to last until `parse` returns, as the scheme holds its own strings and
        // colours.
        auto text = text_of(row.id);
        if (!text) ui::fatal(fmt::format("bundled theme {}: {}", row.id, text.error().alternate()));
        auto scheme = parse(row.id, row.name, *text);
        if (!scheme) ui::fatal(fmt::format("bundled theme {}: {}", row.id, scheme.error().alternate()));
        out.push_back(std::move(*scheme));
    }
    return out;
}

const std::vector<Scheme>& all() {
    static const std::vector<Scheme> list = build(texts::text);
    return list;
}

bool known(std::string_view id) {
    const auto& list = all();
    return std::any_of(list.begin(), list.end(), [id](const Scheme& s) { return s.id == id; });
}

ui::Result<ui::Hsla> hex(std::string_view text) {
    // The length test comes first, so front() is not called on an empty string, and it leaves
    // exactly six digits for the loop.
    if (text.size() != 7 || text.front() != '#') return ui::fail("`{}` is not #rrggbb", text);
    uint32_t value = 0;
    for (char c : text.substr(1)) {
        uint32_t digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<uint32_t>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<uint32_t>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<uint32_t>(c - 'A' + 10);
        } else {
            return ui::fail(caused(fmt::format("`{}`", text), ui::Error("invalid digit found in string")));
        }
        // Each digit shifts the earlier ones up by four bits: "1a" gives 1, then 1 * 16 + 10 = 26.
        // Six digits fill 24 bits, so the value cannot overflow.
        value = value * 16 + digit;
    }
    return nuvo_component::theme::hex_rgb(value);
}

// Reads all lines first and fills the scheme afterwards, so the lines may come in any order. A
// line that is not blank needs an `=` and a valid colour even when its key is unknown; such a key
// is then ignored.
ui::Result<Scheme> parse(std::string_view id, std::string_view name, std::string_view text) {
    std::array<std::optional<ui::Hsla>, 16> palette;
    std::vector<std::pair<std::string_view, ui::Hsla>> pairs;

    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view raw = text.substr(0, end);
        // The last line may lack a newline. It needs its own case because npos + 1 wraps to 0,
        // which would read the same text again forever.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        const std::string_view line = trim(raw);
        if (line.empty()) continue;

        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) return ui::fail("no `=` in `{}`", line);
        const std::string_view key = trim(line.substr(0, eq));
        const std::string_view value = trim(line.substr(eq + 1));

        if (key == "palette") {
            // The line was split at its first `=`, so "palette = 4=#1a2b3c" arrives here as
            // "4=#1a2b3c" and is split once more into slot and colour.
            const std::size_t inner = value.find('=');
            if (inner == std::string_view::npos) return ui::fail("no index in `{}`", line);
            auto index = read_index(trim(value.substr(0, inner)));
            if (!index) return ui::fail(caused(fmt::format("`{}`", line), index.error()));
            // Must stay ahead of the write to the 16 slots below. A repeated index is accepted,
            // and its last line wins.
            if (*index >= 16) return ui::fail("palette index {} past 15", *index);
            auto colour = hex(trim(value.substr(inner + 1)));
            if (!colour) return ui::fail(colour.error());
            palette[*index] = *colour;
            continue;
        }
        auto colour = hex(value);
        if (!colour) return ui::fail(colour.error());
        pairs.emplace_back(key, *colour);
    }

    Scheme s;
    s.id = std::string(id);
    s.name = std::string(name);
    for (std::size_t i = 0; i < palette.size(); ++i) {
        // All 16 slots are required; the error names the lowest one that is missing.
        if (!palette[i]) return ui::fail("no palette {}", i);
        s.palette[i] = *palette[i];
    }
    auto lookup = [&pairs](std::string_view key) -> std::optional<ui::Hsla> {
        // The first match is returned, so of a repeated key the first line counts, unlike a
        // repeated palette index.
        for (const auto& [k, v] : pairs) {
            if (k == key) return v;
        }
        return std::nullopt;
    };
    struct Wanted {
        std::string_view key;
        ui::Hsla Scheme::*field;
    };
    static constexpr Wanted kWanted[] = {
        {"background", &Scheme::background},
        {"foreground", &Scheme::foreground},
        {"cursor-color", &Scheme::cursor},
        {"cursor-text", &Scheme::cursor_text},
        {"selection-background", &Scheme::selection_background},
    };
    for (const auto& w : kWanted) {
        auto colour = lookup(w.key);
        if (!colour) return ui::fail("no `{}`", w.key);
        s.*w.field = *colour;
    }
    // Handled apart from kWanted because the field is an optional, which a pointer to an Hsla
    // member cannot address.
    auto selection_foreground = lookup("selection-foreground");
    if (!selection_foreground) return ui::fail("no `{}`", "selection-foreground");
    s.selection_foreground = *selection_foreground;
    s.from_kit = false;
    return s;
}

}  // namespace nuvoterminal::themes
