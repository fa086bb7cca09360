/*
 * Checks the paint order of raised layers and the entry animation of tooltips. Marker boxes append
 * their names to a shared list as they paint, so the list is the drawing order from bottom to top.
 * The tooltip test moves the test clock by hand and draws after each step, since the progress is
 * only read while the element is being built.
 */
#include <gtest/gtest.h>

#include "components/kit/kit_fixture.h"
#include "components/primitives/layer.h"
#include "components/primitives/tooltip.h"
#include "ui/element/canvas.h"
#include "ui/element/text.h"

namespace nuvo_component::primitives {
namespace {

// A box that records the order in which boxes paint.
ui::AnyElement marker(std::vector<std::string>& order, std::string name, ui::Bounds* at = nullptr) {
    // The first callback receives the laid-out box, the second runs at paint. The name is copied
    // into the paint callback, but the list and the optional bounds belong to the caller and must
    // outlive the render.
    return ui::canvas(
               [at](ui::Bounds b, ui::Window&, ui::App&) -> std::any {
                   if (at) *at = b;
                   return {};
               },
               [&order, name](ui::Bounds, std::any&, ui::Window&, ui::App&) { order.push_back(name); })
        .size(ui::px(20));
}

TEST(Layers, RaisedElementsDrawAboveByPriority) {
    testing::KitFixture f;
    std::vector<std::string> order;
    f.render([&](ui::Window&, ui::App&) -> ui::AnyElement {
        return ui::div()
            .child(layer::raise("high", marker(order, "high")).priority(1))
            .child(layer::raise("low", marker(order, "low")))
            .child(marker(order, "content"));
    });
    // The tree order is high, low, content, so the expected list holds only if raising postpones
    // painting and the priority then sorts what was raised.
    EXPECT_EQ(order, (std::vector<std::string>{"content", "low", "high"}));
}

TEST(Layers, APopupRaisedInsideADialogIsPartOfTheDialogsLayer) {
    testing::KitFixture f;
    std::vector<std::string> order;
    ui::Bounds after_popup;
    // If popups were ranked against the whole window, popup-a, which sets no priority, would paint
    // before the dialog's own content of priority 1.
    f.render([&](ui::Window&, ui::App&) -> ui::AnyElement {
        return ui::div()
            .child(layer::raise("dialog", ui::div()
                                              .flex_col()
                                              .child(layer::raise("popup-b", marker(order, "popup-b")).priority(1))
                                              .child(layer::raise("popup-a", marker(order, "popup-a")))
                                              .child(marker(order, "dialog", &after_popup)))
                       .priority(1))
            .child(layer::raise("other", marker(order, "other")).priority(0))
            .child(marker(order, "content"));
    });
    // The popups take no room where they were raised, and draw above the
    // dialog's content by priority whatever their tree order.
    EXPECT_FLOAT_EQ(after_popup.origin.y, 0);
    EXPECT_EQ(order, (std::vector<std::string>{"content", "other", "dialog", "popup-a", "popup-b"}));
}

TEST(Tooltip, FadesInAndRisesIntoPlace) {
    testing::KitFixture f;
    auto build = tooltip::Tooltip::text("Close");
    float progress = -1;
    f.render([&](ui::Window& w, ui::App& app) -> ui::AnyElement {
        progress = ui::animation_progress(w, app, "tooltip-in", tooltip::entry_animation(app));
        return ui::div();
    });
    EXPECT_FLOAT_EQ(progress, 0);
    f.test_app().advance_clock(std::chrono::milliseconds(60));
    f.draw();
    // 60 ms is half of the animation, and 1 - (1 - 0.5)^3 = 0.875.
    EXPECT_FLOAT_EQ(progress, 1 - 0.125f);  // ease-out cubic at t = 0.5
    f.test_app().advance_clock(std::chrono::milliseconds(60));
    f.draw();
    EXPECT_FLOAT_EQ(progress, 1);
    // Half way in, the opacity equals the progress and 2 px of top margin still hold the card away
    // from its final place.
    ui::Div card = tooltip::surface_at(ui::text("x"), 0.5f, f.app());
    EXPECT_FLOAT_EQ(card.style().opacity, 0.5f);
    EXPECT_EQ(card.style().layout.margin.top, ui::px(2));
    EXPECT_EQ(card.style().layout.max_width, ui::rems(16));
    EXPECT_EQ(card.style().box_shadows.size(), 2u);
    EXPECT_FLOAT_EQ(card.style().box_shadows[1].blur_radius, 16);  // light mode
}

}  // namespace
}  // namespace nuvo_component::primitives
