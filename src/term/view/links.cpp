#include "src/term/view/links.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <vector>

#include "common/percent.h"
#include "common/uri.h"
#include "common/utf8.h"
#include "components/terminal/links.h"
#include "vt/term.h"

namespace nuvoterminal::term::links {

namespace {

// Characters no written address holds: the search may start after one and stop before one.
constexpr std::string_view kBreaks = " \t<>\"'`";

// Appends the characters of the cells of `line` in [from, to] to `text`,
// noting where each starts.
void copy_cells(const vt::Term& term, int32_t line, uint32_t from, uint32_t to, std::string& text,
                std::vector<std::pair<std::size_t, vt::Point>>* starts = nullptr) {
    for (uint32_t col = from; col <= to && col < term.columns(); ++col) {
        const vt::Point at{vt::Line{line}, vt::Column{col}};
        const vt::Cell& cell = term.cell(at);
        if (cell.has(vt::flags::WideCharSpacer | vt::flags::LeadingWideCharSpacer)) continue;
        if (starts) starts->emplace_back(text.size(), at);
        common::utf8::append(text, cell.ch);
        if (cell.extra != 0) {
            for (char32_t z : term.zerowidth(at)) common::utf8::append(text, z);
        }
    }
}

// The program's link on `point`: the run of cells carrying it, up to kReach cells either way.
std::optional<Span> program_link(const vt::Term& term, vt::Point point) {
    const vt::Hyperlink* link = term.hyperlink(point);
    if (!link) return std::nullopt;
    const uint32_t columns = term.columns();
    const auto same = [&](vt::Point p) {
        const vt::Hyperlink* other = term.hyperlink(p);
        return other && *other == *link;
    };
    const auto next = [&](vt::Point p) -> std::optional<vt::Point> {
        if (p.column.value + 1 < columns) return vt::Point{p.line, vt::Column{p.column.value + 1}};
        if (p.line >= term.bottommost_line() || !term.wrapped(p.line)) return std::nullopt;
        return vt::Point{vt::Line{p.line.value + 1}, vt::Column{0}};
    };
    const auto previous = [&](vt::Point p) -> std::optional<vt::Point> {
        if (p.column.value > 0) return vt::Point{p.line, vt::Column{p.column.value - 1}};
        if (p.line <= term.topmost_line() || !term.wrapped(vt::Line{p.line.value - 1})) return std::nullopt;
        return vt::Point{vt::Line{p.line.value - 1}, vt::Column{columns - 1}};
    };
    Span span{link->uri, point, point};
    uint32_t steps = 0;
    for (auto p = previous(point); p && same(*p) && steps < kReach; p = previous(*p), ++steps) span.first = *p;
    steps = 0;
    for (auto p = next(point); p && same(*p) && steps < kReach; p = next(*p), ++steps) span.last = *p;
    return span;
}

}  // namespace

std::optional<Nearby> nearby(const vt::Term& term, uint32_t column, int32_t line) {
    if (line < term.topmost_line().value || line > term.bottommost_line().value || column >= term.columns()) {
        return std::nullopt;
    }
    vt::Point point{vt::Line{line}, vt::Column{column}};
    if (term.cell(point).has(vt::flags::WideCharSpacer) && column > 0) point.column = vt::Column{column - 1};
    if (auto program = program_link(term, point)) return Nearby{.program = std::move(program), .point = point};

    // The screen lines of the logical line within reach, and the cells of
    // them within kReach of the point, counted from the first line's start.
    const uint32_t columns = term.columns();
    const auto reach_lines = static_cast<int32_t>(kReach / columns + 1);
    int32_t first = line;
    while (first > term.topmost_line().value && term.wrapped(vt::Line{first - 1}) && line - first < reach_lines) {
        --first;
    }
    int32_t last = line;
    while (last < term.bottommost_line().value && term.wrapped(vt::Line{last}) && last - line < reach_lines) ++last;
    const int64_t at = int64_t{line - first} * columns + point.column.value;
    const int64_t final_cell = int64_t{last - first + 1} * columns - 1;
    const int64_t from = std::max<int64_t>(0, at - kReach);
    const int64_t to = std::min<int64_t>(final_cell, at + kReach);

    Nearby out;
    out.point = point;
    out.cut_front = from > 0 || (first > term.topmost_line().value && term.wrapped(vt::Line{first - 1}));
    out.cut_back = to < final_cell || (last < term.bottommost_line().value && term.wrapped(vt::Line{last}));
    const auto cells = static_cast<std::size_t>(to - from + 1);
    out.text.reserve(cells);
    out.starts.reserve(cells);
    for (int64_t l = from / columns; l <= to / columns; ++l) {
        const auto row_from = static_cast<uint32_t>(l == from / columns ? from % columns : 0);
        const auto row_to = static_cast<uint32_t>(l == to / columns ? to % columns : columns - 1);
        copy_cells(term, first + static_cast<int32_t>(l), row_from, row_to, out.text, &out.starts);
    }
    // A blank left before a wide character that went to the next line reads as that character.
    const auto found =
        std::find_if(out.starts.begin(), out.starts.end(), [&](const auto& start) { return point <= start.second; });
    out.offset = found == out.starts.end() ? out.text.size() : found->first;
    return out;
}

std::optional<Span> span_in(const Nearby& nearby) {
    if (nearby.program) return nearby.program;
    // Where the logical line was cut, the search starts after a character no
    // address holds and stops before one, so that it finds what a search of
    // the whole line finds; without one in reach the cell's address is too long.
    std::size_t from = 0;
    if (nearby.cut_front) {
        from = std::string_view(nearby.text).substr(0, nearby.offset).find_last_of(kBreaks);
        if (from == std::string_view::npos) return std::nullopt;
    }
    std::size_t to = nearby.text.size();
    if (nearby.cut_back) {
        to = nearby.text.find_first_of(kBreaks, nearby.offset);
        if (to == std::string::npos) return std::nullopt;
    }
    const std::string_view text = std::string_view(nearby.text).substr(from, to - from);
    for (const auto& found : nuvo_component::terminal::links::links(text)) {
        if (!std::holds_alternative<nuvo_component::terminal::links::Url>(found.kind)) continue;
        const std::size_t start = from + found.start;
        const std::size_t end = from + found.end;
        if (start <= nearby.offset && nearby.offset < end) {
            Span span{found.text, nearby.point, nearby.point};
            for (const auto& [byte, at] : nearby.starts) {
                if (byte < start || byte >= end) continue;
                span.first = std::min(span.first, at);
                span.last = std::max(span.last, at);
            }
            return span;
        }
    }
    return std::nullopt;
}

bool shown(const vt::Term& term, const Span& span) {
    if (span.first.line < term.topmost_line() || span.last.line > term.bottommost_line() ||
        span.first.column.value >= term.columns() || span.last.column.value >= term.columns() ||
        span.last < span.first) {
        return false;
    }
    if (const vt::Hyperlink* link = term.hyperlink(span.first); link && link->uri == span.uri) return true;
    std::string text;
    for (int32_t l = span.first.line.value; l <= span.last.line.value && text.size() <= span.uri.size(); ++l) {
        const uint32_t from = l == span.first.line.value ? span.first.column.value : 0;
        const uint32_t to = l == span.last.line.value ? span.last.column.value : term.columns() - 1;
        copy_cells(term, l, from, to, text);
    }
    return text == span.uri;
}

std::optional<Span> span_at(const vt::Term& term, uint32_t column, int32_t line) {
    const auto near = nearby(term, column, line);
    return near ? span_in(*near) : std::nullopt;
}

std::optional<std::string> link_at(const vt::Term& term, uint32_t column, int32_t line) {
    auto span = span_at(term, column, line);
    if (!span) return std::nullopt;
    return std::move(span->uri);
}

namespace {

// Control characters, read as UTF-8 where the bytes are UTF-8 and byte by byte where not.
bool has_control(std::string_view text) {
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7f) return true;
    }
    return common::utf8::valid(text) && common::utf8::has_control(text);
}

