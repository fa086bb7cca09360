// Scroll areas over their content: the overlay thumb that shows an area
// scrolls, and the element Tab (or an owner asking for it) moves the focus to,
// brought into view once.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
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

// The thumbs a frame painted: fills in the text colour at the thumb's alpha
// (`alpha`: the faint one at rest, the brighter one hovered or held).
std::vector<Bounds> thumbs(Window& window, float alpha = scrollbar::kThumbAlpha) {
    const Rgba colour = kText.faded(alpha).to_rgba();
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

// An area 100 px tall at y 20 and 200 px wide, its thumb 6 px wide at x 191
// (16 px a rem): a scrolling div of `content` px, or a uniform list of rows of
// 20 px. Each row is pressable and tells what reached it.
struct DragArea {
    bool list = false;
    size_t rows = 0;
    ScrollHandle box;
    UniformListScrollHandle list_handle;
    std::vector<std::string> heard;

    ScrollHandle& handle() { return list ? list_handle.base() : box; }
    float max() { return handle().max_offset().height; }
    AnyElement row(size_t i) {
        return div()
            .id(ElementId(static_cast<int64_t>(i)))
            .h(px(20))
            .w_full()
            .flex_shrink_0()
            .on_any_mouse_down(
                [this, i](const MouseDownEvent&, Window&, App&) { heard.push_back("down " + std::to_string(i)); })
            .on_click([this, i](const ClickEvent&, Window&, App&) { heard.push_back("click " + std::to_string(i)); })
            // As a text selection follows the pointer: every move with the button held.
            .on_mouse_move([this](const MouseMoveEvent& e, Bounds, Window&, App&) {
                if (e.pressed_button == MouseButton::Left) heard.push_back("drag");
            });
    }
    AnyElement render() {
        Div area = div();
        area.absolute().top(px(20)).left(px(0)).w(px(200)).h(px(100)).text_color(kText);
        if (list) {
            area.child(uniform_list("rows", rows,
                                    [this](size_t begin, size_t end, Window&, App&) {
                                        std::vector<AnyElement> out;
                                        for (size_t i = begin; i < end; ++i) out.push_back(row(i));
                                        return out;
                                    })
                           .size_full()
                           .track_scroll(list_handle));
        } else {
            area.id("area").flex().flex_col().overflow_y_scroll().track_scroll(box);
            for (size_t i = 0; i < rows; ++i) area.child(row(i));
        }
        return div().size_full().relative().child(std::move(area));
    }
};

// The thumb follows the pointer from where it was taken: 24 px long (the
// shortest) on a track of 100, so 76 px of travel span the whole content,
// whether a div of 50 rows or a list of a hundred thousand.
TEST(Scrollbar, DraggingTheThumbMovesTheContentWithIt) {
    struct Case {
        std::string name;
        bool list;
        size_t rows;
    };
    const std::vector<Case> cases = {
        {"a scrolling div", false, 50},
        {"a long uniform list", true, 100000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowFixture f;
        DragArea a{.list = c.list, .rows = c.rows};
        f.render([&](Window&, App&) -> AnyElement { return a.render(); });
        const float max = static_cast<float>(c.rows) * 20 - 100;
        ASSERT_EQ(a.max(), max);
        ASSERT_EQ(thumbs(f.window()), (std::vector<Bounds>{{{191, 20}, {6, 24}}}));

        // Taken 12 px below its top.
        f.down({194, 32});
        f.move({194, 70}, MouseButton::Left);
        EXPECT_NEAR(a.handle().offset().y, -max / 2, max * 1e-5f) << "half the travel is half the content";
        EXPECT_EQ(thumbs(f.window(), scrollbar::kHoveredThumbAlpha), (std::vector<Bounds>{{{191, 58}, {6, 24}}}))
            << "the thumb stays under the pointer";
        f.move({194, 400}, MouseButton::Left);
        EXPECT_EQ(a.handle().offset().y, -max) << "past the track's end, the end";
        // Off the thumb sideways it is still held, and bright.
        f.move({60, 20 + 12 + 38}, MouseButton::Left);
        EXPECT_NEAR(a.handle().offset().y, -max / 2, max * 1e-5f);
        EXPECT_EQ(thumbs(f.window(), scrollbar::kHoveredThumbAlpha).size(), 1u);
        f.move({60, -100}, MouseButton::Left);
        EXPECT_EQ(a.handle().offset().y, 0) << "past the track's start, the start";
        f.move({60, 20 + 12 + 76}, MouseButton::Left);
        EXPECT_EQ(a.handle().offset().y, -max);
        f.up({60, 108});
        EXPECT_EQ(thumbs(f.window()), (std::vector<Bounds>{{{191, 96}, {6, 24}}})) << "let go, it rests";
        EXPECT_TRUE(a.heard.empty()) << ::testing::PrintToString(a.heard);
        // Moves after the release are the content's again.
        f.move({60, 40}, MouseButton::Left);
        EXPECT_EQ(a.handle().offset().y, -max);
        EXPECT_FALSE(a.heard.empty());
    }
}

// The press on the thumb, the drag and the release are the thumb's: the rows
// beneath hear none of them, and the focus stays where it was. The wheel over
// the thumb still scrolls, and a press on the track beside the thumb is the
// content's, as in the terminal.
TEST(Scrollbar, ThePointerOnTheThumbReachesNothingBeneath) {
    for (const bool list : {false, true}) {
        SCOPED_TRACE(list ? "a uniform list" : "a scrolling div");
        WindowFixture f;
        DragArea a{.list = list, .rows = 50};
        f.render([&](Window&, App&) -> AnyElement { return a.render(); });
        f.down({194, 30});
        f.move({194, 60}, MouseButton::Left);
        f.move({100, 70}, MouseButton::Left);
        f.up({100, 70});
        EXPECT_TRUE(a.heard.empty()) << ::testing::PrintToString(a.heard);
        EXPECT_LT(a.handle().offset().y, 0);

        const float before = a.handle().offset().y;
        const std::vector<Bounds> painted = thumbs(f.window());
        ASSERT_EQ(painted.size(), 1u);
        const Bounds* at = &painted[0];
        f.send(ScrollWheelEvent{at->center(), {0, 20}, true, {}});
        EXPECT_EQ(a.handle().offset().y, before + 20) << "the wheel over the thumb";

        a.heard.clear();
        f.click({199, at->bottom() + 10});
        EXPECT_EQ(a.heard.size(), 2u) << "the track beside the thumb: " << ::testing::PrintToString(a.heard);
        EXPECT_EQ(a.handle().offset().y, before + 20) << "no paging";
    }
}

// A list that loads more as its end is built (the rows far from the view are
// not): dragged to its end, it asks for one page, and the page that comes in
// leaves the view where it was, the thumb now above the pointer; the next move
// goes on to the new end and asks for the next page. The history is not loaded
// all at once.
TEST(Scrollbar, DraggingToTheEndOfAListThatLoadsMoreLoadsAPageAtATime) {
    WindowFixture f;
    UniformListScrollHandle rows;
    size_t count = 100;
    int asked = 0;
    bool loading = false;
    f.render([&](Window&, App&) -> AnyElement {
        return div().size_full().relative().child(
            div().absolute().top(px(20)).w(px(200)).h(px(100)).text_color(kText).child(
                uniform_list("commits", count,
                             [&](size_t begin, size_t end, Window&, App&) {
                                 if (!loading && end + 5 >= count) {
                                     loading = true;
                                     ++asked;
                                 }
                                 std::vector<AnyElement> out;
                                 for (size_t i = begin; i < end; ++i) out.push_back(div().h(px(20)));
                                 return out;
                             })
                    .only_near_the_view()
                    .size_full()
                    .track_scroll(rows)));
    });
    auto page_arrives = [&] {
        count += 100;
        loading = false;
        f.window().refresh();
        f.draw();
    };
    ASSERT_EQ(asked, 0);
    f.down({194, 30});
    f.move({194, 200}, MouseButton::Left);
    f.draw();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(rows.base().offset().y, -(100 * 20 - 100));
    page_arrives();
    EXPECT_EQ(rows.base().offset().y, -(100 * 20 - 100)) << "the view stays where the pointer left it";
    EXPECT_EQ(asked, 1);
    f.move({194, 201}, MouseButton::Left);
    f.draw();
    EXPECT_EQ(rows.base().offset().y, -(200 * 20 - 100));
    EXPECT_EQ(asked, 2);
    f.up({194, 201});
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
