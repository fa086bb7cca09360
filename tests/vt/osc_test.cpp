// OSC colours, hyperlinks and the clipboard.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "term_fixture.h"
#include "vt/observer.h"

namespace vt::test {
namespace {

// An entry without a value means that no program has overridden that colour. Indexes 0 to 255 are
// the palette; 256, 257 and 258 hold the foreground, background and cursor set by OSC 10, 11 and
// 12.
TEST(Colors, SetAndResetTheTable) {
    struct Case {
        const char* name;
        std::string input;
        std::size_t index;
        std::optional<Rgb> expected;
    };
    // Components are scaled to eight bits whatever their digit count: "1" becomes 0x11 and "8080"
    // becomes 128. A second spec after OSC 10 goes to the next colour, the background. Index 300
    // is checked through entry 255, which would be set if the index were clamped.
    const Case cases[] = {
        {"osc 4 rgb", "\x1b]4;1;rgb:ff/80/00\x07", 1, Rgb{255, 128, 0}},
        {"osc 4 four digits", "\x1b]4;200;rgb:ffff/0000/8080\x1b\\", 200, Rgb{255, 0, 128}},
        {"osc 4 hash", "\x1b]4;3;#102030\x07", 3, Rgb{0x10, 0x20, 0x30}},
        {"osc 4 several pairs", "\x1b]4;1;#000000;2;#010203\x07", 2, Rgb{1, 2, 3}},
        {"osc 4 bad spec ignored", "\x1b]4;1;nonsense\x07", 1, std::nullopt},
        {"osc 4 index out of range", "\x1b]4;300;#ffffff\x07", 255, std::nullopt},
        {"osc 10 foreground", "\x1b]10;#aabbcc\x07", 256, Rgb{0xaa, 0xbb, 0xcc}},
        {"osc 11 background", "\x1b]11;rgb:1/2/3\x07", 257, Rgb{0x11, 0x22, 0x33}},
        {"osc 12 cursor", "\x1b]12;#010101\x07", 258, Rgb{1, 1, 1}},
        {"osc 10 with two specs sets 11 too", "\x1b]10;#000000;#020202\x07", 257, Rgb{2, 2, 2}},
        {"osc 104 one entry", "\x1b]4;5;#ffffff\x07\x1b]104;5\x07", 5, std::nullopt},
        {"osc 104 all", "\x1b]4;5;#ffffff\x07\x1b]104\x07", 5, std::nullopt},
        {"osc 104 keeps others", "\x1b]4;5;#ffffff;6;#ffffff\x07\x1b]104;6\x07", 5, Rgb{255, 255, 255}},
        {"osc 110", "\x1b]10;#ffffff\x07\x1b]110\x07", 256, std::nullopt},
        {"osc 111", "\x1b]11;#ffffff\x07\x1b]111\x07", 257, std::nullopt},
        {"osc 112", "\x1b]12;#ffffff\x07\x1b]112\x07", 258, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TermFixture f;
        f.feed(c.input);
        EXPECT_EQ(f.term.colors()[c.index], c.expected);
    }
}

// The engine does not know the colours the owner draws with, so a query becomes an event with a
// reply function. That function has to remember the query's number and its terminator, because BEL
// must be answered with BEL and ST with ST.
TEST(Colors, QueriesAreAnsweredInXtermFormatWithTheQuerysTerminator) {
    struct Case {
        const char* name;
        std::string input;
        std::size_t index;
        std::string reply;
    };
    const Case cases[] = {
        {"palette bel", "\x1b]4;1;?\x07", 1, "\x1b]4;1;rgb:1212/3434/5656\x07"},
        {"palette st", "\x1b]4;17;?\x1b\\", 17, "\x1b]4;17;rgb:1212/3434/5656\x1b\\"},
        {"foreground", "\x1b]10;?\x07", 256, "\x1b]10;rgb:1212/3434/5656\x07"},
        {"background", "\x1b]11;?\x1b\\", 257, "\x1b]11;rgb:1212/3434/5656\x1b\\"},
        {"cursor", "\x1b]12;?\x07", 258, "\x1b]12;rgb:1212/3434/5656\x07"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TermFixture f;
        f.feed(c.input);
        auto req = f.listener->of<events::ColorRequest>();
        ASSERT_EQ(req.size(), 1u);
        EXPECT_EQ(req[0].index, c.index);
        // Replies use four digits per component, made by repeating the two-digit value: 0x12
        // becomes 1212.
        EXPECT_EQ(req[0].reply(Rgb{0x12, 0x34, 0x56}), c.reply);
    }
}

// Only the cells printed between the opening sequence and the one with an empty URI carry the
// link: "b" and "c", but neither "a" nor "d". The id is picked out of the colon-separated
// parameters, and the unknown key beside it must not end up in the id.
TEST(Hyperlinks, CellsCarryIdAndUriUntilClosed) {
    TermFixture f;
    f.feed("a\x1b]8;id=x1:foo=bar;https://example.com/\x1b\\bc\x1b]8;;\x1b\\d");
    EXPECT_EQ(f.term.hyperlink(pt(0, 0)), nullptr);
    for (uint32_t c : {1u, 2u}) {
        const Hyperlink* h = f.term.hyperlink(pt(0, c));
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->id, "x1");
        EXPECT_EQ(h->uri, "https://example.com/");
    }
    EXPECT_EQ(f.term.hyperlink(pt(0, 3)), nullptr);
}

TEST(Hyperlinks, DelIdsAndTheSingleByteDelUriSurvive) {
    // Ids and URIs keep DEL as the program sent it, even a URI of DEL alone.
    TermFixture f;
    // The literal is broken after the DEL escape because the digits 1 and 2 would otherwise be
    // read as part of it.
    f.feed(
        "\x1b]8;id=\x7f"
        "12i;\x7f\x07$ ls\x1b]8;;\x07");
    const Hyperlink* h = f.term.hyperlink(pt(0, 0));
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->id,
              "\x7f"
              "12i");
    EXPECT_EQ(h->uri, "\x7f");
}

// On four columns the text wraps into "abcd" and "ef". Three line feeds then leave five lines on a
// two-row screen, so both linked lines have moved into the history.
TEST(Hyperlinks, FollowWrappedTextAndAreKeptInTheScrollback) {
    TermFixture f({4, 2});
    f.feed(
        "\x1b]8;;http://x/\x07"
        "abcdef\x1b]8;;\x07\r\n\r\n\r\n");
    ASSERT_GE(f.term.history_size(), 2u);
    const int32_t top = f.term.topmost_line().value;
    for (int32_t l = top; l < top + 2; ++l)
        for (uint32_t c = 0; c < (l == top ? 4u : 2u); ++c) {
            const Hyperlink* h = f.term.hyperlink(pt(l, c));
            ASSERT_NE(h, nullptr) << l << "," << c;
            EXPECT_EQ(h->uri, "http://x/");
        }
}

// The letter after 52 chooses the target: c is the clipboard and p the selection. A question mark
// in place of data asks for the content, and the reply function encodes the owner's text, "hi"
// becoming aGk=.
TEST(Clipboard, StoreDecodesAndLoadAsksTheOwner) {
    TermFixture f;
    f.feed("\x1b]52;c;aGVsbG8=\x07\x1b]52;p;d29ybGQ=\x1b\\\x1b]52;c;?\x07");
    auto stores = f.listener->of<events::ClipboardStore>();
    ASSERT_EQ(stores.size(), 2u);
    EXPECT_EQ(stores[0].target, ClipboardType::Clipboard);
    EXPECT_EQ(stores[0].text, "hello");
    EXPECT_EQ(stores[1].target, ClipboardType::Selection);
    EXPECT_EQ(stores[1].text, "world");
    auto loads = f.listener->of<events::ClipboardLoad>();
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0].reply("hi"), "\x1b]52;c;aGk=\x07");
}

