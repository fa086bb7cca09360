/*
 * These tests check the toggle button: its measures, what it reports for clicks and keys, and the
 * colours it draws when on, off, hovered or disabled. The toggle keeps no state of its own: it is
 * built with the owner's value, reports the opposite one, and changes its look only when the owner
 * stores that value and a new frame is drawn. Results are read from the accessibility list, the
 * log and the scene. The fixture's plain render() records reports without storing them, while the
 * keyboard test uses an owner that does both.
 */
#include <gtest/gtest.h>

#include "components/buttons/group.h"
#include "components/kit/kit_fixture.h"
#include "components/primitives/focus.h"
#include "ui/element/div.h"
#include "ui/element/window_focus.h"

namespace nuvo_component::buttons::group {
namespace {

using primitives::icon::IconName;
using test_support::LogCapture;
using testing::KitFixture;

// Finds the first button with this name, or null. A toggle that has only an icon is found by its
// tooltip text, which serves as its accessible name.
const ui::Accessible* find(const ui::Window& w, std::string_view label) {
    for (const auto& a : w.accessibility())
        if (a.role == "button" && a.label == label) return &a;
    return nullptr;
}

TEST(ToggleButton, MeasuresFollowSizeStepAndLabel) {
    KitFixture f;
    struct Case {
        uint8_t step;
        Size size;
        bool label;
        float height, min_width;
    };
    // The rows agree with 4 px for each step of the theme and each step of the size: from 28 at
    // step 1 Medium, step 2 adds 4 and Small takes 4 away, which gives 28 again.
    const Case cases[] = {
        {1, Size::Medium, false, 28, 28},
        {0, Size::Medium, false, 24, 24},
        {2, Size::Small, false, 28, 28},
        {1, Size::Large, false, 32, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.step) * 10 + int(c.size));
        // The theme is changed before render(), so the face is measured with the new step from its
        // first frame.
        f.app().update_global<theme::Theme>([&](theme::Theme& t, ui::App&) { t.size_step = c.step; });
        f.render([&](ui::Window&, ui::App&) -> ui::AnyElement {
            return ui::div().flex_row().child(
                ToggleButton("t", ToggleItem("case").icon(IconName::CaseSensitive).tooltip("Match case")).size(c.size));
        });
        const ui::Accessible* t = find(f.window(), "Match case");
        ASSERT_TRUE(t);
        EXPECT_FLOAT_EQ(t->bounds.size.height, c.height);
        EXPECT_FLOAT_EQ(t->bounds.size.width, c.min_width);  // no side padding without a label
    }
    // With a label the face has the push button's side padding: 12 px at Medium.
    f.app().update_global<theme::Theme>([&](theme::Theme& t, ui::App&) { t.size_step = 1; });
    f.render([&](ui::Window&, ui::App&) -> ui::AnyElement {
        return ui::div().flex_row().child(ToggleButton("t", ToggleItem("wrap").label("Wrap")));
    });
    const ui::Accessible* labelled = find(f.window(), "Wrap");
    ASSERT_TRUE(labelled);
    for (const auto& e : f.window().scene().entries()) {
        if (auto* g = std::get_if<ui::GlyphSprite>(&e.primitive)) {
            // At least 12, not exactly 12, because a glyph's ink need not begin at the very start
            // of its text. One glyph is enough, so the loop stops there.
            EXPECT_GE(g->origin.x, labelled->bounds.origin.x + 12);
            break;
        }
    }
}

// An owner that keeps the state and renders the toggle with it.
class ToggleTest : public ::testing::Test {
protected:
    void render(bool disabled = false) {
        f.render([this, disabled](ui::Window&, ui::App&) -> ui::AnyElement {
            return ui::div()
                .flex_row()
                .child(ui::div().track_focus(field).size(ui::px(40)))
                .child(ToggleButton("word", ToggleItem("word").icon(IconName::WholeWord).tooltip("Whole word"))
                           .on(on)
                           .disabled(disabled)
                           .on_toggle([this](bool next, ui::Window&, ui::App&) { reports.push_back(next); }));
        });
    }
    const ui::Accessible& face() {
        // Looked up on each call, so a test that has drawn a new frame gets the entry of that
        // frame.
        const ui::Accessible* a = find(f.window(), "Whole word");
        EXPECT_TRUE(a);
        return *a;
    }

