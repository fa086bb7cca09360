/*
 * Formats the magnitude with `snprintf`, which does the rounding, then splits the result at the
 * point and rebuilds it with grouped integer digits, the caller's separators and a sign decided
 * last.
 */
#include "components/typography/format.h"

#include "common/utf8.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace nuvo_component::typography::format {
std::string group_digits(std::string_view digits, char32_t separator) {
    std::string out;
    // A separator takes at most 4 bytes in UTF-8 and there is at most one per three digits: 7
    // digits reserve 7 + 2 * 4 = 15.
    out.reserve(digits.size() + digits.size() / 3 * 4);
    for (size_t i = 0; i < digits.size(); ++i) {
        size_t left = digits.size() - i;
        // In "1234567" separators go in where 6 and 3 digits are left, giving 1,234,567 with a
        // comma. The test on `i` keeps "123" from starting with one.
        if (i > 0 && left % 3 == 0) common::utf8::append(out, separator);
        out.push_back(digits[i]);
    }
    return out;
}

std::string number(double value, unsigned decimals, char32_t group, char32_t point) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    if (decimals > 65535) {
        std::fprintf(stderr, "Formatting argument out of range\n");
        std::abort();
    }
    // glibc prints the exact binary value correctly rounded, ties to even.
    const double magnitude = std::fabs(value);
    // The largest double has 309 integer digits; 320 leaves room for them, the point and the
    // terminator.
    std::vector<char> buffer(320 + decimals);
    int n = std::snprintf(buffer.data(), buffer.size(), "%.*f", static_cast<int>(decimals), magnitude);
    std::string_view text(buffer.data(), n > 0 ? static_cast<size_t>(n) : 0);

    // With 0 decimals there is no point: the integer part is then the whole text and no point is
    // appended.
    size_t dot = text.find('.');
    std::string_view integer = text.substr(0, dot);
    std::string_view fraction = dot == std::string_view::npos ? std::string_view{} : text.substr(dot + 1);

    std::string out;
    // The sign follows the rounded digits: at 2 decimals -0.004 shows as 0.00, while -0.006 keeps
    // its minus.
    if (std::signbit(value) && text.find_first_of("123456789") != std::string_view::npos) out = "\u2212";
    out += group_digits(integer, group);
    if (dot != std::string_view::npos) {
        common::utf8::append(out, point);
        out.append(fraction);
    }
    return out;
}

}  // namespace nuvo_component::typography::format
