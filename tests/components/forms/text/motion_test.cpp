#include "components/forms/text/motion.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace nuvo_component::forms::text::edit {
namespace {

// A family of four people joined by zero-width joiners: one grapheme, 25 bytes.
const std::string kFamily =
    "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7\xE2\x80\x8D\xF0\x9F\x91\xA6";
// "e" followed by a combining acute accent: one grapheme, 3 bytes.
const std::string kAccented = "e\xCC\x81";
// A flag (two regional indicators): one grapheme, 8 bytes.
const std::string kFlag = "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7";

TEST(TextMotion, GraphemeStepsCrossWholeClusters) {
    struct Case {
        const char* name;
        std::string text;
        size_t from;
        size_t prev;
        size_t next;
    };
    const Case cases[] = {
        {"ascii middle", "abc", 1, 0, 2},
        {"start", "abc", 0, 0, 1},
        {"end", "abc", 3, 2, 3},
        {"family emoji after", "a" + kFamily, 1 + kFamily.size(), 1, 1 + kFamily.size()},
        {"family emoji before", kFamily + "b", 0, 0, kFamily.size()},
        {"combining mark", "x" + kAccented + "y", 4, 1, 5},
        {"combining mark forward", "x" + kAccented + "y", 1, 0, 4},
        {"flag", kFlag + kFlag, 8, 0, 16},
        {"two-byte letters", "\xC3\xA9\xC3\xA9", 2, 0, 4},
        {"crlf is one cluster", "a\r\nb", 3, 1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(prev_grapheme(c.text, c.from), c.prev);
        EXPECT_EQ(next_grapheme(c.text, c.from), c.next);
    }
}

TEST(TextMotion, WordMotionSkipsBlankSegments) {
    struct Case {
        const char* name;
        std::string text;
        size_t from;
        size_t prev;
        size_t next;
    };
    const Case cases[] = {
        {"inside bar", "foo bar", 5, 4, 7},
        {"at bar", "foo bar", 4, 0, 7},
        {"start", "foo bar", 0, 0, 3},
        {"after foo", "foo bar", 3, 0, 7},
        {"comma is a segment", "a,b", 0, 0, 1},
        {"at comma", "a,b", 1, 0, 2},
        {"after comma", "a,b", 2, 1, 3},
        {"trailing spaces", "foo   ", 6, 0, 6},
        {"only spaces", "   ", 2, 0, 3},
        {"empty", "", 0, 0, 0},
        {"accented word", "caf\xC3\xA9 ok", 5, 0, 8},
        {"line break is blank", "ab\ncd", 3, 0, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(prev_word(c.text, c.from), c.prev);
        EXPECT_EQ(next_word_end(c.text, c.from), c.next);
    }
}

TEST(TextMotion, WordAtTakesTheSegmentHoldingTheOffset) {
    EXPECT_EQ(word_at("foo   bar", 4), (ByteRange{3, 6}));  // a run of spaces is one segment
    EXPECT_EQ(word_at("foo   bar", 0), (ByteRange{0, 3}));
    EXPECT_EQ(word_at("foo   bar", 9), (ByteRange{9, 9}));  // the end of the text
    EXPECT_EQ(word_at("a;b", 1), (ByteRange{1, 2}));
    EXPECT_EQ(word_at("a.b", 1), (ByteRange{0, 3}));  // a full stop between letters joins them
}

// The word keys look at the segments around the offset only; at every
// character boundary of a mixed text they land where walking all of the
// text's segments, as the keys are defined, lands.
TEST(TextMotion, WordKeysAgreeWithAWalkOverEverySegment) {
    const std::string t = "  foo, bar-baz \tqux." + kAccented + "t \n\n日本語 " + kFamily + " x1.5 ok  ";
    const std::vector<ByteRange> segments = word_segments(t);
    auto blank = [&](const ByteRange& s) { return is_blank(std::string_view(t).substr(s.start, s.size())); };
    for (size_t at = 0; at <= t.size(); ++at) {
        if (at < t.size() && (static_cast<unsigned char>(t[at]) & 0xC0) == 0x80) continue;
        SCOPED_TRACE(at);
        size_t prev = 0;
        for (auto it = segments.rbegin(); it != segments.rend(); ++it) {
            if (it->start < at && !blank(*it)) {
                prev = it->start;
                break;
            }
        }
        size_t next = t.size();
        for (const ByteRange& s : segments) {
            if (s.end > at && !blank(s)) {
                next = s.end;
                break;
            }
        }
        ByteRange holding{t.size(), t.size()};
        for (const ByteRange& s : segments) {
            if (s.start <= at && at < s.end) {
                holding = s;
                break;
            }
        }
        EXPECT_EQ(prev_word(t, at), prev);
        EXPECT_EQ(next_word_end(t, at), next);
        EXPECT_EQ(word_at(t, at), holding);
    }
}

TEST(TextMotion, LineEnds) {
    const std::string t = "one\ntwo\n\nfour";
    EXPECT_EQ(line_start(t, 0), 0u);
    EXPECT_EQ(line_start(t, 3), 0u);  // at the "\n" itself: still the first line
    EXPECT_EQ(line_start(t, 4), 4u);
    EXPECT_EQ(line_start(t, 6), 4u);
    EXPECT_EQ(line_start(t, 9), 9u);
    EXPECT_EQ(line_end(t, 0), 3u);
    EXPECT_EQ(line_end(t, 3), 3u);
    EXPECT_EQ(line_end(t, 8), 8u);
    EXPECT_EQ(line_end(t, 9), 13u);
    EXPECT_EQ(line_end("", 0), 0u);
}

TEST(TextMotion, GraphemeCountsForMaskedText) {
    const std::string t = "a" + kFamily + kAccented;
    EXPECT_EQ(graphemes_before(t, 0), 0u);
    EXPECT_EQ(graphemes_before(t, 1), 1u);
    EXPECT_EQ(graphemes_before(t, 5), 1u);  // inside the family: only "a" is complete
    EXPECT_EQ(graphemes_before(t, 1 + kFamily.size()), 2u);
    EXPECT_EQ(graphemes_before(t, t.size()), 3u);
    EXPECT_EQ(grapheme_start(t, 0), 0u);
    EXPECT_EQ(grapheme_start(t, 1), 1u);
    EXPECT_EQ(grapheme_start(t, 2), 1 + kFamily.size());
    EXPECT_EQ(grapheme_start(t, 3), t.size());
    EXPECT_EQ(grapheme_start(t, 9), t.size());
}

}  // namespace
}  // namespace nuvo_component::forms::text::edit
