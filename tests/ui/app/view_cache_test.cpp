// Cached views: a view that did not change keeps its elements and layout from
// frame to frame, is painted again as it was, and still takes input; one that
// changed, or whose place changed, is rendered and laid out again.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "ui/app/app.h"
#include "ui/app/view.h"
#include "ui/app/windows.h"
#include "ui/element/animation.h"
#include "ui/element/canvas.h"
#include "ui/element/div.h"
#include "ui/element/uniform_list.h"
#include "ui/element/window_fixture.h"
#include "ui/element/window_focus.h"
#include "ui/element/window_keys.h"
#include "ui/element/window_tooltip.h"

namespace ui {
namespace {

using testing::WindowFixture;

// How often a view rendered and how often its content was measured (laid out).
struct Counts {
    int renders = 0;
    int measures = 0;
};

// A model a panel reads while rendering, without observing it.
struct Model {
    float height = 10;
};

// A panel: a measured leaf (counting layouts) whose height comes from the
// panel's own `height` or, when it has one, from a model it reads.
struct Panel {
    Counts* counts = nullptr;
    Hsla colour;
    float height = 10;
    std::optional<Entity<Model>> model;
    AnyElement render(Window&, Context<Panel>& cx) {
        ++counts->renders;
        const float h = model ? model->read(cx).height : height;
        Counts* c = counts;
        const Hsla fill = colour;
        return div().size_full().child(Measured(
                                           [c, h](KnownSize, AvailableSize) {
                                               ++c->measures;
                                               return Size{50, h};
                                           },
                                           [fill](Bounds b, Window& w, App&) { w.scene().fill(b, fill.to_rgba()); })
                                           .w(px(50)));
    }
};

const Hsla kLeft = rgb(0x102030), kRight = rgb(0x405060);

LayoutStyle fixed_width(float w) {
    LayoutStyle s;
    s.width = px(w);
    s.height = full();
    return s;
}

LayoutStyle grow() {
    LayoutStyle s;
    s.flex_grow = 1;
    s.height = full();
    return s;
}

// Two cached panels side by side: a left one of a width the test sets, and a
// right one that takes the rest.
struct Pair {
    WindowFixture f;
    Counts left_counts, right_counts;
    Entity<Panel> left, right;
    float left_width = 100;
    std::optional<Entity<Model>> model;

