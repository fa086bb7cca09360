/*
 * Checks that an ImageSource settles for good on its first outcome and that copies share one
 * state, by settling pending sources and reading back the status, error, image and observer count.
 */
#include <gtest/gtest.h>

#include "ui/element/image_source.h"

namespace ui {
namespace {

TEST(ImageSource, SettlesOnceAndTellsItsObservers) {
    ImageSource s = ImageSource::pending();
    int told = 0;
    s.on_settled([&] { ++told; });
    EXPECT_EQ(s.status(), ImageSource::Status::Loading);
    s.fail("decode error");
    EXPECT_EQ(s.status(), ImageSource::Status::Failed);
    EXPECT_EQ(s.error(), "decode error");
    // The late resolve() is ignored: the failure stands and the observer is not told again.
    s.resolve(std::make_shared<Image>(1, 1, std::vector<uint8_t>{0, 0, 0, 255}));
    EXPECT_EQ(s.status(), ImageSource::Status::Failed);
    EXPECT_EQ(told, 1);
}

TEST(ImageSource, ReadyHoldsItsImageAndCopiesShareState) {
    auto image = std::make_shared<Image>(2, 1, std::vector<uint8_t>(8, 255));
    ImageSource a = ImageSource::pending();
    ImageSource b = a;
    a.resolve(image);
    EXPECT_EQ(b.status(), ImageSource::Status::Ready);
    EXPECT_EQ(b.image(), image);
    EXPECT_EQ(a, b);
    // Equality follows the shared state, not the image held.
    EXPECT_FALSE(a == ImageSource::ready(image));
    EXPECT_EQ(ImageSource::pending().status(), ImageSource::Status::Loading);
}

}  // namespace
}  // namespace ui