// The lower-case ASCII form of a text.
std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// Whether a path has a "." or ".." segment.
bool has_dot_segment(std::string_view path) {
    std::size_t at = 0;
    while (at <= path.size()) {
        const std::size_t slash = std::min(path.find('/', at), path.size());
        const std::string_view segment = path.substr(at, slash - at);
        if (segment == "." || segment == "..") return true;
        at = slash + 1;
    }
    return false;
}

// Whether a file URI's host names this machine: none, "localhost", or the
// name the machine gives itself, which is what `ls --hyperlink` writes. Host
// names compare without regard to case.
bool this_machine(std::string_view host) {
    if (host.empty() || common::utf8::equal_ascii_nocase(host, "localhost")) return true;
    std::array<char, 256> name{};
    if (::gethostname(name.data(), name.size() - 1) != 0) return false;
    return common::utf8::equal_ascii_nocase(host, std::string_view(name.data()));
}

// The local path of a file URI: "file:" then "//" with an authority that
// names this machine, then the percent-encoded absolute path. A query or
// a fragment is no part of a file's name, and a dot segment makes the path
// another than it reads as: an opener that takes either otherwise than this
// check does would open a file it never checked, so both are refused.
std::expected<std::string, Refusal> local_path(std::string_view uri) {
    std::string_view rest = uri.substr(uri.find(':') + 1);
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const std::size_t slash = rest.find('/');
        if (slash == std::string_view::npos) return std::unexpected(Refusal::NoFile);
        if (!this_machine(rest.substr(0, slash))) return std::unexpected(Refusal::Elsewhere);
        rest.remove_prefix(slash);
    }
    if (!rest.starts_with('/')) return std::unexpected(Refusal::NoFile);
    if (rest.find_first_of("?#") != std::string_view::npos) return std::unexpected(Refusal::Query);
    std::string path = common::percent::decoded(rest);
    if (path.find('\0') != std::string::npos || has_control(path)) return std::unexpected(Refusal::Control);
    // Decoded, "%2e%2e" and "%2F" read as the opener would read them.
    if (has_dot_segment(path)) return std::unexpected(Refusal::DotSegment);
    return path;
}

