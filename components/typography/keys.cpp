/*
 * Turns written keystrokes into the labels a platform's users expect. Text goes through
 * `keystroke`, which settles the `secondary` modifier and parses, then through `keystroke_labels`,
 * which lists the modifiers and the key; `spelled` joins those labels into plain text. Parsing and
 * labelling should be given the same platform, because `secondary` is already resolved once a
 * keystroke is parsed.
 */
#include "components/typography/keys.h"

#include <array>

#include <fmt/format.h>

#include "components/typography/words.h"
#include "ui/base/fatal.h"

namespace nuvo_component::typography::keys {

namespace {

// `name` is compared exactly, case included, with the parsed key's name; the other two are what is
// shown on macOS and elsewhere.
struct KeyRow {
    std::string_view name;
    std::string_view mac;
    std::string_view other;
};

constexpr std::array<KeyRow, 14> kKeys = {{
    // Arrows are words off macOS, as the other desktops' programs write them ("Super+Up").
    {"up", "↑", "Up"},
    {"down", "↓", "Down"},
    {"left", "←", "Left"},
    {"right", "→", "Right"},
    {"home", "Home", "Home"},
    {"end", "End", "End"},
    {"pageup", "PgUp", "PgUp"},
    {"pagedown", "PgDn", "PgDn"},
    {"space", "Space", "Space"},
    {"tab", "⇥", "Tab"},
    {"enter", "↩", "Enter"},
    {"escape", "⎋", "Esc"},
    {"delete", "⌦", "Del"},
    {"backspace", "⌫", "Backspace"},
}};

std::string_view platform_key(theme::Platform platform) {
    switch (platform) {
        case theme::Platform::MacOs: return "⌘";
        case theme::Platform::Windows: return "Win";
        case theme::Platform::Other: return "Super";
    }
    // Reached only by a value outside the enumerators.
    return "Super";
}

}  // namespace

// Splits at the dashes and joins again, so `secondary` is replaced only as a whole part:
// "secondary-shift-p" becomes "cmd-shift-p" on macOS and "ctrl-shift-p" elsewhere. Empty parts are
// kept, so "ctrl--" reaches the parser unchanged.
ui::Keystroke keystroke(std::string_view text, theme::Platform platform) {
    std::string resolved;
    size_t start = 0;
    for (;;) {
        size_t dash = text.find('-', start);
        std::string_view part =
            text.substr(start, dash == std::string_view::npos ? std::string_view::npos : dash - start);
        if (part == "secondary") part = platform == theme::Platform::MacOs ? "cmd" : "ctrl";
        resolved += part;
        if (dash == std::string_view::npos) break;
        resolved += '-';
        start = dash + 1;
    }
    auto parsed = ui::Keystroke::parse(resolved);
    if (!parsed) {
        // The message quotes the text as the caller wrote it, before `secondary` was resolved,
        // with quotes and backslashes escaped.
        std::string quoted = "\"";
        for (char c : text) {
            if (c == '"' || c == '\\') quoted += '\\';
            quoted += c;
        }
        quoted += '"';
        // Doesn't return, so the dereference below has a value.
        ui::fatal(fmt::format("bad keystroke {}: {}", quoted, parsed.error().message()));
    }
    return *parsed;
}

// Modifiers come out in this fixed order whatever order the text had, so "shift-ctrl-c" is
// labelled Ctrl, Shift, C. The key is last and present even without modifiers.
std::vector<std::string> keystroke_labels(const ui::Keystroke& k, theme::Platform platform) {
    std::vector<std::string> out;
    const bool mac = platform == theme::Platform::MacOs;
    if (k.modifiers.control) out.emplace_back(mac ? "⌃" : "Ctrl");
    if (k.modifiers.alt) out.emplace_back(mac ? "⌥" : "Alt");
    if (k.modifiers.shift) out.emplace_back(mac ? "⇧" : "Shift");
    if (k.modifiers.platform) out.emplace_back(platform_key(platform));
    if (k.modifiers.function) out.emplace_back(mac ? "fn" : "Fn");
    out.push_back(key_label(k.key, platform));
    return out;
}

// Keystrokes are parted by a blank, labels by "+" except on macOS: "ctrl-k ctrl-s" reads "Ctrl+K
// Ctrl+S", or "⌃K ⌃S" there.
std::string spelled(std::span<const ui::Keystroke> keystrokes, theme::Platform platform) {
    std::string out;
    for (const ui::Keystroke& k : keystrokes) {
        if (!out.empty()) out += ' ';
        const std::vector<std::string> labels = keystroke_labels(k, platform);
        for (size_t i = 0; i < labels.size(); ++i) {
            if (i > 0 && platform != theme::Platform::MacOs) out += '+';
            out += labels[i];
        }
    }
    return out;
}

std::string spelled(std::string_view text, theme::Platform platform) {
    std::vector<ui::Keystroke> keystrokes;
    // A piece that doesn't parse stops the program, so the text must be well formed.
    for (const std::string& piece : words::split_white(text)) keystrokes.push_back(keystroke(piece, platform));
    return spelled(keystrokes, platform);
}

std::string key_label(std::string_view name, theme::Platform platform) {
    for (const KeyRow& row : kKeys) {
        if (row.name == name) return std::string(platform == theme::Platform::MacOs ? row.mac : row.other);
    }
    // Names outside the table, such as letters, are their own label in upper case: "c" gives "C".
    return words::upper(name);
}

}  // namespace nuvo_component::typography::keys
