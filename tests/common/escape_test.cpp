/*
 * Checks how text is made printable: control characters, direction-changing characters and
 * ill-formed bytes become visible escapes, while other Unicode text stays as it is. One table runs
 * each input through both the bare and the quoted form, and a second test covers where long text
 * is cut and the byte count added after it.
 */
#include "common/escape.h"

#include <gtest/gtest.h>

#include <string>

namespace common {
namespace {

TEST(Escape, ControlsIllFormedBytesAndQuotesAreShownAsEscapes) {
    struct Case {
        const char* name;
        std::string text;
        // Backslashes are doubled in this form too, so a typed \n cannot pass for an escaped
        // newline; double quotes are escaped only in the quoted form.
        std::string escaped;
        std::string quoted;
    };
    const Case cases[] = {
        {"plain", "/tmp/a b", "/tmp/a b", "\"/tmp/a b\""},
        {"empty", "", "", "\"\""},
        {"named controls", "a\nb\rc\td", "a\\nb\\rc\\td", "\"a\\nb\\rc\\td\""},
        {"escape and bell", "\x1b]0;x\x07", "\\u{1b}]0;x\\u{7}", "\"\\u{1b}]0;x\\u{7}\""},
        {"nul and del", std::string("a\0b\x7f", 4), "a\\u{0}b\\u{7f}", "\"a\\u{0}b\\u{7f}\""},
        {"C1 as UTF-8",
         "a\xc2\x9b"
         "1m",
         "a\\u{9b}1m", "\"a\\u{9b}1m\""},
        {"bidirectional override", "invoice\u202efdp.exe", "invoice\\u{202e}fdp.exe", "\"invoice\\u{202e}fdp.exe\""},
        {"bidirectional marks and isolates", "a\u200e\u200f\u061c\u2066b\u2069\u202a",
         "a\\u{200e}\\u{200f}\\u{61c}\\u{2066}b\\u{2069}\\u{202a}",
         "\"a\\u{200e}\\u{200f}\\u{61c}\\u{2066}b\\u{2069}\\u{202a}\""},
        {"joiners stay", "\U0001F469\u200d\U0001F4BB", "\U0001F469\u200d\U0001F4BB", "\"\U0001F469\u200d\U0001F4BB\""},
        {"ill-formed bytes", "a\xff\xc2z", "a\\x{ff}\\x{c2}z", "\"a\\x{ff}\\x{c2}z\""},
        {"quotes and backslashes", "say \"hi\" \\", "say \"hi\" \\\\", "\"say \\\"hi\\\" \\\\\""},
        {"text beyond ASCII", "caf\xc3\xa9 \xf0\x9f\x98\x80", "caf\xc3\xa9 \xf0\x9f\x98\x80",
         "\"caf\xc3\xa9 \xf0\x9f\x98\x80\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(common::escaped(c.text), c.escaped);
        EXPECT_EQ(common::quoted(c.text), c.quoted);
    }
}

TEST(Escape, LongTextIsCutAtACharacterAndCounted) {
    const std::string huge(63u << 20, 'x');
    const std::string shown = common::quoted(huge);
    // The closing quote comes before the ellipsis, and the count is the whole input: 63 * 1048576
    // = 66060288.
    EXPECT_EQ(shown, "\"" + std::string(kShownBytes, 'x') + "\"\u2026 (66060288 bytes)");
    EXPECT_EQ(common::escaped(huge, 4), "xxxx\u2026 (66060288 bytes)");

    // A cut inside a character moves back to its start; nothing of it is shown broken.
    EXPECT_EQ(common::escaped("ab\xc3\xa9z", 3), "ab\u2026 (5 bytes)");
    // Text that fits is never cut, however close to the limit.
    EXPECT_EQ(common::escaped("abcd", 4), "abcd");
    // Ill-formed continuation bytes cannot move the cut far back.
    EXPECT_EQ(common::escaped(std::string(10, '\x80'), 6),
              "\\x{80}\\x{80}\\x{80}\\x{80}\\x{80}\\x{80}\u2026 (10 bytes)");
}

}  // namespace
}  // namespace common
