// The parser alone: bytes in, handler calls out.

#include "vt/parser.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "common/utf8.h"

namespace vt {
namespace {

// Records every handler call as one line of text.
struct Recorder {
    // Calls are kept in arrival order, and the tests compare the whole list, so an extra, missing
    // or reordered call fails as well as a wrong one.
    std::vector<std::string> calls;
    // Writes the same "print " prefix as print(), so an expected list does not say which of the
    // two callbacks delivered an ASCII character. It does show where one run ends and the next
    // begins.
    void print_ascii(const uint8_t* p, std::size_t n) {
        calls.push_back("print " + std::string(reinterpret_cast<const char*>(p), n));
    }
    // Encodes the code point back to UTF-8, so a replacement character appears in the expected
    // lists as the bytes ef bf bd.
    void print(char32_t c) {
        std::string s;
        common::utf8::append(s, c);
        calls.push_back("print " + s);
    }
    // The control is written in decimal: a carriage return is "exec 13" and CAN is "exec 24".
    void execute(uint8_t c) { calls.push_back("exec " + std::to_string(c)); }
    void esc_dispatch(uint32_t key) { calls.push_back("esc " + describe(key)); }
    // The first parameter follows a space; each later one follows the separator it came with, a
    // colon if is_sub(i) holds and a semicolon otherwise. An omitted value is written as 0, so
    // 38:2::10 reads back as 38:2:0:10.
    void csi_dispatch(const Params& ps, uint32_t key) {
        std::string s = "csi " + describe(key);
        for (std::size_t i = 0; i < ps.size(); ++i)
            s += (i == 0 ? " " : ps.is_sub(i) ? ":" : ";") + std::to_string(ps[i]);
        calls.push_back(s);
    }
    // The number in parentheses covers the whole sequence, introducer and terminator included: ESC
    // ] 0;title BEL is 2 + 7 + 1 = 10. It therefore still counts controls that are missing from
    // the string. A truncated string is recorded by its length alone, without its content.
    void osc_dispatch(std::string_view s, OscEnd end) {
        if (end.truncated) {
            calls.push_back("osc truncated (" + std::to_string(end.length) + ")");
            return;
        }
        calls.push_back(std::string("osc ") + (end.bel() ? "bel " : "st ") + std::string(s) + " (" +
                        std::to_string(end.length) + ")");
    }
    // A key packs the private marker in bits 16 to 23, the intermediate in bits 8 to 15 and the
    // final byte in the lowest eight. A zero marker or intermediate means there is none and is
    // left out, so CSI ? h gives "?h", while CSI 2 SP q gives " q" and hence two spaces after
    // "csi".
    static std::string describe(uint32_t key) {
        std::string s;
        if (char p = static_cast<char>(key >> 16)) s += p;
        if (char i = static_cast<char>(key >> 8)) s += i;
        s += static_cast<char>(key);
        return s;
    }
};

// Hands over all the bytes in one call to a new parser, so nothing carries over between cases. A
// sequence still unfinished at the end of the input leaves no trace in the result.
std::vector<std::string> parse(std::string_view bytes) {
    Parser p;
    Recorder r;
    p.advance(r, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    return r.calls;
}

using Calls = std::vector<std::string>;

TEST(Parser, SequencesBecomeHandlerCalls) {
    struct Case {
        const char* name;
        // Filled from a C string literal, which ends at its first zero byte, so a case written
        // this way cannot contain NUL.
        std::string input;
        Calls expected;
    };
    const Case cases[] = {
        {"text run is one call", "hello world", {"print hello world"}},
        {"c0 between runs", "ab\r\ncd", {"print ab", "exec 13", "exec 10", "print cd"}},
        {"csi with params", "\x1b[1;22H", {"csi H 1;22"}},
        {"csi without params has one zero", "\x1b[m", {"csi m 0"}},
        {"private marker and intermediate", "\x1b[?1049h\x1b[2 q", {"csi ?h 1049", "csi  q 2"}},
        {"sub-parameters", "\x1b[38:2::10:20:30m", {"csi m 38:2:0:10:20:30"}},
        {"underline style", "\x1b[4:3m", {"csi m 4:3"}},
        {"mixed separators", "\x1b[1;38:5:9;4m", {"csi m 1;38:5:9;4"}},
        {"value saturates", "\x1b[99999999999A", {"csi A 65535"}},
        {"esc dispatch",
         "\x1b"
         "7\x1b(0",
         {"esc 7", "esc (0"}},
        {"osc bel", "\x1b]0;title\x07", {"osc bel 0;title (10)"}},
        {"osc st", "\x1b]2;t\x1b\\", {"osc st 2;t (7)", "esc \\"}},
        {"osc counts the controls it drops",
         "\x1b]2;a\x01"
         "b\x07",
         {"osc bel 2;ab (8)"}},
        {"osc keeps del and utf8",
         "\x1b]8;id=\x7f"
         "1;\x7f\x07",
         {"osc bel 8;id=\x7f"
          "1;\x7f (12)"}},
        {"osc keeps high bytes", "\x1b]2;h\xc3\xa9\x07", {"osc bel 2;h\xc3\xa9 (8)"}},
        {"osc cancelled by can", "\x1b]2;x\x18y", {"exec 24", "print y"}},
        {"osc cancelled by sub", "\x1b]2;x\x1ay", {"exec 26", "print y"}},
        // Only ESC and a backslash make ST: after any other byte the string is
        // dropped and the ESC begins what follows.
        {"osc broken by esc can", "\x1b]2;x\x1b\x18y", {"exec 24", "print y"}},
        {"osc broken by esc sub", "\x1b]2;x\x1b\x1ay", {"exec 26", "print y"}},
        {"osc broken by a csi", "\x1b]2;x\x1b[1my", {"csi m 1", "print y"}},
        {"osc broken by an esc sequence",
         "\x1b]2;x\x1b"
         "7y",
         {"esc 7", "print y"}},
        {"osc broken by a second esc", "\x1b]2;x\x1b\x1b\\y", {"esc \\", "print y"}},
        {"osc broken by a control after the esc", "\x1b]2;x\x1b\x07\\y", {"exec 7", "esc \\", "print y"}},
        {"osc broken by another osc", "\x1b]2;x\x1b]2;y\x07", {"osc bel 2;y (6)"}},
        {"c0 inside csi executes", "\x1b[1\n2H", {"exec 10", "csi H 12"}},
        {"csi ignore after bad private marker", "\x1b[1?2Hx", {"print x"}},
        {"dcs consumed", "\x1bP1$qm\x1b\\x", {"esc \\", "print x"}},
        {"sos pm apc consumed", "\x1bXa\x1b\\\x1b^b\x1b\\\x1b_c\x1b\\z", {"esc \\", "esc \\", "esc \\", "print z"}},
        {"utf8 decoded", "\xe6\x97\xa5", {"print \xe6\x97\xa5"}},
        {"invalid lead byte", "\xff", {"print \xef\xbf\xbd"}},
        {"truncated sequence then ascii", "\xe6\x97x", {"print \xef\xbf\xbd", "print x"}},
        {"surrogate rejected", "\xed\xa0\x80", {"print \xef\xbf\xbd", "print \xef\xbf\xbd", "print \xef\xbf\xbd"}},
        // C1 code points decoded from UTF-8 are neither controls nor shown.
        {"c1 csi written as utf8 is no control",
         "\xc2\x9b"
         "5A",
         {"print 5A"}},
        {"c1 osc written as utf8 is no control",
         "\xc2\x9d"
         "0;x\x07",
         {"print 0;x", "exec 7"}},
        {"raw c1 bytes are ill-formed utf8",
         "\x9b"
         "5A",
         {"print \xef\xbf\xbd", "print 5A"}},
        {"del ignored in ground",
         "a\x7f"
         "b",
         {"print a", "print b"}},
        {"del ignored inside csi",
         "\x1b[\x7f"
         "1\x7fm\x1b[2\x7f;3H",
         {"csi m 1", "csi H 2;3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parse(c.input), c.expected);
    }
}

TEST(Parser, SequenceSplitAcrossCallsParsesAsWhole) {
    // Has a CSI with several parameters, an OSC ended by BEL, one ended by ST and one broken off
    // by a CSI, and multi-byte characters inside and outside a string, so the cuts fall within
    // each of these.
    const std::string input =
        "ab\x1b[38;2;1;2;3mc\x1b]2;ti\xc3\xa9\x07\xe6\x97\xa5\x1b]2;st\x1b\\\x1b]2;broken\x1b[1mz";
    const Calls whole = parse(input);
    // Runs from 1 to size - 1, so both parts hold at least one byte.
    for (std::size_t cut = 1; cut < input.size(); ++cut) {
        SCOPED_TRACE(cut);
        Parser p;
        Recorder r;
        auto bytes = reinterpret_cast<const uint8_t*>(input.data());
        p.advance(r, std::span<const uint8_t>(bytes, cut));
        p.advance(r, std::span<const uint8_t>(bytes + cut, input.size() - cut));
        // Text runs may be cut in two; join consecutive prints to compare.
        Calls joined;
        for (auto& c : r.calls) {
            // Index 6 is the first byte after "print ". Both sides of the seam must be ASCII,
            // because a character outside ASCII is a call of its own even in the uncut parse and
            // must not be glued to its neighbour.
            if (!joined.empty() && c.starts_with("print ") && joined.back().starts_with("print ") &&
                static_cast<unsigned char>(c[6]) < 0x80 && static_cast<unsigned char>(joined.back().back()) < 0x80)
                joined.back() += c.substr(6);
            else
                joined.push_back(c);
        }
        EXPECT_EQ(joined, whole);
    }
}

// Byte by byte, every character and sequence goes through the state machine;
// in one buffer, whole UTF-8 characters and common CSI sequences take the
// shortcuts. Both must give the same calls.
// Consecutive ASCII prints as one: how text is cut into runs is free.
Calls join_prints(const Calls& calls) {
    // "print a" followed by "print b" becomes "print ab". Any other call in between keeps them
    // apart, so a control that moved or vanished still shows up as a difference.
    Calls joined;
    for (auto& c : calls) {
        if (!joined.empty() && c.starts_with("print ") && joined.back().starts_with("print ") &&
            static_cast<unsigned char>(c[6]) < 0x80 && static_cast<unsigned char>(joined.back().back()) < 0x80)
            joined.back() += c.substr(6);
        else
            joined.push_back(c);
    }
    return joined;
}

// One parser sees the whole input, one byte per call, so its state must carry over from call to
// call. Each span points at the loop's own copy of the byte and is valid only during that call.
Calls parse_bytewise(std::string_view bytes) {
    Parser p;
    Recorder r;
    for (char c : bytes) p.advance(r, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(&c), 1));
    return join_prints(r.calls);
}

TEST(Parser, Utf8ShortcutAgreesWithTheStateMachine) {
    // Every lead byte against the continuation bytes at the edges of the ranges
    // each lead allows, with the sequence cut short, complete, and followed by
    // ASCII or an escape.
    const uint8_t edges[] = {0x00, 0x1B, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xF5};
    // The counter is an int: a uint8_t would wrap from 0xFF to 0 and the loop would never end.
    for (int lead = 0x80; lead <= 0xFF; ++lead) {
        for (uint8_t b1 : edges) {
            for (uint8_t rest : {uint8_t{0x80}, uint8_t{0xBF}, uint8_t{0x41}, uint8_t{0xC3}}) {
                // The leading "a" puts the lead byte right behind an ASCII run, and the closing
                // "z" shows whether the parser finds its way back to plain text after an
                // ill-formed sequence.
                std::string input = "a";
                input += static_cast<char>(lead);
                input += static_cast<char>(b1);
                input += static_cast<char>(rest);
                input += static_cast<char>(rest);
                input += "z";
                // The byte values are converted to int because a uint8_t would be streamed as a
                // character.
                SCOPED_TRACE(::testing::Message() << std::hex << lead << " " << int{b1} << " " << int{rest});
                EXPECT_EQ(join_prints(parse(input)), parse_bytewise(input));
                // Cut off at the end of the buffer, the character waits for the next call.
                EXPECT_EQ(join_prints(parse(input.substr(0, 3))), parse_bytewise(input.substr(0, 3)));
            }
        }
    }
}

TEST(Parser, ShortcutsAgreeWithTheStateMachineOnRandomStreams) {
    // Streams dense in what the shortcuts look at: escapes, CSI parameters and
    // finals, UTF-8 leads and continuations, controls.
    const std::string pieces[] = {"\x1b", "[",    "]",    "?",    ">",    "1",    "38",   ";",    ":",
                                  "m",    "H",    " ",    "q",    "$",    "p",    "\x07", "\n",   "\x18",
                                  "\xc3", "\xa9", "\xe6", "\x97", "\xf0", "\x9f", "\x98", "\x80", "\xc2\x9b",
                                  "\xed", "\xff", "x",    "P",    "\\",   "(",    "0"};
    // The constant seed makes the generator repeat its numbers on every run; the trace below
    // prints the input of a failing round.
    std::mt19937 rng(7);
    for (int round = 0; round < 300; ++round) {
        std::string input;
        const int n = std::uniform_int_distribution<int>(1, 60)(rng);
        for (int i = 0; i < n; ++i)
            input += pieces[std::uniform_int_distribution<std::size_t>(0, std::size(pieces) - 1)(rng)];
        SCOPED_TRACE(::testing::PrintToString(input));
        EXPECT_EQ(join_prints(parse(input)), parse_bytewise(input));
    }
}

// Excess parameters are dropped while the sequence itself is still dispatched, once, with its
// final byte.
TEST(Parser, HugeParameterCountIsBounded) {
    std::string input = "\x1b[";
    for (int i = 0; i < 100000; ++i) input += "1;";
    input += "m";
    const Calls calls = parse(input);
    // An ASSERT, since calls[0] is read below.
    ASSERT_EQ(calls.size(), 1u);
    // Only the first Params::kMax parameters are kept.
    std::string expected = "csi m 1";
    for (std::size_t i = 1; i < Params::kMax; ++i) expected += ";1";
    EXPECT_EQ(calls[0], expected);
}

TEST(Parser, EndlessOscIsCutShortAndMemoryReturned) {
    Parser p;
    Recorder r;
    // Each chunk is 65536 bytes, so 64 of them make 4194304. With the 4 opening bytes and the BEL,
    // the length reported is 4194309.
    std::string chunk(1 << 16, 'x');
    std::string start = "\x1b]2;";
    p.advance(r, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(start.data()), start.size()));
    for (int i = 0; i < 64; ++i)  // 4 MiB, past the bound
        p.advance(r, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(chunk.data()), chunk.size()));
    std::string end = "\x07ok";
    p.advance(r, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(end.data()), end.size()));
    // The handler learns of it, marked truncated, with its true length.
    EXPECT_EQ(r.calls, (Calls{"osc truncated (" + std::to_string(4 + (64u << 16) + 1) + ")", "print ok"}));
    // The "ok" sent in the same buffer as the BEL was printed as text, and the parser must be left
    // in its ground state afterwards.
    EXPECT_EQ(p.state(), parse::State::Ground);
}

TEST(Parser, TransitionTableCoversEveryStateAndByte) {
    // The table is built by a consteval function that refuses gaps and
    // duplicates; spot-check that it reached the anywhere rules in each state.
    for (int s = 0; s < parse::kStates; ++s) {
        SCOPED_TRACE(s);
        // ESC starts a new sequence from whatever state the parser is in, while CAN and SUB below
        // abandon the current one and return to ground. The cases of a broken or cancelled OSC
        // above rely on this.
        EXPECT_EQ(parse::kTable[s][0x1B].next, parse::State::Escape);
        EXPECT_EQ(parse::kTable[s][0x18].next, parse::State::Ground);
        EXPECT_EQ(parse::kTable[s][0x1A].next, parse::State::Ground);
    }
}

}  // namespace
}  // namespace vt

