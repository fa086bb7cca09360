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
}

}  // namespace
}  // namespace vt
