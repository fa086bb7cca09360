#pragma once
// The number field's text: reading, the canonical form, the characters the
// field takes, and the range as numbers with a fixed count of decimals.

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace nuvo_component::forms::number {

// The number in a text: group commas dropped, U+2212 read as a minus, blanks
// trimmed at both ends; only finite decimal numbers count.
std::optional<double> parse(std::string_view text);
// A value as the field shows it: grouped with ',', '.' before `decimals` digits.
std::string canonical(double value, unsigned decimals);
// The characters the field takes: digits, ',', '.', '-' and U+2212.
bool numeric_char(char32_t c);

// The range as multiples of 10^−decimals: min rounded up and max rounded
// down, with products within a hair of an integer taken as that integer.
// Stops the program when no such number lies in the range.
std::pair<double, double> snapped_range(double min, double max, unsigned decimals);

}  // namespace nuvo_component::forms::number
