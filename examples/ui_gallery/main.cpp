// The element gallery: flex rows and columns, wrapping, a grid, absolute
// positioning, hover/active/focus/group-hover styles, clicks with counts, a drag
// with a typed payload, a tooltip, a scrolling list, a uniform list, wrapped
// text, an animation, deferred drawing and an anchored popup.
//
//     nuvo_ui_gallery               opens a window (SDL)
//     nuvo_ui_gallery --png out.png renders one frame offscreen to a PNG

#include <cairo.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/app/test_app.h"
#include "ui/app/windows.h"
#include "ui/backend/headless/headless_window.h"
#include "ui/backend/sdl/sdl_platform.h"
#include "ui/element/anchored.h"
#include "ui/element/animation.h"
#include "ui/element/canvas.h"
#include "ui/element/deferred.h"
#include "ui/element/div.h"
#include "ui/element/text.h"
#include "ui/element/uniform_list.h"
#include "ui/element/window.h"
#include "ui/element/window_focus.h"

namespace {

using namespace ui;

// The drag payload. Its type ties the cards' on_drag to the drop zone's drag_over<Card> and
// on_drop<Card>, so another payload type would need handlers of its own.
struct Card {
    std::string name;
};

// What has to last between frames. Each call of gallery builds a new element tree, so counts,
// texts, focus handles and the scroll position are kept here. Root closure and event handlers hold
// a reference to it, so it must outlive the window.
struct State {
    int clicks = 0;
    uint32_t last_count = 0;
    std::string dropped = "drop a card here";
    bool popup = false;
    FocusHandle first, second, third;
    // Handed to the uniform list on every build, so the list finds its scroll position again in a
    // new tree.
    UniformListScrollHandle rows;
    // Makes the three handles stops for the Tab key; button() only ties a handle to an element and
    // gives it a focus style.
    State() {
        first.tab_stop(true);
        second.tab_stop(true);
        third.tab_stop(true);
    }
};

const Hsla kBg = rgb(0x1e1f29), kPanel = rgb(0x282a36), kText = rgb(0xd8dae6), kMuted = rgb(0x8a8fa8),
           kAccent = rgb(0x7aa2f7), kHover = rgb(0x343746), kPress = rgb(0x44475a), kGreen = rgb(0x9ece6a),
           kRed = rgb(0xf7768e);

// A titled column. The title is added as the first child, so whatever a caller appends lands below
// it, 6 px apart. The width is left to the caller.
Div panel(std::string title) {
    Div d = div();
    d.flex().flex_col().gap(px(6)).p(px(10)).bg(kPanel).rounded(px(8)).border(1).border_color(rgb(0x3b3e51));
    d.child(div().text_color(kMuted).text_size(px(11)).child(std::move(title)));
    return d;
}

// A null `focus` leaves out both the tracking and the focus border, as for the popup button; the
// three buttons of the clicks panel pass handles from State.
Div button(ElementId id, std::string label, std::function<void(const ClickEvent&, Window&, App&)> on_click,
           const FocusHandle* focus = nullptr) {
    Div b = div();
    // The border starts out transparent but already takes its 1 px, so gaining focus changes a
    // colour and does not shift the label. The label is copied for aria_label before the last call
    // moves it into the child; swapping those two calls would leave the accessible name without
    // its text.
    b.id(std::move(id))
        .flex()
        .items_center()
        .justify_center()
        .h(px(28))
        .padding_x(px(12))
        .rounded(px(6))
        .bg(rgb(0x3b3e51))
        .border(1)
        .border_color(Hsla{0, 0, 0, 0})
        .cursor_pointer()
        .hover([](StyleRefinement& s) { s.bg(kHover); })
        .active([](StyleRefinement& s) { s.bg(kPress); })
        .role("button")
        .aria_label(label)
        .on_click(std::move(on_click))
        .child(std::move(label));
    if (focus) b.track_focus(*focus).focus([](StyleRefinement& s) { s.border_color(kAccent); });
    return b;
}

// Builds the whole window content from the current state: a root column holding three rows of
// panels. Each panel is filled through its own variable and then moved into its row, so changes to
// a panel belong before that move. Handlers capture `st` by reference and alter it; the next call
// shows the result.
AnyElement gallery(State& st, Window&, App&) {
    Div root = div();
    root.size_full()
        .flex()
        .flex_col()
        .gap(px(10))
        .p(px(12))
        .bg(kBg)
        .text_color(kText)
        .font_family("DejaVu Sans")
        .text_size(px(13))
        .key_context("Gallery");

    // Row 1: flex, wrap, grid, absolute.
    Div flexes = panel("flex: grow 1 / 2, justify between, wrap with gaps");
    // The two growing boxes have no width of their own and share what the gap leaves in the ratio
    // 1 to 2: 90 px would split into 30 and 60. In the second row, justify_between puts the spare
    // space between the three squares and none at the ends.
    flexes.w(px(300))
        .child(div()
                   .flex()
                   .gap(px(4))
                   .child(div().flex_grow(1).h(px(20)).bg(kAccent).rounded(px(3)))
                   .child(div().flex_grow(2).h(px(20)).bg(kGreen).rounded(px(3))))
        .child(div()
                   .flex()
                   .justify_between()
                   .child(div().size(px(20)).bg(kRed))
                   .child(div().size(px(20)).bg(kRed))
                   .child(div().size(px(20)).bg(kRed)));
    Div wrap = div();
    wrap.flex().flex_wrap().gap_x(px(4)).gap_y(px(4));
    // The remainder varies the widths between 18 and 46 px so that the lines break unevenly: i = 4
    // gives 18 + 28 = 46, while i = 5 gives 18 + 35 % 30 = 23.
    for (int i = 0; i < 14; ++i)
        wrap.child(div().w(px(static_cast<float>(18 + (i * 7) % 30))).h(px(12)).bg(kMuted).rounded(px(2)));
    flexes.child(std::move(wrap));

    Div grid = panel("grid: 4 equal columns");
    grid.w(px(220));
    Div cells = div();
    cells.grid_cols(4).gap(px(4));
    // Eight cells in four columns fill two rows; cells 0, 3 and 6 get the accent colour.
    for (int i = 0; i < 8; ++i)
        cells.child(div()
                        .h(px(24))
                        .bg(i % 3 == 0 ? kAccent : kHover)
                        .rounded(px(3))
                        .flex()
                        .items_center()
                        .justify_center()
                        .child(std::to_string(i)));
    grid.child(std::move(cells));

    Div absolute = panel("absolute with insets, shadows, radii");
    // The inner box is `relative`, so the insets of its absolute children count from that box and
    // not from the panel. A 24 px square with a 12 px radius comes out as a circle. The last child
    // has no size: an inset of 26 px on each side of the 70 px height leaves it 18 px tall.
    absolute.w(px(220)).child(
        div()
            .relative()
            .h(px(70))
            .bg(kHover)
            .rounded(px(6))
            .child(div().absolute().top(px(8)).left(px(8)).size(px(24)).bg(kGreen).rounded(px(12)))
            .child(div()
                       .absolute()
                       .bottom(px(8))
                       .right(px(8))
                       .w(px(60))
                       .h(px(20))
                       .bg(kAccent)
                       .rounded_tl(px(10))
                       .rounded_br(px(10))
                       .shadow({{rgba(0x00000080), {0, 4}, 8, 0}, {rgba(0x7aa2f740), {0, 0}, 12, 2}}))
            .child(div().absolute().inset(px(26)).border_t(2).border_b(2).border_color(kRed)));

    root.child(div().flex().gap(px(10)).child(std::move(flexes)).child(std::move(grid)).child(std::move(absolute)));

    // Row 2: interaction.
    Div clicks = panel("clicks, focus (Tab), group hover, tooltip");
    // The second and third buttons do nothing when clicked; they are there as further stops for
    // Tab. The two chips at the end sit in one box with the opacity on it, rather than on each
    // chip.
    clicks.w(px(300))
        .child(div()
                   .flex()
                   .gap(px(6))
                   .child(button(
                       "inc", "Click me",
                       [&st](const ClickEvent& e, Window& w, App&) {
                           ++st.clicks;
                           // Overwritten with the count this event carries, while `clicks` adds
                           // one per call, so the two numbers can differ.
                           st.last_count = e.click_count();
                           // Changing the state does not redraw by itself; the refresh asks for a
                           // frame, in which gallery reads the new numbers.
                           w.refresh();
                       },
                       &st.first))
                   .child(button(
                       "tab2", "Second", [](const ClickEvent&, Window&, App&) {}, &st.second))
                   .child(button(
                       "tab3", "Third", [](const ClickEvent&, Window&, App&) {}, &st.third)))
        .child(div().child("clicked " + std::to_string(st.clicks) + " times, last click count " +
                           std::to_string(st.last_count)))
        .child(div()
                   .id("group-row")
                   .group("row")
                   .flex()
                   .items_center()
                   .gap(px(6))
                   .p(px(4))
                   .rounded(px(4))
                   .hover([](StyleRefinement& s) { s.bg(kHover); })
                   .tooltip([](Window&, App&) -> AnyElement {
                       // Built on demand and without captures, so it depends on nothing in the
                       // tree around it. The width limit makes the sentence wrap instead of
                       // stretching the box.
                       return div()
                           .mt(px(18))
                           .p(px(6))
                           .bg(rgb(0x111217))
                           .rounded(px(4))
                           .text_color(kText)
                           .text_size(px(12))
                           .max_w(px(200))
                           .child("A tooltip: shown after the pointer rests here.");
                   })
                   .child(div().size(px(10)).rounded(px(7)).bg(kMuted).group_hover(
                       "row",
                       [](StyleRefinement& s) {
                           // At 14 px the 7 px radius is exactly half the side, so the grown dot
                           // is a circle. The style follows the pointer over the whole row,
                           // because "row" is the group name set on the enclosing div; the two
                           // strings have to match.
                           s.bg(kGreen).size(px(14));  // grows in the frame that shows the hover
                       }))
                   .child("hover this row"))
        .child(div()
                   .flex()
                   .gap(px(6))
                   .opacity(0.5f)  // fades the chips and their text as one
                   .child(div().padding_x(px(6)).bg(kAccent).text_color(kBg).rounded(px(4)).child("faded"))
                   .child(div().padding_x(px(6)).bg(kGreen).text_color(kBg).rounded(px(4)).child("group")));

    Div drag = panel("drag with a typed payload");
    drag.w(px(220));
    Div cards = div();
    cards.flex().gap(px(6));
    // The name is used three times: in the id, so that the two cards made by this loop stay
    // distinct, in the payload, and as the visible text.
    for (const char* name : {"alpha", "beta"}) {
        cards.child(div()
                        .id(ElementId(ElementId("card"), std::string_view(name)))
                        .padding_x(px(8))
                        .padding_y(px(4))
                        .bg(kAccent)
                        .text_color(kBg)
                        .rounded(px(4))
                        .cursor(CursorStyle::OpenHand)
                        .on_drag(Card{name}, std::function<AnyElement(const Card&, Point, Window&, App&)>(
                                                 [](const Card& c, Point, Window&, App&) -> AnyElement {
                                                     // The picture shown during the drag is made from the
                                                     // payload alone. Green and slightly see-through, it
                                                     // stands apart from the accent-coloured card it came
                                                     // from.
                                                     return div()
                                                         .padding_x(px(8))
                                                         .padding_y(px(4))
                                                         .bg(kGreen)
                                                         .text_color(kBg)
                                                         .rounded(px(4))
                                                         .opacity(0.8f)
                                                         .child(c.name);
                                                 }))
                        .child(name));
    }
    drag.child(std::move(cards))
        .child(div()
                   .id("drop-zone")
                   .h(px(40))
                   .flex()
                   .items_center()
                   .justify_center()
                   .border(1)
                   .border_color(kMuted)
                   .rounded(px(6))
                   .drag_over<Card>([](StyleRefinement& s) { s.bg(kHover).border_color(kAccent); })
                   .on_drop<Card>([&st](const Card& c, Window& w, App&) {
                       // Stored as text in the state, so the zone still shows the last drop after
                       // the payload is gone; the refresh brings it on screen.
                       st.dropped = "dropped " + c.name;
                       w.refresh();
                   })
                   .child(st.dropped));

    Div list = panel("overflow scroll (wheel) and a uniform list");
    list.w(px(220));
    Div scroller = div();
    scroller.id("scroller").h(px(60)).flex().flex_col().overflow_y_scroll().bg(kBg).rounded(px(4));
    // Without flex_shrink_0 the column could squeeze the twelve rows towards its 60 px height
    // instead of letting them overflow, and there would be less to scroll. All twelve are built on
    // each call, unlike the rows of the uniform list.
    for (int i = 0; i < 12; ++i)
        scroller.child(div().flex_shrink_0().padding_x(px(6)).child("scrolling row " + std::to_string(i)));
    list.child(std::move(scroller))
        .child(uniform_list("rows", 10000,
                            [](size_t begin, size_t end, Window&, App&) {
                                // Makes only rows `begin` up to but not including `end`, so the
                                // work follows the range asked for and not the total of 10000.
                                // Each row has the same fixed height of 18 px, which a uniform
                                // list counts on. The background depends on the row's index, so a
                                // row keeps its colour while the list scrolls.
                                std::vector<AnyElement> out;
                                for (size_t i = begin; i < end; ++i)
                                    out.push_back(div()
                                                      .h(px(18))
                                                      .padding_x(px(6))
                                                      .bg(i % 2 ? kPanel : kBg)
                                                      .child("uniform row " + std::to_string(i)));
                                return out;
                            })
                   .h(px(60))
                   .w_full()
                   .track_scroll(st.rows));

    root.child(div().flex().gap(px(10)).child(std::move(clicks)).child(std::move(drag)).child(std::move(list)));

    // Row 3: text, animation, deferred, anchored.
    Div text_panel = panel("text wraps; styles inherit; nowrap; underline");
    // Weight and colour are set on the boxes and reach the text by inheritance. The nowrap line
    // needs overflow_hidden, or it would run on past its box. The highlight from 0 to 11 covers
    // the word "highlighted", which is 11 characters long.
    text_panel.w(px(300))
        .child(div().line_height(px(16)).child("The quick brown fox jumps over the lazy dog, and this sentence goes on "
                                               "long enough to wrap onto more rows."))
        .child(div().font_weight(FontWeight::bold()).text_color(kGreen).child("bold green, inherited by its text"))
        .child(div().whitespace_nowrap().overflow_hidden().child(
            "a nowrap line that runs past its box and is clipped here"))
        .child(div().underline().italic().child("underlined italic"))
        .child(text("highlighted range in text").with_highlights({{0, 11, TextStyleRefinement{.color = kRed}}}));

    Div motion = panel("animation (repeating), deferred, anchored");
    // The bar's width runs from a tenth to the full width of its parent: progress 0.5 gives 0.1 +
    // 0.45 = 0.55. The red square covers 10 to 40 px in a box 30 px high, so it overlaps the grey
    // one and sticks out below; being deferred, it is drawn after the ordinary content.
    motion.w(px(220))
        .child(
            with_animation(div().h(px(8)).bg(kAccent).rounded(px(4)), ElementId("bar"),
                           Animation{std::chrono::milliseconds(1600)}.repeating().with_easing(easing::ease_in_out),
                           std::function<void(Div&, float)>([](Div& d, float p) { d.w(relative(0.1f + 0.9f * p)); })))
        .child(div()
                   .relative()
                   .h(px(30))
                   .child(div().absolute().top(px(0)).left(px(0)).size(px(30)).bg(kMuted))
                   .child(deferred(div().absolute().top(px(10)).left(px(10)).size(px(30)).bg(kRed).rounded(px(4)))
                              .priority(1)))
        .child(button("popup", st.popup ? "Close popup" : "Open popup", [&st](const ClickEvent&, Window& w, App&) {
            // Flips the flag only. The button's label and the popup itself both follow from it
            // when the tree is next built.
            st.popup = !st.popup;
            w.refresh();
        }));
    if (st.popup) {
        // The popup is in the tree only while the flag is set, so closing it needs no more than a
        // build without it. block_mouse keeps the pointer from reaching what lies beneath.
        motion.child(anchored()
                         .anchor(AnchorCorner::TopLeft)
                         .child(div()
                                    .p(px(8))
                                    .bg(rgb(0x111217))
                                    .border(1)
                                    .border_color(kAccent)
                                    .rounded(px(6))
                                    .block_mouse()
                                    .child("An anchored popup, kept inside the window")));
    }
    // The panels are moved away here, so the popup has to be added to `motion` before this line.
    root.child(div().flex().gap(px(10)).child(std::move(text_panel)).child(std::move(motion)));
    return root;
}

// Turns straight RGBA bytes into what cairo's ARGB32 format holds: one 32-bit word per pixel,
// alpha on top, with the colours multiplied by alpha.
void write_png(const headless::RgbaImage& img, const char* path) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(img.width), int(img.height));
    unsigned char* data = cairo_image_surface_get_data(s);
    // Cairo chooses the row length, which may be more than width * 4, so each row is found through
    // the stride.
    int stride = cairo_image_surface_get_stride(s);
    for (uint32_t y = 0; y < img.height; ++y) {
        for (uint32_t x = 0; x < img.width; ++x) {
            auto p = img.at(x, y);
            auto* out = reinterpret_cast<uint32_t*>(data + size_t(y) * size_t(stride)) + x;
            // Scales a colour by alpha, widened first so the product fits: 200 at alpha 128 gives
            // 25600 / 255 = 100. Opaque pixels keep their values.
            auto pm = [&](uint8_t c) { return uint32_t(c) * p.a / 255; };
            *out = (uint32_t(p.a) << 24) | (pm(p.r) << 16) | (pm(p.g) << 8) | pm(p.b);
        }
    }
    // The pixels were written behind cairo's back; it has to be told before it reads the surface
    // again.
    cairo_surface_mark_dirty(s);
    cairo_surface_write_to_png(s, path);
    cairo_surface_destroy(s);
}

