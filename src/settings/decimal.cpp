/*
 * Writes floating-point numbers as plain decimal text: fmt supplies the shortest digits that read
 * back to the same value, and any exponent is then worked into the position of the point. Float
 * has its own overload because widening 0.1f to double first would print 0.10000000149011612.
 */
#include "src/settings/decimal.h"

#include <cstdlib>

#include <fmt/format.h>

namespace nuvoterminal::settings::decimal {

namespace {

// Expands fmt's shortest form ("1.5e-07", "1e+20") into plain decimal digits.
std::string without_exponent(const std::string& s) {
    const std::size_t e = s.find('e');
    if (e == std::string::npos) return s;
    std::string mantissa = s.substr(0, e);
    const int exponent = std::atoi(s.c_str() + e + 1);
    bool negative = false;
    if (!mantissa.empty() && mantissa.front() == '-') {
        negative = true;
        mantissa.erase(0, 1);
    }
    std::string digits;
    int point = 0;  // digits before the decimal point
    const std::size_t dot = mantissa.find('.');
    if (dot == std::string::npos) {
        digits = mantissa;
        point = static_cast<int>(mantissa.size());
    } else {
        digits = mantissa.substr(0, dot) + mantissa.substr(dot + 1);
        point = static_cast<int>(dot);
    }
    // For "1.5e-07" the digits are "15" and the point moves from 1 to -6, giving "0.", six zeros
    // and "15". For "1e+20" it moves to 21, past the single digit, so twenty zeros follow.
    point += exponent;
    std::string out;
    if (point <= 0) {
        out = "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
    } else if (point >= static_cast<int>(digits.size())) {
        out = digits + std::string(static_cast<std::size_t>(point) - digits.size(), '0');
    } else {
        out = digits.substr(0, static_cast<std::size_t>(point)) + "." + digits.substr(static_cast<std::size_t>(point));
    }
    return negative ? "-" + out : out;
}

}  // namespace

std::string shortest(double value) { return without_exponent(fmt::format("{}", value)); }

std::string shortest(float value) { return without_exponent(fmt::format("{}", value)); }

}  // namespace nuvoterminal::settings::decimal
