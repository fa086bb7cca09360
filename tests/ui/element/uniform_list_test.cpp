// Uniform lists render only the rows in view and scroll rows into view.

#include <gtest/gtest.h>

#include "ui/element/uniform_list.h"
#include "window_fixture.h"

namespace ui {
namespace {

using testing::WindowFixture;

TEST(UniformList, VisibleRangeTable) {
    struct Case {
        const char* name;
        size_t count;
        float item, height, offset;
        std::pair<size_t, size_t> expect;
    };
    const Case cases[] = {
        {"empty", 0, 20, 100, 0, {0, 0}},
        {"top", 100, 20, 100, 0, {0, 5}},
        {"part rows at both ends", 100, 20, 100, -30, {1, 7}},
        {"short list", 3, 20, 100, 0, {0, 3}},
        {"scrolled to the end", 10, 20, 100, -100, {5, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(UniformList::visible_range(c.count, c.item, c.height, c.offset), c.expect);
    }
}

TEST(UniformList, RendersOnlyVisibleRowsAndScrollsToItems) {
    WindowFixture f;
    UniformListScrollHandle handle;
    std::vector<std::pair<size_t, size_t>> asked;
    f.render([&](Window&, App&) -> AnyElement {
        return div().h(px(100)).child(uniform_list("rows", 1000,
                                                   [&](size_t begin, size_t end, Window&, App&) {
                                                       asked.emplace_back(begin, end);
                                                       std::vector<AnyElement> out;
                                                       for (size_t i = begin; i < end; ++i)
                                                           out.push_back(div().h(px(20)).bg(rgb(0x101010)));
                                                       return out;
                                                   })
                                          .size_full()
                                          .track_scroll(handle));
    });
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back(), (std::pair<size_t, size_t>{0, 5}));
    EXPECT_EQ(handle.item_height(), 20);

    handle.scroll_to_item(50, ScrollStrategy::Top);
    f.window().refresh();
    f.draw();
    EXPECT_EQ(handle.base().offset().y, -1000);
    EXPECT_EQ(asked.back(), (std::pair<size_t, size_t>{50, 55}));

    handle.scroll_to_item(10, ScrollStrategy::Bottom);
    f.window().refresh();
    f.draw();
    EXPECT_EQ(handle.base().offset().y, -(220 - 100));

    f.send(ScrollWheelEvent{{10, 10}, {0, 30}, true, {}});
    EXPECT_EQ(handle.base().offset().y, -150);
}

}  // namespace
}  // namespace ui