// A payload over the limit is dropped whole, not shortened, and raises no event. The valid one
// comes last to show that a rejected sequence does not disturb the next.
TEST(Clipboard, OversizedOrInvalidPayloadsAreDropped) {
    Options o;
    o.osc52_max_bytes = 4;
    TermFixture f({10, 5}, o);
    f.feed("\x1b]52;c;aGVsbG8=\x07");  // 5 bytes decoded
    f.feed("\x1b]52;c;not*base64\x07");
    f.feed("\x1b]52;c;aGk=\x07");  // 2 bytes
    auto stores = f.listener->of<events::ClipboardStore>();
    ASSERT_EQ(stores.size(), 1u);
    EXPECT_EQ(stores[0].text, "hi");
}

// The same bytes meet two rules. A title is taken in pieces split at semicolons, and an ill-formed
// piece is left out, so "ok" remains. On the screen the bytes become replacement characters
// instead.
TEST(Osc, IllFormedTitlePieceIsLeftOutWhileTheScreenShowsOneReplacementPerSubpart) {
    for (std::string bytes : {"a\xffz", "a\xe1\x80z", "a\xf0\x9f\x98z", "a\xed\xa0\x80z"}) {
        SCOPED_TRACE(::testing::PrintToString(bytes));
        TermFixture f({20, 2});
        f.feed("\x1b]2;ok;" + bytes + "\x07" + bytes);
        auto titles = f.listener->of<events::Title>();
        ASSERT_EQ(titles.size(), 1u);
        EXPECT_EQ(titles[0].title, "ok");
        // E1 80 and F0 9F 98 are beginnings of valid characters that break off, so each run counts
        // as one subpart. ED cannot be followed by A0, as that would encode a surrogate, so its
        // three bytes are replaced one by one.
        const std::size_t replacements = bytes == "a\xed\xa0\x80z" ? 3 : 1;
        std::string expected = "a";
        for (std::size_t i = 0; i < replacements; ++i) expected += "\uFFFD";
        EXPECT_EQ(f.screen(), expected + "z");
    }
}

