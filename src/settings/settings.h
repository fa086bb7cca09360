#pragma once
// The application's one configuration, stored as "settings.json". The record is
// a plain value copied whole for every snapshot; the default member values are
// the defaults (`Settings{}` is `Settings::default`). Field order is the order
// of the keys in the file.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "ui/base/error.h"

namespace nuvoterminal::settings {

enum class CursorStyle : uint8_t { Block = 0, Bar, Underline, Hollow };
enum class OptionAsAlt : uint8_t { Off = 0, Left, Right, Both };
enum class StartIn : uint8_t { Home = 0, Session };
enum class PanelTab : uint8_t { Git = 0, Files };

// Each enum's variants: the JSON word (the file) and the name (log text).
template <class E>
struct Variant {
    E value;
    std::string_view word;
    std::string_view name;
};

inline constexpr std::array<Variant<CursorStyle>, 4> kCursorStyles = {{
    {CursorStyle::Block, "block", "Block"},
    {CursorStyle::Bar, "bar", "Bar"},
    {CursorStyle::Underline, "underline", "Underline"},
    {CursorStyle::Hollow, "hollow", "Hollow"},
}};
inline constexpr std::array<Variant<OptionAsAlt>, 4> kOptionAsAlts = {{
    {OptionAsAlt::Off, "off", "Off"},
    {OptionAsAlt::Left, "left", "Left"},
    {OptionAsAlt::Right, "right", "Right"},
    {OptionAsAlt::Both, "both", "Both"},
}};
inline constexpr std::array<Variant<StartIn>, 2> kStartIns = {{
    {StartIn::Home, "home", "Home"},
    {StartIn::Session, "session", "Session"},
}};
inline constexpr std::array<Variant<PanelTab>, 2> kPanelTabs = {{
    {PanelTab::Git, "git", "Git"},
    {PanelTab::Files, "files", "Files"},
}};

template <class E>
constexpr std::span<const Variant<E>> variants() {
    if constexpr (std::is_same_v<E, CursorStyle>) {
        return kCursorStyles;
    } else if constexpr (std::is_same_v<E, OptionAsAlt>) {
        return kOptionAsAlts;
    } else if constexpr (std::is_same_v<E, StartIn>) {
        return kStartIns;
    } else {
        static_assert(std::is_same_v<E, PanelTab>);
        return kPanelTabs;
    }
}

template <class E>
constexpr std::string_view json_word(E value) {
    for (const auto& v : variants<E>()) {
        if (v.value == value) return v.word;
    }
    return variants<E>()[0].word;
}

template <class E>
constexpr std::string_view name(E value) {
    for (const auto& v : variants<E>()) {
        if (v.value == value) return v.name;
    }
    return variants<E>()[0].name;
}

struct Settings {
    std::string shell;  // empty: the user's login shell
    StartIn start_in = StartIn::Home;
    std::string theme = "catppuccin-mocha";
    std::optional<std::string> dark_theme;  // used while the appearance is dark
    std::string font_family = "JetBrains Mono";
    std::vector<std::string> font_fallbacks;
    float font_size = 13.0f;   // points, 6 to 72
    float line_height = 1.2f;  // times the font size, 1 to 2
    bool ligatures = true;
    CursorStyle cursor_style = CursorStyle::Block;
    bool cursor_blink = true;
    float background_opacity = 0.88f;  // 0.3 to 1
    bool background_blur = true;
    float padding_x = 10.0f;      // points, 0 to 64
    float padding_y = 8.0f;       // points, 0 to 64
    uint32_t scrollback = 10000;  // lines, at most 100000
    OptionAsAlt option_as_alt = OptionAsAlt::Off;
    bool copy_on_select = false;
    bool nuvo = true;          // the companion is shown
    float nuvo_left = 140.0f;  // points from the pane's left edge, 0 to 16384
    bool check_updates = true;
    bool show_sessions = true;
    bool show_panel = true;
    PanelTab panel = PanelTab::Git;
    float sessions_width = 240.0f;  // 160 to 960
    float panel_width = 240.0f;     // 160 to 960
    float window_width = 1200.0f;   // 100 to 16384
    float window_height = 760.0f;   // 100 to 16384

    // The first failed check, in a fixed order: the ranges, the themes, the
    // fonts' names and the shell. Fonts are not loaded here.
    ui::Result<void> validate() const;

    friend bool operator==(const Settings&, const Settings&) = default;
};

// The 28 keys in record order.
inline constexpr std::array<std::string_view, 28> kKeys = {
    "shell",          "start_in",           "theme",           "dark_theme", "font_family",
    "font_fallbacks", "font_size",          "line_height",     "ligatures",  "cursor_style",
    "cursor_blink",   "background_opacity", "background_blur", "padding_x",  "padding_y",
    "scrollback",     "option_as_alt",      "copy_on_select",  "nuvo",       "nuvo_left",
    "check_updates",  "show_sessions",      "show_panel",      "panel",      "sessions_width",
    "panel_width",    "window_width",       "window_height",
};

// Success when `value` lies in lo..hi (both inclusive); otherwise
// "{key} is {value}, outside {lo} to {hi}".
ui::Result<void> within(std::string_view key, float value, float lo, float hi);

// A 32-bit float in its shortest decimal form, without exponent and without a
// trailing ".0" ("80", "0.2", "inf", "NaN").
std::string shown(float value);

// Whether `path` names an existing regular file (links followed) that this
// process may execute. A path holding a NUL byte is not a program.
bool program(std::string_view path);

// The first executable regular file named `name` (a bare name) in the absolute
// folders of PATH, in order; relative entries are passed over, so the folder
// we happen to run in never picks the program.
std::optional<std::string> in_path(std::string_view name);

// The program a non-empty `shell` setting names: an absolute path as it is, or a
// bare name searched in the absolute folders of PATH.
ui::Result<std::string> program_path(std::string_view shell);

}  // namespace nuvoterminal::settings
