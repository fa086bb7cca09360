/*
 * Finds the address under one cell, trying the cell's own hyperlink first and the text around it
 * second. For the text it joins the wrapped rows into one UTF-8 string, notes the byte offset at
 * which the cell lands, and returns the web address whose range covers that offset.
 */
#include "src/term/links.h"

#include "common/utf8.h"
#include "components/terminal/links.h"
#include "vt/term.h"

namespace nuvoterminal::term::links {

std::optional<std::string> link_at(const vt::Term& term, uint32_t column, int32_t line) {
    if (line < term.topmost_line().value || line > term.bottommost_line().value || column >= term.columns()) {
        return std::nullopt;
    }
    vt::Point point{vt::Line{line}, vt::Column{column}};
    // The second half of a wide character carries no text of its own, so the lookup moves to the
    // column that does.
    if (term.cell(point).has(vt::flags::WideCharSpacer) && column > 0) point.column = vt::Column{column - 1};

    if (const vt::Hyperlink* link = term.hyperlink(point)) {
        // DEL alone is the URI of a prompt-region link, which is no link of the program's.
        if (link->uri != "\x7f") return link->uri;
    }

    // wrapped(l) ties row l to the one below it, so the upward walk asks the row above.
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
            // Noted before the spacer check, so a leading spacer takes the offset of the wide
            // character that follows it.
            if (at == point) offset = text.size();
            const vt::Cell& cell = cells[col];
            if (cell.has(vt::flags::WideCharSpacer | vt::flags::LeadingWideCharSpacer)) continue;
            common::utf8::append(text, cell.ch);
            if (cell.extra != 0) {
                for (char32_t z : term.zerowidth(at)) common::utf8::append(text, z);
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
