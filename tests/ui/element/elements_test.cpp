// Keyed state, animations, deferred and anchored drawing, views, SVGs and
// images, and text that wraps.

#include <gtest/gtest.h>

#include <chrono>

#include "../text/font_files.h"
#include "ui/app/view.h"
#include "ui/element/anchored.h"
#include "ui/element/animation.h"
#include "ui/element/canvas.h"
#include "ui/element/deferred.h"
#include "ui/element/svg.h"
#include "ui/element/text.h"
#include "ui/text/text_system.h"
#include "window_fixture.h"

namespace ui {
namespace {

using namespace std::chrono_literals;
using testing::WindowFixture;

// Lists the background of each quad in the order entries() yields them, which the deferred drawing
// test reads as paint order. The const_cast lets callers pass a const Scene; the loop itself
// writes to no entry.
std::vector<Rgba> quad_fills(const Scene& scene) {
    std::vector<Rgba> out;
    for (const auto& e : const_cast<Scene&>(scene).entries()) {
        if (auto* q = std::get_if<Quad>(&e.primitive)) out.push_back(q->background);
    }
    return out;
}

// f.render() draws a frame itself, so the count is 1 before the two explicit draws make it 2 and
// 3. The hidden frame does not ask for the state, which is then dropped, and the next visible
// frame starts over at 1.
TEST(KeyedState, LivesWhileItsIdRendersAndStartsOverAfterAGap) {
    WindowFixture f;
    bool show = true;
    std::vector<int> seen;
    f.render([&](Window& w, App&) -> AnyElement {
        if (show) {
            w.with_element_id(ElementId("panel"), [&] {
                // element_state() returns a reference to the stored value, so ++n carries over to
                // the next frame. The lambda supplies the starting value when nothing is stored.
                int& n = w.element_state<int>(ElementId("count"), [] { return 0; });
                seen.push_back(++n);
            });
        }
        return div();
    });
    f.draw();
    f.draw();
    show = false;
    f.draw();
    show = true;
    f.draw();
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 1}));
}

// Both scopes use the key "x", yet they start from 0 and 10 and end at 1 and 11: the enclosing id
// is part of the key.
TEST(KeyedState, SameNameInDifferentScopesIsDifferentState) {
    WindowFixture f;
    int a = 0, b = 0;
    f.render([&](Window& w, App&) -> AnyElement {
        w.with_element_id(ElementId("a"), [&] { a = ++w.element_state<int>(ElementId("x"), [] { return 0; }); });
        w.with_element_id(ElementId("b"), [&] { b = ++w.element_state<int>(ElementId("x"), [] { return 10; }); });
        return div();
    });
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 11);
    EXPECT_EQ(ElementId(ElementId("find"), 12).debug_string(), "(find, 12)");
    EXPECT_EQ(ElementId(ElementId("find"), 12), ElementId(ElementId("find"), 12));
    EXPECT_FALSE(ElementId("12") == ElementId(12));
}

// Progress is elapsed time over the 100 ms duration: 0 on the first frame, 50 / 100 = 0.5, then
// 150 / 100, which is held at 1. An unfinished animation asks for another frame, hence
// needs_draw() right after the first one.
TEST(AnimationTest, ProgressFollowsTheClockThenStops) {
    WindowFixture f;
    std::vector<float> opacity;
    Animation fade{std::chrono::milliseconds(100)};
    f.render([&](Window&, App&) -> AnyElement {
        return with_animation(div().size(px(10)).bg(rgb(0xff0000)), ElementId("fade"), fade, [&](Div& d, float p) {
            opacity.push_back(p);
            d.opacity(p);
        });
    });
    EXPECT_TRUE(f.window().needs_draw());
    f.test_app().advance_clock(50ms);
    f.draw();
    f.test_app().advance_clock(100ms);
    f.draw();
    EXPECT_FALSE(f.window().needs_draw());  // done: no more frames asked for
    EXPECT_EQ(opacity, (std::vector<float>{0, 0.5f, 1}));
}