// Why a look at a file failed, from its errno value: the file is not there
// (ENOTDIR: a folder on its way is a file), or it could not be reached (a
// mount lost, a loop of links).
Refusal not_looked_at(int error) { return error == ENOENT || error == ENOTDIR ? Refusal::NoFile : Refusal::Unreached; }

// A file URI's file: the canonical path, with every link resolved, of a
// folder or a file other than a desktop launcher. Whether a file's kind is
// opened, whatever its mode, is the opener's to say: it reads the kind.
std::expected<Target, Refusal> file_target(std::string_view uri) {
    const auto path = local_path(uri);
    if (!path) return std::unexpected(path.error());
    std::unique_ptr<char, decltype(&std::free)> canonical(::realpath(path->c_str(), nullptr), &std::free);
    if (!canonical) return std::unexpected(not_looked_at(errno));
    const std::string checked = canonical.get();
    struct stat info {};
    if (::stat(checked.c_str(), &info) != 0) return std::unexpected(not_looked_at(errno));
    // A folder opens in the file manager; its search bits say nothing of running it.
    if (S_ISDIR(info.st_mode)) return Target{TargetKind::File, checked};
    if (!S_ISREG(info.st_mode)) return std::unexpected(Refusal::NoFile);
    constexpr std::string_view launcher = ".desktop";
    if (checked.size() >= launcher.size() &&
        common::utf8::equal_ascii_nocase(std::string_view(checked).substr(checked.size() - launcher.size()),
                                         launcher)) {
        return std::unexpected(Refusal::Launcher);
    }
    return Target{TargetKind::File, checked};
}

