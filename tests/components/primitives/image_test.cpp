/*
 * Follows an image element through its states (no source, pending, failed, resolved) by the
 * placeholder sprites it paints and by whether the window asks for another draw. The source is
 * shared with the render callback, so a test changes it from outside and draws again.
 */
#include <gtest/gtest.h>

#include "components/kit/kit_fixture.h"
#include "components/primitives/image.h"

namespace nuvo_component::primitives::image {
namespace {

std::vector<std::string> svg_paths(ui::Window& w) {
    std::vector<std::string> out;
    for (const auto& e : w.scene().entries()) {
        if (auto* s = std::get_if<ui::SvgSprite>(&e.primitive)) out.push_back(s->path);
    }
    return out;
}

TEST(ImagePulse, StaysBetweenItsBounds) {
    // The pulse swings 0.225 either side of 0.775, the middle of 0.55 and 1: a quarter of the
    // cycle is the peak, three quarters the low point.
    EXPECT_FLOAT_EQ(pulse(0), 0.775f);
    EXPECT_FLOAT_EQ(pulse(0.25f), 1.0f);
    EXPECT_FLOAT_EQ(pulse(0.75f), 0.55f);
}

TEST(Image, PlaceholdersForNoSourceLoadingAndFailure) {
    testing::KitFixture f;
    std::optional<ui::ImageSource> source;
    auto frame = [&] {
        f.render([&](ui::Window&, ui::App&) -> ui::AnyElement {
            return ui::div().child(Image("avatar", source).size(ui::px(40)));
        });
    };
    frame();
    EXPECT_EQ(svg_paths(f.window()), std::vector<std::string>{"icons/image.svg"});

    source = ui::ImageSource::pending();
    frame();
    EXPECT_TRUE(svg_paths(f.window()).empty());
    EXPECT_TRUE(f.window().needs_draw());  // pulsing

    source->fail("no such file");
    EXPECT_TRUE(f.window().needs_draw());
    frame();
    EXPECT_EQ(svg_paths(f.window()), std::vector<std::string>{"icons/image-off.svg"});
}

TEST(Image, StaysStillWhileLoadingUnderReducedMotion) {
    testing::KitFixture f;
    f.app().update_global<theme::Theme>([](theme::Theme& t, ui::App&) { t.reduce_motion = true; });
    auto source = ui::ImageSource::pending();
    f.render([&](ui::Window&, ui::App&) -> ui::AnyElement {
        return ui::div().child(Image("avatar", source).size(ui::px(40)));
    });
    // Without the pulse nothing asks for a frame, so the request seen after resolve() below can
    // only come from the image arriving.
    EXPECT_FALSE(f.window().needs_draw());
    source.resolve(std::make_shared<ui::Image>(1, 1, std::vector<uint8_t>{255, 0, 0, 255}));
    EXPECT_TRUE(f.window().needs_draw());
}

}  // namespace
}  // namespace nuvo_component::primitives::image
