#include "components/git/diff/words.h"

#include <algorithm>

#include "common/utf8.h"
#include "ui/text/unicode.h"

namespace nuvo_component::git::words {

std::vector<Token> split(std::string_view text) {
    std::vector<Token> tokens;
    if (text.empty()) return tokens;
    // Opening a word iterator loads ICU's rules; one per thread is kept and pointed at each text in turn.
    thread_local ui::unicode::Breaks breaks(ui::unicode::Breaks::Kind::Words);
    if (!breaks.set_text(text)) {
        // Without ICU's rules the text is one token: a diff of it is still right, only coarser.
        tokens.push_back({0, text.size()});
        return tokens;
    }
    std::size_t start = 0;
    for (int32_t at = breaks.next(); at != ui::unicode::Breaks::kDone; at = breaks.next()) {
        // Boundaries are native offsets into the UTF-8; they never go back.
        const std::size_t end = std::min(static_cast<std::size_t>(at), text.size());
        if (end > start) tokens.push_back({start, end});
        start = std::max(start, end);
    }
    if (start < text.size()) tokens.push_back({start, text.size()});
    return tokens;
}

bool blank(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        if (!common::utf8::is_space(common::utf8::decode(text, i))) return false;
    }
    return true;
}

}  // namespace nuvo_component::git::words
