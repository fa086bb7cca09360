#include "components/forms/text/window.h"

#include <algorithm>

#include "common/utf8.h"

namespace nuvo_component::forms::text::window {
namespace {

// A line break this far before a new window's start begins it instead.
constexpr size_t kLineReach = 512;
// A space this far before it begins it instead.
constexpr size_t kSpaceReach = 64;

// Just after the last `c` in [from - reach, from), or none.
std::optional<size_t> after_last(std::string_view text, size_t from, size_t reach, char c) {
    const size_t lowest = from > reach ? from - reach : 0;
    for (size_t i = from; i > lowest; --i) {
        if (text[i - 1] == c) return i;
    }
    return std::nullopt;
}

// The window that starts at `start`: kBytes, or to the text's end when little more is left.
edit::ByteRange from(std::string_view text, size_t start) {
    start = common::utf8::floor_boundary(text, start);
    if (text.size() - start <= kBytes + kLineReach) return {start, text.size()};
    return {start, common::utf8::ceil_boundary(text, start + kBytes)};
}

}  // namespace

edit::ByteRange choose(std::string_view text, size_t head, std::optional<edit::ByteRange> previous, bool multi_line) {
    const size_t n = text.size();
    if (n <= kBytes) return {0, n};
    head = std::min(head, n);
    if (previous) {
        const edit::ByteRange w = from(text, std::min(previous->start, n));
        const bool low = w.start > 0 && head < w.start + kMargin;
        const bool high = w.end < n && head + kMargin > w.end;
        if (!low && !high) return w;
    }
    size_t start = head > kBytes / 2 ? head - kBytes / 2 : 0;
    if (start > 0) {
        std::optional<size_t> better;
        if (multi_line) better = after_last(text, start, kLineReach, '\n');
        if (!better) better = after_last(text, start, kSpaceReach, ' ');
        if (better) start = *better;
    }
    return from(text, start);
}

}  // namespace nuvo_component::forms::text::window
