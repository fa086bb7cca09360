#include "components/forms/text/window.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "common/utf8.h"

namespace nuvo_component::forms::text::window {
namespace {

using edit::ByteRange;

// Words of three-byte characters and spaces, with a line feed now and then
// when `lines`: windows must start and end between characters.
std::string long_text(size_t bytes, bool lines) {
    std::string out;
    while (out.size() < bytes) out += lines && out.size() % 300 < 10 ? "\n" : "日本 ab ";
    return out;
}

// Where a window may stand for the head: holding it, away from every inner
// edge, between characters, and no longer than a window is.
void expect_fits(const std::string& text, size_t head, ByteRange w) {
    EXPECT_LE(w.start, head);
    EXPECT_LE(head, w.end);
    if (w.start > 0) {
        EXPECT_GE(head, w.start + kMargin);
    }
    if (w.end < text.size()) {
        EXPECT_LE(head + kMargin, w.end);
    }
    EXPECT_TRUE(common::utf8::is_boundary(text, w.start));
    EXPECT_TRUE(common::utf8::is_boundary(text, w.end));
    EXPECT_LE(w.end - w.start, 2 * kBytes);
}

TEST(TextWindow, AShortTextIsLaidOutWhole) {
    const std::string text(kBytes, 'a');
    EXPECT_EQ(choose(text, 0, std::nullopt, false), (ByteRange{0, kBytes}));
    EXPECT_EQ(choose(text, kBytes, ByteRange{100, 200}, true), (ByteRange{0, kBytes}));
    EXPECT_EQ(choose("", 0, std::nullopt, false), (ByteRange{0, 0}));
}

TEST(TextWindow, ALongTextIsLaidOutAroundTheHead) {
    for (const bool lines : {false, true}) {
        SCOPED_TRACE(lines ? "lines" : "one line");
        const std::string text = long_text(5 << 20, lines);
        for (const size_t head : {size_t{0}, size_t{3}, kMargin, kBytes, size_t{2} << 20, text.size() - kBytes,
                                  text.size() - 1, text.size()}) {
            const size_t at = common::utf8::floor_boundary(text, head);
            SCOPED_TRACE(at);
            const ByteRange w = choose(text, at, std::nullopt, lines);
            expect_fits(text, at, w);
            // At either end the window reaches the end, so nothing beyond is left out.
            if (at == 0) {
                EXPECT_EQ(w.start, 0u);
            }
            if (at == text.size()) {
                EXPECT_EQ(w.end, text.size());
            }
        }
    }
}

// The window stays while the head moves inside it, and moves only when the
// head comes near an inner edge; walking the text key by key it always holds
// the head.
TEST(TextWindow, TheWindowStaysUntilTheHeadNearsAnInnerEdge) {
    const std::string text = long_text(1 << 20, false);
    const size_t middle = common::utf8::floor_boundary(text, 500000);
    const ByteRange first = choose(text, middle, std::nullopt, false);
    EXPECT_EQ(choose(text, middle + 100, first, false), first);
    EXPECT_EQ(choose(text, common::utf8::floor_boundary(text, middle - 100), first, false), first);
    EXPECT_NE(choose(text, first.end - kMargin / 2, first, false), first);
    EXPECT_NE(choose(text, first.start + kMargin / 2, first, false), first);
    // Far away the previous window means nothing.
    expect_fits(text, 10, choose(text, 10, first, false));

    // Typing on, the window moves now and then, never from one key to the next.
    std::optional<ByteRange> w;
    size_t moved_at = middle;
    size_t moves = 0;
    for (size_t at = middle; at < middle + 4 * kBytes; at = common::utf8::ceil_boundary(text, at + 1)) {
        const ByteRange next = choose(text, at, w, false);
        if (w && next != *w) {
            EXPECT_GE(at - moved_at, kMargin / 2);
            moved_at = at;
            ++moves;
        }
        w = next;
        expect_fits(text, at, next);
        if (HasFailure()) return;
    }
    EXPECT_GT(moves, 0u);
}

// A multi-line field's new window starts at a line's start when one is near,
// so its lines wrap as they do in the whole text.
TEST(TextWindow, AMultiLineWindowStartsAfterALineBreak) {
    std::string text;
    while (text.size() < (1 << 20)) text += std::string(99, 'x') + "\n";
    const ByteRange w = choose(text, 600000, std::nullopt, true);
    expect_fits(text, 600000, w);
    EXPECT_EQ(text[w.start - 1], '\n');
    // In one line, after a space near the cut.
    std::string words;
    while (words.size() < (1 << 20)) words += "word ";
    const ByteRange v = choose(words, 600000, std::nullopt, true);
    EXPECT_EQ(words[v.start - 1], ' ');
}

// A text that shrank under the window (an undo, a new text from the owner)
// gets a window that fits it again.
TEST(TextWindow, AWindowBeyondTheTextIsChosenAgain) {
    const std::string text = long_text(1 << 20, true);
    const ByteRange far{900000, 900000 + kBytes};
    const std::string shorter = text.substr(0, 100000);
    const size_t at = common::utf8::floor_boundary(shorter, 50000);
    expect_fits(shorter, at, choose(shorter, at, far, true));
    expect_fits(shorter, shorter.size(), choose(shorter, shorter.size(), far, true));
}

}  // namespace
}  // namespace nuvo_component::forms::text::window
