#include <gtest/gtest.h>

#include <span>
#include <string_view>

#include "components/assets/assets.h"
#include "components/primitives/icon.h"
#include "support/mask_difference.h"
#include "ui/gpu/svg_rasterizer.h"
#include "ui/gpu/svg_reader.h"

namespace nuvo_component::primitives::icon {
namespace {

// Every embedded icon is read by the program's own SVG reader (librsvg stays
// out of the process) and its mask matches librsvg's, at every size icons are
// drawn at on screens of scale 1 and 2.
TEST(IconMasks, EveryIconIsReadOwnAndMatchesLibrsvg) {
    double worst = 0;
    std::string_view worst_icon;
    for (size_t i = 0; i < kIconCount; ++i) {
        const auto file = assets::Assets::get(path(static_cast<IconName>(i)));
        ASSERT_TRUE(file);
        SCOPED_TRACE(file->path);
        auto read = ui::svg_reader::read(file->text());
        ASSERT_TRUE(read) << read.error().alternate();
        for (float size : kIconSizes) {
            for (float scale : {1.0f, 2.0f}) {
                const auto side = uint32_t(size * scale);
                SCOPED_TRACE(side);
                auto ours = ui::rasterize_svg(file->data, side, side);
                auto theirs = ui::rasterize_svg_with_librsvg(file->data, side, side);
                ASSERT_TRUE(ours) << ours.error().alternate();
                ASSERT_TRUE(theirs) << theirs.error().alternate();
                const auto d = test::mask_difference(*ours, *theirs);
                EXPECT_LT(d.mean, 1.0);
                if (d.mean > worst) worst = d.mean, worst_icon = file->path;
            }
        }
    }
    std::printf("icons: worst mean difference %.3f (%s)\n", worst, std::string(worst_icon).c_str());
}

}  // namespace
}  // namespace nuvo_component::primitives::icon
