// A drag's view: drawn above the frame where the pointer holds it, following
// the pointer, gone when the button is released.

#include <gtest/gtest.h>

#include <optional>

#include "ui/element/window_drag.h"
#include "window_fixture.h"

namespace ui {
namespace {

using testing::WindowFixture;

// Presses on a coloured card, moves with the button held, and looks in the window's scene for
// where the drag's view was painted. Card and view differ in colour, so a quad's background tells
// which of them it is.
struct Card {
    int index = 0;
};

const Hsla kSource = rgb(0x336699), kGhost = rgb(0xcc3300);

// Goes through the whole scene without stopping at a match, so of several quads in one colour the
// last entry wins.
std::optional<Bounds> quad_of(Window& w, Hsla colour) {
    std::optional<Bounds> found;
    for (const auto& e : w.scene().entries()) {
        if (auto* q = std::get_if<Quad>(&e.primitive); q && q->background == colour.to_rgba()) found = q->bounds;
    }
    return found;
}

TEST(Drags, TheViewFollowsThePointerAtTheOffsetItWasPickedUpAndGoesOnRelease) {
    WindowFixture f;
    Point picked_at{-1, -1};
    f.render([&](Window&, App&) -> AnyElement {
        return div().child(div().id("card").absolute().left(px(20)).top(px(30)).size(px(50)).bg(kSource).on_drag<Card>(
            Card{3}, [&](const Card&, Point offset, Window&, App&) -> AnyElement {
                picked_at = offset;
                return div().w(px(30)).h(px(10)).bg(kGhost);
            }));
    });
    // The card's corner is at (20, 30), so this press holds it 10 across and 15 down. The view's
    // corner is then the pointer less that: (60 - 10, 80 - 15) = (50, 65).
    f.down({30, 45});
    f.move({60, 80}, MouseButton::Left);
    ASSERT_TRUE(f.window().drags().active());
    EXPECT_EQ(picked_at, (Point{10, 15}));
    EXPECT_EQ(quad_of(f.window(), kGhost), (Bounds{{50, 65}, {30, 10}}));
    EXPECT_EQ(quad_of(f.window(), kSource), (Bounds{{20, 30}, {50, 50}})) << "the source stays where it is";

    f.move({200, 150}, MouseButton::Left);
    EXPECT_EQ(quad_of(f.window(), kGhost), (Bounds{{190, 135}, {30, 10}}));

    f.up({200, 150});
    EXPECT_FALSE(f.window().drags().active());
    EXPECT_EQ(quad_of(f.window(), kGhost), std::nullopt);
}

}  // namespace
}  // namespace ui
