// What one frame shows: hover styles that resize an element take effect in the
// frame drawn right after the hover changed; opacity fades an element with
// everything inside it, however it paints; accessibility facts are recorded.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/app/test_app.h"
#include "ui/app/windows.h"
#include "ui/backend/headless/headless_window.h"
#include "ui/element/canvas.h"
#include "ui/element/deferred.h"
#include "window_fixture.h"

namespace ui {
namespace {

using testing::WindowFixture;

constexpr uint32_t kTarget = 0x3366ccff;

// The width of the quad painted in the target colour, -1 when there is none.
float target_width(Window& w) {
    for (const auto& e : w.scene().entries()) {
        if (auto* q = std::get_if<Quad>(&e.primitive); q && q->background == rgb(kTarget >> 8).to_rgba())
            return q->bounds.size.width;
    }
    return -1;
}

TEST(Frame, AHoverThatResizesShowsInTheNextFrame) {
    enum class How { Id, NoId, Group };
    struct Case {
        const char* name;
        How how;
    };
    const Case cases[] = {
        {"hover with an id", How::Id}, {"hover without an id", How::NoId}, {"group hover", How::Group}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowFixture f;
        auto grow = [](StyleRefinement& s) { s.w(px(120)); };
        f.render([&](Window&, App&) -> AnyElement {
            Div target = div();
            target.h(px(40)).w(px(60)).bg(rgb(kTarget >> 8));
            if (c.how == How::Id) target.id("target").hover(grow);
            if (c.how == How::NoId) target.hover(grow);
            if (c.how == How::Group) target.group_hover("row", grow);
            Div row = div();
            row.flex().w(px(300)).h(px(40)).child(std::move(target));
            if (c.how == How::Group) row.group("row");
            return div().flex().flex_col().child(div().h(px(50))).child(std::move(row));
        });
        EXPECT_EQ(target_width(f.window()), 60);
        f.move({10, 60});  // dispatches, then draws one frame
        EXPECT_EQ(target_width(f.window()), 120);
        f.move({10, 10});
        EXPECT_EQ(target_width(f.window()), 60);
    }
}

TEST(Frame, AnElementMovingUnderAStillPointerIsHoveredInTheFrameThatMovesIt) {
    WindowFixture f;
    float gap = 100;
    f.render([&](Window&, App&) -> AnyElement {
        return div()
            .flex()
            .flex_col()
            .child(div().h(px(gap)))
            .child(div().id("target").h(px(40)).w(px(60)).bg(rgb(kTarget >> 8)).hover([](StyleRefinement& s) {
                s.w(px(120));
            }));
    });
    f.move({10, 20});
    EXPECT_EQ(target_width(f.window()), 60);
    gap = 0;  // the target slides under the pointer
    f.draw();
    EXPECT_EQ(target_width(f.window()), 120);
    gap = 100;
    f.draw();
    EXPECT_EQ(target_width(f.window()), 60);
}

TEST(Frame, AHoverThatShrinksFromUnderThePointerSettlesAfterOneRelayout) {
    WindowFixture f;
    int renders = 0;
    f.render([&](Window&, App&) -> AnyElement {
        ++renders;
        return div().child(
            div().h(px(40)).w(px(60)).bg(rgb(kTarget >> 8)).hover([](StyleRefinement& s) { s.w(px(10)); }));
    });
    renders = 0;
    f.move({30, 10});
    EXPECT_LE(renders, 2);  // a frame is laid out at most twice
    EXPECT_FALSE(f.window().needs_draw());
}

struct Opacity : ::testing::Test {
    void SetUp() override {
        auto opened = open_window(t.app(), platform, WindowOptions{.title = "opacity", .size = {100, 40}},
                                  [&](Window& w) { w.set_root([this](Window& w, App& a) { return root(w, a); }); });
        ASSERT_TRUE(opened);
        window = *opened;
        hw = platform.windows().front();
    }
    // White page; a parent at 0.5 holding a red div, a canvas that paints blue
    // itself, and a green div at 0.5 of its own (0.25 in all). A deferred
    // (popup-like) black square drawn from inside the parent fades too.
    AnyElement root(Window&, App&) {
        return div()
            .size_full()
            .bg(rgb(0xffffff))
            .child(div()
                       .flex()
                       .opacity(0.5f)
                       .child(div().w(px(20)).h(px(20)).bg(rgb(0xff0000)))
                       .child(canvas([](Bounds, Window&, App&) { return std::any(); },
                                     [](Bounds b, std::any&, Window& w, App&) {
                                         w.scene().fill(b, Rgba::hex(0x0000ffff));
                                     })
                                  .w(px(20))
                                  .h(px(20)))
                       .child(div().w(px(20)).h(px(20)).opacity(0.5f).bg(rgb(0x00ff00)))
                       .child(deferred(div().w(px(20)).h(px(20)).bg(rgb(0x000000)))));
    }
    // The platform outlives the App, which holds the window until it goes.
    headless::HeadlessWindowPlatform platform;
    headless::TestApp t;
    std::shared_ptr<Window> window;
    headless::HeadlessWindow* hw = nullptr;
};

TEST_F(Opacity, FadesTheElementAndAllItPaintsInside) {
    ASSERT_TRUE(hw->simulate_frame());
    if (!hw->last_frame()) GTEST_SKIP() << "no offscreen rendering: " << platform.render_error().value_or("");
    const auto& img = *hw->last_frame();
    auto near = [](headless::RgbaImage::Pixel p, int r, int g, int b) {
        return std::abs(p.r - r) <= 2 && std::abs(p.g - g) <= 2 && std::abs(p.b - b) <= 2;
    };
    struct Probe {
        const char* name;
        uint32_t x;
        int r, g, b;
    };
    const Probe probes[] = {
        {"child div", 10, 255, 128, 128}, {"canvas", 30, 128, 128, 255},  {"nested opacity", 50, 191, 255, 191},
        {"deferred", 70, 128, 128, 128},  {"outside", 90, 255, 255, 255},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.name);
        auto px = img.at(p.x, 10);
        EXPECT_TRUE(near(px, p.r, p.g, p.b)) << int(px.r) << "," << int(px.g) << "," << int(px.b);
    }
}

TEST(Frame, AccessibilityFactsAreRecordedInTreeOrder) {
    WindowFixture f;
    f.render([&](Window&, App&) -> AnyElement {
        return div()
            .role("toolbar")
            .aria_label("Actions")
            .child(
                div().id("a").w(px(10)).h(px(10)).role("button").aria_label("Save").aria_description("Writes the file"))
            .child(div().w(px(10)).h(px(10)))  // nothing to say: not recorded
            .child(div().w(px(10)).h(px(10)).aria_description("Decoration only"));
    });
    const auto& facts = f.window().accessibility();
    ASSERT_EQ(facts.size(), 3u);
    struct Want {
        std::string role, label, description;
    };
    const Want want[] = {
        {"toolbar", "Actions", ""}, {"button", "Save", "Writes the file"}, {"", "", "Decoration only"}};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(facts[i].role, want[i].role);
        EXPECT_EQ(facts[i].label, want[i].label);
        EXPECT_EQ(facts[i].description, want[i].description);
    }
    EXPECT_EQ(facts[1].bounds.size.width, 10);
}

}  // namespace
}  // namespace ui
