/*
 * Draws a track with one or two thumbs from the values it is given and turns presses, drags and
 * keys into wanted values. Slider::build wraps its one value in a Track and drops reports that
 * would change nothing. Track::build attaches handlers that measure the pointer through
 * pointer_value or step the drawn value through keyed, and both end in on_change. No handler
 * changes a value here, so a thumb moves only when the owner passes a new value to a later build.
 */
#include "components/forms/slider.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "components/i18n/i18n.h"
#include "components/primitives/focus.h"
#include "components/theme/theme.h"
#include "ui/app/windows.h"
#include "ui/base/fatal.h"
#include "ui/base/log.h"
#include "ui/element/canvas.h"
#include "ui/element/div.h"
#include "ui/element/window_basics.h"

namespace nuvo_component::forms::slider {

namespace {

constexpr std::string_view kTarget = "nuvo_component::forms::slider";

// What the track keeps between frames.
struct Grab {
    size_t index = 0;
};
struct Inner {
    ui::Bounds bounds;
};
// Holds nothing: only the id of its entity is used, to tell this track's drags from those of
// another.
struct Identity {};

// Gives the value's share of the range: 65 in 30..100 is 35 / 70 = 0.5. A value outside the range
// is drawn at the nearer end.
float place(double v, double min, double max) {
    return std::clamp(static_cast<float>((v - min) / (max - min)), 0.0f, 1.0f);
}

}  // namespace

double pointer_value(ui::Bounds b, ui::Point p, bool vertical, double min, double max, double step) {
    // Screen y grows downward, so a vertical track measures up from its bottom edge: with top 100,
    // height 200 and the pointer at y 150, f is 150 / 200 = 0.75.
    double f = vertical ? (b.top() + b.size.height - p.y) / b.size.height : (p.x - b.left()) / b.size.width;
    // A box of zero size makes the division infinite or NaN, which counts as the start of the
    // range.
    if (!std::isfinite(f)) f = 0;
    f = std::clamp(f, 0.0, 1.0);
    const double v = min + (max - min) * f;
    const double snapped = min + step * std::round((v - min) / step);
    // The last step can pass the end, so the clamp comes after the snap: in 30..100 by 20, the far
    // end gives 70 / 20 = 3.5, rounded to 4, then 110, then 100. The maximum can thus be reached
    // even when it is off the grid.
    return std::clamp(snapped, min, max);
}

std::optional<double> keyed(std::string_view key, double value, double min, double max, double step) {
    double v;
    if (key == "right" || key == "up") {
        v = value + step;
    } else if (key == "left" || key == "down") {
        v = value - step;
    } else if (key == "pageup") {
        v = value + 10 * step;
    } else if (key == "pagedown") {
        v = value - 10 * step;
    } else if (key == "home") {
        v = min;
    } else if (key == "end") {
        v = max;
    } else {
        return std::nullopt;
    }
    return std::clamp(v, min, max);
}

ui::AnyElement Track::build(ui::Window& window, ui::App& app) {
    const theme::Theme& t = theme::ActiveTheme::theme(app);
    const auto& p = t.palette;
    const bool enabled = !disabled_;
    const ui::EntityId identity =
        ui::use_keyed_state<Identity>(window, ui::ElementId(id_, "drag"), app, [](ui::Context<Identity>&) {
            return Identity{};
        }).id();
    auto grab =
        ui::use_keyed_state<Grab>(window, ui::ElementId(id_, "grab"), app, [](ui::Context<Grab>&) { return Grab{}; });
    auto inner_bounds = ui::use_keyed_state<Inner>(window, ui::ElementId(id_, "bounds"), app,
                                                   [](ui::Context<Inner>&) { return Inner{}; });
    std::vector<ui::FocusHandle> focus;
    for (size_t i = 0; i < values_.size(); ++i) {
        if (i > 1) ui::fatal(fmt::format("slider {}: thumb {} has no focus id", id_, i));
        focus.push_back(primitives::focus::tab_stop(ui::ElementId(id_, i == 0 ? "low" : "high"), enabled, window, app));
    }

    const double min = min_, max = max_, step = step_;
    const bool vertical = vertical_;
    // Reads the bounds when an event arrives and not at build time, since the canvas below records
    // them after this line has run.
    auto value_at = [inner_bounds, vertical, min, max, step](ui::Point pt, ui::App& a) {
        return pointer_value(inner_bounds.read(a).bounds, pt, vertical, min, max, step);
    };

    ui::Div root;
    root.id(id_).flex_none();
    if (vertical_) {
        // Half a rem of padding at each end leaves room for the 1 rem thumb, whose centre reaches
        // the very ends of the inner box.
        root.w(ui::rems(1)).h(ui::full()).padding_y(ui::rems(0.5f));
    } else {
        root.h(ui::rems(1)).padding_x(ui::rems(0.5f));
    }
    if (disabled_) root.opacity(0.5f);

    ui::Div inner;
    inner.id(ui::ElementId(id_, "inner")).relative().size_full();
    if (enabled) {
        // Local copies let the handlers capture by value and hold no pointer to this Track, which
        // need not outlive the build.
        std::vector<double> values = values_;
        auto on_change = on_change_;
        inner.on_mouse_down(ui::MouseButton::Left, [=](const ui::MouseDownEvent& e, ui::Window& w, ui::App& a) {
            const double v = value_at(e.position, a);
            size_t index = 0;
            // Picks the nearer thumb: with 20 and 60, a press at 45 is 25 from the low one and 15
            // from the high, so index is 1. A tie, as at 40, goes to the low thumb.
            if (values.size() == 2 && std::fabs(v - values[1]) < std::fabs(v - values[0])) index = 1;
            grab.update(a, [&](Grab& g, ui::Context<Grab>&) { g.index = index; });
            focus[index].focus(w);
            (*on_change)(index, v, w, a);
        });
        // This payload is made before any press, so it can't name a thumb; the move handler falls
        // back on the index the press stored in grab.
        inner.on_drag<Thumb>(Thumb{std::nullopt, identity});
        inner.on_drag_move<Thumb>([=](const ui::DragMoveEvent<Thumb>& e, ui::Window& w, ui::App& a) {
            if (e.payload.track != identity) return;
            const size_t index = e.payload.index.value_or(grab.read(a).index);
            (*on_change)(index, value_at(e.event.position, a), w, a);
        });
    }

    // Rail and fill across the middle of the inner box.
    auto bar = [&](ui::Hsla colour) {
        ui::Div d;
        d.absolute().rounded(ui::px(9999)).bg(colour);
        if (vertical_) {
            d.left(ui::percent(50)).ml(ui::rems(-0.125f)).w(ui::rems(0.25f));
        } else {
            d.top(ui::percent(50)).mt(ui::rems(-0.125f)).h(ui::rems(0.25f));
        }
        return d;
    };
    ui::Div rail = bar(p.border);
    if (vertical_) {
        rail.top(ui::px(0)).bottom(ui::px(0));
    } else {
        rail.left(ui::px(0)).right(ui::px(0));
    }
    inner.child(std::move(rail));
    // One thumb fills from the start of the range and two fill the stretch between them, so a pair
    // is expected low value first.
    const float start = values_.size() == 2 ? place(values_[0], min, max) : 0;
    const float end = place(values_.size() == 2 ? values_[1] : values_[0], min, max);
    ui::Div fill = bar(p.inverse);
    if (vertical_) {
        fill.bottom(ui::relative(start)).h(ui::relative(end - start));
    } else {
        fill.left(ui::relative(start)).w(ui::relative(end - start));
    }
    inner.child(std::move(fill));

    const bool light = t.mode == theme::Mode::Light;
    for (size_t i = 0; i < values_.size(); ++i) {
        const float at = place(values_[i], min, max);
        const ui::AccessibleRange range{.value = values_[i],
                                        .min = values_.size() == 2 && i == 1 ? values_[0] : min,
                                        .max = values_.size() == 2 && i == 0 ? values_[1] : max,
                                        .step = step,
                                        .vertical = vertical_};
        ui::Div thumb;
        thumb.id(ui::ElementId(ui::ElementId("thumb"), static_cast<int64_t>(i)))
            .role("slider")
            .aria_range(range)
            .absolute()
            .size(ui::rems(1))
            .rounded(ui::px(9999))
            .bg(p.surface)
            .border(1)
            .border_color(focus[i].is_focused(window) ? p.accent : p.border_strong)
            .shadow({{theme::with_alpha(p.shadow, light ? 0.06f : 0.40f), {0, 1}, 2, 0}})
            .track_focus(focus[i]);
        if (vertical_) {
            thumb.left(ui::px(0)).bottom(ui::relative(at)).mb(ui::rems(-0.5f));
        } else {
            thumb.top(ui::px(0)).left(ui::relative(at)).ml(ui::rems(-0.5f));
        }
        if (disabled_) {
            thumb.aria_description(*i18n::text(app, "state.unavailable"));
        } else {
            auto on_change = on_change_;
            const double v = values_[i];
            thumb.cursor_pointer()
                .on_drag<Thumb>(Thumb{i, identity})
                .on_key_down([=](const ui::KeyDownEvent& e, ui::Window& w, ui::App& a) {
                    auto next = keyed(e.keystroke.key, v, min, max, step);
                    // Keys that give no value travel on to outer handlers; the others are stopped
                    // here.
                    if (!next) return;
                    ui::stop_propagation(w);
                    (*on_change)(i, *next, w, a);
                });
        }
        inner.child(std::move(thumb));
    }
    // Records where the inner box is, before any pointer input of the frame needs it.
    inner.child(ui::canvas(
                    [inner_bounds](ui::Bounds b, ui::Window&, ui::App& a) -> std::any {
                        inner_bounds.update(a, [&](Inner& in, ui::Context<Inner>&) { in.bounds = b; });
                        return {};
                    },
                    [](ui::Bounds, std::any&, ui::Window&, ui::App&) {})
                    .absolute()
                    .inset(ui::px(0)));
    root.child(std::move(inner));
    return root;
}

Slider& Slider::range(double min, double max) {
    // Written as a negation so that a NaN end is refused too. Equal ends would make place divide
    // by zero.
    if (!(min < max)) ui::fatal(fmt::format("slider range {}..{} is empty", min, max));
    min_ = min;
    max_ = max;
    return *this;
}

ui::AnyElement Slider::build(ui::Window&, ui::App&) {
    auto report = [id = id_, shown = value_, f = on_change_](size_t, double x, ui::Window& w, ui::App& a) {
        // A drag within one step keeps giving the same snapped value: at 50 by 1, a pointer at
        // 50.3 gives 50 again and the owner hears nothing.
        if (x == shown) return;
        ui::log::debug(kTarget, "slider {}: {}", id, x);
        // f is null when no handler was set, and *f is empty when an empty function was passed.
        if (f && *f) (*f)(x, w, a);
    };
    Track track(id_, {value_}, min_, max_, step_, std::move(report));
    track.vertical(vertical_).disabled(disabled_);
    return track;
}

}  // namespace nuvo_component::forms::slider
