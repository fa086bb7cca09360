/*
 * Turns a path into text that can be typed at a shell prompt as one argument. typed first walks
 * the whole path with next_char and refuses malformed UTF-8 and control characters, then quotes it
 * by the rules of the chosen shell. debug_quoted makes a path printable for the error messages.
 */
#include "src/term/drop.h"

#include <fmt/format.h>

namespace nuvoterminal::term::drop {
namespace {

constexpr std::string_view kPosixEscaped = "\\ ()[]{}<>\"'`!#$&;|*?^~";

// Decodes one UTF-8 character at `i`; returns its length, 0 when malformed.
size_t next_char(std::string_view s, size_t i, char32_t& cp) {
    auto b = static_cast<unsigned char>(s[i]);
    // The high bits of the first byte give the length; a stray continuation byte such as 0x80
    // gives 0.
    size_t len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
    if (len == 0 || i + len > s.size()) return 0;
    // The mask keeps the payload bits of the first byte: for length 3, 0x7F >> 3 is 0x0F.
    cp = len == 1 ? b : b & (0x7F >> len);
    for (size_t j = 1; j < len; ++j) {
        auto c = static_cast<unsigned char>(s[i + j]);
        if ((c & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (c & 0x3F);
    }
    static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    // Refuses overlong forms, surrogates and values past Unicode's end. C0 80, for example,
    // decodes to 0, which is below the 0x80 that two bytes must reach.
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

}  // namespace

std::string_view quote_name(Quote quote) {
    switch (quote) {
        case Quote::Posix: return "Posix";
        case Quote::PowerShell: return "PowerShell";
        case Quote::Cmd: return "Cmd";
    }
    return "Posix";
}

std::string debug_quoted(std::string_view text) {
    std::string out = "\"";
    size_t i = 0;
    while (i < text.size()) {
        char32_t cp = 0;
        size_t len = next_char(text, i, cp);
        if (len == 0) {
            // Only one byte is skipped, so decoding picks up again at the next byte.
            out += fmt::format("\\x{:02x}", static_cast<unsigned char>(text[i]));
            ++i;
            continue;
        }
        switch (cp) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (is_control(cp)) out += fmt::format("\\u{{{:x}}}", static_cast<uint32_t>(cp));
                else out.append(text.substr(i, len));
        }
        i += len;
    }
    out += '"';
    return out;
}

ui::Result<std::string> typed(Quote quote, std::string_view path) {
    // The check covers the whole path before anything is quoted. The PowerShell branch depends on
    // it: a length of 0 there would keep its loop from advancing.
    for (size_t i = 0; i < path.size();) {
        char32_t cp = 0;
        size_t len = next_char(path, i, cp);
        if (len == 0) {
            // Shown lossily, as a path that is not UTF-8 cannot be shown exactly.
            std::string shown;
            for (size_t j = 0; j < path.size();) {
                char32_t c = 0;
                size_t l = next_char(path, j, c);
                shown += l ? std::string(path.substr(j, l)) : std::string("\xEF\xBF\xBD");
                j += l ? l : 1;
            }
            return ui::fail("{} is no UTF-8 a session can type", shown);
        }
        if (is_control(cp)) {
            return ui::fail("{} holds a control character, which would act as typed", debug_quoted(path));
        }
        i += len;
    }

    std::string out;
    switch (quote) {
        case Quote::Posix:
            for (char c : path) {
                if (kPosixEscaped.find(c) != std::string_view::npos) out.push_back('\\');
                out.push_back(c);
            }
            break;
        case Quote::PowerShell: {
            out.push_back('\'');
            for (size_t i = 0; i < path.size();) {
                char32_t cp = 0;
                size_t len = next_char(path, i, cp);
                std::string_view ch = path.substr(i, len);
                out.append(ch);
                // PowerShell reads the typographic single quotes as quotes too.
                if (cp == '\'' || (cp >= 0x2018 && cp <= 0x201B)) out.append(ch);
                i += len;
            }
            out.push_back('\'');
            break;
        }
        case Quote::Cmd: {
            if (path.find_first_of("\"!%") != std::string_view::npos) {
                return ui::fail("{} holds %, ! or \", which cmd reads inside quotes", debug_quoted(path));
            }
            out.push_back('"');
            out.append(path);
            // A trailing backslash would escape the closing quote.
            for (size_t i = path.size(); i > 0 && path[i - 1] == '\\'; --i) out.push_back('\\');
            out.push_back('"');
            break;
        }
    }
    // The space ends the argument, so whatever is typed next starts a new one.
    out.push_back(' ');
    return out;
}

}  // namespace nuvoterminal::term::drop
