/*
 * These tests render a segmented control in a headless window, feed it clicks, keys, pointer moves
 * and clock steps, and read the outcome from the accessibility list and the drawn scene. The
 * fixture holds the selection: the control reports a press through its callback, the callback
 * stores the id, and the next frame shows it. Positions and label widths are measured in one frame
 * and used in a later one, so tests that change the selection or the width draw again before they
 * look. Animations move only with the test clock.
 */
#include <gtest/gtest.h>

#include <vector>

#include "components/buttons/segmented.h"
#include "components/kit/kit_fixture.h"
#include "components/primitives/focus.h"
#include "ui/element/div.h"
#include "ui/element/window_tooltip.h"

namespace nuvo_component::buttons::segmented {
namespace {

using primitives::icon::IconName;
using test_support::LogCapture;
using testing::KitFixture;

// Returns pointers to the window's entries, in list order, so index 0 is the first segment. The
// tests call it again after a new frame instead of keeping the result, and copy out any number
// they need later.
std::vector<const ui::Accessible*> radios(const ui::Window& w) {
    std::vector<const ui::Accessible*> out;
    for (const auto& a : w.accessibility())
        if (a.role == "radio") out.push_back(&a);
    return out;
}

// The thumb: the one quad in the surface colour with the border colour.
std::optional<ui::Bounds> thumb(ui::Window& w, const theme::palette::Palette& p) {
    // Scene quads are compared with colours converted by to_rgba(), since the palette holds
    // another colour type. The first match wins; without one the result is empty, which is how a
    // control with nothing selected is recognised.
    for (const auto& e : w.scene().entries()) {
        if (auto* q = std::get_if<ui::Quad>(&e.primitive);
            q && q->background == p.surface.to_rgba() && q->border_color == p.border.to_rgba())
            return q->bounds;
    }
    return std::nullopt;
}

// An owner that keeps the selection and renders the control with it.
class SegmentedTest : public ::testing::Test {
protected:
    // Without the bindings, the Tab, Enter and Space presses of the key tests would have nothing
    // to act on.
    SegmentedTest() { primitives::focus::bind_keys(f.app()); }
    void show(float width = 300, bool icons = false) {
        // The closure runs again for later frames, after show() has returned, so width and icons
        // are captured by value. The selection is read through this, so a frame sees its current
        // value.
        f.render([this, width, icons](ui::Window&, ui::App&) -> ui::AnyElement {
            SegmentedControl c("panel-tab", selected);
            c.segment("git", "Git", icons ? std::optional(IconName::GitBranch) : std::nullopt)
                .segment("files", "Files", icons ? std::optional(IconName::Folder) : std::nullopt)
                .on_change([this](const std::string& id, ui::Window&, ui::App&) {
                    // Recording and storing are separate on purpose: changes shows how often the
                    // control reported, while selected feeds the next frame.
                    changes.push_back(id);
                    selected = id;
                });
            return primitives::focus::FocusScope(root).child(
                ui::div().flex_row().p(ui::px(10)).child(ui::div().w(ui::px(width)).child(std::move(c))));
        });
    }
    void frame() {
        // Runs the closure given to show() once more, which is what brings a changed selection or
        // a new measurement into the scene.
        f.window().refresh();
        f.draw();
    }

    KitFixture f{{400, 200}};
    ui::FocusHandle root;
    std::string selected = "files";
    std::vector<std::string> changes;
};

TEST_F(SegmentedTest, TheSelectedSegmentReportsItselfAndTheThumbLiesUnderIt) {
    show();
    auto r = radios(f.window());
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0]->label, "Git");
    EXPECT_EQ(r[0]->selected, false);
    EXPECT_EQ(r[1]->selected, true);
    const auto& p = theme::ActiveTheme::theme(f.app()).palette;
    auto t = thumb(f.window(), p);
    ASSERT_TRUE(t);  // measured in the first frame, drawn in the next
    // The thumb is compared with the segment's own bounds rather than with fixed numbers, so the
    // check holds whatever widths the strip hands out.
    EXPECT_FLOAT_EQ(t->origin.x, r[1]->bounds.origin.x);
    EXPECT_FLOAT_EQ(t->size.width, r[1]->bounds.size.width);
    EXPECT_FLOAT_EQ(r[1]->bounds.size.height, 28);
}

