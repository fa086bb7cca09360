#include "components/typography/fit.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "common/utf8.h"
#include "ui/text/unicode.h"

namespace nuvo_component::typography::fit {
namespace {

constexpr std::string_view kEllipsis = "\u2026";

// Widths compare in the total order of floats, so a NaN width never counts as fitting.
bool wider(float width, float max) {
    if (std::isnan(width)) return true;
    if (std::isnan(max)) return false;
    return width > max;
}

bool trimmed_before_ellipsis(char32_t c) {
    return common::utf8::is_space(c) || c == ',' || c == '.' || c == ':' || c == ';';
}

// Byte offsets where the text may be cut, from 0 to its end: between grapheme
// clusters, so that a letter keeps its marks, an emoji what joins it and a
// flag both halves; between characters where ICU's rules are missing.
std::vector<size_t> cut_points(std::string_view text) {
    std::vector<size_t> out;
    // Opening an iterator loads ICU's rules; one per thread is kept and pointed at each text in turn.
    thread_local ui::unicode::Breaks breaks(ui::unicode::Breaks::Kind::Graphemes);
    if (breaks.set_text(text)) {
        for (int32_t at = breaks.first(); at != ui::unicode::Breaks::kDone; at = breaks.next()) {
            const size_t b = std::min(static_cast<size_t>(at), text.size());
            if (out.empty() || b > out.back()) out.push_back(b);
        }
    } else {
        for (size_t i = 0; i < text.size(); common::utf8::decode(text, i)) out.push_back(i);
    }
    if (out.empty() || out.front() != 0) out.insert(out.begin(), 0);
    if (out.back() != text.size()) out.push_back(text.size());
    return out;
}

}  // namespace

std::string fit_end(std::string_view text, float max_width, const Measure& measure) {
    if (!wider(measure(text), max_width)) return std::string(text);
    if (wider(measure(kEllipsis), max_width)) return {};

    const std::vector<size_t> cuts = cut_points(text);
    // A cluster trimmed before the ellipsis is one blank or , . : ; alone.
    auto trimmed = [&](size_t k) {
        size_t at = cuts[k - 1];
        const char32_t c = common::utf8::decode(text, at);
        return at == cuts[k] && trimmed_before_ellipsis(c);
    };
    auto candidate = [&](size_t k) {
        while (k > 0 && trimmed(k)) --k;
        std::string out(text.substr(0, cuts[k]));
        out += kEllipsis;
        return out;
    };

    size_t lo = 0, hi = cuts.size() - 1;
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