    KitFixture f;
    ui::FocusHandle field = ui::FocusHandle().tab_stop(true);
    bool on = false;
    std::vector<bool> reports;
};

TEST_F(ToggleTest, AClickReportsTheOppositeStateAndLeavesTheFaceToItsOwner) {
    LogCapture log{"nuvo_component=info"};
    render();
    EXPECT_EQ(face().toggled, ui::Toggled::False);
    f.click(face().bounds.center());
    EXPECT_EQ(reports, std::vector<bool>{true});
    EXPECT_EQ(log.messages(), std::vector<std::string>{"toggle word: true"});
    EXPECT_EQ(face().toggled, ui::Toggled::False);  // the owner has not stored it yet

    // Plays the owner's part by hand: store the state, then draw. The next click therefore reports
    // false, the opposite of the stored true.
    on = true;
    f.window().refresh();
    f.draw();
    EXPECT_EQ(face().toggled, ui::Toggled::True);
    f.click(face().bounds.center());
    EXPECT_EQ(reports, (std::vector<bool>{true, false}));
    EXPECT_EQ(log.count("toggle word: false"), 1u);
}

TEST_F(ToggleTest, APressKeepsTheTextFieldFocused) {
    render();
    // Focus must be on the field before the click; otherwise the final comparison would say
    // nothing about the press leaving it alone.
    field.focus(f.window());
    f.draw();
    f.click(face().bounds.center());
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_EQ(f.window().focus_order().focused_id(), field.id());
}

TEST_F(ToggleTest, TabReachesItAndEnterOrSpaceToggles) {
    primitives::focus::bind_keys(f.app());
    ui::FocusHandle root;
    // Renders its own tree instead of calling render(), because Tab needs a focus scope and the
    // second press needs an owner that stores what was reported.
    f.render([this, root](ui::Window&, ui::App&) -> ui::AnyElement {
        return primitives::focus::FocusScope(root).child(
            ui::div()
                .flex_row()
                .child(ui::div().track_focus(field).size(ui::px(40)))
                .child(ToggleButton("word", ToggleItem("word").icon(IconName::WholeWord).tooltip("Whole word"))
                           .on(on)
                           .on_toggle([this](bool next, ui::Window&, ui::App&) {
                               reports.push_back(next);
                               on = next;
                           })));
    });
    field.focus(f.window());
    f.draw();
    f.key("tab");
    f.key("enter");
    // Hands the stored true back to the toggle. Space then reports false; a toggle still built as
    // off would report true a second time.
    f.window().refresh();
    f.draw();
    f.key("space");
    EXPECT_EQ(reports, (std::vector<bool>{true, false}));
}

TEST_F(ToggleTest, ADisabledToggleIsDimmedSaysSoAndIgnoresClicks) {
    LogCapture log{"nuvo_component=info"};
    render(/*disabled=*/true);
    EXPECT_EQ(face().description, "Unavailable");
    f.click(face().bounds.center());
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(log.messages().empty());
    // Everything the face draws is at 45 % opacity: the icon's colour included.
    const auto& p = theme::ActiveTheme::theme(f.app()).palette;
    for (const auto& e : f.window().scene().entries()) {
        if (auto* s = std::get_if<ui::SvgSprite>(&e.primitive)) {
            // The expected alpha is a product, so it holds for a muted colour that is itself
            // translucent: 0.8 would give 0.36.
            EXPECT_NEAR(s->color.a, p.text_muted.a * 0.45f, 1e-3);
        }
    }
}

TEST(ToggleFace, ShowsTheOnStateWithTheActiveFillAndNoHoverChange) {
    KitFixture f;
    const auto& p = theme::ActiveTheme::theme(f.app()).palette;
    // Counts the quads with a given fill, so a test can also show that a fill is absent.
    auto quads = [&](ui::Hsla c) {
        size_t n = 0;
        for (const auto& e : f.window().scene().entries())
            if (auto* q = std::get_if<ui::Quad>(&e.primitive); q && q->background == c.to_rgba()) ++n;
        return n;
    };
    for (bool on : {false, true}) {
        SCOPED_TRACE(on);
        f.render([&](ui::Window&, ui::App&) -> ui::AnyElement {
            return ui::div().p(ui::px(10)).child(ToggleButton("r", ToggleItem("regex").icon(IconName::Regex)).on(on));
        });
        EXPECT_EQ(quads(p.active), on ? 1u : 0u);
        // With 10 px of padding and a 28 px face, the face runs from 10 to 38 from the top, and y
        // = 24 is its middle.
        f.move({24, 24});
        // The pointer must not replace the active fill of an on face, so the count is the same as
        // before the move.
        EXPECT_EQ(quads(p.active), on ? 1u : 0u);
        EXPECT_EQ(quads(p.hover), on ? 0u : 1u);  // an off face shows the hover fill under the pointer
        // Takes the pointer off the face, so the next round starts without a hover.
        f.move({300, 200});
    }
}

TEST(ToggleFaceDeathTest, AnItemWithoutLabelOrIconStopsTheProgram) {
    // The block runs in a child process that is expected to die, so it builds its own fixture. The
    // message is matched against that process's error output. The tooltip is set to show that it
    // does not count as content.
    EXPECT_DEATH(
        {
            KitFixture f;
            f.render([](ui::Window&, ui::App&) -> ui::AnyElement {
                return ToggleButton("t", ToggleItem("nothing").tooltip("Nothing"));
            });
        },
        "toggle nothing needs a label or an icon");
}

}  // namespace
}  // namespace nuvo_component::buttons::group