// CAN and SUB cancel a string sequence, as in xterm: what it held does
// nothing at all, neither in the engine nor for the observer, and the text
// after it prints as usual.
TEST(Osc, ACancelledStringDoesNothing) {
    // Records the calls that would betray an effect. The end-of-read call is left empty because it
    // comes for the read itself, whether or not the string was cancelled.
    class Seen final : public Observer {
    public:
        bool osc(std::string_view data, OscEnd) override {
            calls.push_back("osc " + std::string(data));
            return false;
        }
        void title(const std::string& title) override { calls.push_back("title " + title); }
        void mouse_modes(ModeSet) override { calls.push_back("mouse"); }
        void reset() override { calls.push_back("reset"); }
        void parsed() override {}
        std::vector<std::string> calls;
    };
    // Covers strings the engine acts on, strings it only hands to the observer, and queries that
    // would otherwise raise a request.
    const std::string_view bodies[] = {
        "2;cancelled",
        "0;cancelled",
        "52;c;aGk=",
        "52;c;?",
        "8;id=x;http://example.com/",
        "4;1;#ffffff",
        "4;1;?",
        "10;?",
        "11;#000",
        "133;A",
        "7;file:///x",
        "9;notified",
        "7501;state=working",
        "1337;x",
    };
    for (const char cancel : {'\x18', '\x1a'}) {
        for (const std::string_view body : bodies) {
            SCOPED_TRACE(::testing::PrintToString(std::string(body) + cancel));
            TermFixture f;
            auto seen = std::make_shared<Seen>();
            f.term.set_observer(seen);
            f.feed("\x1b]" + std::string(body) + cancel + "z");
            // An empty event list rules out titles, clipboard traffic, colour requests and written
            // replies in one check. What leaves no event, such as links, prompt marks and colours,
            // is looked up in the terminal below.
            EXPECT_TRUE(f.listener->events.empty());
            EXPECT_TRUE(seen->calls.empty());
            EXPECT_EQ(f.screen(), "z");
            EXPECT_EQ(f.term.hyperlink(pt(0, 0)), nullptr);
            EXPECT_EQ(f.term.prompt_region(pt(0, 0)).kind, PromptRegion::Kind::None);
            // Entries 1 and 257 are the ones the colour strings in the table would have set.
            EXPECT_EQ(f.term.colors()[1], std::nullopt);
            EXPECT_EQ(f.term.colors()[257], std::nullopt);
        }
    }
}

