#include "src/term/view/links.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "common/percent.h"
#include "common/utf8.h"
#include "components/terminal/links.h"
#include "vt/term.h"

namespace nuvoterminal::term::links {

std::optional<Span> span_at(const vt::Term& term, uint32_t column, int32_t line) {
    if (line < term.topmost_line().value || line > term.bottommost_line().value || column >= term.columns()) {
        return std::nullopt;
    }
    vt::Point point{vt::Line{line}, vt::Column{column}};
    if (term.cell(point).has(vt::flags::WideCharSpacer) && column > 0) point.column = vt::Column{column - 1};

    int32_t first = line;
    while (first > term.topmost_line().value && term.wrapped(vt::Line{first - 1})) --first;
    int32_t last = line;
    while (last < term.bottommost_line().value && term.wrapped(vt::Line{last})) ++last;
    const uint32_t columns = term.columns();
    const auto next = [&](vt::Point p) -> std::optional<vt::Point> {
        if (p.column.value + 1 < columns) return vt::Point{p.line, vt::Column{p.column.value + 1}};
        if (p.line.value >= last) return std::nullopt;
        return vt::Point{vt::Line{p.line.value + 1}, vt::Column{0}};
    };
    const auto previous = [&](vt::Point p) -> std::optional<vt::Point> {
        if (p.column.value > 0) return vt::Point{p.line, vt::Column{p.column.value - 1}};
        if (p.line.value <= first) return std::nullopt;
        return vt::Point{vt::Line{p.line.value - 1}, vt::Column{columns - 1}};
    };

    if (const vt::Hyperlink* link = term.hyperlink(point)) {
        // DEL alone is the URI of a prompt-region link, which is no link of the program's.
        if (link->uri != "\x7f") {
            // The program's link covers the run of cells that carry it.
            const auto same = [&](vt::Point p) {
                const vt::Hyperlink* other = term.hyperlink(p);
                return other && *other == *link;
            };
            Span span{link->uri, point, point};
            for (auto p = previous(point); p && same(*p); p = previous(*p)) span.first = *p;
            for (auto p = next(point); p && same(*p); p = next(*p)) span.last = *p;
            return span;
        }
    }

    // The logical line's text, with the byte offset where each cell's character starts.
    std::string text;
    std::vector<std::pair<std::size_t, vt::Point>> starts;
    std::optional<std::size_t> offset;
    const auto most = static_cast<std::size_t>(last - first + 1) * columns;
    text.reserve(most);
    starts.reserve(most);
    for (int32_t l = first; l <= last; ++l) {
        const auto cells = term.row(vt::Line{l});
        for (uint32_t col = 0; col < cells.size(); ++col) {
            const vt::Point at{vt::Line{l}, vt::Column{col}};
            if (at == point) offset = text.size();
            const vt::Cell& cell = cells[col];
            if (cell.has(vt::flags::WideCharSpacer | vt::flags::LeadingWideCharSpacer)) continue;
            starts.emplace_back(text.size(), at);
            common::utf8::append(text, cell.ch);
            if (cell.extra != 0) {
                for (char32_t z : term.zerowidth(at)) common::utf8::append(text, z);
            }
        }
    }
    if (!offset) return std::nullopt;
    for (const auto& found : nuvo_component::terminal::links::links(text)) {
        if (!std::holds_alternative<nuvo_component::terminal::links::Url>(found.kind)) continue;
        if (found.start <= *offset && *offset < found.end) {
            Span span{found.text, point, point};
            for (const auto& [byte, at] : starts) {
                if (byte < found.start || byte >= found.end) continue;
                span.first = std::min(span.first, at);
                span.last = std::max(span.last, at);
            }
            return span;
        }
    }
    return std::nullopt;
}

std::optional<std::string> link_at(const vt::Term& term, uint32_t column, int32_t line) {
    auto span = span_at(term, column, line);
    if (!span) return std::nullopt;
    return std::move(span->uri);
}

namespace {

// The scheme in lower case, or empty when the text has none.
std::string scheme_of(std::string_view uri) {
    const std::size_t colon = uri.find(':');
    if (colon == std::string_view::npos || colon == 0) return {};
    std::string scheme;
    for (char c : uri.substr(0, colon)) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
                        c == '-' || c == '.';
        if (!ok) return {};
        scheme += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return scheme;
}

// Control characters, read as UTF-8 where the bytes are UTF-8 and byte by byte where not.
bool has_control(std::string_view text) {
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7f) return true;
    }
    return common::utf8::valid(text) && common::utf8::has_control(text);
}

// The local path of a file URI: "file:" then "//" with an empty or
// "localhost" authority, then the percent-encoded absolute path.
std::optional<std::string> local_path(std::string_view uri) {
    std::string_view rest = uri.substr(uri.find(':') + 1);
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const std::size_t slash = rest.find('/');
        if (slash == std::string_view::npos) return std::nullopt;
        const std::string_view host = rest.substr(0, slash);
        if (!host.empty() && !common::utf8::equal_ascii_nocase(host, "localhost")) return std::nullopt;
        rest.remove_prefix(slash);
    }
    if (!rest.starts_with('/')) return std::nullopt;
    // A query or fragment is no part of the file's name.
    rest = rest.substr(0, rest.find_first_of("?#"));
    return common::percent::decoded(rest);
}

}  // namespace

std::string_view describe(Refusal refusal) {
    switch (refusal) {
        case Refusal::Control: return "it holds a control character";
        case Refusal::Dash: return "it begins with \"-\"";
        case Refusal::Scheme: return "only http, https, mailto and file links open";
        case Refusal::NoFile: return "no such file on this machine";
        case Refusal::Executable: return "the file can be run";
        case Refusal::Launcher: return "the file is a desktop launcher";
    }
    return "refused";
}

std::optional<Refusal> refusal(std::string_view uri) {
    if (has_control(uri)) return Refusal::Control;
    if (uri.starts_with('-')) return Refusal::Dash;
    const std::string scheme = scheme_of(uri);
    if (scheme == "http" || scheme == "https" || scheme == "mailto") return std::nullopt;
    if (scheme != "file") return Refusal::Scheme;

    const auto path = local_path(uri);
    if (!path) return Refusal::NoFile;
    if (path->find('\0') != std::string::npos || has_control(*path)) return Refusal::Control;
    struct stat info {};
    if (::stat(path->c_str(), &info) != 0) return Refusal::NoFile;
    // A folder opens in the file manager; its search bits say nothing of running it.
    if (S_ISDIR(info.st_mode)) return std::nullopt;
    if (!S_ISREG(info.st_mode)) return Refusal::NoFile;
    if ((info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0) return Refusal::Executable;
    constexpr std::string_view launcher = ".desktop";
    if (path->size() >= launcher.size() &&
        common::utf8::equal_ascii_nocase(std::string_view(*path).substr(path->size() - launcher.size()), launcher)) {
        return Refusal::Launcher;
    }
    return std::nullopt;
}

}  // namespace nuvoterminal::term::links
