/*
 * Checks three small building blocks by what they draw: a scrim that holds content and takes
 * presses, a chevron that turns as a row opens and closes, and the ghost shown while dragging.
 * Each test renders a tiny tree in a kit window, moves the test clock by hand and reads bounds,
 * colours or rotations from the last frame. Animations start in the frame that first sees a
 * change, so a test draws that frame before it advances the clock and draws again.
 */
#include <gtest/gtest.h>

#include <numbers>

#include "components/kit/kit_fixture.h"
#include "components/primitives/backdrop.h"
#include "components/primitives/disclosure.h"
#include "components/primitives/ghost.h"
#include "ui/app/view.h"
#include "ui/element/div.h"

namespace nuvo_component::primitives {
namespace {

using backdrop::Backdrop;
using backdrop::BackdropPlacement;
using testing::KitFixture;

// First match in the last drawn frame, or null. The pointer leads into the window's list, so fetch
// it again after a draw.
const ui::Accessible* find(const ui::Window& w, std::string_view role) {
    for (const auto& a : w.accessibility())
        if (a.role == role) return &a;
    return nullptr;
}

// The scrim's quad: the one that covers the whole window.
std::optional<ui::Quad> scrim(ui::Window& w) {
    for (const auto& e : w.scene().entries()) {
        // Bounds must equal the viewport exactly; the first such quad is returned as a copy, which
        // stays valid when the scene is redrawn.
        if (auto* q = std::get_if<ui::Quad>(&e.primitive); q && q->bounds == ui::Bounds{{0, 0}, w.viewport_size()})
            return *q;
    }
    return std::nullopt;
}

TEST(Backdrop, APressOnTheScrimDismissesOnceAndOneOnTheContentNever) {
    KitFixture f({400, 300});
    int dismissed = 0, page = 0, content = 0;
    f.render([&](ui::Window&, ui::App&) -> ui::AnyElement {
        // The page is an ancestor of the backdrop and fills the window, so a press let through
        // anywhere would raise its count.
        return ui::div()
            .id("page")
            .size_full()
            .on_click([&](const ui::ClickEvent&, ui::Window&, ui::App&) { ++page; })
            .child(Backdrop("modal", BackdropPlacement::Center)
                       .on_dismiss([&](const ui::MouseDownEvent&, ui::Window&, ui::App&) { ++dismissed; })
                       .child(ui::div()
                                  .id("panel")
                                  .role("panel")
                                  .size(ui::px(100))
                                  .on_click([&](const ui::ClickEvent&, ui::Window&, ui::App&) { ++content; })));
    });
    const ui::Accessible* panel = find(f.window(), "panel");
    ASSERT_TRUE(panel);
    // (400 - 100) / 2 = 150 across and (300 - 100) / 2 = 100 down.
    EXPECT_FLOAT_EQ(panel->bounds.origin.x, 150);  // centred
    EXPECT_FLOAT_EQ(panel->bounds.origin.y, 100);
    f.click(panel->bounds.center());
    EXPECT_EQ(content, 1);
    EXPECT_EQ(dismissed, 0);
    f.click({20, 20});
    EXPECT_EQ(dismissed, 1);
    // Checked after both clicks, so it also shows that the press on the panel didn't reach the
    // page.
    EXPECT_EQ(page, 0);  // the scrim takes the press from the page
}

TEST(Backdrop, ThePlacementPutsTheContentAgainstAnEdge) {
    struct Case {
        BackdropPlacement placement;
        ui::Bounds expected;
    };
    // In a 400 by 300 window a drawer 80 px thick starts at 400 - 80 = 320 on the right and at 300
    // - 80 = 220 on the bottom. The centred square starts at (400 - 80) / 2 = 160 and (300 - 80) /
    // 2 = 110.
    const Case cases[] = {
        {BackdropPlacement::Left, {{0, 0}, {80, 300}}},      {BackdropPlacement::Right, {{320, 0}, {80, 300}}},
        {BackdropPlacement::Top, {{0, 0}, {400, 80}}},       {BackdropPlacement::Bottom, {{0, 220}, {400, 80}}},
        {BackdropPlacement::Center, {{160, 110}, {80, 80}}},
    };
    KitFixture f({400, 300});
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.placement));
        f.render([&](ui::Window&, ui::App&) -> ui::AnyElement {
            const bool side = c.placement == BackdropPlacement::Left || c.placement == BackdropPlacement::Right;
            ui::Div drawer;
            drawer.role("drawer");
            if (c.placement == BackdropPlacement::Center) {
                drawer.size(ui::px(80));
            } else {
                // Only the thickness is given. The other dimension is left unset, so the full 300
                // or 400 px expected above must come from the backdrop stretching its content.
                side ? drawer.w(ui::px(80)) : drawer.h(ui::px(80));
            }
            return ui::div().child(Backdrop("b", c.placement).child(std::move(drawer)));
        });
        const ui::Accessible* d = find(f.window(), "drawer");
        ASSERT_TRUE(d);
        EXPECT_EQ(d->bounds, c.expected);
    }
}