// Records what the observer is handed, one line per call.
class ObservedCalls final : public Observer {
public:
    // The prefix keeps these lines apart from the listener's, since both end up in one list: a
    // title shows up once from each side.
    bool osc(std::string_view data, OscEnd) override {
        calls.push_back("observer osc " + std::string(data));
        return false;
    }
    void title(const std::string& title) override { calls.push_back("observer title " + title); }
    void mouse_modes(ModeSet) override {}
    void reset() override { calls.push_back("observer reset"); }
    // Not recorded, because the number of calls depends on how the input is split, and the same
    // expectation must hold for all splits.
    void parsed() override {}
    std::vector<std::string> calls;
};

// An OSC takes effect only when its terminator is whole: BEL, or ESC and a
// backslash. After an ESC and any other byte the string is dropped whole, for
// the engine and its observer alike, and the ESC begins what follows, as in
// xterm; however the reads split the stream.
TEST(Osc, AStringWhoseTerminatorBreaksOffIsDropped) {
    struct Body {
        std::string_view data;
        // Must be listed in the order in which the effects lambda below collects them, which goes
        // by kind and not by time.
        std::vector<std::string> effects;  // when its terminator is whole
    };
    const Body bodies[] = {
        {"2;new", {"title new", "observer title new"}},
        {"7;file:///tmp", {"observer osc 7;file:///tmp"}},
        {"8;;http://x/", {"link http://x/"}},
        {"52;c;aGk=", {"clipboard store hi"}},
        {"52;c;?", {"clipboard load"}},
        {"133;A", {"observer osc 133;A", "prompt region"}},
    };
    struct End {
        std::string_view name;
        std::string bytes;
        bool whole;
        std::string screen;  // with the "z" that follows
        // Where the "z" lands. Links and prompt regions are looked up at this cell, so a wrong
        // point would make a leaked effect go unseen.
        Point z;
    };
    // For the broken endings, the screen shows that the ESC was not lost with the string: with
    // "[2C" it moves the cursor two columns right, with "D" one line down. In the last case the
    // second ESC starts afresh, and the ST it forms has no string left to end.
    const End ends[] = {
        {"BEL", "\x07", true, "z", pt(0, 0)},
        {"ST", "\x1b\\", true, "z", pt(0, 0)},
        {"ESC CAN", "\x1b\x18", false, "z", pt(0, 0)},
        {"ESC SUB", "\x1b\x1a", false, "z", pt(0, 0)},
        {"ESC and a CSI", "\x1b[2C", false, "  z", pt(0, 2)},
        {"ESC and an index",
         "\x1b"
         "D",
         false, "\nz", pt(1, 0)},
        {"ESC and a final the engine ignores",
         "\x1b"
         "x",
         false, "z", pt(0, 0)},
        {"ESC and a second ST", "\x1b\x1b\\", false, "z", pt(0, 0)},
    };
    // Gathers the visible results from three places, namely the listener's events, the observer's
    // calls and the state of the cell at z, into one list that can be compared with the
    // expectation.
    const auto effects = [](const TermFixture& f, const ObservedCalls& seen, Point z) {
        std::vector<std::string> out;
        for (const auto& t : f.listener->of<events::Title>()) out.push_back("title " + t.title);
        for (const auto& c : f.listener->of<events::ClipboardStore>()) out.push_back("clipboard store " + c.text);
        for (std::size_t i = 0; i < f.listener->of<events::ClipboardLoad>().size(); ++i)
            out.push_back("clipboard load");
        out.insert(out.end(), seen.calls.begin(), seen.calls.end());
        if (const Hyperlink* h = f.term.hyperlink(z)) out.push_back("link " + h->uri);
        if (f.term.prompt_region(z).kind != PromptRegion::Kind::None) out.push_back("prompt region");
        return out;
    };
    for (const Body& body : bodies) {
        for (const End& end : ends) {
            const std::string in = "\x1b]" + std::string(body.data) + end.bytes + "z";
            // Whole, in two reads cut at every byte, and byte by byte.
            std::vector<std::vector<std::size_t>> splits = {{}};
            // Cuts run from 1 to size - 1, so neither half is empty. The nine bytes of "2;new"
            // with its introducer, BEL and "z" give eight two-part runs, plus the whole and the
            // byte-by-byte run.
            for (std::size_t cut = 1; cut < in.size(); ++cut) splits.push_back({cut});
            std::vector<std::size_t> every;
            for (std::size_t cut = 1; cut < in.size(); ++cut) every.push_back(cut);
            splits.push_back(every);
            for (const auto& cuts : splits) {
                SCOPED_TRACE(::testing::Message() << ::testing::PrintToString(in) << " (" << end.name << ") cut at "
                                                  << ::testing::PrintToString(cuts));
                TermFixture f;
                auto seen = std::make_shared<ObservedCalls>();
                f.term.set_observer(seen);
                // Feeds the pieces between the cuts; the call after the loop sends the rest, which
                // is the entire input when there are no cuts.
                std::size_t from = 0;
                for (std::size_t cut : cuts) {
                    f.feed(std::string_view(in).substr(from, cut - from));
                    from = cut;
                }
                f.feed(std::string_view(in).substr(from));
                // A broken terminator must leave an empty list, for the observer as well as for
                // the engine.
                EXPECT_EQ(effects(f, *seen, end.z), end.whole ? body.effects : std::vector<std::string>{});
                EXPECT_EQ(f.screen(), end.screen);
            }
        }
    }
}

