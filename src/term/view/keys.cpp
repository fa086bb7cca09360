#include "src/term/view/keys.h"

#include "common/utf8.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <utility>

namespace nuvoterminal::term::keys {
namespace {

// The number xterm gives each function key from F5 on; F1 to F4 have their own forms.
constexpr std::array<std::pair<std::string_view, int>, 21> kFunctionKeys{{
    {"f5", 15},  {"f6", 17},  {"f7", 18},  {"f8", 19},  {"f9", 20},  {"f10", 21}, {"f11", 23},
    {"f12", 24}, {"f13", 25}, {"f14", 26}, {"f15", 28}, {"f16", 29}, {"f17", 31}, {"f18", 32},
    {"f19", 33}, {"f20", 34}, {"f21", 42}, {"f22", 43}, {"f23", 44}, {"f24", 45}, {"f25", 46},
}};

std::optional<int> function_key_number(std::string_view name) {
    for (auto [n, number] : kFunctionKeys) {
        if (n == name) return number;
    }
    return std::nullopt;
}

int modifier_number(const Key& k, bool shift) {
    return 1 + (shift ? 1 : 0) + (k.alt ? 2 : 0) + (k.ctrl ? 4 : 0) + (k.platform ? 8 : 0);
}

// The kitty protocol's modifier number, which has the locks' bits too when
// every key is reported: a program that asked for that reads them, while one
// that takes the legacy forms and text for some keys expects them left out.
int kitty_modifier_number(const Key& k, bool shift, KittyFlags flags) {
    const int locks = flags.all_keys ? (k.caps_lock ? 64 : 0) + (k.num_lock ? 128 : 0) : 0;
    return modifier_number(k, shift) + locks;
}

// Malformed bytes decode as U+FFFD, which the encoder treats like any other non-control character.
std::u32string decode(std::string_view s) {
    std::u32string out;
    for (size_t i = 0; i < s.size();) out.push_back(common::utf8::decode(s, i));
    return out;
}

// The key's single character, when its name is exactly one character.
std::optional<char32_t> single_char(std::string_view name) {
    auto cps = decode(name);
    if (cps.size() == 1) return cps[0];
    return std::nullopt;
}

std::optional<char32_t> key_char(std::string_view name) {
    if (name == "space") return U' ';
    return single_char(name);
}

struct Functional {
    int number;
    char final;
};

std::optional<Functional> functional(std::string_view name) {
    static constexpr std::array<std::pair<std::string_view, Functional>, 16> table{{
        {"up", {1, 'A'}},
        {"down", {1, 'B'}},
        {"right", {1, 'C'}},
        {"left", {1, 'D'}},
        {"end", {1, 'F'}},
        {"home", {1, 'H'}},
        {"begin", {1, 'E'}},
        {"f1", {1, 'P'}},
        {"f2", {1, 'Q'}},
        {"f3", {13, '~'}},
        {"f4", {1, 'S'}},
        {"insert", {2, '~'}},
        {"delete", {3, '~'}},
        {"pageup", {5, '~'}},
        {"pagedown", {6, '~'}},
        {"escape", {27, 'u'}},
    }};
    for (const auto& [n, f] : table) {
        if (n == name) return f;
    }
    if (name == "enter") return Functional{13, 'u'};
    if (name == "tab") return Functional{9, 'u'};
    if (name == "backspace") return Functional{127, 'u'};
    if (auto n = function_key_number(name)) {
        // F13 and beyond have private-use code points in the protocol.
        if (*n >= 25) {
            int index = std::stoi(std::string(name.substr(1)));
            return Functional{57376 + (index - 13), 'u'};
        }
        return Functional{*n, '~'};
    }
    return std::nullopt;
}

// The kitty protocol's numbers for the keypad's keys, which it reports once
// the program asked for disambiguated keys; otherwise they are the main
// block's keys, and Begin (the keypad's 5 with Num Lock off), which the main
// block lacks, is xterm's CSI E.
constexpr std::array<std::pair<std::string_view, int>, 28> kKeypadNumbers{{
    {"0", 57399},     {"1", 57400},      {"2", 57401},      {"3", 57402},      {"4", 57403},        {"5", 57404},
    {"6", 57405},     {"7", 57406},      {"8", 57407},      {"9", 57408},      {".", 57409},        {"/", 57410},
    {"*", 57411},     {"-", 57412},      {"+", 57413},      {"enter", 57414},  {"=", 57415},        {"left", 57417},
    {"right", 57418}, {"up", 57419},     {"down", 57420},   {"pageup", 57421}, {"pagedown", 57422}, {"home", 57423},
    {"end", 57424},   {"insert", 57425}, {"delete", 57426}, {"begin", 57427},
}};

std::optional<int> keypad_number(std::string_view name) {
    for (auto [n, number] : kKeypadNumbers) {
        if (n == name) return number;
    }
    return std::nullopt;
}

std::optional<std::string> encode_functional(const Key& k, Functional f, bool app_cursor, KittyFlags flags) {
    if (!flags.disambiguate && !flags.event_types && !flags.all_keys) return legacy::legacy(k, app_cursor);
    bool text_key = k.name == "tab" || k.name == "enter" || k.name == "backspace";
    if (k.action == Action::Release && text_key && !flags.all_keys) return std::nullopt;

    int m = kitty_modifier_number(k, k.shift, flags);
    bool plain = k.action != Action::Release && m == 1 && !flags.all_keys;
    if (plain) {
        if (k.name == "tab") return std::string("\t");
        if (k.name == "enter") return std::string("\r");
        if (k.name == "backspace") return std::string("\x7f");
        if (k.name == "escape" && !flags.disambiguate) return std::string("\x1b");
    }

    std::string field;
    if (flags.event_types && k.action != Action::Press) {
        field = fmt::format("{}:{}", m, k.action == Action::Repeat ? 2 : 3);
    } else if (m != 1) {
        field = fmt::format("{}", m);
    }
    bool letter = f.final != 'u' && f.final != '~';
    if (!field.empty()) {
        return letter ? fmt::format("\x1b[1;{}{}", field, f.final)
                      : fmt::format("\x1b[{};{}{}", f.number, field, f.final);
    }
    return letter ? fmt::format("\x1b[{}", f.final) : fmt::format("\x1b[{}{}", f.number, f.final);
}

// A key that types a character. A keypad key reports `keypad` for its code,
// a number of no character, and so no shifted key beside it.
std::optional<std::string> encode_character(const Key& k, KittyFlags flags, std::optional<int> keypad = std::nullopt) {
    auto ch = key_char(k.name);
    if (!ch) return std::nullopt;

    std::u32string text = decode(k.text);
    bool text_has_control = false;
    for (char32_t c : text) text_has_control |= common::utf8::is_control(c);
    bool text_usable = !(k.ctrl || k.alt || k.platform || text.empty() || text_has_control);

    if (!(k.action == Action::Release || !text_usable || flags.all_keys)) return std::nullopt;

    char32_t base = k.unshifted.value_or(*ch);
    std::optional<char32_t> shifted;
    if (k.unshifted && *k.unshifted != *ch) shifted = *ch;
    if (!text.empty() && text_usable && !common::utf8::is_control(text[0]) && text[0] != base) shifted = text[0];
    if (!shifted && k.shifted && !common::utf8::is_control(*k.shifted) && *k.shifted != base) shifted = *k.shifted;

    bool shift_in_effect = k.shift || k.unshifted.has_value();
    if (!shifted && shift_in_effect && base >= U'a' && base <= U'z') shifted = base - 32;
    bool report_shifted = shifted && shift_in_effect && flags.alternate_keys && !keypad;

    int m = kitty_modifier_number(k, shift_in_effect, flags);
    bool report_event = flags.event_types && k.action != Action::Press;
    bool report_text = flags.text && k.action != Action::Release && text_usable;

    if (!report_event && !report_text && !report_shifted) {
        if (m == 1 && !flags.all_keys) return std::nullopt;
        if (m != 1 && !flags.disambiguate && !flags.all_keys) {
            if (auto bytes = legacy::printable_key(k, *ch)) return bytes;
        }
    }

    const uint32_t code = keypad ? static_cast<uint32_t>(*keypad) : base >= U'A' && base <= U'Z' ? base + 32 : base;
    std::string out = fmt::format("\x1b[{}", code);
    if (report_shifted) out += fmt::format(":{}", static_cast<uint32_t>(*shifted));

    std::string mod_field;
    if (report_event) {
        mod_field = fmt::format("{}:{}", m, k.action == Action::Repeat ? 2 : 3);
    } else if (m != 1) {
        mod_field = fmt::format("{}", m);
    }
    std::string text_field;
    if (report_text) {
        for (char32_t c : text) {
            if (common::utf8::is_control(c)) continue;
            if (!text_field.empty()) text_field += ':';
            text_field += fmt::format("{}", static_cast<uint32_t>(c));
        }
    }
    if (!mod_field.empty() || !text_field.empty()) {
        out += ';';
        out += mod_field;
        if (report_text) {
            out += ';';
            out += text_field;
        }
    }
    out += 'u';
    return out;
}

}  // namespace

std::optional<std::string> encode(const Key& key, bool app_cursor, KittyFlags flags) {
    if (!flags.any()) return legacy::legacy(key, app_cursor);
    if (key.action == Action::Release && !flags.event_types) return std::nullopt;
    if (key.keypad && flags.disambiguate) {
        // The digits, the decimal point and the operators type text, which
        // they send as every key does that types with no modifier.
        if (auto number = keypad_number(key.name)) {
            if (key_char(key.name)) return encode_character(key, flags, number);
            return encode_functional(key, Functional{*number, 'u'}, app_cursor, flags);
        }
    }
    if (auto f = functional(key.name)) return encode_functional(key, *f, app_cursor, flags);
    return encode_character(key, flags);
}

namespace {

constexpr std::string_view kPasteStart = "\x1b[200~";
constexpr std::string_view kPasteEnd = "\x1b[201~";

// Encodes the text from `at` on, whole characters and line ends at a time,
// until `size` bytes of it are taken or none is left; `at` moves past them.
void encode_paste(std::string_view text, std::size_t& at, std::size_t size, bool bracketed, std::string& out) {
    const std::size_t stop = size < text.size() - at ? at + size : text.size();
    if (bracketed) {
        // The program must not see an end marker, or anything else that leaves
        // paste mode or acts before the paste is read: no ESC nor C1 control
        // (CSI alone, 0x9B raw or as U+009B, starts a sequence), and none of the
        // characters the terminal turns into signals (^C, ^\ and ^Z).
        while (at < stop) {
            const std::size_t start = at;
            if (const auto c = common::utf8::next(text, at)) {
                const bool dropped = *c == 0x1b || *c == 0x03 || *c == 0x1a || *c == 0x1c || (*c >= 0x80 && *c <= 0x9f);
                if (!dropped) out.append(text.substr(start, at - start));
                continue;
            }
            // A byte of no character: one in the C1 range reads as a control to a program that takes 8-bit bytes.
            const auto byte = static_cast<unsigned char>(text[at++]);
            if (byte < 0x80 || byte > 0x9f) out.push_back(static_cast<char>(byte));
        }
        return;
    }
    for (; at < stop; ++at) {
        if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') {
            out.push_back('\r');
            ++at;
        } else if (text[at] == '\n') {
            out.push_back('\r');
        } else {
            out.push_back(text[at]);
        }
    }
}

}  // namespace

