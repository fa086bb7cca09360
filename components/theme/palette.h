#pragma once
// The kit's named colours. Every component draws from one `Palette`; the
// built-in dark and light palettes (each with a high-contrast variant) are
// written here as hex constants, and `mix` blends single colours, `Syntax`
// records and whole palettes for fades, shades and previews.

#include <array>
#include <concepts>
#include <cstddef>
#include <string_view>

#include "components/theme/color.h"
#include "components/theme/mode.h"

namespace nuvo_component::theme::palette {

using theme::Hsla;

// The colours of code highlighting, in the order the highlighter's token kinds use.
struct Syntax {
    Hsla keyword;
    Hsla string;
    Hsla number;
    Hsla comment;
    Hsla function;
    Hsla type_name;
    Hsla constant;
    Hsla tag;
    Hsla attribute;
    Hsla property;
    Hsla operator_;  // `operator`, a keyword in C++
    Hsla punctuation;
    Hsla plain;

    friend bool operator==(const Syntax&, const Syntax&) = default;
};

struct Palette {
    std::array<Hsla, 16> ansi;
    std::array<Hsla, 8> series;

    Hsla background;
    Hsla surface;
    Hsla surface_sunken;
    Hsla surface_raised;
    Hsla hover;
    Hsla active;
    Hsla border;
    Hsla border_strong;
    Hsla text;
    Hsla text_muted;
    Hsla text_subtle;
    Hsla text_disabled;
    Hsla inverse;
    Hsla inverse_hover;
    Hsla on_accent;
    Hsla on_status;
    Hsla accent;
    Hsla accent_hover;
    Hsla accent_soft;
    Hsla success;
    Hsla warning;
    Hsla danger;
    Hsla info;
    Hsla success_soft;
    Hsla warning_soft;
    Hsla danger_soft;
    Hsla info_soft;
    Hsla scrim;
    Hsla overlay;
    Hsla sheen;
    Hsla background_translucent;
    Hsla shadow;
    Hsla tooltip_surface;
    Hsla tooltip_text;
    Hsla on_fill;
    Hsla on_bright;

    Syntax syntax;

    // The built-in palettes; `high_contrast` swaps in the five high-contrast values.
    static Palette dark(bool high_contrast);
    static Palette light(bool high_contrast);

    friend bool operator==(const Palette&, const Palette&) = default;
};

// A named colour field, for code that walks every field in record order.
template <class Record>
struct Field {
    std::string_view name;
    Hsla Record::*member;
};

// The 36 interface colours of `Palette`, in record order (after `ansi` and `series`).
extern const std::array<Field<Palette>, 36> kInterfaceFields;
// The 13 colours of `Syntax`, in record order.
extern const std::array<Field<Syntax>, 13> kSyntaxFields;

constexpr std::size_t kPaletteColours = 16 + 8 + 36 + 13;

// The eight series colours that replace a built-in palette's own when the
// theme's alternate-series flag is on.
std::array<Hsla, 8> alternate_series(Mode mode);

// The blends. Each moves from the first value (t <= 0) to the second (t >= 1);
// records blend field by field with the same t, in record order.
using theme::mix;
Syntax mix(const Syntax& from, const Syntax& to, float t);
Palette mix(const Palette& from, const Palette& to, float t);

// A value the kit can blend toward another of its type.
template <class T>
concept Mix = requires(const T& a, const T& b, float t) {
    { mix(a, b, t) } -> std::same_as<T>;
};

}  // namespace nuvo_component::theme::palette