// The ESC that breaks off the first string is followed by a bracket that opens a new OSC. The ESC
// therefore has to be interpreted again and not thrown away, or the second title and link would
// print as text.
TEST(Osc, TheEscThatBreaksAStringOffMayBeginTheNextOne) {
    TermFixture f;
    f.feed("\x1b]2;broken\x1b]2;whole\x1b\\\x1b]8;;http://broken/\x1b]8;;http://whole/\x07z");
    std::vector<std::string> titles;
    for (const auto& t : f.listener->of<events::Title>()) titles.push_back(t.title);
    EXPECT_EQ(titles, std::vector<std::string>{"whole"});
    const Hyperlink* h = f.term.hyperlink(pt(0, 0));
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->uri, "http://whole/");
}

// The push comes after the cancelled title, so it saves "before". The pop then announces "before"
// a second time, which would read "cancelled" if the dropped string had touched the current title.
TEST(Osc, ATitleCancelledAfterAnotherKeepsTheOneBefore) {
    TermFixture f;
    f.feed("\x1b]2;before\x07\x1b]2;cancelled\x18\x1b[22t\x1b]2;after\x07\x1b[23t");
    std::vector<std::string> titles;
    for (const auto& t : f.listener->of<events::Title>()) titles.push_back(t.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"before", "after", "before"}));
}

}  // namespace
}  // namespace vt::test

