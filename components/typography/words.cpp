/*
 * Cuts UTF-8 text at character boundaries and leaves case mapping to the Unicode helpers. Both
 * cutters rely on decode moving the index past what it read, so the bytes between the old and the
 * new index are one character.
 */
#include "components/typography/words.h"

#include "common/utf8.h"
#include "ui/text/unicode.h"

namespace nuvo_component::typography::words {

std::vector<std::string> split_white(std::string_view text) {
    std::vector<std::string> out;
    std::string cur;
    for (size_t i = 0; i < text.size();) {
        const size_t start = i;
        const char32_t c = common::utf8::decode(text, i);
        if (common::utf8::is_space(c)) {
            // Empty pieces are skipped, so two blanks in a row add no word.
            if (!cur.empty()) out.push_back(std::move(cur));
            // A moved-from string has no promised content, so it is emptied before the next word.
            cur.clear();
        } else {
            // Copies the source bytes rather than the decoded value, so ill-formed bytes stay as
            // they were.
            cur.append(text.substr(start, i - start));
        }
    }
    if (!cur.empty()) out.push_back(std::move(cur));
    return out;
}

std::string_view first_character(std::string_view text) {
    if (text.empty()) return {};
    size_t i = 0;
    (void)common::utf8::decode(text, i);
    return text.substr(0, i);
}

std::string upper(std::string_view text) { return ui::unicode::upper(text); }

std::string lower(std::string_view text) { return ui::unicode::lower(text); }

}  // namespace nuvo_component::typography::words