TEST_F(SegmentedTest, PressingAnotherSegmentReportsItAndTheSelectedOneDoesNothing) {
    LogCapture log{"nuvo_component=info"};
    show();
    // Files is the initial selection, so this press must neither call back nor log. Checking both
    // before the second press lets the later comparisons expect exactly one entry.
    f.click(radios(f.window())[1]->bounds.center());
    EXPECT_TRUE(changes.empty());
    EXPECT_TRUE(log.messages().empty());
    f.click(radios(f.window())[0]->bounds.center());
    EXPECT_EQ(changes, std::vector<std::string>{"git"});
    EXPECT_EQ(log.messages(), std::vector<std::string>{"segmented control: git"});
    // The press has already stored "git" in the fixture; this frame passes it back to the control.
    frame();
    EXPECT_EQ(radios(f.window())[0]->selected, true);
}

TEST_F(SegmentedTest, TabMovesBetweenSegmentsAndEnterPicks) {
    show();
    // Nothing has focus yet, so the first Tab lands on Git although Files is selected: focus
    // follows segment order, not the selection.
    f.key("tab");
    f.key("enter");  // the first segment, Git
    EXPECT_EQ(changes, std::vector<std::string>{"git"});
    frame();
    // Focus is still on Git after Enter and the redraw, so one more Tab reaches Files. This also
    // shows that each segment is its own Tab stop.
    f.key("tab");
    f.key("space");
    EXPECT_EQ(changes, (std::vector<std::string>{"git", "files"}));
}

TEST_F(SegmentedTest, TheThumbSpringsToANewSelectionAndUnderReducedMotionJumps) {
    const auto& p = theme::ActiveTheme::theme(f.app()).palette;
    show();
    const auto r = radios(f.window());
    // Plain numbers are copied here because the segments' places serve as the end points of the
    // move through all later frames.
    const float git = r[0]->bounds.origin.x, files = r[1]->bounds.origin.x;
    selected = "git";
    frame();
    EXPECT_FLOAT_EQ(thumb(f.window(), p)->origin.x, files);  // the move starts where it was
    // The clock moves before the frame is drawn, so the frame shows the thumb at 160 ms of its
    // move.
    f.test_app().advance_clock(std::chrono::milliseconds(160));
    frame();
    const float mid = thumb(f.window(), p)->origin.x;
    EXPECT_LT(mid, files);
    // The move goes left, from files to git, so less distance remaining means a smaller x. With
    // git at 10 and files at 150, the limit is 10 + 0.25 * 140 = 45.
    EXPECT_LT(mid, git + 0.25f * (files - git));  // the spring is past three quarters at half time
    // The total is now 360 ms. As 160 ms is half time, the move lasts 320 ms and has ended, so the
    // exact position can be expected.
    f.test_app().advance_clock(std::chrono::milliseconds(200));
    frame();
    EXPECT_FLOAT_EQ(thumb(f.window(), p)->origin.x, git);

    // Set only after the first move has ended, so the second change starts from rest and the flag
    // alone decides how it runs.
    f.app().update_global<theme::Theme>([](theme::Theme& t, ui::App&) { t.reduce_motion = true; });
    selected = "files";
    frame();
    // One millisecond would leave a running spring close to where it started; being exactly at
    // files shows that there was no animation.
    f.test_app().advance_clock(std::chrono::milliseconds(1));
    frame();
    EXPECT_FLOAT_EQ(thumb(f.window(), p)->origin.x, files);
}

TEST_F(SegmentedTest, ANarrowStripOfIconsDropsItsLabelsForTooltips) {
    show(300, /*icons=*/true);
    EXPECT_GT(f.window().scene().size(), 0u);
    // Counting the glyphs of the wide strip first gives the later zero a meaning: labels are drawn
    // when there is room for them.
    size_t glyphs_wide = 0;
    for (const auto& e : f.window().scene().entries())
        glyphs_wide += std::holds_alternative<ui::GlyphSprite>(e.primitive);
    EXPECT_GT(glyphs_wide, 0u);

    show(40, /*icons=*/true);
    frame();  // the strip's new width is measured, then the labels give way
    size_t glyphs = 0;
    for (const auto& e : f.window().scene().entries()) glyphs += std::holds_alternative<ui::GlyphSprite>(e.primitive);
    EXPECT_EQ(glyphs, 0u);
    auto r = radios(f.window());
    ASSERT_EQ(r.size(), 2u);
    EXPECT_FLOAT_EQ(r[0]->bounds.size.width, 28);  // one segment height each
    // Needs this order: the pointer rests on the segment, the delay passes, a frame starts the
    // tooltip, and a second step of the clock lets the fade go on before the scene is read.
    f.move(r[0]->bounds.center());
    f.test_app().advance_clock(ui::Tooltips::delay);
    f.draw();  // the tooltip starts to fade in
    f.test_app().advance_clock(std::chrono::milliseconds(200));
    f.draw();
    size_t tooltip_glyphs = 0;
    for (const auto& e : f.window().scene().entries())
        tooltip_glyphs += std::holds_alternative<ui::GlyphSprite>(e.primitive);
    // The strip itself draws no glyphs at this width, so those found here belong to the tooltip,
    // one for each letter.
    EXPECT_EQ(tooltip_glyphs, 3u);  // "Git"
}

