/*
 * Keeps a number and the text of its field in step, in both directions. On each build the owner's
 * value, limits and callbacks are copied into the keyed `Numeric`, which the event handlers read
 * later. Steppers, arrow keys and drags work out a wanted number and pass it to `commit`, which
 * rounds, clamps, holds and shows it; Enter and loss of focus do the same through `field_event`.
 * Typing takes a shorter path: a number that is already valid is held and told to `on_change`, but
 * the text is left as typed.
 */
#include "components/forms/number.h"

#include <cmath>

#include <fmt/format.h>

#include "common/utf8.h"

#include "components/forms/text/actions.h"
#include "components/primitives/icon.h"
#include "components/theme/theme.h"
#include "components/typography/format.h"
#include "ui/app/windows.h"
#include "ui/base/fatal.h"
#include "ui/base/log.h"
#include "ui/element/window.h"

namespace nuvo_component::forms::number {

namespace {

constexpr std::string_view kTarget = "nuvo_component::forms::number";

double scale(unsigned decimals) { return std::pow(10.0, static_cast<double>(decimals)); }

// The rounded and clamped form of `x`.
double settle(double x, double lo, double hi, unsigned decimals) {
    // `std::round` takes halves away from zero: with one decimal, 1.25 becomes 12.5, then 13, then
    // 1.3, and -1.25 becomes -1.3. Clamping comes last, so a bound that is not itself a multiple
    // of the last decimal could be returned as it is; callers therefore pass the result of
    // `snapped_range`.
    const double g = scale(decimals);
    double r = std::round(x * g) / g;
    // For a huge `x` the product overflows: 1e308 with one decimal would come back as infinity.
    // Such a number has no fraction to round, so it is kept.
    if (std::isinf(x * g)) r = x;
    if (r < lo) r = lo;
    if (r > hi) r = hi;
    return r;
}

// Gives null when there is no window for the id or it is not a `ui::Window`.
std::shared_ptr<ui::Window> window_of(const ui::App& app, ui::WindowId id) {
    return std::dynamic_pointer_cast<ui::Window>(app.window(id));
}

// What the field reports: a typed number is held (and told live) when it is
// valid as it stands; Enter and leaving the field commit.
void field_event(Numeric& n, text::InputEvent ev, ui::Window& window, ui::Context<Numeric>& cx) {
    ui::App& app = cx.app();
    const text::TextInput& field = n.input.read(app);
    switch (ev) {
        case text::InputEvent::Changed: {
            // Text that changes without the focus is not typing, so a value `build` writes into an
            // idle field is not reported back to the owner.
            if (!field.focus_handle().is_focused(window)) return;
            auto p = parse(field.text());
            if (!p) return;
            auto [lo, hi] = snapped_range(n.min, n.max, n.decimals);
            // A number counts only if settling would leave it as it is. In 6..72 with one decimal,
            // "1" on the way to "12" is out of range and "12.34" has a digit too many; both are
            // passed over and the text stays, so the user can go on typing. A number equal to the
            // held one is not reported again.
            if (settle(*p, lo, hi, n.decimals) != *p || *p == n.value) return;
            ui::log::info(kTarget, "number input: typed {}", *p);
            n.value = *p;
            if (n.on_change && *n.on_change) (*n.on_change)(*p, window, app);
            return;
        }
        case text::InputEvent::Submitted:
        case text::InputEvent::Blurred: {
            // A field left blank stays blank: the held value is kept and neither callback runs.
            if (n.blank_allowed && common::utf8::trim(field.text()).empty()) return;
            // Text that does not parse falls back to the held value, which then replaces it in the
            // field.
            const double x = parse(field.text()).value_or(n.value);
            auto [lo, hi] = snapped_range(n.min, n.max, n.decimals);
            // The value is held before `show` writes the text, so a change event for that text
            // finds nothing new. These are the steps of `commit`, done on `n` directly because the
            // event already has the Numeric in hand.
            n.value = settle(x, lo, hi, n.decimals);
            show(n.input, n.on_change, n.on_commit, n.decimals, window, app, n.value);
            return;
        }
        case text::InputEvent::Focused: return;
    }
}

ui::Div stepper_button(const ui::ElementId& id, primitives::icon::IconName icon, bool enabled, double delta,
                       const ui::Entity<Numeric>& numeric, const theme::Theme& t) {
    ui::Div b;
    b.id(id)
        .flex_1()
        .flex()
        .items_center()
        .justify_center()
        .w(ui::px(20 * t.text_scale))
        .child(primitives::icon::Icon(icon).size(0).color(t.palette.text_muted));
    // A stepper that is off is returned before its handlers are added, so it is dimmed and does
    // not react.
    if (!enabled) return std::move(b.opacity(0.4f));
    const ui::Hsla hover = t.palette.hover;
    b.cursor_pointer()
        .hover([hover](ui::StyleRefinement& s) { s.bg(hover); })
        .on_mouse_down(ui::MouseButton::Left,
                       [](const ui::MouseDownEvent&, ui::Window& w, ui::App&) { w.prevent_default(); })
        .on_click([numeric, delta](const ui::ClickEvent&, ui::Window& w, ui::App& a) {
            // The number is read at the click, not at the build, so quick clicks add up: from 5
            // with a delta of 1 they give 6, then 7.
            commit(numeric, w, a, numeric.read(a).current(a) + delta);
        });
    return b;
}

}  // namespace

// Typed text counts before it is committed: with 90 typed into a 6..72 field, one step down wants
// 89 and ends at 72.
double Numeric::current(const ui::App& app) const { return parse(input.read(app).text()).value_or(value); }

ui::Entity<Numeric> numeric(const ui::ElementId& id, ui::Window& window, ui::App& app) {
    const ui::WindowId window_id = window.id();
    return ui::use_keyed_state<Numeric>(window, id, app, [&](ui::Context<Numeric>& cx) {
        Numeric n;
        n.input = app.new_entity<text::TextInput>([&](ui::Context<text::TextInput>& tcx) {
            return text::TextInput::create(window, tcx).filter(numeric_char);
        });
        // The subscription lives in the Numeric and outlasts the frame, so it captures the
        // window's id and looks the window up at each event.
        n.subscription =
            cx.subscribe<text::InputEvent>(n.input, [window_id](Numeric& self, ui::Entity<text::TextInput>,
                                                                const text::InputEvent& ev, ui::Context<Numeric>& ncx) {
                if (auto w = window_of(ncx.app(), window_id)) field_event(self, ev, *w, ncx);
            });
        return n;
    });
}

void commit(const ui::Entity<Numeric>& numeric, ui::Window& window, ui::App& app, double wanted) {
    numeric.update(app, [&](Numeric& n, ui::Context<Numeric>&) {
        auto [lo, hi] = snapped_range(n.min, n.max, n.decimals);
        // The new value is held before the callbacks in `show` run, and they run inside this
        // update.
        n.value = settle(wanted, lo, hi, n.decimals);
        show(n.input, n.on_change, n.on_commit, n.decimals, window, app, n.value);
    });
}

void show(const ui::Entity<text::TextInput>& input, const std::shared_ptr<ValueFn>& on_change,
          const std::shared_ptr<ValueFn>& on_commit, unsigned decimals, ui::Window& window, ui::App& app,
          double value) {
    // The field's update ends before the callbacks start, so they find the new text in place.
    input.update(
        app, [&](text::TextInput& f, ui::Context<text::TextInput>& cx) { f.set_text(canonical(value, decimals), cx); });
    ui::log::info(kTarget, "number input: {}", value);
    if (on_change && *on_change) (*on_change)(value, window, app);
    if (on_commit && *on_commit) (*on_commit)(value, window, app);
}

ui::AnyElement scrub_handle(const ui::ElementId& handle_id, ui::AnyElement child, const ui::Entity<Numeric>& numeric,
                            ui::Window& window, ui::App& app) {
    // An empty state, kept just for its entity id, which stays the same from frame to frame and
    // tells one handle from another.
    struct Identity {};
    struct Start {
        bool started = false;
        float x = 0;
        double value = 0;
    };
    struct Scrub {
        ui::EntityId identity;
        // Shared, because the move handler gets the payload as const and still has to record where
        // the drag began.
        std::shared_ptr<Start> start;
    };
    const ui::EntityId identity =
        ui::use_keyed_state<Identity>(window, handle_id, app, [](ui::Context<Identity>&) { return Identity{}; }).id();
    ui::Div box;
    box.id(handle_id)
        .cursor(ui::CursorStyle::ResizeLeftRight)
        .child(std::move(child))
        .on_drag<Scrub>(Scrub{identity, std::make_shared<Start>()})
        .on_drag_move<Scrub>([identity, numeric](const ui::DragMoveEvent<Scrub>& e, ui::Window& w, ui::App& a) {
            // The handles of all number fields use the same payload type, so a drag that began on
            // another handle must be turned away here.
            if (e.payload.identity != identity) return;
            Start& s = *e.payload.start;
            const float x = e.event.position.x;
            // The first move sets the origin. Later ones count from that fixed start and not from
            // the last value, so dragging back restores the starting number even after it was
            // clamped.
            if (!s.started) {
                s.started = true;
                s.x = x;
                s.value = numeric.read(a).current(a);
            }
            // With a rem of 16 px a step takes 6 px: 20 px to the right is 3.33, cut to 3 steps,
            // so a start of 10 with a step of 0.5 gives 11.5. Cutting towards zero makes both
            // directions alike.
            const double steps = std::trunc((x - s.x) / (0.375f * w.rem_size()));
            commit(numeric, w, a, s.value + numeric.read(a).step * steps);
        });
    return box;
}

NumberInput& NumberInput::step(double step) {
    // Written as a negation so that NaN, which fails any such comparison, is refused too.
    if (!(step > 0)) ui::fatal(fmt::format("number step {} must be positive", step));
    step_ = step;
    return *this;
}

NumberInput& NumberInput::range(double min, double max) {
    if (!(min <= max)) ui::fatal(fmt::format("number range {}..{} is empty", min, max));
    min_ = min;
    max_ = max;
    return *this;
}

ui::AnyElement NumberInput::build(ui::Window& window, ui::App& app) {
    const theme::Theme& t = theme::ActiveTheme::theme(app);
    const auto& p = t.palette;
    ui::Entity<Numeric> state = numeric(id_, window, app);
    ui::Entity<text::TextInput> field = state.read(app).input;

    // The owner's value reaches the field, but never under the user's typing.
    const std::string target = placeholder_ ? std::string() : canonical(value_, decimals_);
    const bool focused = field.read(app).focus_handle().is_focused(window);
    field.update(app, [&](text::TextInput& f, ui::Context<text::TextInput>&) {
        if (f.label_text() != accessible_label_) f.set_label(accessible_label_);
        const std::string ph = placeholder_.value_or("");
        if (f.placeholder_text() != ph) f.set_placeholder(ph);
    });
    bool write = false;
    state.update(app, [&](Numeric& n, ui::Context<Numeric>&) {
        n.on_change = on_change_;
        n.on_commit = on_commit_;
        n.min = min_;
        n.max = max_;
        n.step = step_;
        n.decimals = decimals_;
        n.blank_allowed = placeholder_.has_value();
        // Compared with what the owner last passed, not with the field. If the owner keeps passing
        // 5 after the user commits 7, the target is unchanged and 7 stays.
        if (n.shown != target) {
            n.shown = target;
            n.value = value_;
            if (field.read(app).text() != target) {
                if (focused) {
                    // The write is put off until a build finds the field without focus, which then
                    // checks whether the text still differs.
                    n.sync_pending = true;
                } else {
                    write = true;
                }
            }
        } else if (n.sync_pending && !focused) {
            write = field.read(app).text() != target;
            n.sync_pending = false;
        }
    });
    // Done after the state's update has ended, since the field reports its changes to that same
    // Numeric.
    if (write) field.update(app, [&](text::TextInput& f, ui::Context<text::TextInput>& cx) { f.set_text(target, cx); });

    ui::Div root;
    root.flex().flex_row().items_center().gap(ui::rems(0.5f));
    if (label_) {
        constexpr float kLabelRems[] = {1.5f, 1.75f, 2.0f};
        ui::Div caption;
        caption.flex_none()
            .min_w(ui::rems(kLabelRems[std::min<uint8_t>(t.size_step, 2)]))
            .whitespace_nowrap()
            .text_size(ui::px(12 * t.text_scale))
            .text_color(p.text_muted)
            .child(*label_);
        root.child(scrub_handle(ui::ElementId(id_, "label"), std::move(caption), state, window, app));
    }

    input::Input decorated(field);
    decorated.size(size_);
    // An end left at its default has no useful widest text. With both ends set, the longer one
    // sets the width: for -10..5 that is "−10". Characters are counted, not bytes, because this
    // minus sign takes three bytes in UTF-8.
    if (min_ > std::numeric_limits<double>::lowest() && max_ < std::numeric_limits<double>::max()) {
        std::string a = canonical(min_, decimals_), b = canonical(max_, decimals_);
        decorated.least(common::utf8::characters(a) > common::utf8::characters(b) ? a : b);
    }
    ui::Div leading;
    leading.flex()
        .flex_row()
        .items_center()
        .gap(ui::rems(0.25f))
        .child(scrub_handle(
            ui::ElementId(id_, "grip"),
            primitives::icon::Icon(primitives::icon::IconName::ChevronsUpDown).size(0).color(p.text_subtle), state,
            window, app));
    if (prefix_) leading.child(ui::div().text_color(p.text_subtle).child(*prefix_));
    decorated.prefix(std::move(leading));

    // Taken from the field's text, so the steppers go on and off while the user types.
    const double now = state.read(app).current(app);
    ui::Div steppers;
    steppers.flex()
        .flex_col()
        .h_full()
        .border_l(1)
        .border_color(p.border)
        .child(stepper_button(ui::ElementId(id_, "up"), primitives::icon::IconName::ChevronUp, now < max_, step_, state,
                              t))
        .child(stepper_button(ui::ElementId(id_, "down"), primitives::icon::IconName::ChevronDown, now > min_, -step_,
                              state, t));
    ui::Div trailing;
    trailing.flex().flex_row().items_center().self_stretch().gap(ui::rems(0.25f));
    if (suffix_) trailing.child(std::move(suffix_));
    trailing.child(std::move(steppers));
    decorated.suffix(std::move(trailing));

    ui::Div wrapper;
    // The arrow keys are caught in the capture phase and stopped, so the text field inside does
    // not act on them as well. They stay active at the ends of the range, where `commit` clamps:
    // 72 + 1 in 6..72 is 72 again.
    wrapper.id(id_)
        .flex_1()
        .min_w(ui::px(0))
        .capture_action<text::actions::Up>(
            [state](const text::actions::Up&, ui::DispatchControl& control, ui::Window& w, ui::App& a) {
                control.stop_propagation();
                commit(state, w, a, state.read(a).current(a) + state.read(a).step);
            })
        .capture_action<text::actions::Down>(
            [state](const text::actions::Down&, ui::DispatchControl& control, ui::Window& w, ui::App& a) {
                control.stop_propagation();
                commit(state, w, a, state.read(a).current(a) - state.read(a).step);
            })
        .child(std::move(decorated));
    root.child(std::move(wrapper));
    return root;
}

}  // namespace nuvo_component::forms::number
