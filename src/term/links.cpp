#include "src/term/links.h"

#include "components/terminal/links.h"
#include "vt/term.h"

namespace nuvoterminal::term::links {
namespace {

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

std::optional<std::string> link_at(const vt::Term& term, uint32_t column, int32_t line) {
    if (line < term.topmost_line().value || line > term.bottommost_line().value || column >= term.columns()) {
        return std::nullopt;
    }
    vt::Point point{vt::Line{line}, vt::Column{column}};
    if (term.cell(point).has(vt::flags::WideCharSpacer) && column > 0) point.column = vt::Column{column - 1};

    if (const vt::Hyperlink* link = term.hyperlink(point)) {
        // DEL alone is the URI of a prompt-region link, which is no link of the program's.
        if (link->uri != "\x7f") return link->uri;
    }

    int32_t first = line;
    while (first > term.topmost_line().value && term.wrapped(vt::Line{first - 1})) --first;
    int32_t last = line;
    while (last < term.bottommost_line().value && term.wrapped(vt::Line{last})) ++last;

    std::string text;
    std::optional<std::size_t> offset;
    for (int32_t l = first; l <= last; ++l) {
        const auto cells = term.row(vt::Line{l});
        for (uint32_t col = 0; col < cells.size(); ++col) {
            const vt::Point at{vt::Line{l}, vt::Column{col}};
            if (at == point) offset = text.size();
            const vt::Cell& cell = cells[col];
            if (cell.has(vt::flags::WideCharSpacer | vt::flags::LeadingWideCharSpacer)) continue;
            append_utf8(text, cell.ch);
            if (cell.extra != 0) {
                for (char32_t z : term.zerowidth(at)) append_utf8(text, z);
            }
        }
    }
    if (!offset) return std::nullopt;
    for (const auto& found : nuvo_component::terminal::links::links(text)) {
        if (!std::holds_alternative<nuvo_component::terminal::links::Url>(found.kind)) continue;
        if (found.start <= *offset && *offset < found.end) return found.text;
    }
    return std::nullopt;
}

}  // namespace nuvoterminal::term::links
