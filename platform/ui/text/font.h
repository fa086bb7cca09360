#pragma once
// What a piece of text asks for (`Font`) and what the text system hands back for
// it (`FontId`, one loaded face). Fonts compare by value, so they can key caches.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace ui {

// A face known to the text system. Ids are dense and stay valid for the text
// system's lifetime.
struct FontId {
    uint32_t value = 0;
    friend bool operator==(const FontId&, const FontId&) = default;
    friend auto operator<=>(const FontId&, const FontId&) = default;
};

// A glyph index inside one face.
struct GlyphId {
    uint32_t value = 0;
    friend bool operator==(const GlyphId&, const GlyphId&) = default;
    friend auto operator<=>(const GlyphId&, const GlyphId&) = default;
};

// CSS-like weight: 100 thin ... 400 regular, 700 bold ... 900 black.
struct FontWeight {
    float value = 400;
    static constexpr FontWeight thin() { return {100}; }
    static constexpr FontWeight light() { return {300}; }
    static constexpr FontWeight normal() { return {400}; }
    static constexpr FontWeight medium() { return {500}; }
    static constexpr FontWeight semibold() { return {600}; }
    static constexpr FontWeight bold() { return {700}; }
    static constexpr FontWeight black() { return {900}; }
    friend bool operator==(const FontWeight&, const FontWeight&) = default;
};

enum class FontStyle : uint8_t { Normal, Italic, Oblique };

// OpenType features as (four-letter tag, value) pairs, applied over the
// shaper's defaults. The empty set keeps the font's own behaviour, ligatures included.
struct FontFeatures {
    std::vector<std::pair<std::string, uint32_t>> tags;

    // Turns off standard, contextual and discretionary ligatures ("calt" too, as
    // programming fonts build their ligatures from contextual alternates).
    static FontFeatures disable_ligatures() { return {{{"liga", 0}, {"clig", 0}, {"dlig", 0}, {"calt", 0}}}; }
    friend bool operator==(const FontFeatures&, const FontFeatures&) = default;
};

struct Font {
    std::string family;
    FontFeatures features;
    // Families tried, in order, for characters that `family` lacks, before the
    // system's own fallback.
    std::vector<std::string> fallbacks;
    FontWeight weight;
    FontStyle style = FontStyle::Normal;

    friend bool operator==(const Font&, const Font&) = default;
};

// Design metrics of a face in font units (scale by font_size / units_per_em).
// `descent` is negative: it lies below the baseline.
struct FontMetrics {
    float units_per_em = 1000;
    float ascent = 0;
    float descent = 0;
    float line_gap = 0;
    float underline_position = 0;
    float underline_thickness = 0;
    float cap_height = 0;
    float x_height = 0;
};

}  // namespace ui

template <>
struct std::hash<ui::FontId> {
    size_t operator()(ui::FontId id) const noexcept { return std::hash<uint32_t>()(id.value); }
};
