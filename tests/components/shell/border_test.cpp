/*
 * Tests the arithmetic behind column borders without a window: which side of a column carries the
 * dividing line, what width a drag asks for, and how floats are ordered. A drag is a press
 * followed by moves, and the caller keeps the width between them.
 */
#include "components/shell/border.h"

#include <gtest/gtest.h>

#include <limits>

namespace nuvo_component::shell::columns {
namespace {

using S = BorderSide;

TEST(ColumnShellBorders, SidesFollowTheFillingColumn) {
    EXPECT_EQ(border_sides({true}), (std::vector<S>{S::None}));
    // Columns before the filling one have their line after them and columns behind it have theirs
    // before them, so each line faces the filler and no gap gets two.
    EXPECT_EQ(border_sides({false, true, false}), (std::vector<S>{S::After, S::None, S::Before}));
    EXPECT_EQ(border_sides({true, true}), (std::vector<S>{S::None, S::Before}));
    EXPECT_EQ(border_sides({false, false, false}), (std::vector<S>{S::After, S::After, S::None}));
}

TEST(ColumnShellBorders, DragWidthsAreClampedAndCountFromThePress) {
    DragColumn right{S::After, 300, 300, 160, 960};
    struct Case {
        const char* name;
        DragColumn column;
        float to_x;
        std::optional<float> expected;
    };
    const Case cases[] = {
        {"30 px right", right, 130, 330},
        {"700 px right clamps to max", right, 800, 960},
        {"200 px left clamps to min", right, -100, 160},
        {"left edge: right makes narrower", DragColumn{S::Before, 300, 300, 160, 960}, 150, 250},
        {"counts from the laid-out width when wider", DragColumn{S::After, 300, 340, 160, 960}, 110, 350},
        {"no movement reports nothing", right, 100, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh press at x = 100 for each case: moving to 130 gives 300 + 30 = 330, and on a
        // left edge moving to 150 gives 300 - 50 = 250.
        Press press = PressDown{100};
        EXPECT_EQ(drag_move(press, c.to_x, c.column), c.expected);
    }
}

TEST(ColumnShellBorders, ReturningToThePressReportsTheStartingWidth) {
    Press press = PressDown{100};
    DragColumn col{S::After, 300, 300, 160, 960};
    EXPECT_EQ(drag_move(press, 150, col), 350.f);
    // drag_move does not store the width it reports; the caller writes it back, and a move is
    // reported only if it differs from that held width.
    col.held_width = 350;
    EXPECT_EQ(drag_move(press, 100, col), 300.f);
    col.held_width = 300;
    EXPECT_EQ(drag_move(press, 100, col), std::nullopt);  // already held
}

TEST(ColumnShellBorders, TotalOrder) {
    // Plain < finds neither side smaller for -0 and 0, nor for infinity and NaN; this order has to
    // separate both pairs.
    EXPECT_TRUE(total_less(-0.0f, 0.0f));
    EXPECT_TRUE(total_less(-1.0f, -0.5f));
    EXPECT_TRUE(total_less(1.0f, std::numeric_limits<float>::infinity()));
    EXPECT_TRUE(total_less(std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()));
    EXPECT_FALSE(total_less(2.0f, 1.0f));
}

}  // namespace
}  // namespace nuvo_component::shell::columns
