// Cached views kept as they were are not painted again: a frame replays what
// they registered in the last one. A replayed frame must draw and take input
// exactly as a frame that painted everything anew, and a view whose paint
// would differ (hover, focus, theme, size, an animation, a hidden div, an
// overlay taking the pointer) must be painted anew.
//
// A root view kept as a cached view holds the others: a frame for a view
// inside it keeps the root's tree and layout, and one for nothing it shows
// replays it whole.

#include <gtest/gtest.h>

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/app/app.h"
#include "ui/app/view.h"
#include "ui/app/windows.h"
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

struct ReplayTheme {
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
        const ReplayTheme* theme = window.app().try_global<ReplayTheme>();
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
             x.f.app().set_global(ReplayTheme{1});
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

// ---- cached views inside a cached root view -------------------------------------

// What the root reads besides itself: the height of its strip.
struct Strip {
    float height = 10;
};

const Hsla kStrip = rgb(0x808080), kStripHovered = rgb(0x909090);

// A root kept as a cached view: an id-less strip with a hover style, as tall
// as a model it reads says, then the board and the other view, each cached
// inside it.
struct Shell {
    int* renders = nullptr;
    Entity<Board> board;
    Entity<Other> other;
    Entity<Strip> strip;
    AnyElement render(Window&, Context<Shell>& cx) {
        ++*renders;
        const float h = strip.read(cx).height;
        return div()
            .flex()
            .size_full()
            .child(div().w(px(20)).h(px(h)).bg(kStrip).hover([](StyleRefinement& s) { s.bg(kStripHovered); }))
            .child(view(board).cached(width(200)))
            .child(view(other).cached(width(50)));
    }
};

// The board starts 20 px from the left, after the strip.
struct Nested {
    WindowFixture f;
    int paints = 0, clicks = 0, renders = 0;
    std::vector<std::string> keys;
    Entity<Board> board;
    Entity<Other> other;
    Entity<Strip> strip;
    Entity<Shell> shell;

