#include "components/forms/text/edit.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/utf8.h"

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

// Five megabytes of words; `lines` puts a line feed after every 80 bytes.
std::string megabytes(bool lines = false) {
    std::string out;
    out.reserve(5 << 20);
    while (out.size() < (5u << 20)) out += lines && out.size() % 81 == 80 ? "\n" : "word ";
    return out;
}

// The bytes the history keeps of the texts its entries restore.
size_t kept(const History<Snapshot>& h) {
    size_t n = 0;
    for (const auto* list : {&h.undo, &h.redo}) {
        for (const Snapshot& s : *list) {
            for (const Splice& p : s.splices) n += p.text.size();
        }
    }
    return n;
}

// Each undo entry keeps what its edit changed, not the text around it, so
// editing a long text does not hold a copy of it per key; and every entry
// still leads back to the text it restores.
TEST(TextEdit, TheHistoryOfALongTextKeepsWhatEachEditChanged) {
    Typist t;
    t.s.rows = {{3, 6}};
    const std::string big = megabytes(true);
    t.s.set_text(big);
    for (int i = 0; i < 100; ++i) {
        t.backspace();
        t.type(i % 2 ? "ab" : "é", 1s);
    }
    t.s.select(10, 10);
    t.paste("in the middle");
    const std::string edited = t.s.text;
    EXPECT_EQ(t.s.history.undo.size(), 201u);
    EXPECT_LT(kept(t.s.history), 1000u);
    while (t.s.undo()) {}
    EXPECT_TRUE(t.s.text == big);
    EXPECT_LT(kept(t.s.history), 1000u);
    while (t.s.redo()) {}
    EXPECT_TRUE(t.s.text == edited);
    EXPECT_EQ(t.s.text.substr(10, 13), "in the middle");
}

TEST(TextEdit, UndoAfterAHugePasteRestoresTheTextAndRedoThePaste) {
    const std::string big = megabytes();
    for (const bool multi : {false, true}) {
        SCOPED_TRACE(multi ? "multi-line" : "one line");
        Typist t;
        if (multi) t.s.rows = {{3, 6}};
        t.type("ab");
        t.s.select(1, 1);
        EXPECT_EQ(t.paste(big), Outcome::Changed);
        const size_t taken = multi ? big.size() : kLineLongest - 2;
        EXPECT_EQ(t.s.text.size(), 2 + taken);
        EXPECT_EQ(t.s.selection, (ByteRange{1 + taken, 1 + taken}));
        ASSERT_TRUE(t.s.undo());
        EXPECT_EQ(t.s.text, "ab");
        EXPECT_EQ(t.s.selection, (ByteRange{1, 1}));
        ASSERT_TRUE(t.s.redo());
        EXPECT_TRUE(t.s.text == "a" + big.substr(0, taken) + "b");
        EXPECT_EQ(t.s.selection, (ByteRange{1 + taken, 1 + taken}));
        ASSERT_TRUE(t.s.undo());
        ASSERT_TRUE(t.s.undo());
        EXPECT_EQ(t.s.text, "");
    }
}

// set_text leaves the history as it is; what it replaced must not bend the
// entries recorded against the text before it.
TEST(TextEdit, TheHistoryLeadsBackAcrossSetText) {
    struct Case {
        const char* what;
        std::function<void(Typist&)> run;
        std::vector<std::string> undone;  // the texts Undo gives, one by one, until it has nothing
    };
    const Case cases[] = {
        {"two steps, then set_text",
         [](Typist& t) {
             t.type("a");
             t.type("b", 1s);
             t.s.set_text("xyz");
         },
         {"a", ""}},
        {"a typing run across set_text is one step",
         [](Typist& t) {
             t.type("a");
             t.s.set_text("xyz");
             t.type("b");
         },
         {""}},
        {"set_text twice",
         [](Typist& t) {
             t.type("abc");
             t.s.set_text("1");
             t.s.set_text("22");
             t.type("q", 1s);
         },
         {"22", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Typist t;
        c.run(t);
        const std::string now = t.s.text;
        std::vector<std::string> undone;
        while (t.s.undo()) undone.push_back(t.s.text);
        EXPECT_EQ(undone, c.undone);
        while (t.s.redo()) {}
        EXPECT_EQ(t.s.text, now);
    }
    // Redo after set_text brings back what was undone before it.
    Typist t;
    t.type("a");
    t.type("b", 1s);
    ASSERT_TRUE(t.s.undo());
    t.s.set_text("q");
    ASSERT_TRUE(t.s.redo());
    EXPECT_EQ(t.s.text, "ab");
    ASSERT_TRUE(t.s.undo());
    EXPECT_EQ(t.s.text, "q");
}

// A one-line field without a limit of its own takes kLineLongest characters,
// cut between characters; every edit says what the limit left out of it.
TEST(TextEdit, TheLimitSaysWhatItLeftOut) {
    Typist one;
    const std::string x(kLineLongest - 1, 'x');
    one.paste(x + "日本語");
    EXPECT_EQ(one.s.text, x + "日");
    EXPECT_TRUE(common::utf8::valid(one.s.text));
    EXPECT_EQ(one.s.cut, (Cut{kLineLongest, 2}));
    one.backspace();
    EXPECT_EQ(one.s.cut, std::nullopt);
    one.type("éé");  // room for one
    EXPECT_EQ(one.s.cut, (Cut{kLineLongest, 1}));
    EXPECT_EQ(one.paste("abc"), Outcome::Nothing);  // full: nothing changes but the notice
    EXPECT_EQ(one.s.cut, (Cut{kLineLongest, 3}));
    ASSERT_TRUE(one.s.undo());
    EXPECT_EQ(one.s.cut, std::nullopt);
    one.s.set_text(std::string(kLineLongest + 10, 'y'));
    EXPECT_EQ(one.s.text.size(), kLineLongest);
    EXPECT_EQ(one.s.cut, (Cut{kLineLongest, 10}));

    // The filter's leavings are not counted as cut; an owner's limit replaces the default.
    Typist digits;
    digits.s.max_chars = 3;
    digits.s.filter = [](char32_t c) { return c >= '0' && c <= '9'; };
    digits.paste("1a2b3c4d5");
    EXPECT_EQ(digits.s.text, "123");
    EXPECT_EQ(digits.s.cut, (Cut{3, 2}));

    Typist multi;
    multi.s.rows = {{1, 5}};
    multi.s.set_text(std::string(kLineLongest + 10, 'y'));
    multi.paste(std::string(kLineLongest, 'z'));
    EXPECT_EQ(multi.s.text.size(), 2 * kLineLongest + 10);
    EXPECT_EQ(multi.s.cut, std::nullopt);
}

}  // namespace
}  // namespace nuvo_component::forms::text::edit
