/*
 * Lays out a window body as a row of columns, rebuilt at each layout from what the owner set on
 * them. border_sides first decides where the dividers lie; build then makes a header and a body
 * per column and adds the window buttons or the room for the system's. On a resizable column the
 * border handle and the column's move listener share one keyed PressState, from which drag_move
 * works out a width. That width goes only to the owner's callback and shows once the owner passes
 * it to a new build.
 */
#include "components/shell/columns.h"

#include <array>

#include "components/layout/split.h"
#include "components/theme/theme.h"
#include "ui/app/windows.h"
#include "ui/base/fatal.h"
#include "ui/base/log.h"
#include "ui/base/platform_window.h"
#include "ui/element/window.h"

namespace nuvo_component::shell::columns {

namespace {

constexpr std::string_view kTarget = "nuvo_component::shell::columns";

std::string debug_float(float v) { return fmt::format("{}", v); }

ui::Div controls_box(const ui::ElementId& shell_id, const chrome::CloseFn& on_close, chrome::ControlsLook look) {
    return std::move(ui::div().flex_none().child(
        chrome::WindowControls(ui::ElementId(shell_id, "controls")).on_close(on_close).platform(look)));
}

ui::Div row_box() { return std::move(ui::div().flex_none().flex_row().items_center().gap(ui::px(8))); }

}  // namespace

// Setting basis_ makes the column non-filling, and a non-null on_resize_ is what makes build add a
// handle. Equal limits pass. `width` is not clamped here: drag_move applies the limits to the
// widths a drag reports.
ShellColumn& ShellColumn::resizable(float width, float min, float max,
                                    std::function<void(float, ui::Window&, ui::App&)> on_resize) {
    if (total_less(max, min)) {
        ui::fatal(fmt::format("shell column {}: limits {} to {} run backwards", id_.debug_string(), debug_float(min),
                              debug_float(max)));
    }
    basis_ = ui::px(width);
    width_ = width;
    min_ = min;
    max_ = max;
    on_resize_ = std::make_shared<const std::function<void(float, ui::Window&, ui::App&)>>(std::move(on_resize));
    return *this;
}

ColumnShell& ColumnShell::on_close(std::function<void(ui::Window&, ui::App&)> f) {
    // Shared, so that button handlers and the close route can hold the function after this shell
    // object is gone.
    on_close_ = std::make_shared<const std::function<void(ui::Window&, ui::App&)>>(std::move(f));
    return *this;
}

// Moves the elements out of the columns, so a shell object is good for one build.
ui::Div ColumnShell::build(ui::Window& window, ui::App& app) {
    if (columns_.empty()) ui::fatal(fmt::format("column shell {} needs a column", id_.debug_string()));
    const auto& th = theme::ActiveTheme::theme(app);
    const auto& pal = th.palette;

    // The kit's buttons sit before the first header in the traffic-light look
    // and after the last one in the others.
    const bool system_buttons = !controls_.has_value();
    const chrome::ControlsLook look = chrome::resolve(controls_.value_or(chrome::ControlsLook::Theme), th.platform);
    const bool at_start = look == chrome::ControlsLook::TrafficLights;
    // Room for the system's buttons in the first header, unless they are not
    // drawn over the content: in full screen, or where the window manager
    // puts them in a frame of its own.
    bool buttons_room = false;
    // With the system's buttons, the owner's callback has to be hooked onto the system's close
    // request; the kit's own buttons call it through chrome::run.
    if (system_buttons) {
        chrome::route_close(id_, on_close_, window, app);
        ui::PlatformWindow* pw = window.platform_window();
        buttons_room = pw && !pw->is_fullscreen() && !pw->has_decorations();
    }

    std::vector<bool> fills;
    for (const ShellColumn& c : columns_) fills.push_back(c.fills());
    // Indexed like columns_. Fixed, filling, fixed gives After, None, Before: both dividers face
    // the middle column.
    std::vector<BorderSide> sides = border_sides(fills);

    constexpr std::array<float, 3> kControlHeight = {1.75f, 2.0f, 2.25f};
    // The least width of the header's scrolling part; a step past the table's three entries gives
    // no minimum.
    ui::Length middle_min = th.size_step < 3 ? ui::rems(kControlHeight[th.size_step]) : ui::px(0);

    // Where nothing shows through the window (no compositor runs), a
    // translucent background goes over its own opaque colour, not over black.
    if (ui::PlatformWindow* pw = window.platform_window()) pw->set_base_color(pal.background.to_rgba());

    ui::Div root = ui::div();
    root.flex_row()
        .w_full()
        .h_full()
        .bg(translucent_ ? pal.background_translucent : pal.background)
        .text_color(pal.text);

    const size_t n = columns_.size();
    for (size_t i = 0; i < n; ++i) {
        ShellColumn& col = columns_[i];
        const BorderSide side = sides[i];

        // Kit window controls at the start of the first header or the end of the last.
        std::optional<ui::Div> start_controls, end_controls;
        // With a single column both index tests hold and at_start alone decides, so one set of
        // buttons is made.
        if (!system_buttons) {
            if (i == 0 && at_start) start_controls = controls_box(id_, on_close_, look);
            if (i == n - 1 && !at_start) end_controls = controls_box(id_, on_close_, look);
        }

        ui::Div header = chrome::drag_region(ui::ElementId(col.id_, "header"), window, app);
        header.flex_row().items_center().gap(ui::rems(0.5f)).h(ui::rems(2.375f)).flex_none();
        header.pl(i == 0 && buttons_room ? ui::rems(4.875f) : ui::rems(0.75f));
        // Without padding the caption buttons reach the window's right edge.
        header.pr(end_controls && look == chrome::ControlsLook::Caption ? ui::px(0) : ui::rems(0.75f));

        ui::Div title = chrome::drag_region(ui::ElementId(col.id_, "title"), window, app);
        ui::Div title_text = std::move(ui::div()
                                           .absolute()
                                           .inset(ui::px(0))
                                           .flex_row()
                                           .items_center()
                                           .text_size(ui::rems(0.75f * th.text_scale))
                                           .font_weight(ui::FontWeight{500})
                                           .text_color(pal.text_muted));
        if (col.title_) title_text.child(*col.title_);
        // The text is placed absolutely, so its length does not widen the title: the box takes
        // what the leading elements and actions leave, and may shrink to zero.
        title.flex_1().h_full().min_w(ui::px(0)).relative().child(std::move(title_text));

        // A horizontal scroller moves only for horizontal gestures (or Shift and
        // the wheel), so a plain wheel over a header goes on to what is below.
        ui::ScrollHandle items_scroll =
            window.element_state<ui::ScrollHandle>(ui::ElementId(col.id_, "items"), [] { return ui::ScrollHandle(); });
        // Rebuilds reuse the scroll handle kept under this same id in the window's element state,
        // so the scroll position carries over.
        ui::Div scroller = ui::div();
        scroller.id(ui::ElementId(col.id_, "items"))
            .track_scroll(items_scroll)
            .absolute()
            .inset(ui::px(0))
            .flex_row()
            .items_center()
            .gap(ui::px(8))
            .overflow_x_scroll()
            .child(row_box().children(std::move(col.leading_)))
            .child(std::move(title))
            .child(row_box().children(std::move(col.actions_)));
        ui::Div middle = std::move(ui::div().flex_1().h_full().relative().min_w(middle_min).child(std::move(scroller)));

        if (start_controls) header.child(std::move(*start_controls));
        header.child(std::move(middle));
        if (end_controls) header.child(std::move(*end_controls));

        ui::Div column = ui::div();
        column.id(col.id_).flex_col().relative().h_full().border_color(pal.border);
        if (col.fills()) {
            column.flex_1();
        } else {
            // The basis is a wanted width, not a guaranteed one: shrink 1 lets a narrow window lay
            // the column out smaller, which is why a drag weighs the laid-out width against the
            // held one.
            column.flex_basis(*col.basis_).flex_grow(0).flex_shrink(1);
        }
        // A resizable column gets its line from the handle instead; a border as well would draw a
        // second one.
        if (side != BorderSide::None && !col.on_resize_) {
            side == BorderSide::After ? column.border_r(1) : column.border_l(1);
        }
        column.child(std::move(header));
        column.child(ui::div().flex_1().min_h(ui::px(0)).relative().child(
            ui::div().absolute().inset(ui::px(0)).flex_col().children(std::move(col.children_))));

        if (col.on_resize_) {
            // A resizable column never fills, so this is the last column of a shell without a
            // filling one. Two resizable columns alone give After, None and stop at index 1.
            if (side == BorderSide::None) {
                ui::fatal(fmt::format("column shell {}: column {} resizes, but no border lies toward a filling column",
                                      id_.debug_string(), i));
            }
            // Keyed by the column's id, so the press outlives the rebuilds that new widths cause
            // during a drag.
            ui::Entity<PressState> press = ui::use_keyed_state<PressState>(
                window, ui::ElementId(col.id_, "press"), app, [](ui::Context<PressState>&) { return PressState{}; });
            ui::Div handle = layout::split::handle(ui::ElementId(col.id_, "border"), true, pal.border, app);
            handle.absolute().top(ui::px(0));
            if (side == BorderSide::After) {
                handle.right(ui::px(0)).justify_end();
            } else {
                handle.left(ui::px(0)).justify_start();
            }
            handle.on_mouse_down(ui::MouseButton::Left, [press](const ui::MouseDownEvent& e, ui::Window& w,
                                                                ui::App& a) {
                // The handle lies over the header's drag region: the press is the border's.
                w.prevent_default();
                // Replaces whatever an earlier drag left, so each drag counts from its own press.
                press.update(a, [&](PressState& s, ui::Context<PressState>&) { s.press = PressDown{e.position.x}; });
            });
            handle.on_drag<BorderDrag>(
                BorderDrag{press.id(), side},
                [](const BorderDrag&, ui::Point, ui::Window&, ui::App&) -> ui::AnyElement { return ui::div(); });
            // held_width is what the owner passed for this build, so drag_move stays silent once a
            // reported width has come back and the pointer rests. laid_out_width is filled in at
            // each move from the event's bounds.
            DragColumn limits{side, col.width_, 0, col.min_, col.max_};
            ResizeFn on_resize = col.on_resize_;
            size_t index = i;
            column.on_drag_move<BorderDrag>(
                [press, limits, on_resize, index](const ui::DragMoveEvent<BorderDrag>& e, ui::Window& w, ui::App& a) {
                    // Drags of other columns' borders can arrive here too; the press id in the
                    // payload tells them apart.
                    if (!(e.payload.press == press.id())) return;
                    std::optional<float> width = press.update(a, [&](PressState& s, ui::Context<PressState>&) {
                        std::optional<float> out;
                        if (!s.press) {
                            ui::log::error(kTarget, "column shell: a drag on column {} with no press behind it", index);
                            return out;
                        }
                        DragColumn c = limits;
                        c.laid_out_width = e.bounds.size.width;
                        return drag_move(*s.press, e.event.position.x, c);
                    });
                    // Called after the update has returned, so the owner's callback runs with no
                    // update of the press open.
                    if (width) (*on_resize)(*width, w, a);
                });
            // Added last, so that the handle lies over both the header and the body.
            column.child(std::move(handle));
        }
        root.child(std::move(column));
    }
    return root;
}

// Must run before prepaint and paint, which forward to the inner_ built here.
ui::LayoutId ColumnShell::request_layout(ui::Window& window, ui::App& app) {
    inner_ = ui::AnyElement(build(window, app));
    return inner_.request_layout(window, app);
}

void ColumnShell::prepaint(ui::Bounds, ui::Window& window, ui::App& app) { inner_.prepaint(window, app); }
void ColumnShell::paint(ui::Bounds, ui::Window& window, ui::App& app) { inner_.paint(window, app); }

}  // namespace nuvo_component::shell::columns
