/*
 * Wraps a window's content in an element tree and decides which resize edge a point lies on.
 * ResizeBorder::request_layout picks one of two trees and stores it in inner_; prepaint and paint
 * only forward to that tree, so layout has to run before them. When the window draws its own
 * frame, the padding and edge_at both take their widths from band(), which keeps the visible band
 * and the hit test in agreement. The cursor canvas and the press handler both ask edge_at, so the
 * cursor shown matches the resize that a press starts.
 */
#include "components/shell/frame.h"

#include <cmath>

#include "components/theme/theme.h"
#include "ui/base/log.h"
#include "ui/element/canvas.h"
#include "ui/element/window.h"
#include "ui/element/window_hover.h"

namespace nuvo_component::shell::frame {

namespace {

// Scaled by the window's rem size, so the band grows with it: at 16 px per rem it is 0.625 * 16 =
// 10 px.
constexpr float kBandRem = 0.625f;

// Total order of floats: a NaN pointer is never on a band.
bool less(float a, float b) { return !std::isnan(a) && !std::isnan(b) && a < b; }

struct Band {
    float top, left, right, bottom;
};

// A tiled side gets width 0: with t = 10 and only the left tiled, the result is {10, 0, 10, 10}.
Band band(float t, ui::Tiling tiling) {
    return {tiling.top ? 0 : t, tiling.left ? 0 : t, tiling.right ? 0 : t, tiling.bottom ? 0 : t};
}

std::vector<ui::BoxShadowStyle> card_shadows(const theme::Theme& th) {
    // Both layers share the palette's shadow colour but replace its alpha, and dark mode uses the
    // stronger values.
    ui::Hsla c = th.palette.shadow;
    auto s = [&](float y, float blur, float a) { return ui::BoxShadowStyle{c.with_alpha(a), {0, y}, blur, 0}; };
    if (th.mode == theme::Mode::Dark) return {s(4, 8, 0.30f), s(20, 48, 0.55f)};
    return {s(2, 4, 0.04f), s(16, 40, 0.14f)};
}

}  // namespace

std::optional<ui::ResizeEdge> edge_at(ui::Point p, ui::Size size, float t, ui::Tiling tiling) {
    Band b = band(t, tiling);
    // The comparisons are strict, so a point exactly on the band's inner line belongs to the
    // content. In an 800 by 600 window with t = 10 and nothing tiled, (5, 5) is TopLeft, (795,
    // 300) is Right because 790 < 795, and (10, 300) is on no edge.
    bool top = less(p.y, b.top), bottom = less(size.height - b.bottom, p.y);
    bool left = less(p.x, b.left), right = less(size.width - b.right, p.x);
    using E = ui::ResizeEdge;
    // Corners come before plain sides. If the window is so small that opposite bands overlap, top
    // wins over bottom and left over right.
    if (top) return left ? E::TopLeft : right ? E::TopRight : E::Top;
    if (bottom) return left ? E::BottomLeft : right ? E::BottomRight : E::Bottom;
    if (left) return E::Left;
    if (right) return E::Right;
    return std::nullopt;
}

std::string_view edge_name(ui::ResizeEdge e) {
    switch (e) {
        case ui::ResizeEdge::Top: return "Top";
        case ui::ResizeEdge::TopRight: return "TopRight";
        case ui::ResizeEdge::Right: return "Right";
        case ui::ResizeEdge::BottomRight: return "BottomRight";
        case ui::ResizeEdge::Bottom: return "Bottom";
        case ui::ResizeEdge::BottomLeft: return "BottomLeft";
        case ui::ResizeEdge::Left: return "Left";
        case ui::ResizeEdge::TopLeft: return "TopLeft";
    }
    // Reached only by a value that is none of the enumerators.
    return "Top";
}

ui::CursorStyle edge_cursor(ui::ResizeEdge e) {
    switch (e) {
        case ui::ResizeEdge::Top:
        case ui::ResizeEdge::Bottom: return ui::CursorStyle::ResizeUpDown;
        case ui::ResizeEdge::Left:
        case ui::ResizeEdge::Right: return ui::CursorStyle::ResizeLeftRight;
        case ui::ResizeEdge::TopLeft:
        case ui::ResizeEdge::BottomRight: return ui::CursorStyle::ResizeUpLeftDownRight;
        case ui::ResizeEdge::TopRight:
        case ui::ResizeEdge::BottomLeft: return ui::CursorStyle::ResizeUpRightDownLeft;
    }
    return ui::CursorStyle::Arrow;
}

ui::LayoutId ResizeBorder::request_layout(ui::Window& window, ui::App& app) {
    ui::PlatformWindow* pw = window.platform_window();
    if (!pw || pw->has_decorations()) {
        // The children are moved into the tree, so children_ must not be relied on after layout.
        inner_ = ui::AnyElement(ui::div().size_full().children(std::move(children_)));
        return inner_.request_layout(window, app);
    }
    const auto& th = theme::ActiveTheme::theme(app);
    float t = kBandRem * window.rem_size();
    ui::Tiling tiling = pw->tiling();
    // The platform gets the full thickness even when some sides are tiled; only the padding taken
    // from b drops to 0 there.
    pw->set_client_inset(t);
    Band b = band(t, tiling);

    ui::Div card = ui::div();
    card.size_full().overflow_hidden().cursor(ui::CursorStyle::Arrow).children(std::move(children_));
    if (!transparent_) card.bg(th.palette.background);
    // One tiled side is enough to square all the corners and drop the border and shadow on every
    // side.
    if (!tiling.any()) {
        card.rounded(ui::rems(0.5f * th.radius_scale)).border(1).border_color(th.palette.border_strong);
        if (!transparent_) card.shadow(card_shadows(th));
    }
    // A move over the card is stopped here so that it does not go on to the outer handler, which
    // would refresh the window for each move over the content.
    card.on_mouse_move([](const ui::MouseMoveEvent&, ui::Bounds bounds, ui::Window& w, ui::App&) {
        if (bounds.contains(w.hover().pointer())) w.stop_propagation();
    });

    // The cursor is chosen while painting, so a move on the band has to refresh the window for the
    // cursor to follow the pointer.
    ui::Div outer = ui::div();
    outer.id("resize-border")
        .size_full()
        .pt(ui::px(b.top))
        .pl(ui::px(b.left))
        .pr(ui::px(b.right))
        .pb(ui::px(b.bottom))
        .on_mouse_move([](const ui::MouseMoveEvent&, ui::Bounds, ui::Window& w, ui::App&) { w.refresh(); })
        .on_mouse_down(ui::MouseButton::Left,
                       [t, tiling](const ui::MouseDownEvent& e, ui::Window& w, ui::App&) {
                           // The band is the padding outside the card: a press on the content
                           // never starts a resize, and tiled sides have no band.
                           auto edge = edge_at(e.position, w.viewport_size(), t, tiling);
                           if (!edge) return;
                           ui::log::info("nuvo_component::shell::frame", "window: resize from {}", edge_name(*edge));
                           // The platform window is looked up again at press time instead of being
                           // captured, and a null one just skips the resize.
                           if (auto* p = w.platform_window()) p->start_window_resize(*edge);
                       })
        .child(ui::canvas(
                   [](ui::Bounds, ui::Window& w, ui::App&) -> std::any {
                       // The hitbox spans the viewport, not only the band; the paint step below
                       // receives it as `state` and narrows it to the band with edge_at.
                       return w.insert_hitbox({{0, 0}, w.viewport_size()});
                   },
                   [t, tiling](ui::Bounds, std::any& state, ui::Window& w, ui::App&) {
                       auto* hb = std::any_cast<ui::Hitbox>(&state);
                       if (!hb) return;
                       if (auto edge = edge_at(w.hover().pointer(), w.viewport_size(), t, tiling)) {
                           w.hover().request_cursor(edge_cursor(*edge), hb->id);
                       }
                   })
                   .absolute()
                   .inset(ui::px(0)))
        .child(std::move(card));
    inner_ = ui::AnyElement(std::move(outer));
    return inner_.request_layout(window, app);
}

void ResizeBorder::prepaint(ui::Bounds, ui::Window& window, ui::App& app) { inner_.prepaint(window, app); }
void ResizeBorder::paint(ui::Bounds, ui::Window& window, ui::App& app) { inner_.paint(window, app); }

}  // namespace nuvo_component::shell::frame