// 1500 ms into a 1000 ms loop is 500 ms into the second pass, a raw progress of 0.5. The cubic
// ease-out turns that into 1 - (1 - 0.5)^3 = 0.875. A repeating animation never finishes, so the
// window still wants a frame.
TEST(AnimationTest, RepeatingAnimationsWrapAndEase) {
    WindowFixture f;
    float p = -1;
    Animation spin{std::chrono::milliseconds(1000), false, easing::ease_out_cubic};
    spin.repeating();
    f.render([&](Window& w, App& a) -> AnyElement {
        p = animation_progress(w, a, ElementId("spin"), spin);
        return div();
    });
    f.test_app().advance_clock(1500ms);
    f.draw();
    EXPECT_NEAR(p, 1 - 0.125f, 1e-5);  // halfway through the second loop, eased
    EXPECT_TRUE(f.window().needs_draw());
}

// Each colour's number is its expected paint position. The children are declared as 2, 1, 0, so
// declaration order alone would fail: the plain sibling paints first and the deferred ones follow
// by rising priority.
TEST(DeferredDrawing, DrawsAboveLaterSiblingsByPriority) {
    WindowFixture f;
    f.render([&](Window&, App&) -> AnyElement {
        return div()
            .child(deferred(div().size(px(10)).bg(rgb(0x000002))).priority(2))
            .child(deferred(div().size(px(10)).bg(rgb(0x000001))).priority(1))
            .child(div().size(px(10)).bg(rgb(0x000000)));
    });
    auto fills = quad_fills(f.window().scene());
    ASSERT_EQ(fills.size(), 3u);
    EXPECT_EQ(fills[0], rgb(0x000000).to_rgba());
    EXPECT_EQ(fills[1], rgb(0x000001).to_rgba());
    EXPECT_EQ(fills[2], rgb(0x000002).to_rgba());
}

// Each case places a 100 x 50 box in a 400 x 300 window. From x = 380 the right edge would land at
// 480, so switching the anchor puts the box on the other side of the point, at 380 - 100 = 280; at
// the bottom, 280 - 50 = 230. Snapping slides the box until it just fits: 400 - 100 = 300 and 300
// - 50 = 250.
TEST(AnchoredPlacement, StaysInsideTheWindow) {
    const Size win{400, 300};
    struct Case {
        const char* name;
        Point at;
        AnchorCorner corner;
        AnchorFit fit;
        Point expect;
    };
    const Case cases[] = {
        {"fits below right", {10, 10}, AnchorCorner::TopLeft, AnchorFit::SwitchAnchor, {10, 10}},
        {"flips left at the right edge", {380, 10}, AnchorCorner::TopLeft, AnchorFit::SwitchAnchor, {280, 10}},
        {"flips up at the bottom", {10, 280}, AnchorCorner::TopLeft, AnchorFit::SwitchAnchor, {10, 230}},
        {"bottom-right corner anchors above left",
         {200, 200},
         AnchorCorner::BottomRight,
         AnchorFit::SwitchAnchor,
         {100, 150}},
        {"snapped to the edge", {380, 290}, AnchorCorner::TopLeft, AnchorFit::SnapToWindow, {300, 250}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Anchored::place(c.at, {100, 50}, c.corner, c.fit, win), c.expect);
    }
}

// anchored() is given no size, so placement has to use the child's own 60 x 30. The box flips to
// the left of the point, 390 - 60 = 330, and y is unchanged.
TEST(AnchoredElement, PlacesItsChildAtThePointWithItsOwnSize) {
    WindowFixture f;
    f.render([&](Window&, App&) -> AnyElement {
        return div().child(anchored().position({390, 20}).child(div().w(px(60)).h(px(30)).bg(rgb(0x123456))));
    });
    for (const auto& e : f.window().scene().entries()) {
        if (auto* q = std::get_if<Quad>(&e.primitive)) {
            EXPECT_EQ(q->bounds, (Bounds{{330, 20}, {60, 30}}));
        }
    }
}

// The width carries the value, so a painted quad shows which state it was rendered from.
struct Counter {
    int value = 0;
    AnyElement render(Window&, Context<Counter>&) {
        return div().w(px(static_cast<float>(10 + value))).h(px(5)).bg(rgb(0x010101));
    }
};

