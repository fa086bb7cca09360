#pragma once
// Numbers with grouped digits, as the kit's number input shows them.

#include <string>
#include <string_view>

namespace nuvo_component::typography::format {

// The digits with `separator` between groups of three counted from the right.
std::string group_digits(std::string_view digits, char32_t separator);

// `value` with exactly `decimals` fraction digits, correctly rounded (ties to even),
// grouped, with U+2212 in front of a negative value that shows a non-zero digit.
// Non-finite values come back as "NaN", "inf" or "-inf". More than 65535 decimals
// stops the program: no caller asks for that many.
std::string number(double value, unsigned decimals, char32_t group, char32_t point);

}  // namespace nuvo_component::typography::format