TEST(Backdrop, TheScrimFadesInOver200MsOrAtOnceWithReducedMotion) {
    for (bool reduced : {false, true}) {
        SCOPED_TRACE(reduced);
        // A new kit for each pass, so the fade starts from its beginning and the theme change
        // doesn't carry over.
        KitFixture f({200, 100});
        f.app().update_global<theme::Theme>([&](theme::Theme& t, ui::App&) { t.reduce_motion = reduced; });
        const ui::Hsla colour = theme::ActiveTheme::theme(f.app()).palette.scrim;
        f.render([](ui::Window&, ui::App&) -> ui::AnyElement {
            return ui::div().child(Backdrop("b", BackdropPlacement::Center));
        });
        f.test_app().advance_clock(std::chrono::milliseconds(reduced ? 1 : 100));
        f.window().refresh();
        f.draw();
        auto q = scrim(f.window());
        ASSERT_TRUE(q);
        // The scrim colour has an alpha of its own, so the end of the fade is that value and not
        // 1.
        const float full = colour.to_rgba().a;
        if (reduced) {
            EXPECT_NEAR(q->background.a, full, 1e-4);
        } else {
            // At 100 of 200 ms, t = 0.5 and the eased value is 1 - (1 - 0.5)^3 = 0.875 of the full
            // alpha.
            EXPECT_NEAR(q->background.a, full * (1 - 0.125f), 1e-3);  // ease-out cubic at t = 0.5
        }
    }
}

// The rotation of the chevron drawn in the last frame.
float chevron(ui::Window& w) {
    // Takes the first SVG sprite in the scene, so the tree under test should draw no other icon
    // before it.
    for (const auto& e : w.scene().entries())
        if (auto* s = std::get_if<ui::SvgSprite>(&e.primitive)) return s->rotation;
    // `ADD_FAILURE` records the failure and goes on, which suits a function that returns a value,
    // where the fatal `ASSERT_` macros can't be used. No expected rotation is -1.
    ADD_FAILURE() << "no chevron";
    return -1;
}

TEST(Disclosure, StandsStillWhenFirstShownAndTurnsAtEachChange) {
    constexpr float quarter = std::numbers::pi_v<float> / 2;
    KitFixture f;
    bool open = true, shown = true;
    // `frame(0)` draws a changed flag without letting time pass, which is how a turn is caught at
    // its starting angle.
    auto frame = [&](int ms) {
        f.test_app().advance_clock(std::chrono::milliseconds(ms));
        f.window().refresh();
        f.draw();
    };
    f.render([&](ui::Window&, ui::App&) -> ui::AnyElement {
        if (!shown) return ui::div();
        return ui::div().child(disclosure::Disclosure("row", open));
    });
    EXPECT_FLOAT_EQ(chevron(f.window()), quarter);  // open at first sight: pointing down, no animation
    // No further frame is asked for, so nothing is animating.
    EXPECT_FALSE(f.window().needs_draw());

    open = false;
    frame(0);
    EXPECT_FLOAT_EQ(chevron(f.window()), quarter);
    frame(60);
    // Closing runs from a quarter turn to 0. Half way through in time, an ease-out cubic has (1 -
    // 0.5)^3 = 0.125 of the way left.
    EXPECT_NEAR(chevron(f.window()), 0.125f * quarter, 1e-4);
    open = true;  // reopened half way: a fresh turn from closed
    frame(0);
    EXPECT_FLOAT_EQ(chevron(f.window()), 0);
    frame(120);
    EXPECT_FLOAT_EQ(chevron(f.window()), quarter);

    shown = false;
    // One frame without the row drops its remembered state. The closed row that follows counts as
    // first seen and stands at 0 at once, instead of turning from the open angle.
    frame(0);
    open = false;
    shown = true;
    frame(0);
    EXPECT_FLOAT_EQ(chevron(f.window()), 0);  // back in the tree: its state, still
}

TEST(DragGhost, ShowsTheIconBeforeTheLabelOrTheLabelAlone) {
    KitFixture f;
    for (bool with_icon : {true, false}) {
        SCOPED_TRACE(with_icon);
        // The variable doesn't hide the namespace of the same name here, since lookup before `::`
        // ignores variables.
        auto ghost = ghost::DragGhost::make(
            "notes.md", with_icon ? std::optional(icon::IconName::FileText) : std::nullopt, f.app());
        f.render([&](ui::Window&, ui::App&) -> ui::AnyElement { return ui::div().child(ui::view(ghost)); });
        size_t icons = 0, glyphs = 0;
        for (const auto& e : f.window().scene().entries()) {
            if (auto* s = std::get_if<ui::SvgSprite>(&e.primitive)) {
                ++icons;
                EXPECT_EQ(s->path, "icons/file-text.svg");
                EXPECT_FLOAT_EQ(s->bounds.size.width, 14);
            }
            // Adds 1 for each glyph, as the bool converts to a number. Only the presence of text
            // matters, not how many glyphs the label needs.
            glyphs += std::holds_alternative<ui::GlyphSprite>(e.primitive);
        }
        // The checks inside the loop run only if a sprite is found, so this count is what catches
        // a missing or an unwanted icon.
        EXPECT_EQ(icons, with_icon ? 1u : 0u);
        EXPECT_GT(glyphs, 0u);
    }
}

}  // namespace
}  // namespace nuvo_component::primitives
