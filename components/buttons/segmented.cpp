/*
 * Builds a scrolling strip of radio-like segments with a thumb that glides to the selected one.
 * Sizes are known only after layout, so invisible probes record the strip, track and segment
 * bounds in element state, and a later build reads them to place the thumb and to choose between
 * labels and icons. A change of strip width asks for another frame so that this choice catches up.
 * The selection belongs to the owner: a click only reports the new id.
 */
#include "components/buttons/segmented.h"

#include <cmath>

#include <fmt/format.h>

#include "components/layout/narrow.h"
#include "components/motion/slide.h"
#include "components/primitives/focus.h"
#include "components/primitives/tooltip.h"
#include "components/theme/theme.h"
#include "components/typography/ellipsis.h"
#include "ui/base/log.h"
#include "ui/element/animation.h"
#include "ui/element/canvas.h"
#include "ui/element/div.h"
#include "ui/element/element_state.h"
#include "ui/element/scroll.h"
#include "ui/element/window_basics.h"

namespace nuvo_component::buttons::segmented {

namespace {

constexpr std::string_view kTarget = "nuvo_component::buttons::segmented";

// The strip's inner width as last measured; 0 before the first measurement.
struct StripWidth {
    // Zero doubles as "not measured", which makes compact() keep the labels on the first build.
    float px = 0;
};

// Icon sizes by control size: the kit's icon size indices 0, 1 and 2.
constexpr float kIconPx[] = {12, 14, 16};

// An absolutely placed canvas that fills its parent, takes no room in the flex layout and paints
// nothing. The parent must be relative, or the bounds reported would be those of some outer box.
ui::Canvas probe(std::function<void(ui::Bounds, ui::Window&, ui::App&)> measure) {
    return ui::canvas(
               [measure = std::move(measure)](ui::Bounds b, ui::Window& w, ui::App& a) -> std::any {
                   measure(b, w, a);
                   return {};
               },
               [](ui::Bounds, std::any&, ui::Window&, ui::App&) {})
        .absolute()
        .top(ui::px(0))
        .left(ui::px(0))
        .size_full();
}

// Whether the labels give way to icons: every segment has an icon, the strip
// has been measured, and its inner width (inside the border, which is what the
// probe sees) is less than the labelled segments need. Each label is measured
// at the weight it is drawn in, so a strip sized to its own content measures
// exactly what it needs and keeps its labels.
bool compact(const std::vector<Segment>& segments, const std::string& selected, float strip_width, Size size,
             const theme::Theme& t, ui::Window& window, ui::App& app) {
    if (strip_width <= 0) return false;
    for (const Segment& s : segments) {
        // One segment without an icon keeps the whole strip labelled, since it would have nothing
        // to show in compact form.
        if (!s.icon) return false;
    }
    const float r = ui::rem_size(window);
    const float padding = button::button_padding(size, t.size_step);
    const float icon = kIconPx[static_cast<size_t>(size)];
    // The strip's own padding, 0.125 rem on both sides, which is 4 px at a 16 px rem.
    float natural = r * 0.125f * 2;
    for (const Segment& s : segments) {
        // Horizontal padding and the 1 px border on both sides. At a 16 px rem, Medium, size step
        // 1 and text scale 1, a segment needs 26 px here plus 6 for the gap and 14 for the icon,
        // 46 in all besides its label. Three labels of 40 px make 4 + 3 * 86 = 262, so the labels
        // go below 261.5.
        natural += 2 * (r * padding / 16 + 1);
        const ui::FontWeight weight{s.id == selected ? 600.0f : 500.0f};
        natural += layout::narrow::text_width(s.label, button::button_text_size(size), window, app, weight);
        natural += r * 0.375f + r * icon * t.text_scale / 16;
    }
    // Half a pixel absorbs the rounding of the laid-out widths.
    return strip_width < natural - 0.5f;
}

std::vector<ui::BoxShadowStyle> thumb_shadow(const theme::Theme& t) {
    const float alpha = t.mode == theme::Mode::Dark ? 0.4f : 0.06f;
    return {ui::BoxShadowStyle{t.palette.shadow.with_alpha(alpha), {0, 1}, 2, 0}};
}

}  // namespace

ui::AnyElement SegmentedControl::build(ui::Window& window, ui::App& app) {
    const theme::Theme& t = theme::ActiveTheme::theme(app);
    const auto& p = t.palette;

    std::vector<std::string> ids;
    ids.reserve(segments_.size());
    for (const Segment& s : segments_) ids.push_back(s.id);
    // The ids go in segment order, because the item probes below report their bounds by that same
    // index.
    const motion::slide::Result slide = motion::slide::slide(id_, ids, selected_, window, app);

    ui::ScrollHandle scroll =
        ui::element_state<ui::ScrollHandle>(window, ui::ElementId(id_, "scroll"), [] { return ui::ScrollHandle(); });
    // The same key serves this read and the probe on the strip, so the width stored there is the
    // one the next build finds.
    const ui::GlobalElementId width_key = ui::global_id(window, ui::ElementId(id_, "strip-width"));
    const float strip_width = ui::element_state<StripWidth>(window, width_key, [] { return StripWidth{}; }).px;
    const bool is_compact = compact(segments_, selected_, strip_width, size_, t, window, app);

    const float height = button::button_height(size_, t.size_step);
    const float padding = button::button_padding(size_, t.size_step);
    const float radius = 6 * t.radius_scale;

    ui::Div row;
    // The minimum width is what makes a narrow strip scroll instead of crushing its segments:
    // three Medium ones at size step 1 hold 3 * 2 * 28 = 168 px with labels and 84 as icons.
    row.id(id_).relative().flex_row().flex_grow(1).flex_shrink(1).items_center().min_w(
        ui::px(static_cast<float>(segments_.size()) * (is_compact ? 1 : 2) * height));
    row.child(probe(motion::slide::measure_track(slide.state, motion::slide::Coordinate::X)));
    // Without a mark no thumb is drawn. It is added before the segments so that they paint over
    // it, and it sits in the same row as the track probe, so its offsets share that origin.
    if (slide.mark) {
        const motion::slide::Mark mark = *slide.mark;
        ui::Div thumb;
        thumb.absolute()
            .top(ui::px(0))
            .bottom(ui::px(0))
            .rounded(ui::px(radius))
            .bg(p.surface)
            .border(1)
            .border_color(p.border)
            .shadow(thumb_shadow(t));
        // With reduced motion the glide lasts 1 ms, so the thumb lands practically at once through
        // the same code path.
        ui::Animation glide{std::chrono::milliseconds(t.reduce_motion ? 1 : 320), false, spring};
        // The generation is part of the id, so a new one counts as a new element and its animation
        // starts from the beginning.
        row.child(ui::with_animation(std::move(thumb),
                                     ui::ElementId("segment-thumb", static_cast<int64_t>(mark.generation)),
                                     std::move(glide), [mark](ui::Div& d, float e) {
                                         // Offset and width move together. From offset 0 and width
                                         // 60 to offset 60 and width 80, the halfway point is
                                         // offset 30 and width 70.
                                         d.left(ui::px(mark.from.offset + (mark.to.offset - mark.from.offset) * e))
                                             .w(ui::px(mark.from.size + (mark.to.size - mark.from.size) * e));
                                     }));
    }

    for (size_t i = 0; i < segments_.size(); ++i) {
        Segment& seg = segments_[i];
        const bool selected = seg.id == selected_;
        const ui::Hsla fg = selected ? p.text : p.text_muted;
        // Each segment is a tab stop of its own, keyed by its position in the strip and not by its
        // id.
        const ui::FocusHandle focus =
            primitives::focus::tab_stop(ui::ElementId(id_, fmt::format("segment-{}", i)), true, window, app);

        // The padding, border, gap and the 600 or 500 font weight are also counted in compact().
        // Change them in both places, or the strip will switch to icons at the wrong width. The
        // clear border keeps the room that the sum allows for.
        ui::Div box;
        box.id(ui::ElementId("segment", static_cast<int64_t>(i)))
            .role("radio")
            .aria_label(seg.label.empty() ? seg.id : seg.label)
            .aria_selected(selected)
            .relative()
            .flex()
            .flex_grow(1)
            .flex_shrink(1)
            .min_w(ui::px(0))
            .items_center()
            .justify_center()
            .gap(ui::rems(0.375f))
            .h(ui::rems(height / 16))
            .padding_x(ui::rems(padding / 16))
            .rounded(ui::px(radius))
            .border(1)
            .border_color(ui::Hsla{0, 0, 0, 0})
            .text_size(ui::rems(button::button_text_size(size_) * t.text_scale / 16))
            .font_weight(ui::FontWeight{selected ? 600.0f : 500.0f})
            .text_color(fg)
            .cursor_pointer()
            .track_focus(focus)
            .on_mouse_down(ui::MouseButton::Left,
                           [](const ui::MouseDownEvent&, ui::Window& w, ui::App&) { ui::prevent_default(w); })
            .on_click([id = seg.id, selected, f = on_change_](const ui::ClickEvent&, ui::Window& w, ui::App& a) {
                // A click on the selected segment is neither logged nor reported. The callback is
                // copied into each handler, not moved, because all segments share it.
                if (selected) return;
                ui::log::info(kTarget, "segmented control: {}", id);
                if (f) f(id, w, a);
            });
        box = primitives::focus::FocusRing::focus_ring(std::move(box), app);
        if (seg.icon) box.child(primitives::icon::Icon(*seg.icon).size(static_cast<uint8_t>(size_)).color(fg));
        if (!seg.label.empty() && !is_compact) {
            box.child(ui::div().min_w(ui::px(0)).child(typography::fit::Ellipsis(seg.label)));
        }
        // With the label hidden, the tooltip is where a pointer user can still read it.
        if (is_compact) box.tooltip(primitives::tooltip::Tooltip::text(seg.label));

        // The wrapper gives the probe a relative parent that fits just this segment, so the
        // measured bounds are what the thumb has to cover.
        row.child(ui::div()
                      .relative()
                      .flex()
                      .flex_grow(1)
                      .flex_shrink(1)
                      .min_w(ui::px(0))
                      .child(std::move(box))
                      .child(probe(motion::slide::measure_item(slide.state, i, motion::slide::Axis::Horizontal))));
    }

    // The strip scrolls, and a scroll area brings what Tab focuses into view
    // itself: a segment that kept a reveal of its own would scroll it twice.
    ui::Div strip;
    strip.id(ui::ElementId(id_, "strip"))
        .relative()
        .flex_row()
        .track_scroll(scroll)
        .overflow_x_scroll()
        .p(ui::rems(0.125f))
        .rounded(ui::px(8 * t.radius_scale))
        .bg(p.surface_sunken)
        .border(1)
        .border_color(p.border)
        .child(probe([width_key](ui::Bounds b, ui::Window& w, ui::App&) {
            float& stored = ui::element_state<StripWidth>(w, width_key, [] { return StripWidth{}; }).px;
            // An unchanged width ends here; without this check each frame would request the next
            // one forever. A changed width needs one more frame, because the current one chose
            // labels or icons from the old value.
            if (stored == b.size.width) return;
            stored = b.size.width;
            ui::request_animation_frame(w);
        }))
        .child(std::move(row));
    return strip;
}

}  // namespace nuvo_component::buttons::segmented