std::string paste(std::string_view text, bool bracketed) {
    std::string out;
    out.reserve(text.size() + kPasteStart.size() + kPasteEnd.size());
    if (bracketed) out += kPasteStart;
    std::size_t at = 0;
    encode_paste(text, at, text.size(), bracketed, out);
    if (bracketed) out += kPasteEnd;
    return out;
}

std::string PasteStream::next(std::size_t size) {
    std::string out;
    if (ended_) return out;
    out.reserve(std::min(size, text_.size() - at_) + kPasteStart.size() + kPasteEnd.size() + 4);
    if (bracketed_ && !std::exchange(started_, true)) out += kPasteStart;
    // A piece would end the paste were it empty, as one whose text is all
    // dropped controls: the next text goes into it then.
    do {
        encode_paste(text_, at_, std::max<std::size_t>(size, 1), bracketed_, out);
    } while (out.empty() && at_ < text_.size());
    if (at_ == text_.size()) {
        ended_ = true;
        if (bracketed_) out += kPasteEnd;
        // The text is all out: its memory goes now, not with the last piece's reader.
        std::string().swap(text_);
        at_ = 0;
    }
    return out;
}

namespace legacy {

std::optional<std::string> legacy(const Key& k, bool app_cursor) {
    if (k.action == Action::Release) return std::nullopt;
    int m = modifier_number(k, k.shift);
    const std::string_view n = k.name;

    // Begin, the keypad's 5 with Num Lock off, is a cursor key too:
    // xterm-256color's terminfo has SS3 E for it (kbeg, kp5) in the keypad
    // transmit mode, which sets application cursor keys.
    static constexpr std::array<std::pair<std::string_view, char>, 7> cursor{{
        {"up", 'A'},
        {"down", 'B'},
        {"right", 'C'},
        {"left", 'D'},
        {"home", 'H'},
        {"end", 'F'},
        {"begin", 'E'},
    }};
    for (auto [name, x] : cursor) {
        if (n != name) continue;
        if (m != 1) return fmt::format("\x1b[1;{}{}", m, x);
        return app_cursor ? fmt::format("\x1bO{}", x) : fmt::format("\x1b[{}", x);
    }
    static constexpr std::array<std::pair<std::string_view, char>, 3> pf{{{"f1", 'P'}, {"f2", 'Q'}, {"f4", 'S'}}};
    for (auto [name, x] : pf) {
        if (n != name) continue;
        return m != 1 ? fmt::format("\x1b[1;{}{}", m, x) : fmt::format("\x1bO{}", x);
    }
    if (n == "f3") return m != 1 ? fmt::format("\x1b[13;{}~", m) : std::string("\x1bOR");

    std::optional<int> tilde = function_key_number(n);
    if (n == "insert") tilde = 2;
    if (n == "delete") tilde = 3;
    if (n == "pageup") tilde = 5;
    if (n == "pagedown") tilde = 6;
    if (tilde) return m != 1 ? fmt::format("\x1b[{};{}~", *tilde, m) : fmt::format("\x1b[{}~", *tilde);

    if (n == "tab" || n == "enter" || n == "escape") {
        const char own = n == "tab" ? '\t' : n == "enter" ? '\r' : '\x1b';
        if (k.alt && !k.platform) {
            // Shift+Tab is back-tab, CSI Z, a sequence of its own that Alt
            // leaves as it is, as in xterm: an ESC before it reads as ESC ESC,
            // which bash takes for completion before it types "[Z". Every
            // other chord with Alt is an ESC before the key's own byte, which
            // shells read as Meta and the key; the CSI 27 form only a program
            // that asked for modifyOtherKeys knows, and readline types its
            // tail. Command has no such legacy form and keeps the CSI 27 one.
            if (own == '\t' && k.shift) return std::string("\x1b[Z");
            return std::string("\x1b") + own;
        }
        if (m == 1) return std::string(1, own);
        if (m == 2 && own == '\t') return std::string("\x1b[Z");
        return fmt::format("\x1b[27;{};{}~", m, static_cast<int>(own));
    }
    if (n == "backspace") {
        std::string out = k.alt ? "\x1b" : "";
        out.push_back(k.ctrl ? '\x08' : '\x7f');
        return out;
    }
    if (auto ch = key_char(n)) return printable_key(k, *ch);
    return std::nullopt;
}

std::optional<std::string> printable_key(const Key& k, char32_t c) {
    if (k.platform) return std::nullopt;
    if (k.keypad && (k.ctrl || k.alt)) {
        // A keypad key types its character with Control as without, as in
        // xterm: the main row's Control table would make its 4 the terminal's
        // quit character, its 3 an ESC and its 2 a NUL.
        std::string out = k.alt ? "\x1b" : "";
        common::utf8::append(out, c);
        return out;
    }
    if (k.ctrl) {
        if (c == U'@' || !k.shift) {
            std::optional<char> byte;
            if (c == U' ' || c == U'2' || c == U'@')
                byte = 0x00;
            else if (c >= U'a' && c <= U'z' && c != U'i' && c != U'm')
                byte = static_cast<char>(c - 96);
            else if (c == U'3')
                byte = 0x1b;
            else if (c == U'4' || c == U'\\')
                byte = 0x1c;
            else if (c == U'5' || c == U']')
                byte = 0x1d;
            else if (c == U'6' || c == U'^' || c == U'~')
                byte = 0x1e;
            else if (c == U'7' || c == U'/' || c == U'_')
                byte = 0x1f;
            else if (c == U'8' || c == U'?')
                byte = 0x7f;
            else if (c == U'0' || c == U'1' || c == U'9')
                byte = static_cast<char>(c);
            if (byte) {
                std::string out = k.alt ? "\x1b" : "";
                out.push_back(*byte);
                return out;
            }
        }
        // Control+I and Control+M would be Tab and Enter; the CSI u form keeps them apart.
        return fmt::format("\x1b[{};{}u", static_cast<uint32_t>(c), 5 + (k.shift ? 1 : 0) + (k.alt ? 2 : 0));
    }
    if (k.alt) {
        std::string out = "\x1b";
        if (!k.text.empty()) {
            out += k.text;
        } else {
            char32_t shown = k.shift && c >= U'a' && c <= U'z' ? c - 32 : c;
            common::utf8::append(out, shown);
        }
        return out;
    }
    return std::nullopt;
}

}  // namespace legacy
}  // namespace nuvoterminal::term::keys
