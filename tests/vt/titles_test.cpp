/*
 * Checks how a title is cleaned when set, and how the stack that saves and restores titles stays
 * bounded. A push saves the current title, and a pop makes the newest saved one current and
 * returns it, or returns nullopt when none is left. Two limits hold at once, one on entries and
 * one on bytes, and both give way by dropping the oldest entry. Bytes are counted once per shared
 * title, not once per entry.
 */
#include "vt/titles.h"

#include <gtest/gtest.h>

namespace vt {
namespace {

TEST(Titles, SetTrimsDropsIllFormedPiecesAndKeepsFifteen) {
    struct Case {
        std::string_view name;
        std::string bytes;
        std::string title;
    };
    std::string twenty;
    for (int i = 1; i <= 20; ++i) twenty += (i > 1 ? ";" : "") + std::to_string(i);
    // A bad sequence costs its whole semicolon-separated piece, not just the bad bytes:
    // "a\xe1\x80z" is a single piece, so its valid 'a' and 'z' go too and the title ends up empty.
    const Case cases[] = {
        {"trimmed", "  build; test  ", "build; test"},
        {"pieces kept", "a;b", "a;b"},
        {"an ill-formed piece is left out", "a;\xff;c", "a;c"},
        {"a truncated sequence spoils its piece", "a\xe1\x80z", ""},
        {"the first piece left out", "\xc0\xaf;b", "b"},
        {"fifteen pieces", twenty, "1;2;3;4;5;6;7;8;9;10;11;12;13;14;15"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Titles t;
        EXPECT_EQ(t.set(c.bytes), c.title);
        EXPECT_EQ(t.current(), c.title);
    }
}

TEST(Titles, StackPushesPopsAndDropsTheOldest) {
    Titles t;
    EXPECT_EQ(t.pop(), std::nullopt);
    t.set("first");
    t.push();
    t.set("second");
    EXPECT_EQ(t.pop(), "first");
    EXPECT_EQ(t.current(), "first");

    // The bound is inclusive, so this makes kMaxStack + 1 pushes, one more than fits.
    for (std::size_t i = 0; i <= Titles::kMaxStack; ++i) {
        t.set(std::to_string(i));
        t.push();
    }
    EXPECT_EQ(t.depth(), Titles::kMaxStack);
    std::string last;
    while (auto title = t.pop()) last = *title;
    EXPECT_EQ(last, "1");  // "0" was dropped by the 4097th push

    t.set("x");
    t.push();
    t.reset();
    EXPECT_EQ(t.current(), "");
    EXPECT_EQ(t.depth(), 0u);
    EXPECT_EQ(t.stack_bytes(), 0u);
}

TEST(Titles, PushesOfOneTitleShareItsBytes) {
    Titles t;
    const std::string long_title(65000, 'A');
    t.set(long_title);
    for (std::size_t i = 0; i < Titles::kMaxStack; ++i) t.push();
    EXPECT_EQ(t.depth(), Titles::kMaxStack);
    EXPECT_EQ(t.stack_bytes(), long_title.size());

    // Popping and pushing it again shares it too.
    EXPECT_EQ(t.pop(), long_title);
    t.push();
    EXPECT_EQ(t.stack_bytes(), long_title.size());

    // A push past the depth drops the oldest entry; the title stays alive in
    // the entries above it, and its bytes stay counted.
    t.set("b");
    t.push();
    EXPECT_EQ(t.depth(), Titles::kMaxStack);
    EXPECT_EQ(t.stack_bytes(), long_title.size() + 1);
    EXPECT_EQ(t.pop(), "b");
    std::size_t popped = 0;
    while (auto title = t.pop()) {
        ASSERT_EQ(*title, long_title);
        ++popped;
    }
    EXPECT_EQ(popped, Titles::kMaxStack - 1);
    EXPECT_EQ(t.stack_bytes(), 0u);
}

TEST(Titles, StackIsBoundedByTheBytesItKeeps) {
    const std::size_t size = 60000;
    // The number at the front makes each title different, so no two entries share bytes and each
    // push adds the full 60000.
    const auto title = [&](std::size_t i) {
        std::string s = std::to_string(i);
        s.resize(size, 'x');
        return s;
    };
    const std::size_t fit = Titles::kMaxStackBytes / size;
    Titles t;
    for (std::size_t i = 0; i < fit + 5; ++i) {
        t.set(title(i));
        t.push();
        ASSERT_LE(t.stack_bytes(), Titles::kMaxStackBytes);
    }
    EXPECT_EQ(t.depth(), fit);
    EXPECT_EQ(t.stack_bytes(), fit * size);
    // Counts down from fit + 4 to 5, newest first, which makes exactly fit pops.
    for (std::size_t i = fit + 5; i-- > 5;) EXPECT_EQ(t.pop(), title(i));
    EXPECT_EQ(t.pop(), std::nullopt);  // the five oldest were dropped
    EXPECT_EQ(t.stack_bytes(), 0u);
}

}  // namespace
}  // namespace vt
