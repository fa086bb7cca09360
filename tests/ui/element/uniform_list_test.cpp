// Uniform lists render only the rows in view (and one more at each end, for
// Tab to step into) and scroll rows into view.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ui/element/canvas.h"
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

// The items a frame asked for in order, or none when an item was asked for twice.
std::optional<std::vector<size_t>> made(const std::vector<std::pair<size_t, size_t>>& asked) {
    std::vector<size_t> items;
    for (auto [b, e] : asked)
        for (size_t i = b; i < e; ++i) items.push_back(i);
    std::sort(items.begin(), items.end());
    if (std::adjacent_find(items.begin(), items.end()) != items.end()) return std::nullopt;
    return items;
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
    // The first item is measured and, being in view, drawn: each made once.
    // Five rows are in view; the sixth waits below for Tab, and the last for
    // Shift-Tab from after the list.
    EXPECT_EQ(made(asked), (std::vector<size_t>{0, 1, 2, 3, 4, 5, 999}));
    EXPECT_EQ(handle.item_height(), 20);

    handle.scroll_to_item(50, ScrollStrategy::Top);
    f.window().refresh();
    f.draw();
    EXPECT_EQ(handle.base().offset().y, -1000);
    EXPECT_EQ(asked.back(), (std::pair<size_t, size_t>{49, 56}));

    handle.scroll_to_item(10, ScrollStrategy::Bottom);
    f.window().refresh();
    f.draw();
    EXPECT_EQ(handle.base().offset().y, -(220 - 100));

    // The wheel towards the user goes on down the list, away from the user back up.
    f.send(ScrollWheelEvent{{10, 10}, {0, -30}, true, {}});
    EXPECT_EQ(handle.base().offset().y, -150);
    f.send(ScrollWheelEvent{{10, 10}, {0, 50}, true, {}});
    EXPECT_EQ(handle.base().offset().y, -100);
}

