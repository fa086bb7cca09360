#include "src/term/stream/text.h"

#include <optional>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "common/utf8.h"
#include "ui/text/unicode.h"

namespace nuvoterminal::term::text {
namespace {

using status::Kind;
using status::State;

// Characters that change how text around them is shown without showing
// themselves (bidirectional overrides, invisible separators, tags): a program
// could use them to make a notice or a row read as something else. The joiners
// U+200C and U+200D stay, since emoji and scripts need them.
bool hidden(char32_t c) {
    return (c >= 0x80 && c <= 0x9F) || c == 0xAD || c == 0x61C || c == 0x180E || c == 0x200B || c == 0x200E ||
           c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x2064) ||
           (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF || (c >= 0xFFF9 && c <= 0xFFFB) ||
           (c >= 0xE0000 && c <= 0xE007F);
}

char32_t picture(char32_t c) {
    if (c < 0x20) return 0x2400 + c;
    if (c == 0x7F) return 0x2421;
    return c;
}

std::string words(const status::Record& record) {
    switch (record.state) {
        case State::Idle: return "Idle";
        case State::Working:
            return record.progress ? fmt::format("Working, {}%", *record.progress) : std::string("Working");
        case State::Done: return "Done";
        case State::Blocked:
            if (!record.kind) return "Waiting";
            switch (*record.kind) {
                case Kind::Permission: return "Waiting for permission";
                case Kind::Question: return "Waiting for an answer";
                case Kind::Auth: return "Waiting for a login";
            }
            return "Waiting";
        case State::Error: return "Error";
    }
    return "";
}

}  // namespace

namespace {

// Where `text` is cut at byte `at` without parting a letter from its marks, an
// emoji from what joins it or a flag's two halves: the end of the last whole
// grapheme cluster there. Whether `at` parts a cluster depends on the character
// after it, so `text` holds at least that one. Without ICU's rules the cut
// stays where it was.
std::size_t whole_clusters(std::string_view text, std::size_t at) {
    ui::unicode::Breaks breaks(text, ui::unicode::Breaks::Kind::Graphemes);
    if (!breaks.ok()) return at;
    std::size_t end = 0;
    for (int32_t b = breaks.first(); b != ui::unicode::Breaks::kDone && static_cast<std::size_t>(b) <= at;
         b = breaks.next())
        end = static_cast<std::size_t>(b);
    return end;
}

// Drops the hidden characters, shows controls as pictures, and keeps at most
// `limit` characters, marking a cut with "…".
std::string cleaned(std::string_view text, std::optional<std::size_t> limit) {
    const std::string valid = common::utf8::lossy(text);
    std::string out;
    out.reserve(valid.size());
    std::size_t kept = 0;
    std::size_t pos = 0;
    while (auto c = common::utf8::next(valid, pos)) {
        if (hidden(*c)) continue;
        if (limit && kept == *limit) {
            // One more character decides whether the cut parts a cluster.
            const std::size_t at = out.size();
            common::utf8::append(out, picture(*c));
            out.resize(whole_clusters(out, at));
            out += "…";
            break;
        }
        common::utf8::append(out, picture(*c));
        ++kept;
    }
    return out;
}

}  // namespace

std::string plain(std::string_view text) { return cleaned(text, kPlainLimit); }

std::string clean(std::string_view text) { return cleaned(text, std::nullopt); }

std::string line(const status::Records& records, std::string_view id, const status::Record& record) {
    std::vector<std::string> parts;
    for (const std::optional<std::string>& part : {records.app(id), record.title, record.msg}) {
        if (part) parts.push_back(plain(*part));
    }
    if (parts.empty()) return words(record);
    return fmt::format("{}: {}", words(record), fmt::join(parts, " · "));
}

}  // namespace nuvoterminal::term::text
