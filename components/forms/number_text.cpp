// The number field's text: reading a number from what was typed, the
// canonical form a value is shown in, the characters the field takes, and the
// range as it can be written with a number of decimals. Kept apart from the
// element so the reader can be fuzzed on its own.
#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "common/utf8.h"
#include "components/forms/number_text.h"
#include "components/typography/format.h"
#include "ui/base/fatal.h"

namespace nuvo_component::forms::number {

namespace {

constexpr std::string_view kMinus = "\xE2\x88\x92";  // U+2212

// round(b·g), or b·g itself when it is not within a hair of that integer.
double near_integer(double product) {
    const double r = std::round(product);
    if (!std::isfinite(product)) return product;
    const double tolerance = std::max(std::fabs(r), 1.0) * std::ldexp(1.0, -50);
    return std::fabs(product - r) <= tolerance ? r : product;
}

}  // namespace

std::optional<double> parse(std::string_view text) {
    std::string s;
    s.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        if (text.substr(i).starts_with(kMinus)) {
            s += '-';
            i += kMinus.size();
        } else {
            if (text[i] != ',') s += text[i];
            ++i;
        }
    }
    std::string_view v = common::utf8::trim(s);
    if (!v.empty() && v.front() == '+') v.remove_prefix(1);
    // from_chars would also take "inf" and "nan"; only decimal numbers count.
    for (char c : v) {
        const bool ok = (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E';
        if (!ok) return std::nullopt;
    }
    double out = 0;
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), out, std::chars_format::general);
    if (ec != std::errc() || end != v.data() + v.size() || !std::isfinite(out)) return std::nullopt;
    return out;
}

std::string canonical(double value, unsigned decimals) {
    return typography::format::number(value, decimals, U',', U'.');
}

bool numeric_char(char32_t c) { return (c >= U'0' && c <= U'9') || c == U',' || c == U'-' || c == U'.' || c == 0x2212; }

std::pair<double, double> snapped_range(double min, double max, unsigned decimals) {
    const double g = std::pow(10.0, static_cast<double>(decimals));
    auto snap = [&](double b, bool up) {
        const double p = near_integer(b * g);
        if (!std::isfinite(p)) return b;
        return (up ? std::ceil(p) : std::floor(p)) / g;
    };
    const double lo = snap(min, true), hi = snap(max, false);
    if (lo > hi) ui::fatal(fmt::format("no {}-place number lies in {}..={}", decimals, min, max));
    return {lo, hi};
}

}  // namespace nuvo_component::forms::number