// A list whose items are lines of 17.4 px, in a view of 100 px that holds
// five of them whole. A notch moves three items, and every move of the
// wheel ends with an item's top at the list's top, whatever the text around
// says a line is; a fine wheel's parts of notches add up to whole items, a
// turn the other way starting afresh; touchpad pixels move as they come,
// and the next notch comes back to an item's edge. A page is the items the
// view holds whole, from the item nearest the top.
TEST(UniformList, ItemsThatAreLinesMoveWholeByTheWheelAndByThePage) {
    constexpr float kItem = 17.4f;
    WindowFixture f;
    UniformListScrollHandle handle;
    f.render([&](Window&, App&) -> AnyElement {
        return div().h(px(100)).child(uniform_list("rows", 1000,
                                                   [&](size_t begin, size_t end, Window&, App&) {
                                                       std::vector<AnyElement> out;
                                                       for (size_t i = begin; i < end; ++i)
                                                           out.push_back(div().h(px(kItem)));
                                                       return out;
                                                   })
                                          .items_are_lines()
                                          .size_full()
                                          .track_scroll(handle));
    });
    auto notch = [&](float notches, bool precise = false) {
        f.send(ScrollWheelEvent{{10, 10}, {0, notches}, precise, {}});
    };
    // Where the top stands, in items; whole ones to a thousandth of a pixel.
    auto top = [&] { return -handle.base().offset().y / kItem; };
    struct Step {
        const char* name;
        std::function<void()> act;
        float top;
    };
    const Step steps[] = {
        {"a notch", [&] { notch(-1); }, 3},
        {"two notches", [&] { notch(-2); }, 9},
        {"a notch back", [&] { notch(1); }, 6},
        {"a half notch", [&] { notch(-0.5f); }, 7},
        {"a notch the other way, the half left behind", [&] { notch(1); }, 4},
        {"a half notch", [&] { notch(-0.5f); }, 5},
        {"another half", [&] { notch(-0.5f); }, 7},
        {"touchpad pixels", [&] { notch(-5, true); }, 7 + 5 / kItem},
        {"a notch from there", [&] { notch(-1); }, 10},
        {"a page on", [&] { handle.scroll_pages(1); }, 15},
        {"two pages back", [&] { handle.scroll_pages(-2); }, 5},
        {"pages back past the start", [&] { handle.scroll_pages(-5); }, 0},
        {"a notch back at the start", [&] { notch(1); }, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.act();
        f.window().refresh();
        f.draw();
        EXPECT_NEAR(top(), s.top, 0.001f / kItem);
    }
}

// Half a million rows of 17.4 px, the list dragged to anywhere in them: each
// row begins where the one above ends, so that snapped to device pixels no
// seam opens between them, however far down the list stands.
TEST(UniformList, RowsFarDownALongListMeetEdgeToEdge) {
    WindowFixture f;
    UniformListScrollHandle handle;
    f.render([&](Window&, App&) -> AnyElement {
        return div().h(px(100)).child(
            uniform_list("rows", 500000,
                         [&](size_t begin, size_t end, Window&, App&) {
                             std::vector<AnyElement> out;
                             for (size_t i = begin; i < end; ++i)
                                 out.push_back(div().h(px(17.4f)).role("row").aria_label(std::to_string(i)));
                             return out;
                         })
                .size_full()
                .track_scroll(handle));
    });
    for (const float offset : {-1234.5f, -539000.3f, -4123456.7f, -8699900.0f}) {
        SCOPED_TRACE(offset);
        handle.base().set_offset({0, offset});
        f.window().refresh();
        f.draw();
        std::vector<std::pair<size_t, Bounds>> rows;
        for (const auto& a : f.window().accessibility()) {
            if (a.role == "row" && a.bounds.bottom() > 0 && a.bounds.top() < 100)
                rows.emplace_back(std::stoul(a.label), a.bounds);
        }
        std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        ASSERT_GE(rows.size(), 5u);
        for (size_t i = 1; i < rows.size(); ++i) {
            ASSERT_EQ(rows[i].first, rows[i - 1].first + 1);
            EXPECT_NEAR(rows[i].second.top(), rows[i - 1].second.bottom(), 1e-3f) << "row " << rows[i].first;
        }
    }
}

TEST(UniformList, AnAutomaticHeightFitsTheItemsAndDrawsOnlyThoseInsideTheClip) {
    WindowFixture f;
    std::vector<std::pair<size_t, size_t>> asked;
    ScrollHandle outer;
    auto rows = [&](size_t count) {
        return uniform_list("rows", count, [&](size_t begin, size_t end, Window&, App&) {
            asked.emplace_back(begin, end);
            std::vector<AnyElement> out;
            for (size_t i = begin; i < end; ++i) out.push_back(div().h(px(20)));
            return out;
        });
    };
    // Three items and a sibling below: the list takes their 60 px.
    Bounds below;
    f.render([&](Window&, App&) -> AnyElement {
        return div().flex_col().child(rows(3)).child(
            canvas([&](Bounds b, Window&, App&) -> std::any { return below = b, std::any(); },
                   [](Bounds, std::any&, Window&, App&) {})
                .h(px(5)));
    });
    EXPECT_EQ(below.top(), 60);
    EXPECT_EQ(asked.back(), (std::pair<size_t, size_t>{1, 3}));

    // A thousand items inside a 100 px scrolling box: the list is 20,000 px tall,
    // but only the rows inside the box are made, also after scrolling it.
    asked.clear();
    f.render([&](Window&, App&) -> AnyElement {
        return div().id("box").h(px(100)).overflow_y_scroll().track_scroll(outer).child(rows(1000));
    });
    EXPECT_EQ(outer.max_offset().height, 20000 - 100);
    EXPECT_EQ(asked.back(), (std::pair<size_t, size_t>{1, 6}));
    outer.set_offset({0, -510});
    f.window().refresh();
    f.draw();
    EXPECT_EQ(asked.back(), (std::pair<size_t, size_t>{24, 32}));
}

}  // namespace
}  // namespace ui
