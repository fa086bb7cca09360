// Hostile and broken input: never a crash, a hang, or a broken invariant.

#include <gtest/gtest.h>

#include <random>

#include "term_fixture.h"

namespace vt::test {
namespace {

// Bytes biased toward what makes escape sequences: ESC, brackets, digits,
// separators, final bytes, C0 controls, UTF-8 fragments.
std::string random_bytes(std::mt19937& rng, std::size_t n) {
    // Repeats act as weights: ESC stands here three times, so it is drawn three times as often as
    // a byte listed once.
    static const std::string kAlphabet =
        "\x1b\x1b\x1b[[[]]]??;;;::0123456789mHJKLMPX@hlrtqu c78DEM()0B\x07\x08\x09\x0a\x0d\x0e\x0f\x18\x1a"
        "\x7f\x80\x9b\xc2\xe2\xe6\x97\xa5\xf0\x9f\x98\x80\xff abcXYZ\\P^_\xcc\x81\xe2\x80\x8d\xef\xb8\x8f";
    // Whole sequences that change how later text lands, so that they meet
    // each other often enough.
    static const char* const kPieces[] = {
        "\x1b[4h",
        "\x1b[4l",
        "\x1b[P",
        "\x1b[3@",
        "\x1b[2L",
        "\x1b[M",
        "\x1b[X",
        "\x1b[K",
        "\x1b[1J",
        "\x1b[?1049h",
        "\x1b[?1049l",
        "\x1b[?7l",
        "\x1b[?7h",
        "\x1b[2;5r",
        "\x1b[r",
        "\x1b[?6h",
        "\x1b[?6l",
        "\x1b[5G",
        "\x1b[H",
        "\x1b[3b",
        "\xe6\x97\xa5",
        "\xe2\x9d\xa4\xef\xb8\x8f",
        "\xf0\x9f\x87\xa9",
        "e\xcc\x81",
        "\x1b]8;id=\x7f"
        "1;\x7f\x07",
        "\x1b]8;;\x07",
        "\x1b[58:5:3;4:3m",
        "\x1b(0",
        "\x1b(B",
        "\x1b"
        "7",
        "\x1b"
        "8",
        "\x1bM",
        "\x1b[3J",
        "\x1b"
        "c",
        "0123456789",
    };
    std::string s;
    s.reserve(n);
    // n counts draws, not bytes: a piece such as 0123456789 adds ten at once, so the result can
    // outgrow the reserve.
    for (std::size_t i = 0; i < n; ++i) {
        // Of the 16 values, 0 gives any byte at all, NUL included, 1 to 3 a whole piece, and the
        // other twelve one byte of the alphabet.
        const uint32_t r = rng() % 16;
        if (r == 0)
            s.push_back(static_cast<char>(rng() & 0xFF));
        else if (r < 4)
            s += kPieces[rng() % std::size(kPieces)];
        else
            s.push_back(kAlphabet[rng() % kAlphabet.size()]);
    }
    return s;
}

// The seed alone drives the sizes, the bytes and the calls between chunks, so the one in the trace
// is enough to replay a failing run of the same build.
TEST(BadInput, SeededRandomStreamsKeepEveryInvariant) {
    for (uint32_t seed = 1; seed <= 200; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        Options o;
        o.scrollback_lines = 50;
        TermFixture f({static_cast<uint32_t>(rng() % 30 + 1), static_cast<uint32_t>(rng() % 12 + 1)}, o);
        for (int chunk = 0; chunk < 60; ++chunk) {
            f.feed(random_bytes(rng, rng() % 400));
            // A fatal assertion in a called function returns from that function only, so the loop
            // has to look for it and stop.
            if (::testing::Test::HasFatalFailure()) return;
            switch (rng() % 12) {
                case 0: f.resize({static_cast<uint32_t>(rng() % 40 + 1), static_cast<uint32_t>(rng() % 15 + 1)}); break;
                case 1:
                    // The second coordinate goes up to 49, past the 40 that a size can reach, so a
                    // selection may start outside the grid. The cast comes before the minus
                    // because the generator's values are unsigned.
                    f.term.start_selection(static_cast<SelectionType>(rng() % 4),
                                           pt(-static_cast<int32_t>(rng() % 10), rng() % 50), Side::Right);
                    f.term.update_selection(pt(static_cast<int32_t>(rng() % 10), rng() % 50), Side::Left);
                    (void)f.term.selection_text();
                    break;
                case 2: f.term.scroll_display(Scroll::delta(static_cast<int32_t>(rng() % 20) - 10)); break;
                case 3:
                    o.scrollback_lines = rng() % 60;
                    f.term.set_options(o);
                    break;
                default: break;
            }
            ASSERT_EQ(f.term.check(), "");
        }
    }
}

TEST(BadInput, HugeCountsAreBounded) {
    TermFixture f({20, 5});
    const char* inputs[] = {
        "a\x1b[65535b",         "\x1b[65535L",   "\x1b[65535M", "\x1b[65535@",       "\x1b[65535P",
        "\x1b[65535X",          "\x1b[65535S",   "\x1b[65535T", "\x1b[65535;65535H", "\x1b[65535A",
        "\x1b[65535B",          "\x1b[65535C",   "\x1b[65535D", "\x1b[65535I",       "\x1b[65535Z",
        "\x1b[99999999999999b", "\x1b[65535;1r", "\x1b[0;0r",   "\x1b[4294967296d",  "\x1b[65535E",
    };
    for (const char* in : inputs) {
        // PrintToString writes ESC as an escape, so the trace stays readable and does not act on
        // the terminal showing it.
        SCOPED_TRACE(::testing::PrintToString(std::string(in)));
        f.feed(in);
    }
}

TEST(BadInput, HundredThousandParametersThroughTheEmulator) {
    TermFixture f;
    std::string s = "\x1b[";
    // Each turn adds two parameters, 38 and 2, so the sequence carries 200,000 of them in half a
    // million bytes.
    for (int i = 0; i < 100000; ++i) s += "38;2;";
    s += "mX";
    f.feed(s);
    EXPECT_EQ(f.term.cell(pt(0, 0)).ch, U'X');
}

TEST(BadInput, EndlessOscDoesNotReachTheScreen) {
    TermFixture f;
    f.feed("\x1b]2;");
    const std::string chunk(1 << 16, 'y');
    // 40 chunks of 65,536 bytes put 2.5 MiB into one OSC, whose state has to hold from each feed
    // to the next.
    for (int i = 0; i < 40; ++i) f.feed(chunk);
    f.feed("\x07ok");
    EXPECT_EQ(f.screen(), "ok");
    // A title this long is dropped whole, not reported cut short.
    EXPECT_TRUE(f.listener->of<events::Title>().empty());
}

TEST(BadInput, TruncatedSequencesAtEveryCut) {
    const std::string seqs[] = {"\x1b[38;2;1;2;3m", "\x1b]8;id=1;http://x\x1b\\",
                                "\x1b[?1049h",      "\xf0\x9f\x98\x80",
                                "\x1bP1$qm\x1b\\",  "\x1b(0"};
    for (const std::string& s : seqs)
        for (std::size_t cut = 0; cut < s.size(); ++cut) {
            TermFixture f;
            f.feed(s.substr(0, cut));
            // The o may be taken as part of the cut sequence: after a lone ESC it is the final
            // byte. So the invariants are checked here, not the screen.
            f.feed("ok");
            ASSERT_EQ(f.term.check(), "");
        }
}

}  // namespace
}  // namespace vt::test
