/*
 * Checks how a dropped path is turned into text typed at a shell prompt. The quoting style and the
 * path go in, and either the quoted path with a space after it or an error message comes out.
 * Paths that quoting cannot make literal are refused, not altered.
 */
#include "src/term/session/drop.h"

#include <gtest/gtest.h>

namespace nuvoterminal::term::drop {
namespace {

TEST(DropTyped, QuotesForEachShell) {
    struct Case {
        Quote quote;
        std::string path;
        std::string expected;
    };
    // Posix puts a backslash before each special character; PowerShell wraps in single quotes and
    // doubles the quotes inside, curly ones too. Cmd doubles backslashes at the end only, as one
    // right before the closing quote would escape it: two become four.
    const Case cases[] = {
        {Quote::Posix, "/tmp/My File (1).txt", "/tmp/My\\ File\\ \\(1\\).txt "},
        {Quote::Posix, "/tmp/caf\xc3\xa9", "/tmp/caf\xc3\xa9 "},
        {Quote::Posix, "a\\b\"c'd`e!f#g$h&i;j|k*l?m^n~o<p>q[r]s{t}u",
         "a\\\\b\\\"c\\'d\\`e\\!f\\#g\\$h\\&i\\;j\\|k\\*l\\?m\\^n\\~o\\<p\\>q\\[r\\]s\\{t\\}u "},
        {Quote::PowerShell, "C:\\it's", "'C:\\it''s' "},
        {Quote::PowerShell, "C:\\it\xe2\x80\x99s", "'C:\\it\xe2\x80\x99\xe2\x80\x99s' "},
        {Quote::PowerShell, "\xe2\x80\x98\xe2\x80\x9b", "'\xe2\x80\x98\xe2\x80\x98\xe2\x80\x9b\xe2\x80\x9b' "},
        {Quote::PowerShell, "C:\\$env:x", "'C:\\$env:x' "},
        {Quote::Cmd, "C:\\Temp\\", "\"C:\\Temp\\\\\" "},
        {Quote::Cmd, "C:\\Program Files", "\"C:\\Program Files\" "},
        {Quote::Cmd, "C:\\a\\\\", "\"C:\\a\\\\\\\\\" "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto r = typed(c.quote, c.path);
        ASSERT_TRUE(r) << r.error().message();
        EXPECT_EQ(*r, c.expected);
    }
}

TEST(DropTyped, RefusesWhatWouldActAsTyped) {
    struct Case {
        Quote quote;
        std::string path;
        std::string message;
    };
    // The bytes c2 9b are valid UTF-8 for a control character, so they fail as control; c0 af is
    // malformed, and each byte shows as one replacement character.
    const Case cases[] = {
        {Quote::Posix, "/tmp/a\nb", "\"/tmp/a\\nb\" holds a control character, which would act as typed"},
        {Quote::PowerShell, "/tmp/a\nb", "\"/tmp/a\\nb\" holds a control character, which would act as typed"},
        {Quote::Cmd, "/tmp/a\nb", "\"/tmp/a\\nb\" holds a control character, which would act as typed"},
        {Quote::Posix, "/tmp/\xc2\x9b", "\"/tmp/\\u{9b}\" holds a control character, which would act as typed"},
        {Quote::Cmd, "C:\\100%", "\"C:\\\\100%\" holds %, ! or \", which cmd reads inside quotes"},
        {Quote::Cmd, "C:\\hi!", "\"C:\\\\hi!\" holds %, ! or \", which cmd reads inside quotes"},
        {Quote::Posix, "/tmp/\xff", "/tmp/\xEF\xBF\xBD is no UTF-8 a session can type"},
        {Quote::Posix, "/tmp/\xc0\xaf", "/tmp/\xEF\xBF\xBD\xEF\xBF\xBD is no UTF-8 a session can type"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto r = typed(c.quote, c.path);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().message(), c.message);
    }
}

}  // namespace
}  // namespace nuvoterminal::term::drop
