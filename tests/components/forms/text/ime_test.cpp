/*
 * Exercises input-method editing directly on an EditState, with no window or platform behind it.
 * Offsets passed in count UTF-16 units while the state keeps byte offsets, so the first tests pin
 * the conversion that the later ones rely on. The rest drive one state through marking, committing
 * and unmarking, and check the returned Outcome against the text, selection, mark and undo
 * history. In these cases Collapsed goes with committed text that ends up as it was, Changed with
 * a real edit, and Nothing with a refused call.
 */
#include "components/forms/text/ime.h"

#include <gtest/gtest.h>

#include <string>

namespace nuvo_component::forms::text::ime {
namespace {

using namespace std::chrono_literals;

const std::string kGrin = "\xF0\x9F\x98\x80";  // outside the BMP: 4 bytes, 2 units
const std::string kNi = "\xE3\x81\xAB";        // に
const std::string kHo = "\xE3\x81\xBB";        // ほ

TEST(TextIme, Utf16Conversions) {
    struct Case {
        const char* name;
        std::string text;
        Utf16Range units;
        ByteRange bytes;
    };
    const Case cases[] = {
        {"ascii", "abc", {1, 2}, {1, 2}},
        {"after an emoji", kGrin, {2, 2}, {4, 4}},
        {"inside a surrogate pair ends after it", kGrin, {1, 1}, {4, 4}},
        {"beyond the end", "ab", {1, 9}, {1, 2}},
        {"empty text", "", {3, 5}, {0, 0}},
        {"two-byte then three-byte", "\xC3\xA9" + kNi + "x", {1, 3}, {2, 6}},
        {"emoji in the middle", "a" + kGrin + "b", {3, 4}, {5, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(range_from_utf16(c.text, c.units), c.bytes);
    }
    EXPECT_EQ(range_to_utf16("a" + kGrin + "b", ByteRange{1, 5}), (Utf16Range{1, 3}));
    EXPECT_EQ(range_to_utf16(kNi + kHo, ByteRange{3, 6}), (Utf16Range{1, 2}));
}

TEST(TextIme, SelectedAndMarkedRangesCountUnits) {
    EditState s;
    s.text = kGrin;
    s.selection = {4, 4};
    EXPECT_EQ(selected_range(s).range, (Utf16Range{2, 2}));
    EXPECT_FALSE(marked_range(s));
    auto [text, used] = text_for_range(s, {1, 2});  // starts inside the pair: moved to its end
    EXPECT_EQ(text, "");
    EXPECT_EQ(used, (Utf16Range{2, 2}));
}

// Each call moves the clock on by 50ms before editing, so successive edits carry increasing,
// closely spaced times. Neither helper passes a range, which leaves the edit to land on the
// current mark or, without one, on the selection.
struct Composer {
    EditState s;
    Clock::time_point now{};
    Outcome mark(std::string_view t, std::optional<Utf16Range> sel = std::nullopt) {
        return replace_and_mark(s, std::nullopt, t, sel, now += 50ms);
    }
    Outcome commit(std::string_view t) { return replace_text_in_range(s, std::nullopt, t, now += 50ms); }
};

TEST(TextIme, CompositionIsOneUndoStepAndOneChangeAtTheCommit) {
    Composer c;
    EXPECT_EQ(c.mark("n"), Outcome::Collapsed);
    EXPECT_EQ(c.mark(kNi + kHo), Outcome::Collapsed);
    EXPECT_EQ(c.s.text, kNi + kHo);
    // committed() leaves out marked text, so a composition in progress shows in text but not here.
    EXPECT_EQ(c.s.committed(), "");
    EXPECT_EQ(c.s.marked, (ByteRange{0, 6}));
    EXPECT_TRUE(c.s.history.undo.empty());
    EXPECT_EQ(c.commit(kNi + kHo), Outcome::Changed);
    EXPECT_EQ(c.s.text, kNi + kHo);
    EXPECT_FALSE(c.s.marked);
    EXPECT_FALSE(c.s.composing);
    ASSERT_EQ(c.s.history.undo.size(), 1u);
    EditState back = c.s;
    ASSERT_TRUE(back.undo());
    EXPECT_EQ(back.text, "");
}

TEST(TextIme, FilteredCompositionVanishesAtTheCommit) {
    Composer c;
    c.s.filter = [](char32_t ch) { return ch >= '0' && ch <= '9'; };
    c.mark("ab");
    EXPECT_EQ(c.s.text, "ab");  // shown while marked
    // Ending the composition is what applies the filter: both letters go, the text is back to what
    // it was before the mark, and no undo step is recorded.
    EXPECT_EQ(unmark(c.s, c.now += 50ms), Outcome::Collapsed);
    EXPECT_EQ(c.s.text, "");
    EXPECT_TRUE(c.s.history.undo.empty());
}

TEST(TextIme, SelectedRangeInsideTheMarkIsClampedToIt) {
    Composer c;
    c.s.text = "xy";
    c.s.selection = {1, 1};
    // The requested selection counts units within the marked text, not the whole field. Unit 1 is
    // after に, 3 bytes into a mark that starts at byte 1, giving 4; unit 7 exceeds the two units
    // there and stops at the mark's end, 7.
    c.mark(kNi + kHo, Utf16Range{1, 7});
    EXPECT_EQ(c.s.selection, (ByteRange{4, 7}));
    EXPECT_EQ(c.s.marked, (ByteRange{1, 7}));
}

TEST(TextIme, EmptyMarkEndsTheCompositionKeepingTheRest) {
    Composer c;
    c.s.text = "ab";
    c.s.selection = {2, 2};
    c.mark("n");
    EXPECT_EQ(c.mark(""), Outcome::Collapsed);
    EXPECT_EQ(c.s.text, "ab");
    EXPECT_EQ(c.s.selection, (ByteRange{2, 2}));
    EXPECT_FALSE(c.s.composing);
    EXPECT_FALSE(c.s.marked);
    EXPECT_TRUE(c.s.history.undo.empty());
}

TEST(TextIme, EmptyMarkOverASelectionRecordsTheDeletion) {
    // A composition that began over a selection replaced it; ending it empty must
    // not lose the selected text silently.
    Composer c;
    c.s.text = "abc";
    c.s.selection = {1, 2};
    c.mark("n");
    EXPECT_EQ(c.s.text, "anc");
    // The result is compared with the text before the composition: "ac" differs from "abc", so
    // this counts as an edit, whereas cancelling a mark that replaced nothing does not.
    EXPECT_EQ(c.mark(""), Outcome::Changed);
    EXPECT_EQ(c.s.text, "ac");
    ASSERT_EQ(c.s.history.undo.size(), 1u);
    ASSERT_TRUE(c.s.undo());
    EXPECT_EQ(c.s.text, "abc");
    EXPECT_EQ(c.s.selection, (ByteRange{1, 2}));
    // Without a composition, an empty mark over a selection deletes it as an edit too.
    Composer d;
    d.s.text = "abc";
    d.s.selection = {0, 3};
    EXPECT_EQ(d.mark(""), Outcome::Changed);
    EXPECT_EQ(d.s.text, "");
    EXPECT_EQ(d.s.history.undo.size(), 1u);
}

TEST(TextIme, TypingCoalescesAndReplacesTheSelection) {
    Composer c;
    c.s.text = "hello";
    c.s.selection = {0, 5};
    EXPECT_EQ(c.commit("a"), Outcome::Changed);
    // Arriving 50ms after the first letter, this one joins its undo step, which also holds the
    // replacement of "hello".
    EXPECT_EQ(c.commit("b"), Outcome::Changed);
    EXPECT_EQ(c.s.text, "ab");
    EXPECT_EQ(c.s.history.undo.size(), 1u);
    // An explicit range in UTF-16 units.
    EXPECT_EQ(replace_text_in_range(c.s, Utf16Range{0, 1}, "X", c.now += 50ms), Outcome::Changed);
    EXPECT_EQ(c.s.text, "Xb");
}

TEST(TextIme, DisabledFieldIgnoresCompositionsAndCommits) {
    Composer c;
    c.s.disabled = true;
    // A refused mark must not set composing either, or the field would be left in a composition
    // that never began.
    EXPECT_EQ(c.mark("n"), Outcome::Nothing);
    EXPECT_EQ(c.commit("n"), Outcome::Nothing);
    EXPECT_EQ(c.s.text, "");
    EXPECT_FALSE(c.s.composing);
}

}  // namespace
}  // namespace nuvo_component::forms::text::ime
