#pragma once
// The text the paste benchmarks give their fields: words of a few letters.

#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>

namespace bench {

// `bytes` of words and spaces; the space that takes a line to `width`
// characters or past them ends it with "\n" instead (one line of it all with a
// width of 0).
inline std::string pasted_words(std::size_t bytes, std::size_t width) {
    static constexpr std::string_view kWords[] = {"commit ", "the ",   "field ", "holds ",
                                                  "a ",      "paste ", "of ",    "text "};
    std::string out;
    out.reserve(bytes + 100);
    std::size_t column = 0;
    for (std::size_t i = 0; out.size() < bytes; ++i) {
        const std::string_view w = kWords[i % std::size(kWords)];
        out += w;
        column += w.size();
        if (width != 0 && column >= width) {
            out.back() = '\n';
            column = 0;
        }
    }
    out.resize(bytes);
    return out;
}

}  // namespace bench
