/*
 * Draws a shortened line by stacking two children: a transparent full copy that takes part in
 * layout, and an absolutely placed canvas over it that shapes the cut string at prepaint and
 * paints it afterwards. `Ellipsis` builds this tree in `request_layout` and forwards the later
 * phases to it, so layout has to come first.
 */
#include "components/typography/ellipsis.h"

#include <cmath>

#include "components/typography/fit.h"
#include "ui/base/log.h"
#include "ui/element/canvas.h"
#include "ui/element/window.h"
#include "ui/gpu/text_paint.h"
#include "ui/text/text_system.h"

namespace nuvo_component::typography::fit {

// One run spans all the bytes, so the whole line has a single style. Gives nullopt when the window
// has no text system.
std::optional<ui::ShapedLine> shape(std::string_view text, const ui::Window& window) {
    const auto& ts = window.text_system();
    if (!ts) return std::nullopt;
    const ui::TextStyle& style = window.text_style();
    ui::TextRun run = style.to_run(text.size());
    return ts->shape_line(text, style.font_size_px(window.rem_size()), std::span(&run, 1));
}

std::string fit_end(std::string_view text, const ui::Window& window, float max_width) {
    return fit_end(text, max_width, [&](std::string_view s) {
        auto line = shape(s, window);
        // Without a text system each width is 0, so the text counts as fitting any `max_width`
        // from 0 up and comes back whole.
        return line ? line->width() : 0.0f;
    });
}

namespace {

// Carries the shaped line from the canvas's prepaint to its paint inside a `std::any`.
struct Cut {
    std::optional<ui::ShapedLine> line;
};

}  // namespace

ui::Div cut_line(std::string text, CutFn cut) {
    // Copied before `text` is moved into the transparent child; the canvas needs the full string
    // as well.
    std::string shown = text;
    return std::move(
        ui::div()
            .relative()
            .min_w(ui::px(0))
            .overflow_hidden()
            .whitespace_nowrap()
            .child(ui::div().text_color(ui::Hsla{0, 0, 0, 0}).child(std::move(text)))
            .child(
                ui::canvas(
                    [shown, cut = std::move(cut)](ui::Bounds b, ui::Window& w, ui::App&) -> std::any {
                        // The box's width is known only after layout, so the cut is made here.
                        return Cut{shape(cut(shown, w, b.size.width), w)};
                    },
                    [](ui::Bounds b, std::any& state, ui::Window& w, ui::App&) {
                        // The pointer form of `any_cast` gives null on another type instead of
                        // throwing.
                        auto* c = std::any_cast<Cut>(&state);
                        if (!c || !c->line) return;
                        const ui::TextStyle& style = w.text_style();
                        float line_height = std::round(style.line_height_px(w.rem_size()));
                        // A 150 px line in a 200 px box leaves 50: centred text starts at 25,
                        // right-aligned text at 50. The clamp keeps a line wider than its box at
                        // the left edge.
                        float slack = std::max(0.0f, b.size.width - c->line->width());
                        float dx = style.align == ui::TextAlign::Center  ? slack / 2
                                   : style.align == ui::TextAlign::Right ? slack
                                                                         : 0;
                        auto painted = ui::paint_text(w.scene(), *c->line, {b.origin.x + dx, b.origin.y}, line_height);
                        // A failed paint is logged and the frame goes on without this line.
                        if (!painted) {
                            ui::log::error("nuvo_component::typography::fit",
                                           "ellipsis: a cut line failed to paint: {}", painted.error().alternate());
                        }
                    })
                    .absolute()
                    .top(ui::px(0))
                    .left(ui::px(0))
                    .size_full()));
}

ui::LayoutId Ellipsis::request_layout(ui::Window& window, ui::App& app) {
    // Moves `text_` out, so an element has its text for one layout call. The lambda selects the
    // overload of `fit_end` that takes a window; the bare name would be ambiguous for `CutFn`.
    inner_ = ui::AnyElement(cut_line(
        std::move(text_), [](std::string_view t, const ui::Window& w, float max) { return fit_end(t, w, max); }));
    return inner_.request_layout(window, app);
}

void Ellipsis::prepaint(ui::Bounds, ui::Window& window, ui::App& app) { inner_.prepaint(window, app); }
void Ellipsis::paint(ui::Bounds, ui::Window& window, ui::App& app) { inner_.paint(window, app); }

}  // namespace nuvo_component::typography::fit