// A mail link's fields after "?": a subject, a body and more receivers fill in
// a message the user still sends; any other (an attachment, say) is refused.
bool mail_fields_allowed(std::string_view uri) {
    const std::size_t query = uri.find('?');
    if (query == std::string_view::npos) return true;
    std::string_view fields = uri.substr(query + 1);
    while (true) {
        const std::size_t amp = fields.find('&');
        const std::string_view field = fields.substr(0, amp);
        if (!field.empty()) {
            // Decoded, as the mail program reads the name: "%61ttach" is "attach".
            const std::string name = lower(common::percent::decoded(field.substr(0, field.find('='))));
            if (name != "subject" && name != "body" && name != "cc" && name != "bcc") return false;
        }
        if (amp == std::string_view::npos) return true;
        fields.remove_prefix(amp + 1);
    }
}

}  // namespace

std::string_view describe(Refusal refusal) {
    switch (refusal) {
        case Refusal::Control: return "it holds a control character";
        case Refusal::Dash: return "it begins with \"-\"";
        case Refusal::Scheme: return "only http, https, mailto and file links open";
        case Refusal::NoFile: return "no such file on this machine";
        case Refusal::Unreached: return "the file could not be reached";
        case Refusal::Elsewhere: return "the file is on another machine";
        case Refusal::Launcher: return "the file is a desktop launcher";
        case Refusal::Query: return "a file link has no query or fragment";
        case Refusal::DotSegment: return "a file link has no \".\" or \"..\" segment";
        case Refusal::MailField: return "a mail link sets only subject, body, cc and bcc";
    }
    return "refused";
}

std::string_view explained(Refusal refusal) {
    switch (refusal) {
        case Refusal::Control: return "The link holds a control character, so NUVOTerminal does not open it.";
        case Refusal::Dash: return "The link begins with “-”, so NUVOTerminal does not open it.";
        case Refusal::Scheme: return "NUVOTerminal opens web, mail and file links only.";
        case Refusal::NoFile: return "The link names no file or folder on this machine.";
        case Refusal::Unreached: return "The file or folder the link names could not be reached.";
        case Refusal::Elsewhere: return "The link names a file on another machine.";
        case Refusal::Launcher: return "The link leads to a desktop launcher, which NUVOTerminal does not open.";
        case Refusal::Query:
            return "The file link holds a query or a fragment (“?” or “#”), so NUVOTerminal "
                   "does not open it.";
        case Refusal::DotSegment:
            return "The file link holds “.” or “..” in its path, so NUVOTerminal does not open "
                   "it.";
        case Refusal::MailField:
            return "The mail link sets more than a subject, a body and receivers, so NUVOTerminal does not open it.";
    }
    return "NUVOTerminal does not open the link.";
}

std::expected<Target, Refusal> target(std::string_view uri) {
    if (has_control(uri)) return std::unexpected(Refusal::Control);
    if (uri.starts_with('-')) return std::unexpected(Refusal::Dash);
    const std::string scheme = common::uri::scheme(uri);
    if (scheme == "http" || scheme == "https") return Target{TargetKind::Address, std::string(uri)};
    if (scheme == "mailto") {
        if (!mail_fields_allowed(uri)) return std::unexpected(Refusal::MailField);
        return Target{TargetKind::Address, std::string(uri)};
    }
    if (scheme != "file") return std::unexpected(Refusal::Scheme);
    return file_target(uri);
}

std::optional<std::string> file_path(std::string_view uri) {
    if (has_control(uri) || uri.starts_with('-') || common::uri::scheme(uri) != "file") return std::nullopt;
    auto path = local_path(uri);
    if (!path) return std::nullopt;
    return std::move(*path);
}

std::optional<Refusal> refusal(std::string_view uri) {
    auto opens = target(uri);
    if (opens) return std::nullopt;
    return opens.error();
}

}  // namespace nuvoterminal::term::links
