// A program's text made plain for the sessions column and the notices: any
// bytes a title, a notification or a status record can carry. The result is
// well-formed UTF-8 without control or invisible format characters, and no
// longer than the limit (plus its ellipsis).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/utf8.h"
#include "src/term/stream/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string out = nuvoterminal::term::text::plain(text);
    if (!common::utf8::valid(out)) {
        std::fprintf(stderr, "plain text is not UTF-8\n");
        std::abort();
    }
    std::size_t characters = 0;
    for (std::size_t i = 0; i < out.size(); ++characters) {
        const char32_t c = *common::utf8::next(out, i);
        if (common::utf8::is_control(c) || c == 0x202E || c == 0x2066 || c == 0xFEFF || c == 0xE0001) {
            std::fprintf(stderr, "plain text holds U+%04X\n", static_cast<unsigned>(c));
            std::abort();
        }
    }
    if (characters > nuvoterminal::term::text::kPlainLimit + 1) {
        std::fprintf(stderr, "plain text has %zu characters\n", characters);
        std::abort();
    }
    return 0;
}
