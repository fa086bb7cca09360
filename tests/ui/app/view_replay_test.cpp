// Cached views kept as they were are not painted again: a frame replays what
// they registered in the last one. A replayed frame must draw and take input
// exactly as a frame that painted everything anew, and a view whose paint
// would differ (hover, focus, theme, size, an animation, a hidden div, an
// overlay taking the pointer) must be painted anew.

#include <gtest/gtest.h>

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/app/app.h"
#include "ui/app/view.h"
#include "ui/element/animation.h"
#include "ui/element/canvas.h"
#include "ui/element/deferred.h"
#include "ui/element/div.h"
#include "ui/element/window_fixture.h"
#include "ui/element/window_focus.h"
#include "ui/element/window_tooltip.h"
#include "ui/gpu/software_renderer.h"

namespace ui {
namespace {

using testing::WindowFixture;

const Hsla kPlain = rgb(0x101010), kHovered = rgb(0x202020), kFocused = rgb(0x303030), kGroupHovered = rgb(0x404040),
           kTip = rgb(0x505050), kOverlay = rgb(0x606060), kOther = rgb(0x707070);

struct Theme {
    int value = 0;
};

// A view of interactive parts: a canvas that counts its paints, an id-less
// box with a hover style, a focusable tab stop with a focus style that takes
// clicks and keys, a box with a tooltip, a group whose child lights up while
// the group is hovered, and an accessible label.
struct Board {
    int* paints = nullptr;
    int* clicks = nullptr;
    std::vector<std::string>* keys = nullptr;
    FocusHandle first = FocusHandle().tab_stop(true), second = FocusHandle().tab_stop(true);
    bool moving = false;
    AnyElement render(Window& window, Context<Board>&) {
        int* p = paints;
        int* c = clicks;
        std::vector<std::string>* k = keys;
        const Theme* theme = window.app().try_global<Theme>();
        const bool themed = theme && theme->value != 0;
        Div root = div();
        root.size_full()
            .child(canvas([](Bounds, Window&, App&) { return std::any(); },
                          [p, themed](Bounds b, std::any&, Window& w, App&) {
                              ++*p;
                              w.scene().fill({b.origin, {10, 10}}, (themed ? kOther : kPlain).to_rgba());
                          })
                       .absolute()
                       .left(px(100))
                       .top(px(0))
                       .size(px(10)))
            .child(div().absolute().left(px(0)).top(px(0)).size(px(20)).bg(kPlain).hover(
                [](StyleRefinement& s) { s.bg(kHovered); }))
            .child(div()
                       .id("first")
                       .absolute()
                       .left(px(0))
                       .top(px(40))
                       .size(px(20))
                       .bg(kPlain)
                       .track_focus(first)
                       .focus([](StyleRefinement& s) { s.bg(kFocused); })
                       .on_click([c](const ClickEvent&, Window&, App&) { ++*c; })
                       .on_key_down([k](const KeyDownEvent& e, Window&, App&) { k->push_back(e.keystroke.key); }))
            .child(div().id("second").absolute().left(px(40)).top(px(40)).size(px(20)).track_focus(second))
            .child(div()
                       .id("tipped")
                       .absolute()
                       .left(px(0))
                       .top(px(80))
                       .size(px(20))
                       .role("button")
                       .aria_label("tipped")
                       .tooltip([](Window&, App&) -> AnyElement { return div().w(px(30)).h(px(8)).bg(kTip); }))
            .child(div().group("g").absolute().left(px(0)).top(px(120)).size(px(20)).child(
                div().size(px(10)).bg(kPlain).group_hover("g", [](StyleRefinement& s) { s.bg(kGroupHovered); })));
        if (moving)
            root.child(with_animation(div().absolute().left(px(60)).top(px(0)).size(px(10)).bg(kPlain),
                                      ElementId("spin"), Animation{}.repeating(),
                                      [](Div& d, float t) { d.opacity(0.5f + t / 2); }));
        return root;
    }
};

// Another view, which a test notifies to cause frames that keep the board.
struct Other {
    float height = 10;
    AnyElement render(Window&, Context<Other>&) { return div().w(px(10)).h(px(height)).bg(kOther); }
};

LayoutStyle width(float w) {
    LayoutStyle s;
    s.width = px(w);
    s.height = full();
    return s;
}

struct Fixture {
    WindowFixture f;
    int paints = 0, clicks = 0;
    std::vector<std::string> keys;
    Entity<Board> board;
    Entity<Other> other;
    bool hidden = false, overlay = false;

