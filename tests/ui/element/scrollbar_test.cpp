// Scroll areas over their content: the overlay thumb that shows an area
// scrolls, and the element Tab (or an owner asking for it) moves the focus to,
// brought into view once.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/element/scrollbar.h"
#include "ui/element/uniform_list.h"
#include "ui/element/window_focus.h"
#include "window_fixture.h"

namespace ui {
namespace {

using testing::WindowFixture;

const Hsla kText = rgb(0xc0d0e0);

// The thumbs a frame painted: fills in the text colour at the thumb's alpha.
std::vector<Bounds> thumbs(Window& window) {
    const Rgba colour = kText.faded(scrollbar::kThumbAlpha).to_rgba();
    std::vector<Bounds> out;
    for (const auto& e : window.scene().entries()) {
        if (auto* q = std::get_if<Quad>(&e.primitive); q && q->background == colour) out.push_back(q->bounds);
    }
    return out;
}

TEST(Scrollbar, AThumbShowsWhereAnAreaThatOverflowsStands) {
    struct Case {
        std::string name;
        bool list;      // a uniform list, else a scrolling div
        float content;  // px of content in an area 100 px tall at y 20
        float offset;   // scrolled this far
        std::optional<Bounds> thumb;
    };
    // At 16 px a rem: 6 px wide, 3 px from the right edge (x 200), 24 px at least.
    const std::vector<Case> cases = {
        {"content that fits shows none", false, 100, 0, std::nullopt},
        {"a quarter in view at the start", false, 400, 0, Bounds{{191, 20}, {6, 25}}},
        {"a quarter in view at the end", false, 400, -300, Bounds{{191, 95}, {6, 25}}},
        {"a long content keeps the shortest thumb, halfway", false, 10100, -5000, Bounds{{191, 58}, {6, 24}}},
        {"a list a quarter in view, halfway", true, 400, -150, Bounds{{191, 57.5f}, {6, 25}}},
        {"a list that fits shows none", true, 80, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowFixture f;
        ScrollHandle box;
        UniformListScrollHandle rows;
        f.render([&](Window&, App&) -> AnyElement {
            Div area = div();
            area.absolute().top(px(20)).left(px(0)).w(px(200)).h(px(100)).text_color(kText);
            if (c.list) {
                const auto count = static_cast<size_t>(c.content / 20);
                area.child(uniform_list("rows", count,
                                        [](size_t begin, size_t end, Window&, App&) {
                                            std::vector<AnyElement> out;
                                            for (size_t i = begin; i < end; ++i) out.push_back(div().h(px(20)));
                                            return out;
                                        })
                               .size_full()
                               .track_scroll(rows));
            } else {
                area.id("area").flex().flex_col().overflow_y_scroll().track_scroll(box).child(
                    div().h(px(c.content)).flex_shrink_0());
            }
            return div().size_full().relative().child(std::move(area));
        });
        (c.list ? rows.base() : box).set_offset({0, c.offset});
        f.window().refresh();
        f.draw();
        const std::vector<Bounds> painted = thumbs(f.window());
        if (c.thumb) {
            ASSERT_EQ(painted.size(), 1u);
            EXPECT_EQ(painted[0], *c.thumb);
        } else {
            EXPECT_TRUE(painted.empty());
        }
    }
}

// Twenty rows of 20 px, each a tab stop, in an area 100 px tall: Tab walks
// through all of them, and each comes into view as it gets the focus.
TEST(Scrollbar, TabBringsEachRowItFocusesIntoView) {
    struct Case {
        std::string name;
        std::function<AnyElement(std::vector<FocusHandle>&, ScrollHandle&)> area;
    };
    auto row = [](std::vector<FocusHandle>& stops, size_t i) {
        return std::move(
            div().h(px(20)).flex_shrink_0().track_focus(stops[i]).role("row").aria_label(std::to_string(i)));
    };
    auto list = [row](std::vector<FocusHandle>& stops, size_t count) {
        return uniform_list("rows", count, [&stops, row](size_t begin, size_t end, Window&, App&) {
            std::vector<AnyElement> out;
            for (size_t i = begin; i < end; ++i) out.push_back(row(stops, i));
            return out;
        });
    };
    const std::vector<Case> cases = {
        {"divs in a scrolling div",
         [row](std::vector<FocusHandle>& stops, ScrollHandle& box) -> AnyElement {
             Div area = div();
             area.id("area").h(px(100)).flex().flex_col().overflow_y_scroll().track_scroll(box);
             for (size_t i = 0; i < stops.size(); ++i) area.child(row(stops, i));
             return area;
         }},
        {"a list that scrolls itself",
         [list](std::vector<FocusHandle>& stops, ScrollHandle&) -> AnyElement {
             return div().h(px(100)).child(list(stops, stops.size()).size_full());
         }},
        {"two lists as tall as their rows in a scrolling div",
         [list](std::vector<FocusHandle>& stops, ScrollHandle& box) -> AnyElement {
             // The second list lies wholly below the area at first.
             return div()
                 .id("area")
                 .h(px(100))
                 .overflow_y_scroll()
                 .track_scroll(box)
                 .child(list(stops, 10))
                 .child(uniform_list("more", 10, [&stops](size_t begin, size_t end, Window&, App&) {
                     std::vector<AnyElement> out;
                     for (size_t i = begin; i < end; ++i)
                         out.push_back(
                             div().h(px(20)).track_focus(stops[10 + i]).role("row").aria_label(std::to_string(10 + i)));
                     return out;
                 }));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowFixture f;
        std::vector<FocusHandle> stops;
        for (int i = 0; i < 20; ++i) stops.push_back(FocusHandle().tab_stop(true));
        ScrollHandle box;
        f.render([&](Window&, App&) -> AnyElement { return c.area(stops, box); });
        auto settle = [&] {
            for (int i = 0; i < 4 && f.window().needs_draw(); ++i) f.draw();
        };
        auto row_bounds = [&](size_t i) -> std::optional<Bounds> {
            for (const auto& a : f.window().accessibility()) {
                if (a.role == "row" && a.label == std::to_string(i)) return a.bounds;
            }
            return std::nullopt;
        };
        for (size_t i = 0; i < stops.size(); ++i) {
            SCOPED_TRACE(i);
            f.window().focus_order().focus_next();
            settle();
            ASSERT_EQ(f.window().focus_order().focused_id(), stops[i].id()) << "Tab did not reach the row";
            const std::optional<Bounds> at = row_bounds(i);
            ASSERT_TRUE(at);
            EXPECT_GE(at->top(), 0);
            EXPECT_LE(at->bottom(), 100);
        }
    }
}

// Shift-Tab from a field after a list standing at its top comes to the list's
// last row, not the last one built near the view, and walks back from there;
// Tab from a field before the list, scrolled to its end, comes to its first.
TEST(Scrollbar, TabIntoAListFromEitherSideComesToItsNearEnd) {
    WindowFixture f;
    std::vector<FocusHandle> stops;
    for (int i = 0; i < 20; ++i) stops.push_back(FocusHandle().tab_stop(true));
    FocusHandle before = FocusHandle().tab_stop(true), after = FocusHandle().tab_stop(true);
    f.render([&](Window&, App&) -> AnyElement {
        return div()
            .size_full()
            .flex()
            .flex_col()
            .child(div().h(px(20)).track_focus(before))
            .child(div().h(px(100)).child(
                uniform_list("rows", stops.size(),
                             [&stops](size_t begin, size_t end, Window&, App&) {
                                 std::vector<AnyElement> out;
                                 for (size_t i = begin; i < end; ++i)
                                     out.push_back(div().h(px(20)).track_focus(stops[i]).role("row").aria_label(
                                         std::to_string(i)));
                                 return out;
                             })
                    .size_full()))
            .child(div().h(px(20)).track_focus(after));
    });
    auto settle = [&] {
        for (int i = 0; i < 4 && f.window().needs_draw(); ++i) f.draw();
    };
    auto in_view = [&](size_t i) {
        for (const auto& a : f.window().accessibility()) {
            if (a.role == "row" && a.label == std::to_string(i))
                return a.bounds.top() >= 20 && a.bounds.bottom() <= 120;
        }
        return false;
    };
    after.focus(f.window());
    settle();
    for (size_t i = stops.size(); i-- > 0;) {
        SCOPED_TRACE(i);
        f.window().focus_order().focus_prev();
        settle();
        ASSERT_EQ(f.window().focus_order().focused_id(), stops[i].id());
        EXPECT_TRUE(in_view(i));
    }
    // Back at the end of the list, then into it again from the field before it.
    after.focus(f.window());
    f.window().focus_order().focus_prev();
    settle();
    ASSERT_TRUE(in_view(19));
    before.focus(f.window());
    f.window().focus_order().focus_next();
    settle();
    ASSERT_EQ(f.window().focus_order().focused_id(), stops[0].id());
    EXPECT_TRUE(in_view(0));
}

// Once in view, the focused row may be scrolled away: the area does not pull it back.
TEST(Scrollbar, AFocusedRowScrolledAwayStaysAway) {
    WindowFixture f;
    std::vector<FocusHandle> stops;
    for (int i = 0; i < 20; ++i) stops.push_back(FocusHandle().tab_stop(true));
    ScrollHandle box;
    f.render([&](Window&, App&) -> AnyElement {
        Div area = div();
        area.id("area").h(px(100)).flex().flex_col().overflow_y_scroll().track_scroll(box);
        for (size_t i = 0; i < stops.size(); ++i) area.child(div().h(px(20)).flex_shrink_0().track_focus(stops[i]));
        return div().size_full().child(std::move(area));
    });
    for (int i = 0; i < 8; ++i) {
        f.window().focus_order().focus_next();
        for (int k = 0; k < 4 && f.window().needs_draw(); ++k) f.draw();
    }
    EXPECT_EQ(box.offset().y, -(8 * 20 - 100));
    f.send(ScrollWheelEvent{{50, 50}, {0, 200}, true, {}});
    for (int k = 0; k < 4; ++k) {
        f.window().refresh();
        f.draw();
    }
    EXPECT_EQ(box.offset().y, 0);
    EXPECT_EQ(f.window().focus_order().focused_id(), stops[7].id());
}

// Focus that an owner moves by itself stays where the area stands, unless the
// owner asks for it to come into view, as Tab brings it.
TEST(Scrollbar, FocusMovedIntoViewByItsOwnerComesIntoViewAsAfterTab) {
    WindowFixture f;
    std::vector<FocusHandle> stops;
    for (int i = 0; i < 20; ++i) stops.push_back(FocusHandle().tab_stop(true));
    ScrollHandle box;
    f.render([&](Window&, App&) -> AnyElement {
        Div area = div();
        area.id("area").h(px(100)).flex().flex_col().overflow_y_scroll().track_scroll(box);
        for (size_t i = 0; i < stops.size(); ++i) area.child(div().h(px(20)).flex_shrink_0().track_focus(stops[i]));
        return div().size_full().child(std::move(area));
    });
    auto settle = [&] {
        for (int k = 0; k < 4 && f.window().needs_draw(); ++k) f.draw();
    };
    f.window().focus_order().focus(stops[12]);
    settle();
    EXPECT_EQ(box.offset().y, 0);
    f.window().focus_order().focus_into_view(stops[12]);
    settle();
    EXPECT_EQ(box.offset().y, -(13 * 20 - 100));
    f.window().focus_order().focus_into_view(stops[2]);
    settle();
    EXPECT_EQ(f.window().focus_order().focused_id(), stops[2].id());
    EXPECT_EQ(box.offset().y, -(2 * 20));
}

}  // namespace
}  // namespace ui
