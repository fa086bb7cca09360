#include "components/forms/text/edit.h"

#include <gtest/gtest.h>

#include <vector>

namespace nuvo_component::forms::text::edit {
namespace {

using namespace std::chrono_literals;

struct Typist {
    EditState s;
    Clock::time_point now{};
    // Types at the caret, `gap` after the previous key.
    Outcome type(std::string_view t, Clock::duration gap = 100ms) {
        now += gap;
        return s.replace(s.selection, t, true, now);
    }
    Outcome paste(std::string_view t) { return s.replace(s.selection, t, false, now += 10ms); }
    void backspace() {
        size_t end = s.selection.end;
        size_t start = end;
        while (start > 0 && !s.is_boundary(--start)) {}
        s.replace({start, end}, "", false, now += 10ms);
    }
};

TEST(TextEdit, TypingRunUndoesAsOneStep) {
    Typist t;
    t.type("a");
    t.type("b");
    t.type("c");
    EXPECT_EQ(t.s.text, "abc");
    ASSERT_TRUE(t.s.undo());
    EXPECT_EQ(t.s.text, "");
    ASSERT_TRUE(t.s.redo());
    EXPECT_EQ(t.s.text, "abc");
    EXPECT_EQ(t.s.selection, (ByteRange{3, 3}));
}

TEST(TextEdit, PauseOfNineHundredMillisecondsStartsANewStep) {
    Typist t;
    t.type("a");
    t.type("b", 1s);
    t.s.undo();
    EXPECT_EQ(t.s.text, "a");
    Typist u;
    u.type("a");
    u.type("b", 900ms);
    u.s.undo();
    EXPECT_EQ(u.s.text, "a");
    Typist v;
    v.type("a");
    v.type("b", 899ms);
    v.s.undo();
    EXPECT_EQ(v.s.text, "");
}

TEST(TextEdit, BackspaceIsItsOwnStepAndEndsTheRun) {
    Typist t;
    t.type("a");
    t.type("b");
    t.backspace();
    EXPECT_EQ(t.s.text, "a");
    t.s.undo();
    EXPECT_EQ(t.s.text, "ab");
    t.s.undo();
    EXPECT_EQ(t.s.text, "");
    EXPECT_FALSE(t.s.undo());
}

TEST(TextEdit, LineBreaksFollowTheFieldKind) {
    Typist single;
    single.paste("x\r\ny");
    EXPECT_EQ(single.s.text, "x  y");
    Typist multi;
    multi.s.rows = {{1, 5}};
    multi.paste("x\r\ny\rz");
    EXPECT_EQ(multi.s.text, "x\ny\rz");
}

TEST(TextEdit, LimitAndFilterApplyToInsertedText) {
    Typist t;
    t.s.max_chars = 5;
    t.s.set_text("abcd");
    t.s.select(0, 4);
    t.paste("123456");
    EXPECT_EQ(t.s.text, "12345");
    t.s.set_text("abcd");
    t.paste("123");
    EXPECT_EQ(t.s.text, "abcd1");
    t.paste("x");  // full: nothing inserted, nothing changes
    EXPECT_EQ(t.s.text, "abcd1");

    Typist d;
    d.s.filter = [](char32_t c) { return c >= '0' && c <= '9'; };
    d.paste("a1b2");
    EXPECT_EQ(d.s.text, "12");
    d.s.select(0, 2);
    EXPECT_EQ(d.paste("ab"), Outcome::Changed);
    EXPECT_EQ(d.s.text, "");
    EXPECT_EQ(d.paste("ab"), Outcome::Nothing);
    // The limit counts characters, not bytes.
    Typist w;
    w.s.max_chars = 2;
    w.paste("日本語");
    EXPECT_EQ(w.s.text, "日本");
}

TEST(TextEdit, TheLimitCountsIllFormedBytesAsTheyShow) {
    // Each stray continuation byte shows as one U+FFFD, so it takes one
    // character of the limit, as it does when it is admitted.
    Typist t;
    t.s.max_chars = 2;
    for (int i = 0; i < 3; ++i) t.paste("\x80");
    EXPECT_EQ(t.s.text, "\uFFFD\uFFFD");
    t.s.set_text("\xc0\xaf");
    t.paste("x");
    EXPECT_EQ(t.s.text, "\uFFFD\uFFFD");
}

// The field holds UTF-8 only: an ill-formed subpart is admitted as the U+FFFD
// the filter judged, by every path (paste, set_text), never as its raw bytes.
TEST(TextEdit, IllFormedBytesAreAdmittedAsTheReplacementTheFilterSaw) {
    Typist plain;
    plain.paste("a\xC3(\x9B");
    EXPECT_EQ(plain.s.text, "a\uFFFD(\uFFFD");
    EXPECT_EQ(plain.s.selection, (ByteRange{plain.s.text.size(), plain.s.text.size()}));
    plain.s.set_text("\xED\xA0\x80z");
    EXPECT_EQ(plain.s.text, "\uFFFD\uFFFD\uFFFDz");

    std::vector<char32_t> seen;
    Typist judged;
    judged.s.filter = [&](char32_t c) {
        seen.push_back(c);
        return c != 0xFFFD;
    };
    judged.paste("\xFFok\xE2\x82");
    EXPECT_EQ(judged.s.text, "ok");
    EXPECT_EQ(seen, (std::vector<char32_t>{0xFFFD, 'o', 'k', 0xFFFD}));
}

TEST(TextEdit, SetTextKeepsHistoryAndLineBreaks) {
    Typist t;
    t.type("a");
    t.s.set_text("x\ny");
    EXPECT_EQ(t.s.text, "x\ny");
    EXPECT_EQ(t.s.selection, (ByteRange{3, 3}));
    t.s.undo();
    EXPECT_EQ(t.s.text, "");
}

TEST(TextEdit, SelectRefusesUnorderedOrSplitRanges) {
    EditState s;
    s.set_text("aé");
    s.select(0, 0);
    EXPECT_FALSE(s.select(2, 1));
    EXPECT_FALSE(s.select(0, 2));  // inside the two-byte é
    EXPECT_TRUE(s.select(1, 3));
    EXPECT_EQ(s.selection, (ByteRange{1, 3}));
    EXPECT_FALSE(s.select(0, 4));
}

TEST(TextEdit, ReplacingWithTheSameTextOnlyCollapses) {
    Typist t;
    t.s.set_text("abc");
    t.s.select(1, 2);
    EXPECT_EQ(t.type("b"), Outcome::Collapsed);
    EXPECT_EQ(t.s.selection, (ByteRange{2, 2}));
    EXPECT_TRUE(t.s.history.undo.empty());
}

TEST(TextEdit, CommitOfACompositionRecordsTheStateBeforeIt) {
    Typist t;
    t.type("a", 2s);
    // The input method marks "ka" then "か" over it; the committed state is kept aside.
    t.s.composing = Composition{t.s.text, t.s.selection};
    t.s.text = "aか";
    t.s.marked = ByteRange{1, 4};
    t.s.selection = {4, 4};
    // The commit replaces the marked range.
    EXPECT_EQ(t.s.replace(*t.s.marked, "か", true, t.now += 2s), Outcome::Changed);
    EXPECT_EQ(t.s.text, "aか");
    EXPECT_FALSE(t.s.composing);
    EXPECT_FALSE(t.s.marked);
    ASSERT_TRUE(t.s.undo());
    EXPECT_EQ(t.s.text, "a");
}

TEST(TextEdit, UndoDuringACompositionRestoresAndDropsIt) {
    Typist t;
    t.type("a", 2s);
    t.type("b", 2s);
    t.s.composing = Composition{t.s.text, t.s.selection};
    t.s.text = "abx";
    t.s.marked = ByteRange{2, 3};
    ASSERT_TRUE(t.s.undo());
    EXPECT_EQ(t.s.text, "a");
    EXPECT_FALSE(t.s.composing);
    ASSERT_TRUE(t.s.redo());
    EXPECT_EQ(t.s.text, "ab");  // the composition was never committed
}

TEST(TextEdit, DisabledRefusesEdits) {
    Typist t;
    t.type("a");
    t.s.disabled = true;
    EXPECT_EQ(t.type("b"), Outcome::Nothing);
    EXPECT_FALSE(t.s.undo());
    EXPECT_EQ(t.s.text, "a");
}

TEST(TextEdit, TransformComputesTheResult) {
    Typist t;
    t.s.transform = [](std::string_view base, ByteRange r, std::string_view in) {
        std::string out(base);
        std::string up(in);
        for (char& c : up) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        out.replace(r.start, r.size(), up);
        return std::pair{out, r.start + up.size()};
    };
    t.type("ab");
    EXPECT_EQ(t.s.text, "AB");
    EXPECT_EQ(t.s.selection, (ByteRange{2, 2}));
}

}  // namespace
}  // namespace nuvo_component::forms::text::edit
