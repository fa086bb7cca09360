// A frame with every kind of primitive, as a person would see it. Set
// NUVO_PNG_DIR to keep the picture (ui_picture_<renderer>.png) for looking at.

#include <gtest/gtest.h>

#include <cstdlib>

#include "ui/gpu/picture_scene.h"
#include "ui/gpu/render_fixture.h"

namespace ui {
namespace {

using PictureTest = test::RenderTest;
NUVO_RENDER_TEST_SUITE(PictureTest);

TEST_P(PictureTest, TerminalAndCard) {
    Scene scene({420, 220}, 1.5f);
    float cell = test::paint_terminal_and_card(scene, *text, *assets);

    auto img = render(scene);
    if (const char* dir = std::getenv("NUVO_PNG_DIR")) {
        ASSERT_TRUE(img.write_png(std::string(dir) + "/ui_picture_" + test::backend_name({GetParam(), 0}) + ".png"));
    }
    EXPECT_EQ(img.at(uint32_t((10 + cell * 19.5f) * 1.5f), uint32_t(70 * 1.5f)), (test::Px{0xe0, 0xaf, 0x68, 255}));
    EXPECT_EQ(img.at(uint32_t(300 * 1.5f), uint32_t(105 * 1.5f)), (test::Px{0x2a, 0x2c, 0x3b, 255}));
}

}  // namespace
}  // namespace ui
