#include "components/typography/fit.h"

#include <cmath>
#include <vector>

#include "common/utf8.h"

namespace nuvo_component::typography::fit {
namespace {

constexpr std::string_view kEllipsis = "\u2026";

// Widths compare in the total order of floats, so a NaN width never counts as fitting.
bool wider(float width, float max) {
    if (std::isnan(width)) return true;
    if (std::isnan(max)) return false;
    return width > max;
}

}  // namespace

std::string fit_end(std::string_view text, float max_width, const Measure& measure) {
    if (!wider(measure(text), max_width)) return std::string(text);
    if (wider(measure(kEllipsis), max_width)) return {};

    // Byte offset where each character starts, plus the end.
    std::vector<size_t> starts;
    std::vector<char32_t> chars;
    for (size_t i = 0; i < text.size();) {
        starts.push_back(i);
        chars.push_back(common::utf8::decode(text, i));
    }
    starts.push_back(text.size());

    auto candidate = [&](size_t k) {
        while (k > 0) {
            const char32_t c = chars[k - 1];
            if (!(common::utf8::is_space(c) || c == ',' || c == '.' || c == ':' || c == ';')) break;
            --k;
        }
        std::string out(text.substr(0, starts[k]));
        out += kEllipsis;
        return out;
    };

    size_t lo = 0, hi = chars.size();
    while (lo < hi) {
        size_t mid = (lo + hi + 1) / 2;
        if (wider(measure(candidate(mid)), max_width))
            hi = mid - 1;
        else
            lo = mid;
    }
    return candidate(lo);
}

}  // namespace nuvo_component::typography::fit