namespace vt {
namespace {

// Compares scan_printable with a plain loop that stops at the first byte outside 0x20 to 0x7E, or
// at the end. DEL, 0x7F, therefore ends a run.
TEST(Parser, WordScanMatchesTheBytewiseScan) {
    std::mt19937 rng(7);
    for (int round = 0; round < 10000; ++round) {
        // Lengths run from 0 to 39, so empty input and tails of varying size are covered.
        std::vector<uint8_t> bytes(rng() % 40);
        // About one byte in four is drawn from all 256 values; the others are 0x20 plus 0 to 94,
        // which is exactly the printable range. This gives runs of varying length with a stop at
        // varying offsets.
        for (auto& b : bytes) b = static_cast<uint8_t>(rng() % 4 == 0 ? rng() & 0xFF : 0x20 + rng() % 0x5F);
        const uint8_t* begin = bytes.data();
        const uint8_t* end = begin + bytes.size();
        const uint8_t* scalar = begin;
        while (scalar < end && *scalar >= 0x20 && *scalar <= 0x7E) ++scalar;
        ASSERT_EQ(scan_printable(begin, end), scalar) << "round " << round;
    }
}

}  // namespace
}  // namespace vt

#include "vt/functions.h"
#include "vt/term.h"

namespace vt {
namespace {

TEST(Functions, EveryListedSequenceIsSafeWithAndWithoutParameters) {
    // Rebuilds each table entry's sequence from its key and runs it with several parameter lists,
    // checking the terminal after each.
    for (const Function& f : kCsiFunctions) {
        SCOPED_TRACE(std::string(f.mnemonic));
        // Compares addresses, so the lookup must return this very entry; two entries sharing a key
        // would fail here.
        EXPECT_EQ(find_csi_function(f.key), &f);
        std::string seq;
        // The marker goes before the parameters and the intermediate and final byte after them,
        // hence two strings: for the key of "?h" and the parameters "2;3" the input is ESC [
        // ?2;3h.
        if (char p = static_cast<char>(f.key >> 16)) seq += p;
        std::string tail;
        if (char i = static_cast<char>(f.key >> 8)) tail += i;
        tail += static_cast<char>(f.key);
        for (const char* params : {"", "0", "1", "2;3", "65535;65535", "1:2:3"}) {
            // A new terminal for each parameter list, so modes or margins set by one sequence
            // cannot affect the next.
            Term t({8, 4}, {}, nullptr);
            // Leaves text on two rows and the cursor at row 2, column 2, with room to move in
            // every direction.
            t.advance(std::string_view("ab\r\ncd\x1b[2;2H"));
            t.advance("\x1b[" + seq + params + tail);
            ASSERT_EQ(t.check(), "") << params;
        }
    }
    // A key that is not in the table must give a null pointer, not some neighbouring entry.
    EXPECT_EQ(find_csi_function(seq_key('z')), nullptr);
}

}  // namespace
}  // namespace vt