// The test never marks the window itself: notify() on the entity reaches it because the last frame
// rendered view(counter). The redrawn width is 10 + 5 = 15.
TEST(Views, ANotifiedViewAsksForAFrame) {
    WindowFixture f;
    auto counter = f.app().new_entity<Counter>([](Context<Counter>&) { return Counter{}; });
    f.render([&](Window&, App&) -> AnyElement { return div().child(view(counter)); });
    EXPECT_FALSE(f.window().needs_draw());
    counter.update(f.app(), [](Counter& c, Context<Counter>& cx) {
        c.value = 5;
        cx.notify();
    });
    f.test_app().run_until_parked();
    ASSERT_TRUE(f.window().needs_draw());
    f.draw();
    for (const auto& e : f.window().scene().entries()) {
        if (auto* q = std::get_if<Quad>(&e.primitive)) {
            EXPECT_EQ(q->bounds.size.width, 15);
        }
    }
}

// Contain scales the 20 x 10 image by 2 to fill the 40 px width, giving 40 x 20, and centres it
// (40 - 20) / 2 = 10 px down. Its x is 16 because the svg comes first in the row.
TEST(SvgAndImages, PaintWithTheInheritedColourAndFit) {
    WindowFixture f;
    auto image = std::make_shared<Image>(20, 10, std::vector<uint8_t>(20 * 10 * 4, 255));
    f.render([&](Window&, App&) -> AnyElement {
        return div()
            .flex()
            .text_color(rgb(0xff0000))
            .child(svg().path("icons/x.svg").size(px(16)).rotate(1.5f))
            .child(img(image).w(px(40)).h(px(40)).object_fit(ObjectFit::Contain));
    });
    int seen = 0;
    for (const auto& e : f.window().scene().entries()) {
        if (auto* s = std::get_if<SvgSprite>(&e.primitive)) {
            ++seen;
            EXPECT_EQ(s->path, "icons/x.svg");
            EXPECT_EQ(s->bounds, (Bounds{{0, 0}, {16, 16}}));
            EXPECT_EQ(s->color, rgb(0xff0000).to_rgba());
            EXPECT_FLOAT_EQ(s->rotation, 1.5f);
        }
        if (auto* i = std::get_if<ImageSprite>(&e.primitive)) {
            ++seen;
            EXPECT_EQ(i->bounds, (Bounds{{16, 10}, {40, 20}}));
        }
    }
    // The checks above run only for sprites that are found, so the count guards against an empty
    // scene.
    EXPECT_EQ(seen, 2);
}

TEST(TextElement, WrapsAtItsWidthAndGrowsItsBox) {
    auto font = test::read_font(test::kDejaVuSans);
    if (!font) GTEST_SKIP() << "DejaVu Sans is not installed";
    auto system = std::make_shared<TextSystem>();
    ASSERT_TRUE(system->add_fonts(std::vector<AssetBytes>{*font}));
    headless::TestApp t;
    Window w(t.app(), WindowConfig{.size = {400, 300}, .text_system = system});
    float one_line = 0, wrapped = 0;
    // Measure through the text's parent: a flex column whose child holds the text.
    auto measure = [&](Length width) {
        float h = 0;
        w.set_root([&, width](Window&, App&) -> AnyElement {
            return div()
                .font_family("DejaVu Sans")
                .text_size(px(10))
                .line_height(px(12))
                .child(div().w(width).child("the quick brown fox jumps over the lazy dog"));
        });
        w.draw();
        for (const auto& e : w.scene().entries()) {
            // The lowest glyph origin tells how far down the text reaches. It stays 0 when no
            // glyph is painted, which the check on one_line catches.
            if (auto* g = std::get_if<GlyphSprite>(&e.primitive)) h = std::max(h, g->origin.y);
        }
        return h;
    };
    w.set_root([&](Window&, App&) -> AnyElement {
        return div().font_family("DejaVu Sans").text_color(rgb(0xffffff)).opacity(0.5f).child("faded");
    });
    w.draw();
    for (const auto& e : w.scene().entries()) {
        if (auto* g = std::get_if<GlyphSprite>(&e.primitive)) {
            EXPECT_FLOAT_EQ(g->color.a, 0.5f);  // text fades with its parent
        }
    }
    one_line = measure(px(400));
    wrapped = measure(px(60));
    EXPECT_GT(one_line, 0);
    EXPECT_GE(wrapped, one_line + 3 * 12);  // several rows of 12 px further down
}

}  // namespace
}  // namespace ui
