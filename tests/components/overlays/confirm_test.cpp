/*
 * Opens a confirm dialog in a small window and checks what its owner is told, by key and by click,
 * and how its buttons are drawn. The owner's callbacks write to one list of calls, and the close
 * callback also clears the flag that the next render reads to decide whether the dialog is there.
 * A test that opens the dialog again therefore sets the flag and clears the list before rendering.
 * The last test renders a message with a severity by itself, without that owner.
 */
#include <gtest/gtest.h>

#include "components/buttons/button.h"
#include "components/i18n/i18n.h"
#include "components/kit/kit_fixture.h"
#include "components/overlays/dialogs.h"
#include "components/primitives/focus.h"
#include "ui/element/div.h"

namespace nuvo_component::overlays::dialogs {
namespace {

using test_support::LogCapture;
using testing::KitFixture;

// An owner that asks before discarding a file: it keeps the question while it
// is open, records every call, and tolerates the close callback running twice.
class ConfirmTest : public ::testing::Test {
protected:
    ConfirmTest() { primitives::focus::bind_keys(f.app()); }
    // Renders the page with the dialog on it while `open` is true, and an empty page otherwise.
    // The root reads `open` when it is drawn, but `destructive` is fixed until the next show().
    void show(bool destructive = false) {
        f.render([this, destructive](ui::Window&, ui::App&) -> ui::AnyElement {
            ui::Div page;
            page.size_full();
            if (open) {
                page.child(ConfirmDialog("discard", "Discard changes?", "The changes to notes.md are lost.",
                                         [this](ui::Window&, ui::App&) {
                                             calls.push_back("close");
                                             open = false;
                                         })
                               .confirm_label("Discard")
                               .destructive(destructive)
                               .on_confirm([this, file = std::string("notes.md")](ui::Window&, ui::App&) {
                                   calls.push_back("confirm " + file);
                               }));
            }
            return page;
        });
    }
    // Finds a button by the label it has in the last drawn frame, or returns null. Look it up
    // again after a draw instead of keeping the pointer, since its bounds belong to that frame.
    const ui::Accessible* button(std::string_view label) {
        for (const auto& a : f.window().accessibility())
            if (a.role == "button" && a.label == label) return &a;
        return nullptr;
    }

