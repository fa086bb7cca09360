#pragma once
// The rows a diff viewer lists, worked out from a file's stretches: hunk
// headers, the lines in one column (unified) or paired side by side (split),
// and unchanged runs folded into one row until they are opened. Also the
// styled code of one line (syntax colours with its changed words underlaid)
// and what assistive technology reads for it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "components/forms/syntax.h"
#include "components/git/diff/diff.h"
#include "components/theme/palette.h"
#include "ui/element/text.h"
#include "ui/text/highlight_style.h"

namespace nuvo_component::git::rows {

// One column with removed and added lines one below the other, or two columns
// with the old side left and the new side right.
enum class DiffLayout : uint8_t { Unified = 0, Split = 1 };

constexpr std::string_view name(DiffLayout layout) {
    switch (layout) {
        case DiffLayout::Unified: return "Unified";
        case DiffLayout::Split: return "Split";
    }
    return "Unknown";
}

// Where a shown line stands in the stretches: the stretch's index and the
// line's index inside it.
struct At {
    size_t stretch = 0;
    size_t line = 0;
    friend bool operator==(const At&, const At&) = default;
    friend auto operator<=>(const At&, const At&) = default;
};

// A hunk's header line.
struct Header {
    std::string text;
    size_t stretch = 0;
    friend bool operator==(const Header&, const Header&) = default;
};

// A row of the unified layout.
struct Line {
    diff::DiffLine line;
    At at;
    friend bool operator==(const Line&, const Line&) = default;
};

// One side of a split row.
struct Side {
    At at;
    diff::DiffLine line;
    friend bool operator==(const Side&, const Side&) = default;
};

// A row of the split layout; a side with no line is an empty place.
struct Pair {
    std::optional<Side> left;
    std::optional<Side> right;
    friend bool operator==(const Pair&, const Pair&) = default;
};

// An unchanged run shown as one row.
struct Folded {
    size_t stretch = 0;
    size_t count = 0;
    friend bool operator==(const Folded&, const Folded&) = default;
};

using Shown = std::variant<Header, Line, Pair, Folded>;

// Where one row's content stands in the stretches, without a copy of it: a
// diff of half a million lines keeps one of these per row and builds the rows
// in view alone (`row`). `first` and `second` are line indices in the
// stretch: a unified line's, or a split row's left and right (kNone for an
// empty place); a header and a folded run use neither.
struct RowAt {
    enum class Kind : uint8_t { Header, Line, Pair, Folded };
    static constexpr uint32_t kNone = UINT32_MAX;
    uint32_t stretch = 0;
    uint32_t first = kNone;
    uint32_t second = kNone;
    Kind kind = Kind::Header;
    friend bool operator==(const RowAt&, const RowAt&) = default;
};

// The rows of `stretches` in `layout`: each hunk as its header and its lines
// (paired by diff::pair_places when split), each unchanged run as one folded
// row unless its index is in `expanded`, then line by line (a split row shows
// the same line on both sides).
std::vector<RowAt> places(const std::vector<diff::Stretch>& stretches, DiffLayout layout,
                          std::span<const size_t> expanded);
// The row a place stands for.
Shown row(const std::vector<diff::Stretch>& stretches, const RowAt& at);
// Every row, each built by `row`.
std::vector<Shown> shown(const std::vector<diff::Stretch>& stretches, DiffLayout layout,
                         std::span<const size_t> expanded);

// Digits of the largest line number of any line of any stretch, at least 2,
// so every number cell of a diff has one width.
size_t number_digits(const std::vector<diff::Stretch>& stretches);
// The width in px of a number cell of `digits` digits at 11 px monospace text.
float number_width(size_t digits, float text_scale);

// The styles over a line's text: its syntax colours when a language is given,
// and a translucent background under each changed word of an added
// (`success`) or removed (`danger`) line, flattened into disjoint runs in
// which a word's background lies under its syntax colour.
std::vector<ui::HighlightRange> highlights(const diff::DiffLine& line, const theme::palette::Palette& palette,
                                           const forms::syntax::Language* language);
// The most of a line's text a row shows, in bytes. A row never scrolls
// sideways and 1 KiB of 11 px monospace text is wider than a screen, while
// shaping a long minified line run by run costs milliseconds a row.
inline constexpr size_t kShownBytes = 1024;

// The line's text as a styled text element with those runs, cut after
// kShownBytes bytes (on a character boundary).
ui::Text code(const diff::DiffLine& line, const theme::palette::Palette& palette,
              const forms::syntax::Language* language);

// "+ " or "− " by kind, then the line's number and a space (the old number of
// a removed line, the new one otherwise; nothing when absent), then the text.
std::string spoken(const diff::DiffLine& line);

}  // namespace nuvo_component::git::rows

namespace nuvo_component::git {
using rows::DiffLayout;
}  // namespace nuvo_component::git