namespace vt::test {
namespace {

TEST(Hyperlinks, OversizedLinksAreDropped) {
    TermFixture f;
    f.feed("\x1b]8;;" + std::string(5000, 'u') + "\x07x");
    EXPECT_EQ(f.term.hyperlink(pt(0, 0)), nullptr);
}

// Text after a link that is too large must be unlinked. Merely ignoring the sequence would leave
// "b" pointing to the previous address, which the program had meant to replace.
TEST(Hyperlinks, AnOversizedLinkEndsTheOneBefore) {
    struct Case {
        const char* name;
        std::string link;
    };
    // The three cases reach different bounds: the length of the URI, the length of the parameters,
    // and the size the parser keeps of an OSC at all.
    const Case cases[] = {
        {"uri over the limit", "\x1b]8;;" + std::string(5000, 'u') + "\x07"},
        {"params over the limit", "\x1b]8;id=" + std::string(5000, 'i') + ";http://b\x07"},
        {"longer than the parser keeps", "\x1b]8;;" + std::string(Parser::kMaxOsc + 16, 'u') + "\x07"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TermFixture f;
        // The "a" stands in its own literal because it is a hex digit and would otherwise extend
        // the BEL escape.
        f.feed(
            "\x1b]8;;http://a\x07"
            "a" +
            c.link + "b");
        const Hyperlink* before = f.term.hyperlink(pt(0, 0));
        ASSERT_NE(before, nullptr);
        EXPECT_EQ(before->uri, "http://a");
        EXPECT_EQ(f.term.hyperlink(pt(0, 1)), nullptr);
    }
}

TEST(Titles, StackKeepsABoundedAmountOfTitleText) {
    // Long titles, each its own: the stack holds what fits in its byte bound
    // and gives back the newest.
    const std::size_t size = 60000;
    // Puts the number in front and pads to the full size, so titles have equal length but can be
    // told apart.
    const auto title = [&](std::size_t i) {
        std::string s = std::to_string(i);
        s.resize(size, 'x');
        return s;
    };
    // Rounds down, since a title that fits only in part is not kept.
    const std::size_t fit = Titles::kMaxStackBytes / size;
    TermFixture f;
    // Pushes five titles more than fit, so titles 0 to 4 are evicted.
    for (std::size_t i = 0; i < fit + 5; ++i) f.feed("\x1b]2;" + title(i) + "\x07\x1b[22t");
    // Forgets the events from setting the titles; what follows counts only those raised by pops.
    f.listener->events.clear();
    std::string pops;
    for (std::size_t i = 0; i < fit + 5; ++i) pops += "\x1b[23t";
    f.feed(pops);
    const auto titles = f.listener->of<events::Title>();
    // There are five more pops than stored titles, and those on the empty stack raise nothing. The
    // newest, fit + 4, comes back first and title 5 last.
    ASSERT_EQ(titles.size(), fit);
    EXPECT_EQ(titles.front().title, title(fit + 4));
    EXPECT_EQ(titles.back().title, title(5));
}

// Here the titles are short, so the bound on the number of entries applies and not the one on
// bytes.
TEST(Titles, StackAndLengthAreBounded) {
    TermFixture f;
    const int pushes = static_cast<int>(Titles::kMaxStack) + 100;
    std::string in;
    for (int i = 0; i < pushes; ++i) in += "\x1b]2;t" + std::to_string(i) + "\x07\x1b[22t";
    f.feed(in);
    // With "2;" in front the string is kMaxSequence + 1 bytes long, just over the limit. It must
    // raise no title event, or the count below would be one higher.
    f.feed("\x1b]2;" + std::string(Titles::kMaxSequence - 1, 'x') + "\x07");  // too long: ignored
    in.clear();
    for (int i = 0; i < pushes; ++i) in += "\x1b[23t";
    f.feed(in);
    const auto titles = f.listener->of<events::Title>();
    // One event per title set, plus one per entry that survived. With 100 pushes too many, t0 to
    // t99 are gone and the last pop yields t100.
    ASSERT_EQ(titles.size(), static_cast<std::size_t>(pushes) + Titles::kMaxStack);
    EXPECT_EQ(titles.back().title, "t100");  // the oldest were evicted
}

}  // namespace
}  // namespace vt::test
