#include <gtest/gtest.h>

#include <cmath>
#include <span>
#include <string>

#include "src/pet/rig.h"
#include "support/mask_difference.h"
#include "ui/gpu/svg_rasterizer.h"
#include "ui/gpu/svg_reader.h"

namespace nuvoterminal::pet::rig {
namespace {

// Every part of the companion is read by the program's own SVG reader and its
// mask matches librsvg's at the sizes the companion is drawn at (scale 1 and
// 2, and the eyes and effects grown to half as big again).
TEST(RigMasks, EveryPartIsReadOwnAndMatchesLibrsvg) {
    double worst = 0;
    std::string worst_part;
    for (const Part& part : parts()) {
        SCOPED_TRACE(std::string(part.name));
        const std::string svg = document(part);
        auto read = ui::svg_reader::read(svg);
        ASSERT_TRUE(read) << read.error().alternate();
        for (float scale : {1.0f, 1.5f, 2.0f, 3.0f}) {
            const auto w = uint32_t(std::ceil(part.view_box.width * kScale * scale));
            const auto h = uint32_t(std::ceil(part.view_box.height * kScale * scale));
            SCOPED_TRACE(scale);
            auto ours = ui::rasterize_svg(std::as_bytes(std::span(svg)), w, h);
            auto theirs = ui::rasterize_svg_with_librsvg(std::as_bytes(std::span(svg)), w, h);
            ASSERT_TRUE(ours) << ours.error().alternate();
            ASSERT_TRUE(theirs) << theirs.error().alternate();
            const auto d = test::mask_difference(*ours, *theirs);
            EXPECT_LT(d.mean, 1.0);
            if (d.mean > worst) worst = d.mean, worst_part = part.name;
        }
    }
    std::printf("rig: worst mean difference %.3f (%s)\n", worst, worst_part.c_str());
}

}  // namespace
}  // namespace nuvoterminal::pet::rig
