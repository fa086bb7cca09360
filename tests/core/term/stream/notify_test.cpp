/*
 * Checks how the text of the notification sequences OSC 9, 777 and 99 is turned into asks, and
 * which bytes go back to the program. The tests mostly run tables: a text goes in, and the result
 * is compared with the expected ask, where nullopt means that nothing is asked for. The readers
 * for 9 and 777 take each text by itself, while the one for 99 keeps unfinished notices between
 * reads, so the order of its steps matters. Refused input must also leave the right warning in the
 * log, as nullopt alone does not tell a refusal from a chunk that waits for more.
 */
#include "src/term/stream/notify.h"

#include <gtest/gtest.h>

#include "support/log_capture.h"

namespace nuvoterminal::term::notify {
namespace {

using ui::log::Level;

// The session whose program asked.
constexpr ui::log::Session kSession{4242};

Ask show(std::string title, std::string body = "") {
    return Show{Notice{.title = std::move(title), .body = std::move(body)}};
}
// A percentage of nullopt means that none could be read, which is not the same as 0.
Ask progress(Progress::Kind k, std::optional<uint8_t> p) { return Progress{k, p}; }

// A text is a notification unless it reads as one of the numbered ConEmu forms. Of those, progress
// (4) gives an ask and the others listed here give nothing.
TEST(Nine, NotificationsProgressAndConEmuForms) {
    using K = Progress::Kind;
    struct Case {
        std::string_view text;
        std::optional<Ask> ask;
    };
    // A missing percentage counts as 0 ("4;1"), but an empty, malformed or overflowing one is
    // nullopt, and 250 is cut to 100. An unknown progress kind such as "4;5" is shown as plain
    // text. A leading number does not settle it alone: "10x" and "11x" are shown, while "12abc"
    // and "5 files copied" give nothing.
    const Case cases[] = {
        {"Build finished", show("Build finished")},
        {"4;1;42", progress(K::Set, 42)},
        {"4;1", progress(K::Set, 0)},
        {"4;1;", progress(K::Set, std::nullopt)},
        {"4;0", progress(K::Remove, std::nullopt)},
        {"4;3", progress(K::Indeterminate, std::nullopt)},
        {"4;2;250", progress(K::Error, 100)},
        {"4;4;7", progress(K::Pause, 7)},
        {"4;1;99999999999999999999999", progress(K::Set, std::nullopt)},
        {"4;1;4x", progress(K::Set, std::nullopt)},
        {"4;5", show("4;5")},
        {"1;x", std::nullopt},
        {"10", std::nullopt},
        {"10;3", std::nullopt},
        {"12", std::nullopt},
        {"12abc", std::nullopt},
        {"11;2", std::nullopt},
        {"9;1", std::nullopt},
        {"5", std::nullopt},
        {"5 files copied", std::nullopt},
        {"11x", show("11x")},
        {"10x", show("10x")},
        {"", std::nullopt},
        {"bad\x01text", std::nullopt},
        {"bad\xfftext", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(nine(c.text, kSession), c.ask);
    }
}

TEST(Rxvt, NotifyFormOnly) {
    struct Case {
        std::string_view text;
        std::optional<Ask> ask;
        std::string_view warning;
    };
    // The text is split at its first two semicolons after "notify", so further ones belong to the
    // body: "title;a;b" has the body "a;b". An empty title is kept as long as there is a body.
    // With both empty there is nothing to show, and that is no reason to warn.
    const Case cases[] = {
        {"notify;Done;All tests passed", show("Done", "All tests passed"), ""},
        {"notify;;body", show("", "body"), ""},
        {"notify;title;a;b", show("title", "a;b"), ""},
        {"notify;;", std::nullopt, ""},
        {"notify;x", std::nullopt, "pty: OSC 777 notify without a title"},
        {"notify", std::nullopt, "pty: OSC 777;notify is no rxvt notify"},
        {"other;a;b", std::nullopt, "pty: OSC 777;other;a;b is no rxvt notify"},
        {"notify;t;\x07", std::nullopt, "pty: OSC 777 text holds a control character"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A new capture for each case, so a warning from an earlier row cannot satisfy or spoil
        // this one.
        test_support::LogCapture logs{"nuvoterminal=trace"};
        EXPECT_EQ(rxvt(c.text, kSession), c.ask);
        EXPECT_TRUE(c.warning.empty() ? logs.no_warning() : logs.one_warning(c.warning));
    }
}

struct KittyStep {
    std::string text;
    std::optional<Ask> ask;
    std::string warning;  // empty: none
};

// One reader serves the steps of a case, so what a chunk leaves behind is there for the next. Each
// step has its own log capture, which ties a warning to the very chunk that caused it.
void run(const std::vector<KittyStep>& steps) {
    Kitty kitty;
    for (const auto& s : steps) {
        SCOPED_TRACE(s.text);
        test_support::LogCapture logs{"nuvoterminal=trace"};
        EXPECT_EQ(kitty.read(s.text, kSession), s.ask);
        EXPECT_TRUE(s.warning.empty() ? logs.no_warning() : logs.one_warning(s.warning));
    }
}

TEST(Kitty, ChunksBase64AndQueries) {
    Notice with_id{.id = "7", .title = "Hello world"};
    // Expected from "a=report,-focus,other:c=1:w=5000": the minus turns focus off, and the unknown
    // action "other" is passed over without a warning.
    Notice options{.id = "n", .title = "t", .focus = false, .report = true, .close = true, .expire = 5000};
    struct Case {
        std::string_view name;
        std::vector<KittyStep> steps;
    };
    // A chunk with d=0 waits for more, and one without it completes the notice. Base64 may be cut
    // inside a group: "SGV" leaves symbols pending until "sbG8=" completes "Hello". Padding may
    // also end a group midway, so "SA==" and "SGU=" give "H" and "He". The size cases lie one byte
    // over their limits, 1025 against 1024 and 2049 against 2048. After a refused chunk the
    // gathering starts afresh, so the last case gives "second" and not "firstsecond".
    const Case cases[] = {
        {"chunks join under their id", {{"i=7:d=0;Hello ", std::nullopt, ""}, {"i=7;world", Show{with_id}, ""}}},
        {"base64 with fill", {{"e=1;SGVsbG8=", show("Hello"), ""}}},
        {"pending symbols carry over", {{"e=1:d=0;SGV", std::nullopt, ""}, {"e=1;sbG8=", show("Hello"), ""}}},
        {"canonical short tail", {{"e=1;SGU", show("He"), ""}}},
        // Spare low bits must be zero: "SGV" is not the canonical form of "He".
        {"non-canonical tail refused",
         {{"e=1;SGV", std::nullopt,
           "pty: OSC 99 dropped: payload is no base64: the last symbol at offset 2 leaves bits set"}}},
        {"padded groups in a row", {{"e=1;SA==SGU=", show("HHe"), ""}}},
        {"body alone becomes the title", {{"p=body;text", show("text"), ""}}},
        {"title and body", {{"d=0;T", std::nullopt, ""}, {"p=body;B", show("T", "B"), ""}}},
        {"options", {{"i=n:a=report,-focus,other:c=1:w=5000;t", Show{options}, ""}}},
        {"bad expire is none", {{"w=x;t", show("t"), ""}}},
        {"alive without id", {{"p=alive;", Alive{"0"}, ""}}},
        {"alive with id", {{"i=a1:p=alive;", Alive{"a1"}, ""}}},
        {"query", {{"i=q:p=?;", Query{"q"}, ""}}},
        {"close with id", {{"i=c:p=close;", Close{"c"}, ""}}},
        {"close without id", {{"p=close;", std::nullopt, ""}}},
        {"unknown payload kind", {{"p=icon;x", std::nullopt, ""}}},
        {"id with a space", {{"i=a b;x", std::nullopt, "pty: OSC 99 dropped: id a b holds a byte ids may not"}}},
        {"no payload", {{"i=1", std::nullopt, "pty: OSC 99 dropped: no payload"}}},
        {"metadata too long",
         {{std::string(1025, 'x') + ";t", std::nullopt, "pty: OSC 99 dropped: metadata over 1024 bytes"}}},
        {"plain payload too long",
         {{";" + std::string(2049, 'x'), std::nullopt, "pty: OSC 99 dropped: a payload over 2048 bytes"}}},
        {"control in plain payload",
         {{";a\tb", std::nullopt, "pty: OSC 99 dropped: payload holds a control character"}}},
        {"invalid UTF-8 in plain payload", {{";a\xff", std::nullopt, "pty: OSC 99 dropped: payload is not UTF-8"}}},
        {"decoded title not UTF-8", {{"e=1;/w==", std::nullopt, "pty: OSC 99 dropped: title is not UTF-8"}}},
        {"both empty", {{";", std::nullopt, ""}}},
        {"a refused chunk discards the gathering",
         {{"i=g:d=0;first", std::nullopt, ""},
          {"i=g:d=0;\x01", std::nullopt, "pty: OSC 99 dropped: payload holds a control character"},
          {"i=g;second", Show{Notice{.id = "g", .title = "second"}}, ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        run(c.steps);
    }
}

TEST(Kitty, GatheringsAreBounded) {
    Kitty kitty;
    // Fills the limit with the ids 0 to 31, each left open by d=0. The limit is on open
    // gatherings, so a new id is refused while id 3 can still be completed.
    for (int i = 0; i < 32; ++i) EXPECT_EQ(kitty.read(fmt::format("i={}:d=0;x", i), kSession), std::nullopt);
    test_support::LogCapture logs{"nuvoterminal=trace"};
    // An accepted first chunk would return nullopt as well, so the warning and the unchanged count
    // of 32 are what show the refusal.
    EXPECT_EQ(kitty.read("i=33:d=0;x", kSession), std::nullopt);
    EXPECT_TRUE(logs.has(Level::Warn, "pty: OSC 99 dropped: 32 notifications gathering already"));
    EXPECT_EQ(kitty.gathering(), 32u);
    // An existing gathering still takes chunks.
    EXPECT_TRUE(kitty.read("i=3;y", kSession).has_value());
}

TEST(Kitty, NoticeSizeIsBounded) {
    Kitty kitty;
    // The payload is as long as a single one may be, 2048 bytes, so it is the size of the whole
    // notice that gets tested. Eight of them make exactly 16384 and are taken; the ninth goes
    // over, and the gathering is dropped whole instead of being cut short.
    const std::string chunk = "i=big:d=0;" + std::string(2048, 'a');
    for (int i = 0; i < 8; ++i) EXPECT_EQ(kitty.read(chunk, kSession), std::nullopt);
    test_support::LogCapture logs{"nuvoterminal=trace"};
    EXPECT_EQ(kitty.read(chunk, kSession), std::nullopt);
    EXPECT_TRUE(logs.has(Level::Warn, "pty: OSC 99 dropped: a notification over 16384 bytes"));
    EXPECT_EQ(kitty.gathering(), 0u);
}

}  // namespace
}  // namespace nuvoterminal::term::notify

namespace nuvoterminal::term::notify {
namespace {

// Each reply repeats the id the program gave, so that it can match the answer to its notice, and 0
// stands in where it gave none. With no live notices the alive reply is still sent, with an empty
// list after the semicolon.
TEST(Replies, BytesAsProgramsExpectThem) {
    EXPECT_EQ(query_reply("q"), "\x1b]99;i=q:p=?;a=focus,report:o=invisible:p=title,body,close,?,alive:w=1\x1b\\");
    const std::vector<std::string> ids = {"a", "b"};
    EXPECT_EQ(alive_reply("x", ids), "\x1b]99;i=x:p=alive;a,b\x1b\\");
    EXPECT_EQ(alive_reply("x", {}), "\x1b]99;i=x:p=alive;\x1b\\");
    EXPECT_EQ(pressed_reply("n"), "\x1b]99;i=n;\x1b\\");
    EXPECT_EQ(close_reply(std::nullopt), "\x1b]99;i=0:p=close;untracked\x1b\\");
    EXPECT_EQ(close_reply("7"), "\x1b]99;i=7:p=close;untracked\x1b\\");
}

}  // namespace
}  // namespace nuvoterminal::term::notify
