#include "src/term/view/links.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <expected>
#include <filesystem>
#include <fstream>

#include "src/term/stream/prompts.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "vt/term.h"

namespace nuvoterminal::term::links {
namespace {

struct Screen {
    explicit Screen(uint32_t columns = 20, uint32_t lines = 5)
        : term(vt::TermSize{columns, lines}, vt::Options{}, nullptr) {}
    void write(std::string_view bytes) { term.advance(bytes); }
    vt::Term term;
};

TEST(LinkAt, ProgramLinkWinsOverText) {
    Screen s;
    s.write("\x1b]8;;https://a.example/\x07https://b.example\x1b]8;;\x07");
    EXPECT_EQ(link_at(s.term, 3, 0), "https://a.example/");
}

TEST(LinkAt, PromptRegionFallsThroughToText) {
    Screen s;
    s.write("\x1b]133;A\x07$ see https://x.org/a \x1b]133;B\x07");
    EXPECT_EQ(link_at(s.term, 8, 0), "https://x.org/a");
    EXPECT_EQ(link_at(s.term, 0, 0), std::nullopt);
}

TEST(LinkAt, WrappedAddressIsFoundWholeFromEitherHalf) {
    Screen s(10, 5);
    s.write("go https://example.org/abc end");
    // Columns 3..9 of line 0, then line 1 and a bit of line 2.
    EXPECT_EQ(link_at(s.term, 5, 0), "https://example.org/abc");
    EXPECT_EQ(link_at(s.term, 2, 2), "https://example.org/abc");
    EXPECT_EQ(link_at(s.term, 6, 2), std::nullopt);  // "end"
}

TEST(LinkAt, RightHalfOfAWideCharacterFindsTheSameLink) {
    Screen s(30, 3);
    s.write("https://x.org/\xE4\xB8\xAD/y");  // a wide CJK character inside the path
    const auto left = link_at(s.term, 14, 0);
    ASSERT_TRUE(left.has_value());
    EXPECT_EQ(link_at(s.term, 15, 0), left);
}

TEST(LinkAt, PathsAndThePlaceJustPastTheEndGiveNothing) {
    Screen s(40, 3);
    s.write("src/main.c:10 https://e.org x");
    EXPECT_EQ(link_at(s.term, 2, 0), std::nullopt);
    EXPECT_EQ(link_at(s.term, 20, 0), "https://e.org");
    EXPECT_EQ(link_at(s.term, 27, 0), std::nullopt);  // the space after it
    EXPECT_EQ(link_at(s.term, 50, 0), std::nullopt);  // off the grid
}

TEST(SpanAt, TheCellsALinkCovers) {
    struct Case {
        const char* name;
        uint32_t columns;
        std::string output;
        uint32_t column;
        int32_t line;
        std::optional<std::string> uri;
        vt::Point first, last;
    };
    const auto at = [](int32_t line, uint32_t column) { return vt::Point{vt::Line{line}, vt::Column{column}}; };
    const Case cases[] = {
        {"a program's link: the run of cells carrying it", 20, "ab\x1b]8;;https://a.example/\x07link\x1b]8;;\x07 cd", 3,
         0, "https://a.example/", at(0, 2), at(0, 5)},
        {"a program's link wrapped onto the next line", 10, "abcdefgh\x1b]8;;https://a.example/\x07linked\x1b]8;;\x07",
         1, 1, "https://a.example/", at(0, 8), at(1, 3)},
        {"two links side by side stay apart", 20,
         "\x1b]8;;https://a.example/\x07"
         "aa\x1b]8;;https://b.example/\x07"
         "bb\x1b]8;;\x07",
         2, 0, "https://b.example/", at(0, 2), at(0, 3)},
        {"an address in the text", 30, "see https://e.org/x now", 10, 0, "https://e.org/x", at(0, 4), at(0, 18)},
        {"an address wrapped, from its second half", 10, "go https://example.org/abc end", 1, 2,
         "https://example.org/abc", at(0, 3), at(2, 5)},
        {"the right half of a wide character in the address", 30, "https://x.org/\xE4\xB8\xAD/y", 15, 0,
         "https://x.org/\xE4\xB8\xAD/y", at(0, 0), at(0, 17)},
        {"text in a prompt region", 30, "\x1b]133;A\x07$ see https://x.org/a \x1b]133;B\x07", 8, 0, "https://x.org/a",
         at(0, 6), at(0, 20)},
        {"plain text is no link", 20, "nothing here", 3, 0, std::nullopt, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Screen s(c.columns, 4);
        s.write(c.output);
        const auto span = span_at(s.term, c.column, c.line);
        ASSERT_EQ(span.has_value(), c.uri.has_value());
        if (!span) continue;
        EXPECT_EQ(span->uri, *c.uri);
        EXPECT_EQ(span->first, c.first);
        EXPECT_EQ(span->last, c.last);
        // The same link from its last cell: the whole of it again.
        EXPECT_EQ(span_at(s.term, span->last.column.value, span->last.line.value), span);
    }
}

// One logical line of output far longer than the reach around the pointer.
struct LongLine {
    explicit LongLine(const std::string& text) : term(vt::TermSize{kColumns, 5}, options(text), nullptr) {
        term.advance(text);
    }
    static vt::Options options(const std::string& text) {
        vt::Options o;
        o.scrollback_lines = static_cast<uint32_t>(text.size() / kColumns + 10);
        return o;
    }
    // The grid point of byte `at` of the text (all of it one-cell characters).
    vt::Point point(std::size_t at) const {
        const auto lines = static_cast<int32_t>(term.history_size());
        return {vt::Line{static_cast<int32_t>(at / kColumns) - lines},
                vt::Column{static_cast<uint32_t>(at % kColumns)}};
    }
    std::optional<std::string> link(std::size_t at) const {
        const vt::Point p = point(at);
        return link_at(term, p.column.value, p.line.value);
    }
    static constexpr uint32_t kColumns = 100;
    vt::Term term;
};

TEST(SpanAt, AroundThePointerOfALongLine) {
    const std::string word(30'000, 'C');
    const std::string spaced = word + " https://e.org/x " + word;
    const std::string quoted = word + "\"https://e.org/y\"" + word;
    const std::string joined = word + "https://e.org/z " + word;  // no word boundary before "https"
    const std::string longer = word + " https://e.org/" + std::string(2 * kReach, 'a') + " " + word;
    struct Case {
        const char* name;
        const std::string& text;
        std::size_t at;
        std::optional<std::string> uri;
    };
    const Case cases[] = {
        {"an address between spaces", spaced, word.size() + 5, "https://e.org/x"},
        {"its last character", spaced, word.size() + 15, "https://e.org/x"},
        {"the space after it", spaced, word.size() + 16, std::nullopt},
        {"an address between quotes", quoted, word.size() + 3, "https://e.org/y"},
        {"an address glued to a word is none, as in the whole line", joined, word.size() + 3, std::nullopt},
        {"the middle of the long word", spaced, word.size() / 2, std::nullopt},
        {"an address longer than the reach is not found", longer, word.size() + 10 + kReach, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const LongLine line(c.text);
        EXPECT_EQ(line.link(c.at), c.uri);
    }
    // The cells of the address, found in the middle of the line.
    const LongLine line(spaced);
    const auto span =
        span_at(line.term, line.point(word.size() + 5).column.value, line.point(word.size() + 5).line.value);
    ASSERT_TRUE(span.has_value());
    EXPECT_EQ(span->first, line.point(word.size() + 1));
    EXPECT_EQ(span->last, line.point(word.size() + 15));
}

// A program can print megabytes without a line feed; hovering them must not freeze the program.
TEST(SpanAt, AMegabyteWordUnderThePointer) {
    const LongLine line(std::string(1'200'000, 'C'));
    EXPECT_EQ(line.link(600'000), std::nullopt);
    EXPECT_EQ(line.link(5), std::nullopt);
}

// The search runs on a copy, without the lock; the link is shown only if the grid still holds it.
TEST(SpanAt, ShownWhileTheGridStillHoldsIt) {
    Screen s(30, 4);
    s.write("see https://e.org/x now\r\n\x1b]8;;https://a.example/\x07link\x1b]8;;\x07");
    const auto near = nearby(s.term, 8, 0);
    ASSERT_TRUE(near.has_value());
    const auto text = span_in(*near);
    ASSERT_TRUE(text.has_value());
    EXPECT_TRUE(shown(s.term, *text));
    const auto program = span_at(s.term, 1, 1);
    ASSERT_TRUE(program.has_value());
    EXPECT_TRUE(shown(s.term, *program));

    s.write("\x1b[1;9HX\x1b[2;1H\x1b[K");  // a character of the address changes; the link goes
    EXPECT_FALSE(shown(s.term, *text));
    EXPECT_FALSE(shown(s.term, *program));
    s.write("\x1b[2J\x1b[3J");
    EXPECT_FALSE(shown(s.term, Span{"https://e.org/x", {vt::Line{-40}, vt::Column{0}}, {vt::Line{0}, vt::Column{3}}}));
}

}  // namespace
}  // namespace nuvoterminal::term::links

namespace nuvoterminal::term::prompts {
namespace {

struct Shell {
    explicit Shell(uint32_t lines = 4) : term(vt::TermSize{20, lines}, vt::Options{}, nullptr) {}
    void write(std::string_view bytes) { term.advance(bytes); }
    // One prompt and its command, as the shell-integration scripts mark them.
    void command(std::string_view prompt, std::string_view cmd, int output_lines) {
        write(std::string("\x1b]133;A\x07") + std::string(prompt) + "\x1b]133;B\x07" + std::string(cmd) + "\r\n" +
              "\x1b]133;C\x07");
        for (int i = 0; i < output_lines; ++i) write("out\r\n");
        write("\x1b]133;D;0\x07");
    }
    vt::Term term;
};

TEST(Part, CellsOfPromptAndInput) {
    Shell s;
    s.write("\x1b]133;A\x07$ \x1b]133;B\x07ls");
    EXPECT_EQ(part(s.term, 0, 0), (Part{Region::Prompt, 1}));
    EXPECT_EQ(part(s.term, 0, 2), (Part{Region::Input, 0}));
    EXPECT_EQ(part(s.term, 0, 10), std::nullopt);
}

TEST(Start, FindsTheTopOfAMultiLinePrompt) {
    Shell s(10);
    s.command("first\r\n$ ", "a", 1);
    s.write("\x1b]133;A\x07line one\r\nline two\r\n$ \x1b]133;B\x07");
    // Prompt 2 spans lines 3 to 5.
    EXPECT_EQ(start(s.term, 5), 3);
    EXPECT_EQ(start(s.term, 3), 3);
    EXPECT_EQ(start(s.term, 2), 0);              // the output of the first command belongs to prompt 1
    EXPECT_EQ(start(s.term, -1), std::nullopt);  // above the top: no scrollback here
}

TEST(Jump, UpAndDownOverTheScrollback) {
    Shell s(4);
    for (int i = 0; i < 5; ++i) s.command("$ ", "cmd", 2);  // 4 lines each: prompt, 2 outputs... and the next prompt
    s.write("\x1b]133;A\x07$ \x1b]133;B\x07");
    const int32_t history = static_cast<int32_t>(s.term.history_size());
    ASSERT_GT(history, 8);

    // From the live screen, up goes to the latest prompt above the top line.
    auto up = jump(s.term, Direction::Up);
    ASSERT_TRUE(up.has_value());
    s.term.scroll_display(vt::Scroll::delta(static_cast<int32_t>(*up)));
    EXPECT_EQ(part(s.term, -static_cast<int32_t>(*up), 0)->kind, Region::Prompt);

    auto up2 = jump(s.term, Direction::Up);
    ASSERT_TRUE(up2.has_value());
    EXPECT_GT(*up2, *up);

    s.term.scroll_display(vt::Scroll::delta(static_cast<int32_t>(*up2 - *up)));
    auto down = jump(s.term, Direction::Down);
    EXPECT_EQ(down, up);

    // At the top of the scrollback no prompt lies above.
    s.term.scroll_display(vt::Scroll::top());
    const auto first_top = -static_cast<int32_t>(s.term.display_offset());
    if (start(s.term, first_top - 1)) GTEST_SKIP() << "the oldest prompt scrolled out";
    EXPECT_EQ(jump(s.term, Direction::Up), std::nullopt);
}

TEST(Jump, NoMarkedPromptGivesNothing) {
    Shell s(3);
    for (int i = 0; i < 10; ++i) s.write("plain\r\n");
    EXPECT_EQ(jump(s.term, Direction::Up), std::nullopt);
    EXPECT_EQ(jump(s.term, Direction::Down), std::nullopt);

    test_support::LogCapture logs{"nuvoterminal=trace"};
    s.term.scroll_display(vt::Scroll::delta(2));
    EXPECT_FALSE(scroll_to_prompt(s.term, Direction::Up, 42));
    EXPECT_EQ(s.term.display_offset(), 2u);  // the view stays where it was
    EXPECT_TRUE(logs.has(ui::log::Level::Debug, "terminal 42: no prompt above"));
}

TEST(ScrollToPrompt, MovesTheDisplayAndLogs) {
    Shell s(4);
    for (int i = 0; i < 4; ++i) s.command("$ ", "cmd", 2);
    test_support::LogCapture logs{"nuvoterminal=trace"};
    const auto offset = jump(s.term, Direction::Up);
    ASSERT_TRUE(offset.has_value());
    EXPECT_TRUE(scroll_to_prompt(s.term, Direction::Up, 42));
    EXPECT_EQ(s.term.display_offset(), *offset);
    EXPECT_TRUE(logs.has(ui::log::Level::Debug, fmt::format("terminal 42: to the prompt {} lines up", *offset)));
}

}  // namespace
}  // namespace nuvoterminal::term::prompts

namespace nuvoterminal::term::links {
namespace {

// Links come from programs' output, so only the kinds that show something are opened.
TEST(LinkRefusal, OnlySafeKindsOpen) {
    namespace fs = std::filesystem;
    const test_support::TempDir made("nuvo-links");
    ASSERT_FALSE(made.path().empty());
    const fs::path& dir = made.path();
    std::ofstream(dir / "notes.txt") << "x";
    std::ofstream(dir / "My File.pdf") << "x";
    std::ofstream(dir / "run.sh") << "x";
    fs::permissions(dir / "run.sh", fs::perms::owner_exec, fs::perm_options::add);
    std::ofstream(dir / "app.Desktop") << "x";
    fs::create_directory(dir / "sub");
    fs::create_symlink(dir / "app.Desktop", dir / "app-link.txt");
    const std::string base = "file://" + dir.string();

    struct Case {
        std::string uri;
        std::optional<Refusal> refused;
    };
    const Case cases[] = {
        {"https://example.org/a?b=c", std::nullopt},
        {"HTTP://example.org", std::nullopt},
        {"mailto:someone@example.org", std::nullopt},
        {base + "/notes.txt", std::nullopt},
        {base + "/My%20File.pdf", std::nullopt},
        {"file://localhost" + dir.string() + "/notes.txt", std::nullopt},
        {base, std::nullopt},  // a folder opens in the file manager
        {"javascript:alert(1)", Refusal::Scheme},
        {"ftp://example.org/x", Refusal::Scheme},
        {"smb://host/share", Refusal::Scheme},
        {"example.org", Refusal::Scheme},
        {"-https://example.org", Refusal::Dash},
        {"--help", Refusal::Dash},
        {"https://example.org/\x1b[2J", Refusal::Control},
        {"https://example.org/a\nb", Refusal::Control},
        {"https://example.org/\xc2\x9b", Refusal::Control},  // C1 CSI
        {"https://example.org/\x7f", Refusal::Control},
        {base + "/missing.txt", Refusal::NoFile},
        {"file://elsewhere.example" + dir.string() + "/notes.txt", Refusal::Elsewhere},
        {"file:relative/notes.txt", Refusal::NoFile},
        {base + "/notes%0a.txt", Refusal::Control},
        {base + "/notes.txt%00", Refusal::Control},
        // Whether a file's kind opens, whatever its mode, is the opener's to say.
        {base + "/run.sh", std::nullopt},
        {base + "/app.Desktop", Refusal::Launcher},
        {"file:///usr/bin/env", std::nullopt},
        // What an opener reads as more than the path: the check and the opener must see one file.
        {base + "/notes.txt?/../../usr/bin/id", Refusal::Query},
        {"file:///etc/passwd?/../../usr/bin/id", Refusal::Query},
        {base + "/notes.txt?/../app.Desktop", Refusal::Query},
        {base + "/notes.txt#/../run.sh", Refusal::Query},
        {base + "/sub/../notes.txt", Refusal::DotSegment},
        {base + "/./notes.txt", Refusal::DotSegment},
        {base + "/%2e%2E/notes.txt", Refusal::DotSegment},
        {base + "/sub%2F..%2Fnotes.txt", Refusal::DotSegment},
        {base + "/notes.txt/.", Refusal::DotSegment},
        {base + "/...txt", Refusal::NoFile},  // three dots are a name
        // A link's name says nothing: its target is checked.
        {base + "/app-link.txt", Refusal::Launcher},
        // Mail links fill in a message; nothing else.
        {"mailto:a@example.org?subject=Hi&body=x%20y&cc=b@example.org&bcc=c@example.org", std::nullopt},
        {"MAILTO:a@example.org?SUBJECT=Hi&&", std::nullopt},
        {"mailto:a@example.org?attach=/etc/passwd", Refusal::MailField},
        {"mailto:a@example.org?subject=x&Attachment=file:///etc/passwd", Refusal::MailField},
        {"mailto:a@example.org?%61ttach=/etc/passwd", Refusal::MailField},
        {"mailto:a@example.org?to=b@example.org", Refusal::MailField},
        {"mailto:a@example.org?attach", Refusal::MailField},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uri);
        EXPECT_EQ(refusal(c.uri), c.refused);
    }
}

// What the opener is given: an address as written, a file as the canonical path that was checked.
TEST(LinkTarget, AFileOpensAsTheCanonicalPathThatWasChecked) {
    namespace fs = std::filesystem;
    test_support::TempDir temp("nuvo-links");
    const fs::path dir = fs::canonical(temp.path());
    std::ofstream(dir / "My File.pdf") << "x";
    fs::create_directory(dir / "docs");
    fs::create_symlink(dir / "My File.pdf", dir / "docs" / "link.pdf");
    const auto file = [](const fs::path& path) { return Target{TargetKind::File, path.string()}; };
    struct Case {
        std::string uri;
        Target target;
    };
    std::ofstream(dir / "run.sh") << "x";
    fs::permissions(dir / "run.sh", fs::perms::owner_exec, fs::perm_options::add);
    fs::create_symlink(dir / "run.sh", dir / "run-link.txt");
    const Case cases[] = {
        {"https://example.org/a?b=c#d", Target{TargetKind::Address, "https://example.org/a?b=c#d"}},
        {"file://" + dir.string() + "/run-link.txt", file(dir / "run.sh")},
        {"mailto:a@example.org?subject=Hi", Target{TargetKind::Address, "mailto:a@example.org?subject=Hi"}},
        {"file://" + dir.string() + "/My%20File.pdf", file(dir / "My File.pdf")},
        {"file://LOCALHOST" + dir.string() + "//docs///link.pdf", file(dir / "My File.pdf")},
        {"file:" + dir.string() + "/docs/", file(dir / "docs")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uri);
        EXPECT_EQ(target(c.uri), c.target);
    }
}

// A file that is not there is told apart from one whose look failed
// otherwise, which may be there all the same: a window that says "no such
// file" of a file on a lost mount says what is untrue.
TEST(LinkTarget, AFileThatCannotBeReachedIsNotSaidToBeMissing) {
    namespace fs = std::filesystem;
    test_support::TempDir temp("nuvo-links");
    const fs::path dir = fs::canonical(temp.path());
    std::ofstream(dir / "notes.txt") << "x";
    fs::create_symlink(dir / "loop-b", dir / "loop-a");
    fs::create_symlink(dir / "loop-a", dir / "loop-b");
    const std::string base = "file://" + dir.string();
    struct Case {
        std::string uri;
        Refusal refused;
    };
    const Case cases[] = {
        {base + "/missing.txt", Refusal::NoFile},
        {base + "/missing/notes.txt", Refusal::NoFile},
        {base + "/notes.txt/inside", Refusal::NoFile},             // a file on the way
        {base + "/loop-a", Refusal::Unreached},                    // ELOOP
        {base + "/" + std::string(300, 'n'), Refusal::Unreached},  // ENAMETOOLONG
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uri);
        EXPECT_EQ(target(c.uri), std::unexpected(c.refused));
    }
}

// A file link's host is this machine when it is none, "localhost" or the
// name the machine gives itself (which `ls --hyperlink` writes), in any case;
// any other host, even one that begins with this one's name, is another machine.
TEST(LinkTarget, AFileOnThisMachineByItsOwnNameOpensAndOneElsewhereIsRefused) {
    namespace fs = std::filesystem;
    test_support::TempDir temp("nuvo-links");
    const fs::path dir = fs::canonical(temp.path());
    std::ofstream(dir / "notes.txt") << "x";
    std::array<char, 256> name{};
    ASSERT_EQ(::gethostname(name.data(), name.size() - 1), 0);
    const std::string host = name.data();
    ASSERT_FALSE(host.empty());
    std::string other_case = host;
    for (char& c : other_case) {
        if (std::isalpha(static_cast<unsigned char>(c)))
            c = static_cast<char>(std::isupper(c) ? std::tolower(c) : std::toupper(c));
    }
    const std::expected<Target, Refusal> here = Target{TargetKind::File, (dir / "notes.txt").string()};
    const std::expected<Target, Refusal> elsewhere = std::unexpected(Refusal::Elsewhere);
    struct Case {
        std::string host;
        std::expected<Target, Refusal> target;
    };
    const Case cases[] = {
        {"", here},
        {"localhost", here},
        {"LocalHost", here},
        {host, here},
        {other_case, here},
        {"elsewhere.example", elsewhere},
        {host + "x", elsewhere},
        {host + ".example", elsewhere},
        {"x" + host, elsewhere},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        EXPECT_EQ(target("file://" + c.host + (dir / "notes.txt").string()), c.target);
    }
}

}  // namespace
}  // namespace nuvoterminal::term::links
