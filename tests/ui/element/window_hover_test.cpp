// Hit testing and hover on their own: what lies under the pointer, in which
// frame, with which cursor, and the hover groups and slots painting reads.

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "ui/element/window_hover.h"

namespace ui {
namespace {

// Drives Hover directly, with no window around it. `present` turns a list of boxes into one whole
// frame, and the tests then move the pointer and ask what is hovered, whether that changed and
// which cursor applies. Moves are answered from the frame last presented, while painting asks the
// frame being built, so the order of the pass, paint and present calls matters. Two tests make
// those calls by hand to look at the state between them.
struct Box {
    Bounds bounds;
    HitboxBehavior behavior = HitboxBehavior::Normal;
    std::optional<CursorStyle> cursor;
};

// Builds and presents one frame of `boxes` (painted in order, the last on top).
std::vector<Hitbox> present(Hover& hover, const std::vector<Box>& boxes) {
    std::vector<Hitbox> out;
    hover.begin_pass();
    for (const Box& b : boxes) {
        // The hitboxes come back in the order of `boxes`, so a caller can match them by index. The
        // cursor below is tied to the id of the hitbox just made.
        out.push_back(hover.insert(b.bounds, b.behavior));
        if (b.cursor) hover.request_cursor(*b.cursor, out.back().id);
    }
    hover.begin_paint();
    hover.end_paint();
    hover.end_pass();
    hover.present();
    return out;
}

TEST(Hover, ThePointerHoversEveryBoxUnderItDownToTheFirstThatBlocks) {
    const Bounds under{{0, 0}, {100, 100}}, middle{{20, 20}, {60, 60}}, top{{40, 40}, {20, 20}};
    struct Case {
        const char* name;
        HitboxBehavior middle_behavior;
        Point at;
        std::vector<bool> hovered;  // under, middle, top
    };
    const Case cases[] = {
        {"all three overlap", HitboxBehavior::Normal, {50, 50}, {true, true, true}},
        {"a blocking box hides what is below", HitboxBehavior::BlockMouse, {50, 50}, {false, true, true}},
        {"blocking only where it is", HitboxBehavior::BlockMouse, {10, 10}, {true, false, false}},
        {"an edge belongs to the box it starts", HitboxBehavior::Normal, {20, 20}, {true, true, false}},
        {"outside the window", HitboxBehavior::Normal, Hover::kOutside, {false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new Hover for each case, so that no pointer position or hovered set carries over from
        // the one before.
        Hover hover;
        auto ids = present(hover, {{under}, {middle, c.middle_behavior}, {top}});
        // At (20, 20) the pointer is on the middle box's starting corner and inside it, while the
        // top box starts only at 40. At (10, 10) the blocking middle box is not under the pointer,
        // so it hides nothing.
        hover.move_pointer(c.at);
        for (size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(hover.is_hovered(ids[i].id), c.hovered[i]) << i;
    }
}

TEST(Hover, MovesReportAChangeOnlyWhenWhatIsHoveredChanges) {
    Hover hover;
    present(hover, {{{{0, 0}, {50, 50}}}, {{{100, 0}, {50, 50}}}});
    EXPECT_TRUE(hover.move_pointer({10, 10}));
    EXPECT_FALSE(hover.move_pointer({20, 30}));  // same box
    EXPECT_EQ(hover.pointer(), (Point{20, 30}));
    EXPECT_TRUE(hover.move_pointer({110, 10}));
    // Leaving a box for empty space is a change too; the next move goes from nothing to nothing
    // and is not.
    EXPECT_TRUE(hover.move_pointer({70, 10}));  // between the boxes
    EXPECT_FALSE(hover.move_pointer({80, 10}));
}

TEST(Hover, InputIsTestedAgainstThePaintedFrameAndPaintAgainstTheNewOne) {
    Hover hover;
    auto first = present(hover, {{{{0, 0}, {50, 50}}}});
    hover.move_pointer({100, 10});
    EXPECT_FALSE(hover.is_hovered(first[0].id));

    // The next frame puts a box under the still pointer: input does not see it
    // before that frame is presented, paint sees it while painting.
    hover.begin_pass();
    Hitbox moved = hover.insert({{90, 0}, {50, 50}}, HitboxBehavior::Normal);
    // The new box spans 90 to 140 and so covers x = 100, but the presented frame still has only
    // the box from 0 to 50: nothing changes for input.
    EXPECT_FALSE(hover.move_pointer({100, 10}));
    hover.begin_paint();
    EXPECT_TRUE(hover.is_hovered(moved.id));
    hover.end_paint();
    hover.end_pass();
    hover.present();
    // The box already counts as hovered through the new frame alone, so a move to the same point
    // has no change to report.
    EXPECT_FALSE(hover.move_pointer({100, 10}));
    EXPECT_TRUE(hover.is_hovered(moved.id));
}

TEST(Hover, TheCursorIsThatOfTheTopmostHoveredBoxThatAsksForOne) {
    Hover hover;
    // At (10, 10) the smallest box is on top but asks for no cursor, so the search goes on to the
    // 50 px box below it. At (200, 200) there is no box, which leaves the arrow.
    present(hover, {{{{0, 0}, {100, 100}}, HitboxBehavior::Normal, CursorStyle::IBeam},
                    {{{0, 0}, {50, 50}}, HitboxBehavior::Normal, CursorStyle::PointingHand},
                    {{{0, 0}, {20, 20}}}});
    struct Case {
        Point at;
        CursorStyle cursor;
    };
    for (const Case& c : {Case{{10, 10}, CursorStyle::PointingHand}, Case{{40, 40}, CursorStyle::PointingHand},
                          Case{{70, 70}, CursorStyle::IBeam}, Case{{200, 200}, CursorStyle::Arrow}}) {
        hover.move_pointer(c.at);
        EXPECT_EQ(hover.cursor(), c.cursor) << c.at.x << "," << c.at.y;
    }
}

TEST(Hover, GroupsAndSlotsCarryPaintsHoverToTheNextLayout) {
    Hover hover;
    const Bounds row{{0, 0}, {100, 20}};
    // Runs one frame and returns three readings: the group during layout, the slot during layout,
    // and the group during paint.
    auto frame = [&](bool slot_hovered_in_paint) {
        hover.begin_pass();
        // Layout: nothing of the group is registered yet, so the last paint answers.
        const bool group_in_layout = hover.is_group_hovered("row");
        const size_t slot = hover.take_slot();
        const bool slot_in_layout = hover.slot_hovered(slot);
        Hitbox h = hover.insert(row, HitboxBehavior::Normal);
        hover.begin_paint();
        // The group answers through this hitbox from here on, so it must be pushed before paint
        // asks.
        hover.push_group("row", h.id);
        const bool group_in_paint = hover.is_group_hovered("row");
        hover.set_slot(slot, slot_hovered_in_paint);
        hover.pop_group("row");
        hover.end_paint();
        hover.end_pass();
        hover.present();
        return std::vector<bool>{group_in_layout, slot_in_layout, group_in_paint};
    };
    EXPECT_EQ(frame(true), (std::vector<bool>{false, false, false}));
    hover.move_pointer({10, 10});
    EXPECT_EQ(frame(true), (std::vector<bool>{false, true, true}));
    // The slot still reads true, as the frame before stored that; the false stored now shows up
    // one frame later.
    EXPECT_EQ(frame(false), (std::vector<bool>{true, true, true}));
    EXPECT_EQ(frame(false), (std::vector<bool>{true, false, true}));
    hover.move_pointer({10, 50});
    // The pointer has left the row, which ends at y = 20. Layout still repeats the last paint's
    // answer, and only this frame's paint sees the change.
    EXPECT_EQ(frame(false), (std::vector<bool>{true, false, false}));
    EXPECT_EQ(frame(false), (std::vector<bool>{false, false, false}));
}

}  // namespace
}  // namespace ui
