// The status badge and the line-count badge, drawn on a headless window.

#include <gtest/gtest.h>

#include "components/git/badges.h"
#include "components/kit/kit_fixture.h"
#include "components/kit/scene_probe.h"
#include "ui/element/div.h"
#include "ui/element/window_tooltip.h"

namespace nuvo_component::git::badges {
namespace {

using data_display::badge::BadgeTone;
using testing::KitFixture;

// Checks both badges by painting each alone in a fresh headless window and reading the scene back,
// so a count over the whole window belongs to that badge. Each case first checks the pure function
// behind the badge (tone or dot split), then what was painted from it. The helper counts glyph
// sprites rather than characters, so joined letters count once.
size_t glyphs(ui::Window& w) {
    size_t n = 0;
    for (const auto& e : w.scene().entries()) n += std::holds_alternative<ui::GlyphSprite>(e.primitive);
    return n;
}

TEST(GitStatusBadge, LabelToneAndTooltipByStatus) {
    struct Case {
        GitStatus status;
        BadgeTone tone;
        size_t tooltip_glyphs;  // the UI font joins "fi"
    };
    const Case cases[] = {
        {GitStatus::Modified, BadgeTone::Warning, 7}, {GitStatus::Added, BadgeTone::Success, 5},
        {GitStatus::Deleted, BadgeTone::Danger, 7},   {GitStatus::Untracked, BadgeTone::Success, 9},
        {GitStatus::Renamed, BadgeTone::Info, 7},     {GitStatus::Conflicted, BadgeTone::Danger, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(lists::files::tooltip(c.status));
        EXPECT_EQ(status_tone(c.status), c.tone);
        KitFixture f;
        const auto& p = theme::ActiveTheme::theme(f.app()).palette;
        f.render([&](ui::Window&, ui::App&) -> ui::AnyElement {
            return ui::div().p(ui::px(10)).flex_row().child(GitStatusBadge("status", c.status));
        });
        // The badge's face in the tone's soft colour, its one-letter label, no dot.
        const auto face = testing::quads_at(f.window(), {14, 14});
        // Stops the test here, since back() on an empty vector is undefined.
        ASSERT_FALSE(face.empty());
        EXPECT_TRUE(
            testing::same_colour(face.back().background, data_display::badge::tone_colors(c.tone, p).background));
        EXPECT_EQ(glyphs(f.window()), 1u);
        // The order matters: the pointer has to be on the badge before the clock passes the
        // tooltip delay, and a frame has to be drawn before the scene can show it. For Modified
        // the count goes from 1 to 1 + 7 = 8.
        f.move({14, 14});
        f.test_app().advance_clock(ui::Tooltips::delay);
        f.draw();
        f.test_app().advance_clock(std::chrono::milliseconds(200));
        f.draw();
        EXPECT_EQ(glyphs(f.window()), 1 + c.tooltip_glyphs);
    }
}

TEST(DiffStat, FiveDotsSplitByTheShareOfAddedLines) {
    struct Case {
        uint64_t added, removed;
        size_t green;
    };
    // The expected values match five times the added share, rounded to nearest with halves up: 3
    // of 4 lines gives 3.75, so 4; 1 of 2 gives 2.5, so 3; 1 of 10 gives 0.5, so 1.
    const Case cases[] = {{3, 1, 4}, {1, 1, 3}, {0, 7, 0}, {7, 0, 5}, {1, 9, 1}, {1, 3, 1}, {0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.added) + " " + std::to_string(c.removed));
        EXPECT_EQ(added_dots(c.added, c.removed), c.green);
        KitFixture f;
        const auto& p = theme::ActiveTheme::theme(f.app()).palette;
        f.render([&](ui::Window&, ui::App&) -> ui::AnyElement {
            return ui::div().flex_row().child(DiffStat(c.added, c.removed));
        });
        size_t green = 0, red = 0, grey = 0;
        for (const auto& e : f.window().scene().entries()) {
            const auto* q = std::get_if<ui::Quad>(&e.primitive);
            // Dots are told from other quads by their 8 by 8 size alone; the radius of 4 then
            // makes them round.
            if (!q || q->bounds.size.width != 8 || q->bounds.size.height != 8) continue;
            EXPECT_FLOAT_EQ(q->corner_radii.top_left, 4);
            green += testing::same_colour(q->background, p.success);
            red += testing::same_colour(q->background, p.danger);
            grey += testing::same_colour(q->background, p.border);
        }
        // With no lines at all, zero green must not mean five red: all the dots are grey instead.
        const bool none = c.added == 0 && c.removed == 0;
        EXPECT_EQ(green, c.green);
        EXPECT_EQ(red, none ? 0 : kStatDots - c.green);
        EXPECT_EQ(grey, none ? kStatDots : 0);
        // "+a" and "−r": both counts show, 0 included.
        EXPECT_EQ(glyphs(f.window()), 2 + std::to_string(c.added).size() + std::to_string(c.removed).size());
    }
    // Counts near the top of the range keep their ratio.
    EXPECT_EQ(added_dots(UINT64_MAX, UINT64_MAX), 3u);
    // Here the sum of the counts fits in 64 bits, but five times the added count would wrap.
    EXPECT_EQ(added_dots(UINT64_MAX, 0), 5u);
}

}  // namespace
}  // namespace nuvo_component::git::badges