    Fixture() {
        board = f.app().new_entity<Board>([&](Context<Board>&) { return Board{&paints, &clicks, &keys}; });
        other = f.app().new_entity<Other>([](Context<Other>&) { return Other{}; });
        f.render([this](Window&, App&) -> AnyElement {
            Div area = div();
            area.id("area").flex().child(view(board).cached(width(200)));
            if (hidden) area.hidden();
            Div root = div();
            root.flex().size_full().child(std::move(area)).child(view(other).cached(width(50)));
            // Over the board's hover box, taking the pointer.
            if (overlay)
                root.child(deferred(
                    AnyElement(div().absolute().left(px(0)).top(px(0)).size(px(30)).bg(kOverlay).block_mouse())));
            return root;
        });
    }
    // A frame caused by the other view alone.
    void tick() {
        other.update(f.app(), [](Other& o, Context<Other>& cx) {
            o.height = o.height == 10 ? 11 : 10;
            cx.notify();
        });
        f.test_app().run_until_parked();
        f.draw();
    }
    // A frame that paints everything anew, the other view as in the last one.
    void full() {
        f.window().refresh();
        f.draw();
    }
};

// What a frame shows and what it answers to, compared between frames.
struct Picture {
    std::vector<Scene::Entry> entries;
    std::vector<uint32_t> pixels;
    std::vector<std::string> accessible;
};

Picture picture(Window& window) {
    Picture p;
    auto entries = window.scene().entries();
    p.entries.assign(entries.begin(), entries.end());
    gpu::SoftwareRenderer renderer(nullptr, nullptr);
    p.pixels.assign(400 * 300, 0);
    EXPECT_TRUE(renderer.draw(window.scene(), {reinterpret_cast<uint8_t*>(p.pixels.data()), 400, 300, 1600}));
    for (const Accessible& a : window.accessibility()) p.accessible.push_back(a.role + ":" + a.label);
    return p;
}

void expect_same(const Picture& replayed, const Picture& painted) {
    ASSERT_EQ(replayed.entries.size(), painted.entries.size());
    for (size_t i = 0; i < painted.entries.size(); ++i) {
        EXPECT_EQ(replayed.entries[i].layer, painted.entries[i].layer) << "entry " << i;
        EXPECT_TRUE(replayed.entries[i].primitive == painted.entries[i].primitive) << "entry " << i;
    }
    EXPECT_TRUE(replayed.pixels == painted.pixels);
    EXPECT_EQ(replayed.accessible, painted.accessible);
}

bool shows(Window& window, Hsla colour) {
    for (const auto& e : window.scene().entries()) {
        if (auto* q = std::get_if<Quad>(&e.primitive); q && q->background == colour.to_rgba()) return true;
    }
    return false;
}

TEST(ReplayedViews, AReplayedFrameDrawsAsAFrameThatPaintedEverything) {
    struct Case {
        std::string name;
        std::function<void(Fixture&)> set_up;
    };
    const std::vector<Case> cases = {
        {"at rest", [](Fixture&) {}},
        {"the pointer on the hover box",
         [](Fixture& x) {
             x.f.move({5, 5});
         }},
        {"the pointer on the group",
         [](Fixture& x) {
             x.f.move({15, 125});
         }},
        {"focus on the first stop",
         [](Fixture& x) {
             x.f.click({5, 45});
         }},
        {"an overlay above",
         [](Fixture& x) {
             x.overlay = true;
             x.full();
         }},
        {"a tooltip showing",
         [](Fixture& x) {
             x.f.move({5, 85});
             x.f.test_app().advance_clock(Tooltips::delay);
             if (x.f.window().needs_draw()) x.f.draw();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture x;
        c.set_up(x);
        x.tick();
        const int paints = x.paints;
        x.tick();
        x.tick();
        ASSERT_EQ(x.paints, paints) << "the board was painted again";
        const Picture replayed = picture(x.f.window());
        // Laid out once: what the replayed frames kept of hover is what the
        // layout goes by, so paint finds nothing to lay out again.
        const uint64_t layouts = x.f.window().cached_view_layouts(x.board.id().value);
        x.full();
        ASSERT_GT(x.paints, paints);
        EXPECT_EQ(x.f.window().cached_view_layouts(x.board.id().value), layouts + 1);
        expect_same(replayed, picture(x.f.window()));
    }
}

TEST(ReplayedViews, AReplayedViewTakesInputAsAPaintedOne) {
    Fixture x;
    x.tick();
    x.tick();
    const int paints = x.paints;
    // Clicks and keys reach the box the click focused.
    x.f.click({5, 45});
    EXPECT_EQ(x.clicks, 1);
    const Board& b = x.board.read(x.f.app());
    EXPECT_EQ(x.f.window().focus_order().focused_id(), b.first.id());
    x.tick();
    x.tick();
    x.f.key("x");
    EXPECT_EQ(x.keys, (std::vector<std::string>{"x"}));
    // Tab walks the stops of a replayed frame as of a painted one.
    x.f.window().focus_order().focus_next();
    x.f.test_app().run_until_parked();
    x.f.draw();
    EXPECT_EQ(x.f.window().focus_order().focused_id(), b.second.id());
    x.tick();
    x.f.window().focus_order().focus_next();
    x.f.test_app().run_until_parked();
    x.f.draw();
    EXPECT_EQ(x.f.window().focus_order().focused_id(), b.first.id());
    // Focus lives on through replayed frames: its element is still drawn.
    x.tick();
    x.tick();
    EXPECT_EQ(x.f.window().focus_order().focused_id(), b.first.id());
    // The hover style and the tooltip come on a replayed view.
    x.f.move({5, 5});
    EXPECT_TRUE(shows(x.f.window(), kHovered));
    x.tick();
    x.f.move({5, 85});
    x.tick();
    x.f.test_app().advance_clock(Tooltips::delay);
    if (x.f.window().needs_draw()) x.f.draw();
    EXPECT_TRUE(shows(x.f.window(), kTip));
    EXPECT_GT(x.paints, paints);
}

TEST(ReplayedViews, AViewWhosePaintWouldDifferIsPaintedAnew) {
    struct Case {
        std::string name;
        std::function<void(Fixture&)> change;
        // What the frame after the change shows (nothing to check when unset).
        std::optional<Hsla> shows;
        bool hides = false;
    };
    const std::vector<Case> cases = {
        {"the pointer enters the hover box",
         [](Fixture& x) {
             x.f.move({5, 5});
         },
         kHovered},
        {"the pointer enters the group",
         [](Fixture& x) {
             x.f.move({15, 125});
         },
         kGroupHovered},
        {"focus moves in", [](Fixture& x) { x.f.window().focus_order().focus(x.board.read(x.f.app()).first); },
         kFocused},
        {"the theme changes",
         [](Fixture& x) {
             x.f.app().set_global(Theme{1});
             x.f.window().refresh_view(0);
         },
         kOther},
        {"the window resizes",
         [](Fixture& x) {
             x.f.window().resize({300, 200}, 1);
         },
         std::nullopt},
        {"an animation starts inside",
         [](Fixture& x) {
             x.board.update(x.f.app(), [](Board& b, Context<Board>& cx) {
                 b.moving = true;
                 cx.notify();
             });
         },
         std::nullopt},
        {"a div around it hides",
         [](Fixture& x) {
             x.hidden = true;
             x.f.window().refresh_view(0);
         },
         kPlain, true},
        // Opened by a frame that lays nothing out again: only what is under
        // the still pointer changes.
        {"an overlay comes over the hovered box",
         [](Fixture& x) {
             x.f.move({5, 5});
             x.tick();
             x.tick();
             x.overlay = true;
             x.f.window().refresh_view(0);
         },
         kHovered, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture x;
        x.tick();
        x.tick();
        const int paints = x.paints;
        c.change(x);
        x.f.test_app().run_until_parked();
        if (x.f.window().needs_draw()) x.f.draw();
        EXPECT_GT(x.paints, paints) << "the board was replayed";
        if (c.shows) {
            EXPECT_EQ(shows(x.f.window(), *c.shows), !c.hides);
        }
        // What the frame shows is what painting everything anew shows.
        const Picture after = picture(x.f.window());
        x.full();
        expect_same(after, picture(x.f.window()));
        // An animation paints each frame; anything else is replayed again.
        const int later = x.paints;
        x.tick();
        if (c.name == "an animation starts inside") {
            EXPECT_GT(x.paints, later);
        } else if (!c.hides) {
            x.tick();
            EXPECT_EQ(x.paints, later + 0) << "not replayed after the change";
        }
    }
}

}  // namespace
}  // namespace ui