TEST(SegmentedControl, AStripOfIconsSizedToItsContentKeepsItsLabels) {
    KitFixture f({600, 200});
    f.render([&](ui::Window&, ui::App&) -> ui::AnyElement {
        return ui::div().flex_row().child(SegmentedControl("theme", "system")
                                              .segment("light", "Light", IconName::Sun)
                                              .segment("dark", "Dark", IconName::Moon)
                                              .segment("system", "System", IconName::Monitor));
    });
    // The strip's width comes from its content here. If it dropped its labels once, it would
    // measure narrower still and might never regain them, so several frames are drawn to let such
    // a loop show.
    for (int i = 0; i < 3; ++i) {
        f.window().refresh();
        f.draw();
    }
    size_t glyphs = 0;
    for (const auto& e : f.window().scene().entries()) glyphs += std::holds_alternative<ui::GlyphSprite>(e.primitive);
    // One glyph per letter: 5 + 4 + 6 = 15.
    EXPECT_EQ(glyphs, std::string("LightDarkSystem").size());
}

TEST_F(SegmentedTest, ASegmentWithoutAnIconKeepsTheLabelsAtAnyWidth) {
    show(40, /*icons=*/false);
    frame();
    size_t glyphs = 0;
    for (const auto& e : f.window().scene().entries()) glyphs += std::holds_alternative<ui::GlyphSprite>(e.primitive);
    EXPECT_GT(glyphs, 0u);
    const auto r = radios(f.window());
    // That makes 112 px in a 40 px strip: the segments keep their minimum of 56 px and overflow
    // rather than lose the only thing that identifies them.
    EXPECT_FLOAT_EQ(r[0]->bounds.size.width + r[1]->bounds.size.width, 2 * 2 * 28);  // two segment heights each
}

TEST(SegmentedControl, ASelectionThatNamesNoSegmentShowsNoThumbAndStillReportsPresses) {
    KitFixture f({400, 200});
    LogCapture log{"nuvo_component=info"};
    std::vector<std::string> changes;
    f.render([&](ui::Window&, ui::App&) -> ui::AnyElement {
        return ui::div()
            .w(ui::px(300))
            .child(SegmentedControl("c", "none")
                       .segment("a", "A")
                       .segment("b", "")
                       .on_change([&](const std::string& id, ui::Window&, ui::App&) { changes.push_back(id); }));
    });
    auto r = radios(f.window());
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[1]->label, "b");  // an empty label is named by the id
    EXPECT_FALSE(thumb(f.window(), theme::ActiveTheme::theme(f.app()).palette));
    // The callback only records the id, and the selection stays "none", so the report does not
    // depend on a segment being selected.
    f.click(r[1]->bounds.center());
    EXPECT_EQ(changes, std::vector<std::string>{"b"});
    EXPECT_TRUE(log.has(ui::log::Level::Error, "slide c: no item none among [\"a\", \"b\"]; nothing marked"));
}

TEST(SegmentedControl, WithoutSegmentsItIsAnEmptyStrip) {
    KitFixture f({400, 200});
    f.render([&](ui::Window&, ui::App&) -> ui::AnyElement {
        // An empty strip has no radio to look up, so a wrapper with a role of its own makes the
        // height readable.
        return ui::div().flex_row().child(ui::div().role("probe").child(SegmentedControl("c", "x")));
    });
    for (const auto& a : f.window().accessibility()) {
        if (a.role == "probe") {
            EXPECT_FLOAT_EQ(a.bounds.size.height, 6);  // 2 px of padding and a 1 px border on each side
        }
    }
    EXPECT_TRUE(radios(f.window()).empty());
}

