/*
 * Checks how links are found in a line of terminal text: a table compares the full result of
 * links() for short lines, a second test covers the trimming of URL ends, and the last two feed in
 * very long lines. Expected links are built by two helpers and hold a byte range, a kind and the
 * text, so a wrong offset fails as surely as a wrong text.
 */
#include "components/terminal/links.h"

#include <gtest/gtest.h>

namespace nuvo_component::terminal::links {
namespace {

// The end is derived from the text, since a URL link covers exactly its own bytes; it is one past
// the last byte.
Link url(std::size_t start, std::string text) {
    const std::size_t end = start + text.size();
    return Link{start, end, Url{}, std::move(text)};
}
// The end is given separately because the range also covers a line and column suffix that the text
// leaves out: "docs/notes.txt:12:5" spans 0 to 19, but its text has 14 bytes.
Link path(std::size_t start, std::size_t end, std::string text, std::optional<uint32_t> line = {},
          std::optional<uint32_t> column = {}) {
    return Link{start, end, Path{line, column}, std::move(text)};
}

TEST(Links, UrlsAndPaths) {
    struct Case {
        std::string_view name;
        std::string text;
        std::vector<Link> links;
    };
    // Offsets count bytes, not characters: the accented path has 15 characters but ends at 19, as
    // four of them take two bytes. In the eleven-digit case the number is too large for uint32_t,
    // so no line is stored, yet the range still runs to 17 and takes in the digits.
    const Case cases[] = {
        {"balanced parenthesis stays, full stop goes",
         "See https://x.org/wiki/a_(b).",
         {url(4, "https://x.org/wiki/a_(b)")}},
        {"unbalanced closing parenthesis goes", "(https://x.org/a)", {url(1, "https://x.org/a")}},
        {"brackets likewise", "[see https://x.org/[1]]", {url(5, "https://x.org/[1]")}},
        {"stops at quotes and angle brackets", "<http://a.b/c>\"x", {url(1, "http://a.b/c")}},
        {"path with line and column", "docs/notes.txt:12:5", {path(0, 19, "docs/notes.txt", 12, 5)}},
        {"path with a line", "./build/out.log:7", {path(0, 17, "./build/out.log", 7)}},
        {"home and parent paths", "~/a/b.c ../x/y.z", {path(0, 7, "~/a/b.c"), path(8, 16, "../x/y.z")}},
        {"a bare file name is no path", "notes.txt", {}},
        {"a folder without an extension is no path", "docs/bin", {}},
        {"no path inside a file URL", "file:///tmp/a.txt", {url(0, "file:///tmp/a.txt")}},
        {"eleven-digit line: none, still cut", "a/b.c:12345678901", {path(0, 17, "a/b.c", std::nullopt)}},
        {"sorted by start", "src/x.rs then https://e.com", {path(0, 8, "src/x.rs"), url(14, "https://e.com")}},
        {"paths between addresses, none inside them",
         "https://a.org/x/y.z src/m.c https://b.org/p/q.r",
         {url(0, "https://a.org/x/y.z"), path(20, 27, "src/m.c"), url(28, "https://b.org/p/q.r")}},
        {"unicode word boundary", "\xC3\xA9https://e.com", {}},
        {"unicode in a path",
         "d\xC3\xA9j\xC3\xA0/r\xC3\xA9sum\xC3\xA9.txt",
         {path(0, 19, "d\xC3\xA9j\xC3\xA0/r\xC3\xA9sum\xC3\xA9.txt")}},
        {"nothing", "plain words only", {}},
        {"invalid UTF-8 yields nothing and does not fail", "https://a.b/\xff", {}},
        {"a path ends at the last name with an extension before a bare name", "a/b.c/d", {path(0, 5, "a/b.c")}},
        {"the name's extension ends at a dash", "x/a.b-c", {path(0, 5, "x/a.b")}},
        {"the root after a doubled slash", "x//a/b.c", {path(2, 8, "/a/b.c")}},
        {"home only right before a slash", "x~/a/b.c ~~/d/e.f", {path(1, 8, "~/a/b.c"), path(10, 17, "~/d/e.f")}},
        {"after a line number the search goes on past it",
         "a/b.c:12/x/y.z",
         {path(0, 8, "a/b.c", 12), path(8, 14, "/x/y.z")}},
        {"a second path in what the first left of its run", "a/b.c-x/d/e.f", {path(0, 13, "a/b.c-x/d/e.f")}},
        {"one path per stretch between doubled slashes", "a/b.c//d/e.f", {path(0, 5, "a/b.c"), path(6, 12, "/d/e.f")}},
        {"a dot file is no name with an extension", "a/.profile", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Comparing whole vectors also fixes the order of the links and rules out extra ones.
        EXPECT_EQ(links(c.text), c.links);
    }
}

TEST(Links, TrimmedRules) {
    EXPECT_EQ(trimmed("https://a.b/c.,!:;?"), "https://a.b/c");
    // Only the last parenthesis goes, as the one before it closes the opened pair.
    EXPECT_EQ(trimmed("https://a.b/(c))"), "https://a.b/(c)");
    EXPECT_EQ(trimmed("https://a.b/"), "https://a.b/");
    EXPECT_EQ(trimmed("..."), "");
}

// 12,000 bytes of short dotted names and then 5,000 dots. The result is not compared; the call
// only has to return.
TEST(Links, LongHostileLinesFinish) {
    std::string line;
    for (int i = 0; i < 3000; ++i) line += "a.a/";
    line += std::string(5000, '.');
    EXPECT_NO_FATAL_FAILURE(links(line));
}

// Lines of a few megabytes that a program can print, each searched whole; a
// search whose cost grows faster than the line's length would not end.
TEST(Links, MegabyteLinesOfOneKindFinish) {
    const auto repeat = [](std::string_view part, std::size_t times) {
        std::string out;
        out.reserve(part.size() * times);
        for (std::size_t i = 0; i < times; ++i) out += part;
        return out;
    };
    // Two million bytes with no slash: one long word and no link.
    const std::string word(2'000'000, 'C');
    EXPECT_EQ(links(word), std::vector<Link>{});
    EXPECT_EQ(links(repeat("a/", 500'000)), std::vector<Link>{});
    // One megabyte that forms a single path, so only the number of links is checked.
    EXPECT_EQ(links(repeat("a.a/", 250'000)).size(), 1u);
    // None of the million closing parentheses has an opening one, so trimming must take them all
    // off and leave the 14 bytes of the address.
    const std::string closing = "https://x.org/" + std::string(1'000'000, ')');
    EXPECT_EQ(links(closing), std::vector<Link>{url(0, "https://x.org/")});
    const std::string dotted = "/" + repeat("a.", 500'000);
    EXPECT_EQ(links(dotted), std::vector<Link>{});
}

}  // namespace
}  // namespace nuvo_component::terminal::links