// Shared by both modes, so the picture has the size of the real window. The pointer position in
// render_png is a fixed point in this layout and has to move along if the size or the panels
// change.
const WindowOptions kOptions{.title = "NUVOTerminal element gallery", .size = {820, 520}};

// Draws two frames: the first lays the tree out, then pointer and focus are changed, and the
// second shows the outcome. Gives 1 if the window does not open or no frame was rendered.
int render_png(const char* path) {
    headless::TestApp t;
    headless::HeadlessWindowPlatform platform;
    // Declared before `w` and so destroyed after it, since the root closure refers to it.
    State st;
    auto w = open_window(t.app(), platform, kOptions,
                         [&](Window& win) { win.set_root([&st](Window& w2, App& a) { return gallery(st, w2, a); }); });
    if (!w) {
        std::fprintf(stderr, "gallery: %s\n", w.error().alternate().c_str());
        return 1;
    }
    auto* hw = platform.windows().front();
    // Hover and focus need a tree that has been laid out: before this frame there is no row under
    // the pointer and no focus order to step through.
    hw->simulate_frame();
    // Hover the group row and press Tab twice so the picture shows those styles.
    hw->simulate_input(MouseMoveEvent{{60, 244}, std::nullopt, {}});
    (*w)->focus_order().focus_next();
    // Lets work queued by the input finish, so that the second frame includes it.
    t.run_until_parked();
    hw->simulate_frame();
    // A window can open where offscreen rendering is not available. The frame is then missing, and
    // the platform's reason is added to the message if it has one.
    if (!hw->last_frame()) {
        std::fprintf(stderr, "gallery: no offscreen rendering here%s\n",
                     platform.render_error() ? (": " + *platform.render_error()).c_str() : "");
        return 1;
    }
    write_png(*hw->last_frame(), path);
    return 0;
}

}  // namespace

// Only `--png` followed by exactly one path renders offscreen; other arguments open the window.
int main(int argc, char** argv) {
    if (argc == 3 && std::string_view(argv[1]) == "--png") return render_png(argv[2]);
    auto platform = sdl::SdlPlatform::create();
    if (!platform) {
        std::fprintf(stderr, "gallery: %s\n", platform.error().alternate().c_str());
        return 1;
    }
    auto app = App::create(*platform);
    // Lives outside the callback, which returns while its handlers are still in use. `window` is
    // declared later and is therefore released first.
    State st;
    std::shared_ptr<Window> window;
    app->run([&](App& cx) {
        auto w = open_window(cx, **platform, kOptions, [&](Window& win) {
            win.set_root([&st](Window& w2, App& a) { return gallery(st, w2, a); });
        });
        if (!w) {
            std::fprintf(stderr, "gallery: %s\n", w.error().alternate().c_str());
            cx.quit();
            return;
        }
        // Keeps a shared hold on the window after the callback's own `w` is gone.
        window = *w;
        auto closed = cx.on_window_closed([](App& a) {
            if (a.window_ids().empty()) a.quit();
        });
        (void)closed;
    });
    return 0;
}
