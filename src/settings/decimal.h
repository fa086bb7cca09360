#pragma once
// Decimal text of floats without exponents, as settings messages show numbers.

#include <string>

namespace nuvoterminal::settings::decimal {

// The shortest text that reads back to the same value, with any exponent
// ("1.5e-07", "1e+20") written out as plain digits.
std::string shortest(double value);
std::string shortest(float value);

}  // namespace nuvoterminal::settings::decimal