    Nested() {
        board = f.app().new_entity<Board>([&](Context<Board>&) { return Board{&paints, &clicks, &keys}; });
        other = f.app().new_entity<Other>([](Context<Other>&) { return Other{}; });
        strip = f.app().new_entity<Strip>([](Context<Strip>&) { return Strip{}; });
        shell = f.app().new_entity<Shell>([&](Context<Shell>&) { return Shell{&renders, board, other, strip}; });
        set_cached_root_view(f.window(), shell);
        f.draw();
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
    void full() {
        f.window().refresh();
        f.draw();
    }
    template <class T>
    uint64_t layouts(const Entity<T>& e) {
        return f.window().cached_view_layouts(e.id().value);
    }
    // The frame shows what a frame that renders everything anew shows.
    void expect_as_painted_anew() {
        const Picture now = picture(f.window());
        full();
        expect_same(now, picture(f.window()));
    }
};

TEST(CachedRoot, AFrameForAViewInsideItKeepsTheRootAndReplaysTheViewsBeside) {
    Nested x;
    ASSERT_EQ(x.renders, 1);
    x.tick();
    x.tick();
    const int paints = x.paints;
    x.tick();
    EXPECT_EQ(x.renders, 1);
    EXPECT_EQ(x.layouts(x.shell), 1u);
    EXPECT_EQ(x.layouts(x.board), 1u);
    EXPECT_EQ(x.layouts(x.other), 4u);
    EXPECT_EQ(x.paints, paints) << "the board was painted again";
    EXPECT_TRUE(shows(x.f.window(), kOther));
    x.expect_as_painted_anew();

    // A frame for nothing it shows: the root is replayed whole, the views
    // inside with it. The next frame for a view inside paints the board
    // again (what it recorded moved with the root), the one after that
    // replays it again.
    const int renders = x.renders;
    const int painted = x.paints;
    for (int i = 0; i < 2; ++i) {
        x.f.window().refresh_view(0);
        x.f.draw();
    }
    EXPECT_EQ(x.renders, renders);
    EXPECT_EQ(x.paints, painted);
    x.expect_as_painted_anew();
    for (int i = 0; i < 2; ++i) {
        x.f.window().refresh_view(0);
        x.f.draw();
    }
    const int kept = x.renders;
    x.tick();
    const int again = x.paints;
    x.tick();
    x.tick();
    EXPECT_EQ(x.paints, again);
    EXPECT_EQ(x.renders, kept);
    x.expect_as_painted_anew();
}

TEST(CachedRoot, WhatTheRootReadOrTheWholeWindowChangingRendersItAgain) {
    struct Case {
        std::string name;
        std::function<void(Nested&)> change;
        bool board_again;  // the board is laid out again too
    };
    const std::vector<Case> cases = {
        {"an entity it read notifies",
         [](Nested& x) {
             x.strip.update(x.f.app(), [](Strip& s, Context<Strip>& cx) {
                 s.height = 30;
                 cx.notify();
             });
         },
         false},
        {"the root notifies",
         [](Nested& x) { x.shell.update(x.f.app(), [](Shell&, Context<Shell>& cx) { cx.notify(); }); }, false},
        {"a global changes",
         [](Nested& x) {
             x.f.app().set_global(ReplayTheme{1});
             x.f.window().refresh_view(0);
         },
         true},
        {"the window resizes",
         [](Nested& x) {
             x.f.window().resize({300, 200}, 1);
         },
         true},
        {"focus moves", [](Nested& x) { x.f.window().focus_order().focus(x.board.read(x.f.app()).second); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Nested x;
        x.tick();
        x.tick();
        const int renders = x.renders;
        const uint64_t board = x.layouts(x.board);
        c.change(x);
        x.f.test_app().run_until_parked();
        ASSERT_TRUE(x.f.window().needs_draw());
        x.f.draw();
        EXPECT_EQ(x.renders, renders + 1);
        EXPECT_EQ(x.layouts(x.board), c.board_again ? board + 1 : board);
        x.expect_as_painted_anew();
        // And frames for the view beside keep it again.
        const int after = x.renders;
        const int paints = x.paints;
        x.tick();
        x.tick();
        EXPECT_EQ(x.renders, after);
        EXPECT_EQ(x.paints, paints);
    }
}

TEST(CachedRoot, ItsStripFollowsTheModelItReads) {
    Nested x;
    x.tick();
    x.strip.update(x.f.app(), [](Strip& s, Context<Strip>& cx) {
        s.height = 30;
        cx.notify();
    });
    x.f.test_app().run_until_parked();
    x.f.draw();
    bool tall = false;
    for (const auto& e : x.f.window().scene().entries()) {
        if (auto* q = std::get_if<Quad>(&e.primitive); q && q->background == kStrip.to_rgba())
            tall = q->bounds == Bounds{{0, 0}, {20, 30}};
    }
    EXPECT_TRUE(tall);
}

TEST(CachedRoot, ViewsInsideAKeptRootTakeInputHoverAndAnimate) {
    Nested x;
    x.tick();
    x.tick();
    // The board's focusable box, 20 px in.
    x.f.click({25, 45});
    EXPECT_EQ(x.clicks, 1);
    x.tick();
    x.tick();
    x.f.key("x");
    EXPECT_EQ(x.keys, (std::vector<std::string>{"x"}));

    // The root's own hover and the board's, each kept by the other's frames.
    x.f.move({5, 5});
    EXPECT_TRUE(shows(x.f.window(), kStripHovered));
    x.tick();
    EXPECT_TRUE(shows(x.f.window(), kStripHovered));
    x.f.move({25, 5});
    EXPECT_TRUE(shows(x.f.window(), kHovered));
    EXPECT_FALSE(shows(x.f.window(), kStripHovered));
    x.tick();
    EXPECT_TRUE(shows(x.f.window(), kHovered));
    EXPECT_FALSE(shows(x.f.window(), kStripHovered));
    x.expect_as_painted_anew();

    // An animation in the board renders the board each frame, not the root.
    const int renders = x.renders;
    x.board.update(x.f.app(), [](Board& b, Context<Board>& cx) {
        b.moving = true;
        cx.notify();
    });
    x.f.test_app().run_until_parked();
    for (int frame = 0; frame < 3; ++frame) {
        ASSERT_TRUE(x.f.window().needs_draw());
        const int paints = x.paints;
        x.f.draw();
        EXPECT_GT(x.paints, paints);
    }
    EXPECT_EQ(x.renders, renders);
}

}  // namespace
}  // namespace ui
