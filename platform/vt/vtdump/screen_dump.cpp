/*
 * Turns a terminal's cells into plain text, reading the Term without changing it. The text dumps
 * all go through line_text, repeated over a range of lines. The attribute dump describes each cell
 * as a string and merges neighbours whose strings are equal, so a property left out of the
 * description neither starts a run nor splits one.
 */
#include "vt/vtdump/screen_dump.h"

#include <array>
#include <cstdio>
#include <string_view>

#include "common/utf8.h"

namespace vt::dump {

namespace {

// Indexed by the NamedColor value, so the order must match the numbers Term::sgr stores: 31 is
// stored as 1, red, and 91 as 9, bright-red.
constexpr std::array<std::string_view, 16> kNames = {
    "black",       "red",          "green",      "yellow",       "blue",          "magenta",     "cyan",
    "white",       "bright-black", "bright-red", "bright-green", "bright-yellow", "bright-blue", "bright-magenta",
    "bright-cyan", "bright-white"};

// Flags that change how a cell looks; wrap and wide-character bookkeeping are left out.
constexpr std::array<std::pair<uint16_t, std::string_view>, 11> kFlagNames = {{
    {flags::Bold, "bold"},
    {flags::Dim, "dim"},
    {flags::Italic, "italic"},
    {flags::Underline, "underline"},
    {flags::DoubleUnderline, "double-underline"},
    {flags::Undercurl, "undercurl"},
    {flags::DottedUnderline, "dotted-underline"},
    {flags::DashedUnderline, "dashed-underline"},
    {flags::Inverse, "inverse"},
    {flags::Hidden, "hidden"},
    {flags::Strikeout, "strikeout"},
}};

// An empty result means default looks, which line_attributes does not print. Each part begins with
// a space, so the result can directly follow the column range.
std::string describe(const Term& term, Point p) {
    const Cell& cell = term.cell(p);
    std::string out;
    if (cell.fg != Color(NamedColor::Foreground)) out += " fg=" + color_name(cell.fg);
    if (cell.bg != Color(NamedColor::Background)) out += " bg=" + color_name(cell.bg);
    if (const auto ul = term.underline_color(p)) out += " ul=" + color_name(*ul);
    for (const auto& [flag, name] : kFlagNames)
        if (cell.has(flag)) out.append(" ").append(name);
    if (const Hyperlink* link = term.hyperlink(p)) out += " link=" + link->uri;
    return out;
}

}  // namespace

std::string color_name(Color color) {
    switch (color.kind()) {
        case Color::Kind::Named: {
            const auto n = static_cast<uint16_t>(color.named());
            if (n < kNames.size()) return std::string(kNames[n]);
            switch (color.named()) {
                case NamedColor::Foreground: return "foreground";
                case NamedColor::Background: return "background";
                case NamedColor::Cursor: return "cursor";
                case NamedColor::BrightForeground: return "bright-foreground";
                case NamedColor::DimForeground: return "dim-foreground";
                // Dim colours are counted from DimBlack, so subtracting it finds the base name:
                // DimBlack gives index 0 and "dim-black".
                default: return "dim-" + std::string(kNames[n - static_cast<uint16_t>(NamedColor::DimBlack)]);
            }
        }
        case Color::Kind::Indexed: return "idx:" + std::to_string(color.index());
        case Color::Kind::Rgb: {
            const Rgb c = color.as_rgb();
            // Room for '#', six hex digits and the terminating null.
            char hex[8];
            std::snprintf(hex, sizeof hex, "#%02x%02x%02x", c.r, c.g, c.b);
            return hex;
        }
    }
    return "?";
}

// Trailing spaces are cut whatever their colours, so a line of blanks gives an empty string.
std::string line_text(const Term& term, Line line) {
    std::string out;
    const std::span<const Cell> cells = term.row(line);
    for (uint32_t c = 0; c < cells.size(); ++c) {
        const Cell& cell = cells[c];
        // Spacer cells add no text, so a position in the string is not a column number;
        // line_attributes does count them.
        if (cell.has(flags::WideCharSpacer | flags::LeadingWideCharSpacer)) continue;
        common::utf8::append(out, cell.ch);
        if (cell.extra != 0)
            for (char32_t z : term.zerowidth(Point{line, Column{c}})) common::utf8::append(out, z);
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// Both ends are included; when `first` is past `last` the result is empty.
std::string lines(const Term& term, Line first, Line last) {
    std::string out;
    for (Line l = first; l <= last; l = l + 1) {
        out += line_text(term, l);
        out += '\n';
    }
    return out;
}

std::string screen(const Term& term) { return lines(term, Line{0}, term.bottommost_line()); }

std::string scrollback_and_screen(const Term& term) { return lines(term, term.topmost_line(), term.bottommost_line()); }

// Here c is a run's first column and `end` its last: bold in columns 3 to 5 gives "  3-5 bold",
// and the next run starts at 6.
std::string line_attributes(const Term& term, Line line) {
    std::string out;
    const uint32_t columns = term.columns();
    uint32_t c = 0;
    while (c < columns) {
        const std::string looks = describe(term, Point{line, Column{c}});
        uint32_t end = c;
        while (end + 1 < columns && describe(term, Point{line, Column{end + 1}}) == looks) ++end;
        if (!looks.empty()) out += "  " + std::to_string(c) + "-" + std::to_string(end) + looks + "\n";
        c = end + 1;
    }
    return out;
}

}  // namespace vt::dump