TEST(SegmentedControl, SpringOvershootsAndSettles) {
    EXPECT_FLOAT_EQ(spring(0), 0);
    EXPECT_FLOAT_EQ(spring(1), 1);
    float peak = 0;
    // Samples from 0 to 0.99 find the highest point. It must pass the target, which is the bounce,
    // but by less than 5 %.
    for (int i = 0; i < 100; ++i) peak = std::max(peak, spring(float(i) / 100));
    EXPECT_GT(peak, 1);
    EXPECT_LT(peak, 1.05f);
}

}  // namespace
}  // namespace nuvo_component::buttons::segmented

namespace nuvo_component::buttons::segmented {
namespace {

// Six segments need 6 × 56 px at least; the strip has 150. A segment that
// Tab or Shift+Tab focuses out of sight scrolls into view once, just to the
// strip's edge on the side it came from: the strip does not scroll past it.
// Scrolled away while it keeps the focus, it is not pulled back.
TEST(SegmentedControl, TabbingToAHiddenSegmentBringsItJustIntoViewOnce) {
    struct Case {
        const char* name;
        std::vector<const char*> keys;
        // An index into the segments: n Tabs focus index n - 1, and each Shift+Tab steps back one.
        // Six Tabs and two Shift+Tabs give 5 - 2 = 3.
        size_t focused;
        bool right;  // which edge of the strip it comes to
    };
    // With segments of 56 px and no padding counted, index 2 spans 112 to 168 and is cut at 150,
    // while index 3 lies beyond. Once the last segment ends at 150, index 3 spans -18 to 38, cut
    // on the left, and index 2 is wholly out.
    const Case cases[] = {
        {"a middle segment half out of sight", {"tab", "tab", "tab"}, 2, true},
        {"a middle segment wholly out of sight", {"tab", "tab", "tab", "tab"}, 3, true},
        {"the last segment", {"tab", "tab", "tab", "tab", "tab", "tab"}, 5, true},
        {"back to a middle segment half out of sight",
         {"tab", "tab", "tab", "tab", "tab", "tab", "shift-tab", "shift-tab"},
         3,
         false},
        {"back to a middle segment wholly out of sight",
         {"tab", "tab", "tab", "tab", "tab", "tab", "shift-tab", "shift-tab", "shift-tab"},
         2,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new window for each case, so that the scroll position and the focus start afresh.
        KitFixture f({400, 200});
        primitives::focus::bind_keys(f.app());
        ui::FocusHandle root;
        f.render([&](ui::Window&, ui::App&) -> ui::AnyElement {
            SegmentedControl control("modes", "a");
            for (const char* id : {"a", "b", "c", "d", "e", "f"}) control.segment(id, std::string("Mode ") + id);
            return primitives::focus::FocusScope(root).child(ui::div().w(ui::px(150)).child(std::move(control)));
        });
        for (const char* k : c.keys) f.key(k);
        f.window().refresh();
        f.draw();
        const auto r = radios(f.window());
        ASSERT_EQ(r.size(), 6u);
        const ui::Bounds segment = r[c.focused]->bounds;
        if (c.right) {
            // The strip starts at x = 0 and is 150 wide. The narrow tolerance also catches a strip
            // that scrolls further than needed.
            EXPECT_NEAR(segment.right(), 150, 0.01);
        } else {
            EXPECT_NEAR(segment.left(), 0, 0.01);
        }
        // The user scrolls the other way while it keeps the focus.
        f.move({20, 15});
        // The sign is chosen to carry the segment back over the edge it came in by: a negative
        // delta moves it right, a positive one left.
        f.send(ui::ScrollWheelEvent{{20, 15}, {c.right ? -400.0f : 400.0f, 0}, true, {}});
        f.window().refresh();
        f.draw();
        const ui::Bounds away = radios(f.window())[c.focused]->bounds;
        if (c.right) {
            EXPECT_GT(away.right(), 151);
        } else {
            EXPECT_LT(away.left(), -1);
        }
        // A further frame with no input: equal bounds show that the focused segment is not
        // scrolled into view again on every draw.
        f.window().refresh();
        f.draw();
        EXPECT_EQ(radios(f.window())[c.focused]->bounds, away);
    }
}

}  // namespace
}  // namespace nuvo_component::buttons::segmented
