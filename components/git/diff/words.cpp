#include "components/git/diff/words.h"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>

#include <memory>

#include "common/utf8.h"

namespace nuvo_component::git::words {
namespace {

struct CloseBreaks {
    void operator()(UBreakIterator* it) const { ubrk_close(it); }
};

// Opening a word iterator loads ICU's rules; one per thread is kept and pointed at each text in turn.
UBreakIterator* iterator() {
    thread_local std::unique_ptr<UBreakIterator, CloseBreaks> it = [] {
        UErrorCode status = U_ZERO_ERROR;
        UBreakIterator* opened = ubrk_open(UBRK_WORD, "", nullptr, 0, &status);
        if (U_FAILURE(status)) opened = nullptr;
        return std::unique_ptr<UBreakIterator, CloseBreaks>(opened);
    }();
    return it.get();
}

}  // namespace

std::vector<Token> split(std::string_view text) {
    std::vector<Token> tokens;
    if (text.empty()) return tokens;
    UBreakIterator* it = iterator();
    UErrorCode status = U_ZERO_ERROR;
    UText ut = UTEXT_INITIALIZER;
    if (it) utext_openUTF8(&ut, text.data(), static_cast<int64_t>(text.size()), &status);
    if (it && U_SUCCESS(status)) ubrk_setUText(it, &ut, &status);
    if (!it || U_FAILURE(status)) {
        // Without ICU's rules the text is one token: a diff of it is still right, only coarser.
        utext_close(&ut);
        tokens.push_back({0, text.size()});
        return tokens;
    }
    std::size_t start = 0;
    for (int32_t at = ubrk_next(it); at != UBRK_DONE; at = ubrk_next(it)) {
        // Boundaries are native offsets into the UTF-8; they never go back.
        const std::size_t end = std::min(static_cast<std::size_t>(at), text.size());
        if (end > start) tokens.push_back({start, end});
        start = std::max(start, end);
    }
    if (start < text.size()) tokens.push_back({start, text.size()});
    utext_close(&ut);
    return tokens;
}

bool blank(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        if (!u_isUWhiteSpace(static_cast<UChar32>(common::utf8::decode(text, i)))) return false;
    }
    return true;
}

}  // namespace nuvo_component::git::words
