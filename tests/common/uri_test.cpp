#include "common/uri.h"

#include <gtest/gtest.h>

namespace common::uri {
namespace {

TEST(UriScheme, ALetterThenLettersDigitsPlusDashOrDotUpToTheColon) {
    struct Case {
        std::string_view uri;
        std::string_view scheme;
    };
    const Case cases[] = {
        {"https://example.org/a?b", "https"},
        {"MailTo:x@y", "mailto"},
        {"file:///tmp/x", "file"},
        {"svn+ssh://host/repo", "svn+ssh"},
        {"a1-b.c:rest", "a1-b.c"},
        {"x:", "x"},
        // A scheme begins with a letter.
        {"1http://example.org", ""},
        {"+a:b", ""},
        {".a:b", ""},
        {"-e:foo", ""},
        // Nothing before the colon, no colon, or a character no scheme holds.
        {":x", ""},
        {"/tmp/x", ""},
        {"https", ""},
        {"a b:c", ""},
        {"a_b:c", ""},
        {"\xc3\xa9:x", ""},
        {"", ""},
        // The first colon ends it: what follows is the rest of the URI.
        {"c:\\path", "c"},
        {"a/b:c", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uri);
        EXPECT_EQ(scheme(c.uri), c.scheme);
    }
}

}  // namespace
}  // namespace common::uri
