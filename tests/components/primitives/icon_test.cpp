/*
 * Checks the table of icon names against the embedded assets, then draws icons through the kit
 * fixture and reads back the SVG sprites left in the window's scene. The drawing tests set up the
 * theme or a log capture first, render, and only then collect sprites, so they judge the painted
 * box, colour and path and not the element's own settings.
 */
#include <gtest/gtest.h>

#include "components/assets/assets.h"
#include "components/kit/kit_fixture.h"
#include "components/primitives/icon.h"
#include "ui/element/div.h"

namespace nuvo_component::primitives::icon {
namespace {

TEST(IconNames, EveryNameResolvesToAnEmbeddedSvg) {
    EXPECT_EQ(path(IconName::AArrowDown), "icons/a-arrow-down.svg");
    EXPECT_EQ(path(IconName::ZoomOut), "icons/zoom-out.svg");
    // The loop below casts every index under kIconCount back to an IconName, so ZoomOut has to
    // stay the last enumerator and the values have to run from 0 without gaps.
    EXPECT_EQ(static_cast<size_t>(IconName::ZoomOut) + 1, kIconCount);
    EXPECT_EQ(name(IconName::X), "x");
    EXPECT_EQ(name(IconName::Heading1), "heading-1");
    for (size_t i = 0; i < kIconCount; ++i) {
        auto p = path(static_cast<IconName>(i));
        SCOPED_TRACE(p);
        auto entry = assets::Assets::get(p);
        ASSERT_TRUE(entry);
        EXPECT_NE(std::string_view(reinterpret_cast<const char*>(entry->data.data()), entry->data.size()).find("<svg"),
                  std::string_view::npos);
    }
    // Every embedded icon has a name.
    size_t svgs = 0;
    // A path adds 1 when it passes both tests and 0 otherwise, so an SVG embedded without an
    // enumerator pushes the sum above kIconCount.
    for (std::string_view p : assets::Assets::paths()) svgs += p.starts_with("icons/") && p.ends_with(".svg");
    EXPECT_EQ(svgs, kIconCount);
}

// The size and colour of what an icon paints.
struct Painted {
    ui::Bounds bounds;
    ui::Rgba color;
    std::string path;
};

std::vector<Painted> painted_svgs(ui::Window& w) {
    std::vector<Painted> out;
    for (const auto& e : w.scene().entries()) {
        if (auto* s = std::get_if<ui::SvgSprite>(&e.primitive)) out.push_back({s->bounds, s->color, s->path});
    }
    return out;
}

TEST(Icon, SizesFromTheTableScaledByTheTextScale) {
    testing::KitFixture f;
    struct Case {
        uint8_t size;
        float scale;
        float side;
    };
    // The size is a step in a table, not pixels: step 2 gives 16 px at scale 1 and 32 px at scale
    // 2, the same side as step 5 unscaled.
    for (Case c : {Case{2, 1, 16}, Case{5, 1, 32}, Case{0, 1, 12}, Case{2, 2, 32}}) {
        SCOPED_TRACE(c.side);
        f.app().update_global<theme::Theme>([&](theme::Theme& t, ui::App&) { t.text_scale = c.scale; });
        f.render([&](ui::Window&, ui::App&) -> ui::AnyElement {
            return ui::div().flex_row().child(Icon(IconName::Search).size(c.size));
        });
        auto svgs = painted_svgs(f.window());
        ASSERT_EQ(svgs.size(), 1u);
        EXPECT_FLOAT_EQ(svgs[0].bounds.size.width, c.side);
        EXPECT_FLOAT_EQ(svgs[0].bounds.size.height, c.side);
        EXPECT_EQ(svgs[0].color, theme::ActiveTheme::theme(f.app()).palette.text.to_rgba());
    }
}

TEST(Icon, AMissingPathShowsImageOffInDangerAndLogsOnce) {
    test_support::LogCapture log{"nuvo_component=info"};
    testing::KitFixture f;
    // The same missing path is drawn three times, so a message logged per frame would be counted
    // as 3 below.
    for (int frame = 0; frame < 3; ++frame) {
        f.render([](ui::Window&, ui::App&) -> ui::AnyElement {
            return ui::div().flex_row().child(Icon::from_path("icons/not-there.svg"));
        });
    }
    auto svgs = painted_svgs(f.window());
    ASSERT_EQ(svgs.size(), 1u);
    EXPECT_EQ(svgs[0].path, "icons/image-off.svg");
    EXPECT_EQ(svgs[0].color, theme::ActiveTheme::theme(f.app()).palette.danger.to_rgba());
    EXPECT_EQ(log.count("nuvo: icon icons/not-there.svg is not in the app's asset source"), 1u);
}

}  // namespace
}  // namespace nuvo_component::primitives::icon