    KitFixture f{{600, 400}};
    bool open = true;
    std::vector<std::string> calls;
};

TEST_F(ConfirmTest, EveryWayOutButConfirmOnlyCloses) {
    // The ways are stored as functions so that the Cancel button is looked up only when its turn
    // comes, after show() has drawn the dialog.
    const std::vector<std::function<void()>> ways = {
        [&] { f.key("escape"); },
        [&] {
            // A point near the window's corner, outside the dialog, which stands clear of the
            // edges.
            f.click({5, 5});
        },
        [&] { f.click(button("Cancel")->bounds.center()); },
    };
    for (size_t i = 0; i < ways.size(); ++i) {
        SCOPED_TRACE(i);
        LogCapture log{"nuvo_component=info"};
        calls.clear();
        // The way before this one closed the dialog, so it has to be opened again before show().
        open = true;
        show();
        ASSERT_TRUE(button("Cancel"));
        ways[i]();
        // Exactly one close is expected, and no confirm call: the owner must not discard the file
        // on any of these ways.
        EXPECT_EQ(calls, std::vector<std::string>{"close"});
        EXPECT_EQ(log.count("confirm dialog discard: confirmed"), 0u);
    }
}

// The question opens with nothing focused and no Enter handler; Tab and
// Shift+Tab reach its buttons, which show the focus ring, and Space or Enter
// presses the one reached.
TEST_F(ConfirmTest, TabReachesTheButtonsAndSpaceOrEnterPressesThem) {
    struct Case {
        std::vector<const char*> keys;
        std::vector<std::string> calls;
    };
    // Tab goes to Cancel, then Discard, then round to Cancel again, so three tabs and Space only
    // close. Shift+Tab with nothing focused starts from the other end, at Discard. Pressing
    // Discard gives two calls, the close first.
    const Case cases[] = {
        {{"enter"}, {}},
        {{"space"}, {}},
        {{"tab", "enter"}, {"close"}},
        {{"tab", "space"}, {"close"}},
        {{"tab", "tab", "enter"}, {"close", "confirm notes.md"}},
        {{"tab", "tab", "tab", "space"}, {"close"}},
        {{"shift-tab", "space"}, {"close", "confirm notes.md"}},
    };
    for (const Case& c : cases) {
        std::string name;
        for (const char* k : c.keys) name += std::string(k) + " ";
        SCOPED_TRACE(name);
        calls.clear();
        open = true;
        show();
        for (const char* k : c.keys) f.key(k);
        EXPECT_EQ(calls, c.calls);
        // After a case that closed the dialog, this draws a frame without it, so the next case
        // opens a new one. The first two cases leave it open, but they have not moved the focus
        // either.
        show();  // the owner drops what it closed
    }
}

TEST_F(ConfirmTest, TheButtonReachedByTabShowsTheFocusRing) {
    const ui::Rgba accent = theme::ActiveTheme::theme(f.app()).palette.accent.to_rgba();
    show();
    // Past the entrance, so the buttons stand where they are drawn.
    f.test_app().advance_clock(std::chrono::milliseconds(200));
    f.window().refresh();
    f.draw();
    // Returns the border of the quad whose bounds equal the button's, the last one if several
    // match. With no such quad the result is empty, which compares unequal to the accent, so a
    // button without a box counts as having no ring.
    auto border_of = [&](std::string_view label) {
        const ui::Accessible* b = button(label);
        EXPECT_TRUE(b);
        std::optional<ui::Rgba> border;
        for (const auto& e : f.window().scene().entries()) {
            if (auto* q = std::get_if<ui::Quad>(&e.primitive); q && b && q->bounds == b->bounds) {
                border = q->border_color;
            }
        }
        return border;
    };
    // A ghost button draws no box of its own until the ring gives it a border.
    EXPECT_NE(border_of("Cancel"), accent);
    f.key("tab");
    EXPECT_EQ(border_of("Cancel"), accent);
    EXPECT_NE(border_of("Discard"), accent);
    f.key("tab");
    EXPECT_NE(border_of("Cancel"), accent);
    EXPECT_EQ(border_of("Discard"), accent);
}

TEST_F(ConfirmTest, ConfirmLogsClosesThenActsInThatOrder) {
    LogCapture log{"nuvo_component=info"};
    show();
    const ui::Accessible* cancel = button("Cancel");
    const ui::Accessible* confirm = button("Discard");
    ASSERT_TRUE(cancel && confirm);
    // Cancel stands to the left of the confirm button.
    EXPECT_LT(cancel->bounds.origin.x, confirm->bounds.origin.x);
    f.click(confirm->bounds.center());
    // The owner hears the close before the confirm, so by the time its action runs `open` is
    // already false.
    EXPECT_EQ(calls, (std::vector<std::string>{"close", "confirm notes.md"}));
    std::vector<std::string> dialog_lines;
    for (const auto& l : log.messages())
        if (l.starts_with("confirm dialog") || l.starts_with("dialog")) dialog_lines.push_back(l);
    // The log has its own order: the confirmation is written before the closing. Other lines at
    // this level are filtered out above, so they cannot upset the comparison.
    EXPECT_EQ(dialog_lines, (std::vector<std::string>{"confirm dialog discard: confirmed", "dialog discard: closed"}));
}

TEST_F(ConfirmTest, TheConfirmButtonTakesTheDangerToneWhenDestructive) {
    const auto& p = theme::ActiveTheme::theme(f.app()).palette;
    for (bool destructive : {false, true}) {
        SCOPED_TRACE(destructive);
        show(destructive);
        // Lets the entrance pass, so that the button's quad and its accessible bounds can be
        // compared exactly.
        f.test_app().advance_clock(std::chrono::milliseconds(200));
        f.window().refresh();
        f.draw();
        const ui::Accessible* confirm = button("Discard");
        ASSERT_TRUE(confirm);
        // The expected fill comes from the button's own tone table and the active palette, so a
        // change of theme colours does not break the test.
        const ui::Hsla fill =
            buttons::button::tone(destructive ? buttons::button::Tone::Danger : buttons::button::Tone::Primary, p).fill;
        // Without this flag the test would pass even if no quad matched the button's bounds and no
        // colour was compared.
        bool found = false;
        for (const auto& e : f.window().scene().entries()) {
            if (auto* q = std::get_if<ui::Quad>(&e.primitive); q && q->bounds == confirm->bounds) {
                EXPECT_EQ(q->background, fill.to_rgba());
                found = true;
            }
        }
        EXPECT_TRUE(found);
    }
}

TEST_F(ConfirmTest, CancelFollowsTheLocaleAndTheConfirmLabelDoesNot) {
    // The locale is set before the dialog is rendered. Cancel's label comes from the translations,
    // while "Discard" is the owner's own text and is shown as given.
    f.app().set_global(i18n::I18n{.locale = "zh-CN"});
    show();
    EXPECT_TRUE(button("取消"));
    EXPECT_TRUE(button("Discard"));
}

TEST(Said, ASeverityPutsARoundBadgeBeforeTheMessage) {
    KitFixture f;
    const auto& p = theme::ActiveTheme::theme(f.app()).palette;
    f.render([](ui::Window&, ui::App& app) -> ui::AnyElement {
        return ui::div().w(ui::px(300)).child(said("q", Severity::Warning, "Pushing rewrites history.", app));
    });
    const ui::Accessible* row = nullptr;
    for (const auto& a : f.window().accessibility())
        if (a.role == "label") row = &a;
    ASSERT_TRUE(row);
    EXPECT_EQ(row->label, "Pushing rewrites history.");
    bool badge = false;
    for (const auto& e : f.window().scene().entries()) {
        if (auto* q = std::get_if<ui::Quad>(&e.primitive); q && q->background == p.warning_soft.to_rgba()) {
            // The badge starts at the row's own origin, which puts it before the text, and its
            // soft warning background is what picks it out among the quads.
            EXPECT_EQ(q->bounds, (ui::Bounds{row->bounds.origin, {32, 32}}));  // 2 rem at size step 1
            badge = true;
        }
        if (auto* s = std::get_if<ui::SvgSprite>(&e.primitive)) {
            // The message is all this page holds, so a sprite found in the scene has to be the
            // severity's icon.
            EXPECT_EQ(s->path, "icons/triangle-alert.svg");
        }
    }
    EXPECT_TRUE(badge);
}

}  // namespace
}  // namespace nuvo_component::overlays::dialogs
