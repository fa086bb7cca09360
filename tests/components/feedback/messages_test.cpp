/*
 * Checks how alerts look and how their close button behaves. The severity test compares the look
 * function with palette fields directly, with no window. The alert tests render through the kit
 * fixture, then read icons from the painted scene and bounds from the accessibility list, and one
 * of them clicks the close button at the position found there.
 */
#include <gtest/gtest.h>

#include "components/feedback/messages.h"
#include "components/kit/kit_fixture.h"
#include "ui/element/div.h"

namespace nuvo_component::feedback::messages {
namespace {

using primitives::icon::IconName;
using testing::KitFixture;

TEST(Severities, EachHasItsTintColourAndIcon) {
    using P = theme::palette::Palette;
    // The colours are pointers to palette members, so one table serves the light palette and both
    // dark ones: p.*c.tint reads the named field from whichever palette is being checked.
    struct Case {
        Severity severity;
        ui::Hsla P::*tint;
        ui::Hsla P::*color;
        IconName icon;
    };
    const Case cases[] = {
        {Severity::Info, &P::info_soft, &P::info, IconName::Info},
        {Severity::Success, &P::success_soft, &P::success, IconName::CircleCheck},
        {Severity::Warning, &P::warning_soft, &P::warning, IconName::TriangleAlert},
        {Severity::Danger, &P::danger_soft, &P::danger, IconName::CircleAlert},
    };
    for (const P& p : {P::light(false), P::dark(false), P::dark(true)}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(int(c.severity));
            const SeverityLook l = look(c.severity, p);
            EXPECT_EQ(l.tint, p.*c.tint);
            EXPECT_EQ(l.color, p.*c.color);
            EXPECT_EQ(l.icon, c.icon);
        }
    }
}

// Returns the sprite paths in scene order, so comparing the whole vector checks the number of
// icons and their order as well as their names.
std::vector<std::string> icons(ui::Window& w) {
    std::vector<std::string> out;
    for (const auto& e : w.scene().entries())
        if (auto* s = std::get_if<ui::SvgSprite>(&e.primitive)) out.push_back(s->path);
    return out;
}

TEST(Alert, ShowsACloseButtonOnlyWithOnDismissAndItsPressCallsItOnce) {
    KitFixture f({400, 200});
    int dismissed = 0;
    bool dismissible = false;
    f.render([&](ui::Window&, ui::App&) -> ui::AnyElement {
        Alert alert("saved", "Commit failed", Severity::Danger);
        alert.description("The hook refused it.");
        if (dismissible) alert.on_dismiss([&](const ui::ClickEvent&, ui::Window&, ui::App&) { ++dismissed; });
        return ui::div().p(ui::px(10)).w(ui::px(300)).child(std::move(alert));
    });
    EXPECT_EQ(icons(f.window()), std::vector<std::string>{"icons/circle-alert.svg"});

    // The root captures this flag by reference, so the refresh and draw below rebuild the same
    // alert with a dismiss handler.
    dismissible = true;
    f.window().refresh();
    f.draw();
    EXPECT_EQ(icons(f.window()), (std::vector<std::string>{"icons/circle-alert.svg", "icons/x.svg"}));
    const ui::Accessible* close = nullptr;
    for (const auto& a : f.window().accessibility())
        if (a.role == "button" && a.label == "x") close = &a;
    ASSERT_TRUE(close);
    EXPECT_FLOAT_EQ(close->bounds.size.height, 24);  // small, at size step 1
    f.click(close->bounds.center());
    EXPECT_EQ(dismissed, 1);
}

TEST(Alert, TheCloseButtonAddsNoHeightAndTheIconAlignsWithTheFirstLine) {
    KitFixture f({400, 200});
    ui::Bounds plain, closable;
    // Installs a new root on each call. The flag and the output pointer are captured by value,
    // because the root keeps running after these parameters are gone.
    auto frame = [&](bool dismissible, ui::Bounds* out) {
        f.render([&, dismissible, out](ui::Window&, ui::App&) -> ui::AnyElement {
            Alert alert("a", "Saved", Severity::Success);
            if (dismissible) alert.on_dismiss([](const ui::ClickEvent&, ui::Window&, ui::App&) {});
            // The alert is wrapped in an element with a role of its own, so its height can be read
            // from the accessibility list.
            return ui::div().w(ui::px(300)).child(ui::div().role("probe").child(std::move(alert)));
        });
        for (const auto& a : f.window().accessibility())
            if (a.role == "probe") *out = a.bounds;
    };
    frame(false, &plain);
    frame(true, &closable);
    EXPECT_GT(plain.size.height, 0);
    EXPECT_FLOAT_EQ(closable.size.height, plain.size.height);
    // The scene is that of the second frame, with the close button, so the icon is measured where
    // the button could have pushed it down. Its top is expected at 14 px.
    for (const auto& e : f.window().scene().entries()) {
        if (auto* s = std::get_if<ui::SvgSprite>(&e.primitive); s && s->path == "icons/circle-check.svg") {
            EXPECT_FLOAT_EQ(s->bounds.origin.y, 12 + 2);  // padding, then the 2 px margin
            EXPECT_FLOAT_EQ(s->bounds.size.width, 16);
        }
    }
}

}  // namespace
}  // namespace nuvo_component::feedback::messages
