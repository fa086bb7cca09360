/*
 * Turns one path into the text to type at a shell's prompt, or into an error that names the path.
 * Encoding and control characters are checked before any quoting, so the branches can walk the
 * path without checking again. Each shell then has its own branch, and those that succeed meet at
 * the shared trailing space.
 */
#include "src/term/session/drop.h"

#include "common/escape.h"
#include "common/utf8.h"

#include <fmt/format.h>

namespace nuvoterminal::term::drop {
namespace {

constexpr std::string_view kPosixEscaped = "\\ ()[]{}<>\"'`!#$&;|*?^~";

}  // namespace

std::string_view quote_name(Quote quote) {
    switch (quote) {
        case Quote::Posix: return "Posix";
        case Quote::PowerShell: return "PowerShell";
        case Quote::Cmd: return "Cmd";
    }
    return "Posix";
}

ui::Result<std::string> typed(Quote quote, std::string_view path) {
    // Shown lossily, as a path that is not UTF-8 cannot be shown exactly.
    if (!common::utf8::valid(path))
        return ui::fail("{} is no UTF-8 a session can type", common::escaped(common::utf8::lossy(path)));
    if (common::utf8::has_control(path)) {
        return ui::fail("{} holds a control character, which would act as typed", common::quoted(path));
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
                // next moves i past the character, so its start is kept to cut out the whole
                // character. An apostrophe is doubled: it's becomes 'it''s'.
                const size_t at = i;
                const char32_t cp = *common::utf8::next(path, i);  // the path was checked above
                const std::string_view ch = path.substr(at, i - at);
                out.append(ch);
                // PowerShell reads the typographic single quotes as quotes too.
                if (cp == '\'' || (cp >= 0x2018 && cp <= 0x201B)) out.append(ch);
            }
            out.push_back('\'');
            break;
        }
        case Quote::Cmd: {
            if (path.find_first_of("\"!%") != std::string_view::npos) {
                return ui::fail("{} holds %, ! or \", which cmd reads inside quotes", common::quoted(path));
            }
            out.push_back('"');
            out.append(path);
            // A trailing backslash would escape the closing quote.
            for (size_t i = path.size(); i > 0 && path[i - 1] == '\\'; --i) out.push_back('\\');
            out.push_back('"');
            break;
        }
    }
    out.push_back(' ');
    return out;
}

}  // namespace nuvoterminal::term::drop
