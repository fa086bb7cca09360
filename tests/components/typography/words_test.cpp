#include <gtest/gtest.h>

#include "components/typography/words.h"

namespace nuvo_component::typography::words {
namespace {

TEST(Words, LowerCasesAsciiAndTheRestOfUnicode) {
    struct Case {
        const char* text;
        const char* want;
    };
    const Case cases[] = {
        {"JetBrains Mono 12", "jetbrains mono 12"},
        {"", ""},
        {"\xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9"},  // ÉTÉ
        {"\xCE\xA3\xCE\x9F\xCE\xA6\xCE\x91",
         "\xCF\x83\xCE\xBF\xCF\x86\xCE\xB1"},  // a final sigma stays σ in the root locale
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(lower(c.text), c.want);
    }
}

}  // namespace
}  // namespace nuvo_component::typography::words