    explicit Pair(bool right_reads_model = false) {
        if (right_reads_model) model = f.app().new_entity<Model>([](Context<Model>&) { return Model{}; });
        left = f.app().new_entity<Panel>([&](Context<Panel>&) { return Panel{&left_counts, kLeft, 10, std::nullopt}; });
        right = f.app().new_entity<Panel>([&](Context<Panel>&) { return Panel{&right_counts, kRight, 10, model}; });
        f.render([this](Window&, App&) -> AnyElement {
            return div()
                .flex()
                .size_full()
                .child(view(left).cached(fixed_width(left_width)))
                .child(view(right).cached(grow()));
        });
    }
    void set_height(const Entity<Panel>& panel, float h) {
        panel.update(f.app(), [h](Panel& p, Context<Panel>& cx) {
            p.height = h;
            cx.notify();
        });
        f.test_app().run_until_parked();
    }
    // The fills painted in `colour`.
    std::vector<Bounds> painted(Hsla colour) {
        std::vector<Bounds> out;
        for (const auto& e : f.window().scene().entries()) {
            if (auto* q = std::get_if<Quad>(&e.primitive); q && q->background == colour.to_rgba())
                out.push_back(q->bounds);
        }
        return out;
    }
};

TEST(CachedViews, ANotifiedViewRendersAgainAndItsUntouchedSiblingIsPaintedAsItWas) {
    Pair p;
    EXPECT_EQ(p.left_counts.renders, 1);
    EXPECT_EQ(p.right_counts.renders, 1);
    const int right_measures = p.right_counts.measures;

    p.set_height(p.left, 30);
    ASSERT_TRUE(p.f.window().needs_draw());
    p.f.draw();
    EXPECT_EQ(p.left_counts.renders, 2);
    EXPECT_EQ(p.painted(kLeft), (std::vector<Bounds>{{{0, 0}, {50, 30}}}));
    // The sibling was neither rendered nor laid out, and is still painted.
    EXPECT_EQ(p.right_counts.renders, 1);
    EXPECT_EQ(p.right_counts.measures, right_measures);
    EXPECT_EQ(p.painted(kRight), (std::vector<Bounds>{{{100, 0}, {50, 10}}}));

    // A frame for an entity neither panel depends on keeps both.
    p.f.window().refresh_view(0);
    p.f.draw();
    EXPECT_EQ(p.left_counts.renders, 2);
    EXPECT_EQ(p.right_counts.renders, 1);
    EXPECT_EQ(p.painted(kLeft), (std::vector<Bounds>{{{0, 0}, {50, 30}}}));
    EXPECT_EQ(p.painted(kRight), (std::vector<Bounds>{{{100, 0}, {50, 10}}}));
    // The window counts the layouts of each view as the views do.
    EXPECT_EQ(p.f.window().cached_view_layouts(p.left.id().value), 2u);
    EXPECT_EQ(p.f.window().cached_view_layouts(p.right.id().value), 1u);
    EXPECT_EQ(p.f.window().cached_view_layouts(0), 0u);
}

TEST(CachedViews, AViewWhoseBoundsChangedIsLaidOutAgain) {
    Pair p;
    const int right_measures = p.right_counts.measures;
    // The root lays the left panel out wider; the right one moves over.
    p.left_width = 160;
    p.f.window().refresh_view(0);
    p.f.draw();
    EXPECT_GT(p.right_counts.measures, right_measures);
    EXPECT_EQ(p.painted(kRight), (std::vector<Bounds>{{{160, 0}, {50, 10}}}));
}

TEST(CachedViews, AViewRendersAgainWhenAnEntityItReadNotifies) {
    Pair p(true);
    EXPECT_EQ(p.painted(kRight), (std::vector<Bounds>{{{100, 0}, {50, 10}}}));
    p.model->update(p.f.app(), [](Model& m, Context<Model>& cx) {
        m.height = 40;
        cx.notify();
    });
    p.f.test_app().run_until_parked();
    ASSERT_TRUE(p.f.window().needs_draw());
    p.f.draw();
    EXPECT_EQ(p.right_counts.renders, 2);
    EXPECT_EQ(p.left_counts.renders, 1);
    EXPECT_EQ(p.painted(kRight), (std::vector<Bounds>{{{100, 0}, {50, 40}}}));
}

// A text field's model, which views show without observing it by hand: each
// edit notifies, as a text input does.
struct Field {
    std::string text;
};

const Hsla kField = rgb(0x607080);

// What a view shows of the field: a bar 10 px wider for each character.
AnyElement bar(const Entity<Field>& field, App& app) {
    return div().w(px(10.0f * static_cast<float>(field.read(app).text.size()) + 10)).h(px(10)).bg(kField);
}

struct FieldInRender {
    Entity<Field> field;
    AnyElement render(Window&, Context<FieldInRender>& cx) { return div().size_full().child(bar(field, cx.app())); }
};

// The field shown in the rows of a list, which the list makes at prepaint.
struct FieldInRows {
    Entity<Field> field;
    AnyElement render(Window&, Context<FieldInRows>&) {
        Entity<Field> f = field;
        return div().size_full().child(uniform_list("rows", 2, [f](size_t begin, size_t end, Window&, App& app) {
                                           std::vector<AnyElement> out;
                                           for (size_t i = begin; i < end; ++i)
                                               out.push_back(div().h(px(20)).child(bar(f, app)));
                                           return out;
                                       }).size_full());
    }
};

TEST(CachedViews, EveryEditOfAFieldAViewShowsDrawsItAgain) {
    struct Case {
        std::string name;
        std::function<void(WindowFixture&, const Entity<Field>&)> show;
    };
    const std::vector<Case> cases = {
        {"the render of a window's root view reads it",
         [](WindowFixture& f, const Entity<Field>& field) {
             set_root_view(f.window(), f.app().new_entity<FieldInRender>(
                                           [&](Context<FieldInRender>&) { return FieldInRender{field}; }));
         }},
        {"the render of a cached view reads it",
         [](WindowFixture& f, const Entity<Field>& field) {
             auto v = f.app().new_entity<FieldInRender>([&](Context<FieldInRender>&) { return FieldInRender{field}; });
             f.window().set_root([v](Window&, App&) -> AnyElement {
                 return div().size_full().child(view(v).cached(fixed_width(200)));
             });
         }},
        {"the rows of a list in a cached view read it",
         [](WindowFixture& f, const Entity<Field>& field) {
             auto v = f.app().new_entity<FieldInRows>([&](Context<FieldInRows>&) { return FieldInRows{field}; });
             f.window().set_root([v](Window&, App&) -> AnyElement {
                 return div().size_full().child(view(v).cached(fixed_width(200)));
             });
         }},
        {"the rows of a list in a window's root view read them",
         [](WindowFixture& f, const Entity<Field>& field) {
             set_root_view(f.window(),
                           f.app().new_entity<FieldInRows>([&](Context<FieldInRows>&) { return FieldInRows{field}; }));
         }},
        {"the rows of a list in a cached root view read them",
         [](WindowFixture& f, const Entity<Field>& field) {
             set_cached_root_view(f.window(), f.app().new_entity<FieldInRows>(
                                                  [&](Context<FieldInRows>&) { return FieldInRows{field}; }));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowFixture f;
        auto field = f.app().new_entity<Field>([](Context<Field>&) { return Field{}; });
        c.show(f, field);
        f.draw();
        for (const std::string typed : {"s", "se", "ses", "se"}) {
            SCOPED_TRACE(typed);
            field.update(f.app(), [&](Field& x, Context<Field>& cx) {
                x.text = typed;
                cx.notify();
            });
            f.test_app().run_until_parked();
            EXPECT_TRUE(f.window().needs_draw()) << "the edit asked for no frame";
            f.draw();
            const float width = 10.0f * static_cast<float>(typed.size()) + 10;
            bool shown = false;
            for (const auto& e : f.window().scene().entries()) {
                if (auto* q = std::get_if<Quad>(&e.primitive); q && q->background == kField.to_rgba())
                    shown = q->bounds.size.width == width;
            }
            EXPECT_TRUE(shown) << "the frame does not show the edit";
        }
    }
}

// A panel of a thousand rows of 20 px in a scrolling box of 100 px, which
// counts the rows it makes.
struct RowsPanel {
    std::vector<std::pair<size_t, size_t>>* asked = nullptr;
    ScrollHandle* box = nullptr;
    AnyElement render(Window&, Context<RowsPanel>&) {
        auto* a = asked;
        return div().id("box").h(px(100)).overflow_y_scroll().track_scroll(*box).child(
            uniform_list("rows", 1000, [a](size_t begin, size_t end, Window&, App&) {
                a->emplace_back(begin, end);
                std::vector<AnyElement> out;
                for (size_t i = begin; i < end; ++i) out.push_back(div().h(px(20)).bg(kLeft));
                return out;
            }));
    }
};

TEST(CachedViews, AKeptViewKeepsTheRowsItsUniformListMade) {
    WindowFixture f;
    std::vector<std::pair<size_t, size_t>> asked;
    ScrollHandle box;
    Counts counts;
    auto rows = f.app().new_entity<RowsPanel>([&](Context<RowsPanel>&) { return RowsPanel{&asked, &box}; });
    auto other = f.app().new_entity<Panel>([&](Context<Panel>&) { return Panel{&counts, kRight, 10, std::nullopt}; });
    f.render([&](Window&, App&) -> AnyElement {
        return div().flex().size_full().child(view(rows).cached(fixed_width(100))).child(view(other).cached(grow()));
    });
    auto painted_rows = [&] {
        std::vector<Bounds> out;
        for (const auto& e : f.window().scene().entries()) {
            if (auto* q = std::get_if<Quad>(&e.primitive); q && q->background == kLeft.to_rgba())
                out.push_back(q->bounds);
        }
        return out;
    };
    ASSERT_FALSE(asked.empty());
    const std::vector<Bounds> shown = painted_rows();
    ASSERT_EQ(shown.size(), 5u);
    const uint64_t layouts = f.window().cached_view_layouts(rows.id().value);

    // Frames for the sibling: the panel of rows is kept, rows and all, and
    // painted as it was.
    for (int i = 0; i < 3; ++i) {
        asked.clear();
        other.update(f.app(), [](Panel& p, Context<Panel>& cx) {
            p.height += 1;
            cx.notify();
        });
        f.test_app().run_until_parked();
        f.draw();
        EXPECT_TRUE(asked.empty()) << "frame " << i;
        EXPECT_EQ(painted_rows(), shown) << "frame " << i;
        EXPECT_EQ(f.window().cached_view_layouts(rows.id().value), layouts) << "frame " << i;
    }

    // Scrolled, the box shows other rows: they are made.
    box.set_offset({0, -510});
    f.window().refresh();
    f.draw();
    ASSERT_FALSE(asked.empty());
    // Rows 25 to 30 show; 24 and 31 wait at the ends for Tab.
    EXPECT_EQ(asked.back(), (std::pair<size_t, size_t>{24, 32}));
    EXPECT_EQ(painted_rows().size(), 6u);
    EXPECT_EQ(painted_rows().front().top(), 25 * 20 - 510);

    // The panel notified: it renders again, and makes its rows again.
    asked.clear();
    rows.update(f.app(), [](RowsPanel&, Context<RowsPanel>& cx) { cx.notify(); });
    f.test_app().run_until_parked();
    f.draw();
    EXPECT_FALSE(asked.empty());
    EXPECT_EQ(painted_rows().size(), 6u);
}

struct CacheTheme {
    int generation = 0;
};

TEST(CachedViews, WindowWideChangesLayEveryCachedViewOutAgain) {
    Pair p;
    struct Case {
        std::string name;
        std::function<void(Pair&)> change;
    };
    const std::vector<Case> cases = {
        {"a frame asked for by anything but a notify", [](Pair& q) { q.f.window().refresh(); }},
        {"a resize",
         [](Pair& q) {
             q.f.window().resize({400, 300}, 2);
         }},
        {"a global set", [](Pair& q) { q.f.app().set_global(CacheTheme{1}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int left = p.left_counts.renders, right = p.right_counts.renders;
        c.change(p);
        p.f.test_app().run_until_parked();
        p.f.window().refresh_view(0);
        p.f.draw();
        EXPECT_EQ(p.left_counts.renders, left + 1);
        EXPECT_EQ(p.right_counts.renders, right + 1);
        // And the frame after that reuses them again.
        p.f.window().refresh_view(0);
        p.f.draw();
        EXPECT_EQ(p.left_counts.renders, left + 1);
        EXPECT_EQ(p.right_counts.renders, right + 1);
    }
}

// A panel of interactive parts: a clickable, focusable box that takes keys,
// an id-less box with a hover style, and a box with a tooltip.
struct Controls {
    int* renders = nullptr;
    int* clicks = nullptr;
    std::vector<std::string>* keys = nullptr;
    FocusHandle focus;
    AnyElement render(Window&, Context<Controls>&) {
        ++*renders;
        int* c = clicks;
        std::vector<std::string>* k = keys;
        return div()
            .size_full()
            .child(div()
                       .id("button")
                       .absolute()
                       .left(px(0))
                       .top(px(0))
                       .size(px(20))
                       .track_focus(focus)
                       .on_click([c](const ClickEvent&, Window&, App&) { ++*c; })
                       .on_key_down([k](const KeyDownEvent& e, Window&, App&) { k->push_back(e.keystroke.key); }))
            .child(
                div().absolute().left(px(0)).top(px(40)).size(px(20)).bg(rgb(0x111111)).hover([](StyleRefinement& s) {
                    s.bg(rgb(0x222222));
                }))
            .child(div().id("tipped").absolute().left(px(0)).top(px(80)).size(px(20)).tooltip(
                [](Window&, App&) -> AnyElement { return div().w(px(30)).h(px(8)).bg(rgb(0x333333)); }));
    }
};

struct ControlsWindow {
    WindowFixture f;
    Counts left_counts;
    int renders = 0, clicks = 0;
    std::vector<std::string> keys;
    Entity<Panel> left;
    Entity<Controls> controls;
    ControlsWindow() {
        left = f.app().new_entity<Panel>([&](Context<Panel>&) { return Panel{&left_counts, kLeft, 10, std::nullopt}; });
        controls = f.app().new_entity<Controls>([&](Context<Controls>&) {
            return Controls{&renders, &clicks, &keys, FocusHandle()};
        });
        f.render([this](Window&, App&) -> AnyElement {
            return div()
                .flex()
                .size_full()
                .child(view(left).cached(fixed_width(100)))
                .child(view(controls).cached(grow()));
        });
    }
    // A frame caused by the other view only: the controls are reused.
    void notify_other() {
        left.update(f.app(), [](Panel& p, Context<Panel>& cx) {
            p.height += 1;
            cx.notify();
        });
        f.test_app().run_until_parked();
        const int before = renders;
        f.draw();
        EXPECT_EQ(renders, before) << "the controls were rendered again";
    }
    bool painted(Hsla colour) {
        for (const auto& e : f.window().scene().entries()) {
            if (auto* q = std::get_if<Quad>(&e.primitive); q && q->background == colour.to_rgba()) return true;
        }
        return false;
    }
};

// A view whose content moves: an animation runs in it for as long as it shows.
struct Moving {
    Counts* counts = nullptr;
    AnyElement render(Window&, Context<Moving>&) {
        ++counts->renders;
        return AnyElement(with_animation(div().size_full(), ElementId("spin"), Animation{}.repeating(),
                                         [](Div& d, float t) { d.opacity(0.5f + t / 2); }));
    }
};

TEST(CachedViews, AnAnimationLaysOutAgainOnlyTheViewItRunsIn) {
    WindowFixture f;
    Counts still_counts, moving_counts;
    auto still = f.app().new_entity<Panel>([&](Context<Panel>&) {
        return Panel{&still_counts, kLeft, 10, std::nullopt};
    });
    auto moving = f.app().new_entity<Moving>([&](Context<Moving>&) { return Moving{&moving_counts}; });
    f.render([&](Window&, App&) -> AnyElement {
        // One more animation outside both views, in the frame's own tree.
        return div()
            .flex()
            .size_full()
            .child(view(still).cached(fixed_width(100)))
            .child(view(moving).cached(fixed_width(100)))
            .child(with_animation(div().w(px(10)).h_full(), ElementId("pulse"), Animation{}.repeating(),
                                  [](Div& d, float t) { d.opacity(t); }));
    });
    ASSERT_EQ(still_counts.renders, 1);
    ASSERT_EQ(moving_counts.renders, 1);
    for (int frame = 2; frame <= 4; ++frame) {
        ASSERT_TRUE(f.window().needs_draw());
        f.draw();
        EXPECT_EQ(moving_counts.renders, frame);
        EXPECT_EQ(still_counts.renders, 1);
    }
}

// A view that reads the moving one's entity, as a list reads the workspace
// that holds it.
struct Watcher {
    Counts* counts = nullptr;
    Entity<Moving> watched;
    AnyElement render(Window&, Context<Watcher>& cx) {
        ++counts->renders;
        (void)watched.read(cx);
        return div().size_full();
    }
};

TEST(CachedViews, AnAnimationLaysOutAgainNoViewThatReadsTheAnimatedOne) {
    WindowFixture f;
    Counts watcher_counts, moving_counts;
    auto moving = f.app().new_entity<Moving>([&](Context<Moving>&) { return Moving{&moving_counts}; });
    auto watcher = f.app().new_entity<Watcher>([&](Context<Watcher>&) { return Watcher{&watcher_counts, moving}; });
    f.render([&](Window&, App&) -> AnyElement {
        return div()
            .flex()
            .size_full()
            .child(view(moving).cached(fixed_width(100)))
            .child(view(watcher).cached(grow()));
    });
    for (int frame = 2; frame <= 4; ++frame) {
        ASSERT_TRUE(f.window().needs_draw());
        f.draw();
        EXPECT_EQ(moving_counts.renders, frame);
        EXPECT_EQ(watcher_counts.renders, 1);
    }
    // A notify of the entity it read still renders it again.
    moving.update(f.app(), [](Moving&, Context<Moving>& cx) { cx.notify(); });
    f.test_app().run_until_parked();
    f.draw();
    EXPECT_EQ(watcher_counts.renders, 2);
}

TEST(CachedViews, AReusedViewIsHitTestedAndFocusedAndTakesKeys) {
    ControlsWindow w;
    w.notify_other();
    w.f.click({105, 5});
    EXPECT_EQ(w.clicks, 1);
    const FocusHandle focus = w.controls.read(w.f.app()).focus;
    EXPECT_EQ(w.f.window().focus_order().focused_id(), focus.id());
    w.notify_other();
    EXPECT_TRUE(w.f.window().keys().path_contains(focus.id()));
    w.f.key("x");
    EXPECT_EQ(w.keys, (std::vector<std::string>{"x"}));
    w.notify_other();
    w.f.click({105, 5});
    EXPECT_EQ(w.clicks, 2);
}

TEST(CachedViews, HoverAndTooltipsWorkOnAReusedView) {
    ControlsWindow w;
    w.f.move({105, 45});
    EXPECT_TRUE(w.painted(rgb(0x222222)));
    // Painted again without a layout, the hovered box keeps its hover style.
    w.notify_other();
    EXPECT_TRUE(w.painted(rgb(0x222222)));
    EXPECT_FALSE(w.painted(rgb(0x111111)));
    w.f.move({105, 150});
    EXPECT_TRUE(w.painted(rgb(0x111111)));

    w.f.move({105, 85});
    w.notify_other();
    w.f.test_app().advance_clock(Tooltips::delay);
    if (w.f.window().needs_draw()) w.f.draw();
    EXPECT_TRUE(w.painted(rgb(0x333333)));
}

// A view with a box that has a hover style and no id.
struct HoverBox {
    Hsla base, hovered;
    int renders = 0;
    AnyElement render(Window&, Context<HoverBox>&) {
        ++renders;
        const Hsla h = hovered;
        return div().size_full().child(
            div().absolute().left(px(0)).top(px(0)).size(px(20)).bg(base).hover([h](StyleRefinement& s) { s.bg(h); }));
    }
};

TEST(CachedViews, AReusedViewKeepsItsHoverBesideAViewLaidOutAgain) {
    WindowFixture f;
    auto first = f.app().new_entity<HoverBox>([](Context<HoverBox>&) {
        return HoverBox{rgb(0x010101), rgb(0x020202)};
    });
    auto second = f.app().new_entity<HoverBox>([](Context<HoverBox>&) {
        return HoverBox{rgb(0x030303), rgb(0x040404)};
    });
    f.render([&](Window&, App&) -> AnyElement {
        return div().flex().size_full().child(view(first).cached(fixed_width(100))).child(view(second).cached(grow()));
    });
    auto painted = [&](Hsla colour) {
        for (const auto& e : f.window().scene().entries()) {
            if (auto* q = std::get_if<Quad>(&e.primitive); q && q->background == colour.to_rgba()) return true;
        }
        return false;
    };
    f.move({5, 5});
    ASSERT_TRUE(painted(rgb(0x020202)));
    // The second view is laid out again while the first is reused: each box
    // keeps its own hover.
    const int renders = first.read(f.app()).renders;
    second.update(f.app(), [](HoverBox&, Context<HoverBox>& cx) { cx.notify(); });
    f.test_app().run_until_parked();
    f.draw();
    EXPECT_EQ(first.read(f.app()).renders, renders);
    EXPECT_TRUE(painted(rgb(0x020202)));
    EXPECT_TRUE(painted(rgb(0x030303)));
    EXPECT_FALSE(painted(rgb(0x040404)));
}

// Keyed state made while rendering lives on while the view is reused.
struct Keeper {
    int* renders = nullptr;
    std::vector<uint64_t>* seen = nullptr;
    AnyElement render(Window& window, Context<Keeper>& cx) {
        ++*renders;
        auto kept = use_keyed_state<Model>(window, ElementId("kept"), cx, [](Context<Model>&) { return Model{}; });
        seen->push_back(kept.id().value);
        return div().size_full();
    }
};

TEST(CachedViews, StateKeyedInAReusedViewLivesOn) {
    WindowFixture f;
    Counts left_counts;
    int renders = 0;
    std::vector<uint64_t> seen;
    auto left = f.app().new_entity<Panel>([&](Context<Panel>&) {
        return Panel{&left_counts, kLeft, 10, std::nullopt};
    });
    auto keeper = f.app().new_entity<Keeper>([&](Context<Keeper>&) { return Keeper{&renders, &seen}; });
    f.render([&](Window&, App&) -> AnyElement {
        return div().flex().size_full().child(view(left).cached(fixed_width(100))).child(view(keeper).cached(grow()));
    });
    for (int i = 0; i < 3; ++i) {
        left.update(f.app(), [](Panel&, Context<Panel>& cx) { cx.notify(); });
        f.test_app().run_until_parked();
        f.draw();
    }
    EXPECT_EQ(renders, 1);
    keeper.update(f.app(), [](Keeper&, Context<Keeper>& cx) { cx.notify(); });
    f.test_app().run_until_parked();
    f.draw();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], seen[1]);
}

// Two areas in one place, one hidden, as a column with tabs keeps both of its
// panels: the hidden one draws nothing, neither its cached view nor a plain
// child, and clicks there reach what is shown; switching shows the other.
TEST(CachedViews, AViewInsideAHiddenDivDrawsNothingAndTakesNoClicks) {
    WindowFixture f;
    Counts left_counts, right_counts;
    auto left = f.app().new_entity<Panel>([&](Context<Panel>&) {
        return Panel{&left_counts, kLeft, 40, std::nullopt};
    });
    auto right = f.app().new_entity<Panel>([&](Context<Panel>&) {
        return Panel{&right_counts, kRight, 40, std::nullopt};
    });
    const Hsla plain = rgb(0x708090);
    bool left_shown = true;
    int right_clicks = 0;
    f.render([&](Window&, App&) -> AnyElement {
        Div a = div(), b = div();
        a.id("a").flex_grow().child(view(left).cached(grow()));
        b.id("b").flex_grow().on_click([&](const ClickEvent&, Window&, App&) { ++right_clicks; });
        b.flex()
            .child(canvas([](Bounds, Window&, App&) { return std::any(); },
                          // Paints past its bounds, as text does.
                          [plain](Bounds bounds, std::any&, Window& w, App&) {
                              w.scene().fill({bounds.origin, {20, 20}}, plain.to_rgba());
                          }))
            .child(view(right).cached(grow()));
        (left_shown ? b : a).hidden();
        return div().flex_col().size_full().child(std::move(a)).child(std::move(b));
    });
    auto painted = [&](Hsla colour) {
        int n = 0;
        for (const auto& e : f.window().scene().entries()) {
            if (auto* q = std::get_if<Quad>(&e.primitive); q && q->background == colour.to_rgba()) ++n;
        }
        return n;
    };
    EXPECT_EQ(painted(kLeft), 1);
    EXPECT_EQ(painted(kRight), 0);
    EXPECT_EQ(painted(plain), 0);
    f.click({10, 5});
    EXPECT_EQ(right_clicks, 0);

    left_shown = false;
    f.window().refresh_view(0);
    f.draw();
    EXPECT_EQ(painted(kLeft), 0);
    EXPECT_EQ(painted(kRight), 1);
    EXPECT_EQ(painted(plain), 1);
    f.click({10, 5});
    EXPECT_EQ(right_clicks, 1);
}

}  // namespace
}  // namespace ui
