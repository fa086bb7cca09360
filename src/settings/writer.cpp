// The pretty writer of the settings file: one key per line in record order, so
// that a hand-edited file diffs cleanly against what the program writes.
#include <cmath>
#include <string>

#include <fmt/format.h>

#include "src/settings/file.h"

namespace nuvoterminal::settings {

namespace {

void string_value(std::string& out, std::string_view s) {
    out += '"';
    for (char c : s) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (u < 0x20) {
                    out += fmt::format("\\u{:04x}", u);
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

// The shortest decimal that reads back to the same 32-bit value, always with a
// fraction. JSON has no infinity or NaN; they are written as null, and a record
// holding them never passes validation, so the store never saves one.
void float_value(std::string& out, float v) {
    if (!std::isfinite(v)) {
        out += "null";
        return;
    }
    std::string s = shown(v);
    if (s.find('.') == std::string::npos) s += ".0";
    out += s;
}

class Writer {
public:
    void key(std::string_view k) {
        out_ += first_ ? "{\n" : ",\n";
        first_ = false;
        out_ += "  \"";
        out_ += k;
        out_ += "\": ";
    }
    std::string& out() { return out_; }
    std::string finish() {
        out_ += "\n}";
        return std::move(out_);
    }

private:
    std::string out_;
    bool first_ = true;
};

}  // namespace

std::string write(const Settings& s) {
    Writer w;
    auto str = [&](std::string_view k, std::string_view v) {
        w.key(k);
        string_value(w.out(), v);
    };
    auto flag = [&](std::string_view k, bool v) {
        w.key(k);
        w.out() += v ? "true" : "false";
    };
    auto number = [&](std::string_view k, float v) {
        w.key(k);
        float_value(w.out(), v);
    };
    str("shell", s.shell);
    str("start_in", json_word(s.start_in));
    str("theme", s.theme);
    w.key("dark_theme");
    if (s.dark_theme) {
        string_value(w.out(), *s.dark_theme);
    } else {
        w.out() += "null";
    }
    str("font_family", s.font_family);
    w.key("font_fallbacks");
    if (s.font_fallbacks.empty()) {
        w.out() += "[]";
    } else {
        w.out() += "[";
        for (std::size_t i = 0; i < s.font_fallbacks.size(); ++i) {
            w.out() += i == 0 ? "\n    " : ",\n    ";
            string_value(w.out(), s.font_fallbacks[i]);
        }
        w.out() += "\n  ]";
    }
    number("font_size", s.font_size);
    number("line_height", s.line_height);
    flag("ligatures", s.ligatures);
    str("cursor_style", json_word(s.cursor_style));
    flag("cursor_blink", s.cursor_blink);
    number("background_opacity", s.background_opacity);
    flag("background_blur", s.background_blur);
    number("padding_x", s.padding_x);
    number("padding_y", s.padding_y);
    w.key("scrollback");
    w.out() += fmt::format("{}", s.scrollback);
    str("option_as_alt", json_word(s.option_as_alt));
    flag("copy_on_select", s.copy_on_select);
    flag("nuvo", s.nuvo);
    number("nuvo_left", s.nuvo_left);
    flag("check_updates", s.check_updates);
    flag("show_sessions", s.show_sessions);
    flag("show_panel", s.show_panel);
    str("panel", json_word(s.panel));
    number("sessions_width", s.sessions_width);
    number("panel_width", s.panel_width);
    number("window_width", s.window_width);
    number("window_height", s.window_height);
    return w.finish();
}

}  // namespace nuvoterminal::settings
