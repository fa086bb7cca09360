/*
 * Draws one entry of the flattened tree, either a spinner line for children still awaited or a
 * full row, and wires its pointer handlers. What to draw comes from the frame's shared `Rows` and
 * the live `Nav` and `Editing` entities. The handlers hold the `Rows` pointer, which keeps that
 * frame's rows and callbacks alive while the element may call them. A drag passes through
 * `Nav::drop`: the move handler writes the target, the next draw marks it, and the drop handler
 * takes it out for `on_drop`.
 */
#include "components/lists/tree/row.h"

#include "components/forms/check.h"
#include "components/forms/input.h"
#include "components/motion/changes.h"
#include "components/motion/spinner.h"
#include "components/primitives/disclosure.h"
#include "components/primitives/ghost.h"
#include "components/primitives/icon.h"
#include "components/primitives/modifiers.h"
#include "components/theme/theme.h"
#include "components/typography/ellipsis.h"
#include "ui/app/view.h"
#include "ui/base/log.h"
#include "ui/element/window.h"
#include "ui/element/window_drag.h"

namespace nuvo_component::lists::tree::row {

namespace {

constexpr std::string_view kTarget = "nuvo_component::lists::tree::row";

// One thin vertical line in the middle of each ancestor's indentation step.
ui::Div guides(size_t depth, const theme::palette::Palette& p) {
    ui::Div layer;
    // Out of the flow, so the guides take no width from the row. The padding equals the row's own,
    // which puts line i at i + 1 rem, the middle of the chevron column of depth i: at depth 2 the
    // lines stand at 1rem and 2rem.
    layer.absolute().inset(ui::px(0)).padding_x(ui::rems(0.5f)).flex().flex_row();
    for (size_t i = 0; i < depth; ++i) {
        layer.child(ui::div()
                        .flex_none()
                        .w(ui::rems(1))
                        .h_full()
                        .flex()
                        .justify_center()
                        .child(ui::div().h_full().border_l(1).border_color(p.border)));
    }
    return layer;
}

// Keyed by node id rather than row index, so a node's element state follows it when rows above
// open or close.
ui::ElementId keyed(const ui::ElementId& tree, std::string_view what, const SharedString& id) {
    return ui::ElementId(tree, ui::ElementId(ui::ElementId(what), ui::ElementId(id.view())));
}

}  // namespace

ui::AnyElement row(const std::shared_ptr<const Rows>& rows, size_t index, ui::Window& window, ui::App& app) {
    const theme::Theme& t = theme::ActiveTheme::theme(app);
    const auto& p = t.palette;
    const Rows& r = *rows;
    const model::Row at = r.rows()[index];
    const float height = row_height(t.size_step);

    // A waiting row has no node, so it is keyed by index, returns before `made()` and gets no
    // handlers. Its spacer covers the indentation plus the chevron column: 3rem at depth 2.
    if (at.loading()) {
        return ui::div()
            .id(ui::ElementId(r.tree_id, ui::ElementId(ui::ElementId("waiting"), static_cast<int64_t>(index))))
            .relative()
            .w_full()
            .h(ui::px(height))
            .flex()
            .flex_row()
            .items_center()
            .padding_x(ui::rems(0.5f))
            .child(guides(at.depth, p))
            .child(ui::div().flex_none().w(ui::rems(static_cast<float>(at.depth + 1))))
            .child(motion::spinner::Spinner(
                ui::ElementId(r.tree_id, ui::ElementId(ui::ElementId("spinner"), static_cast<int64_t>(index)))));
    }

    // A node its owner makes on demand is made here, for the rows in view alone.
    const TreeNode node = at.made();
    const SharedString id = node.id;
    const Nav& nav = r.nav.read(app);
    const bool selected = r.selected.contains(id.view());
    // `Nav::renaming` can outlast the edit until the tree's next build clears it. Testing `active`
    // as well is what makes the dereference of `active->input` below valid.
    const bool renaming = nav.renaming && *nav.renaming == id && r.editing.read(app).active.has_value();
    std::optional<DropAt> drop;
    if (nav.drop && nav.drop->first == id) drop = nav.drop->second;

    ui::Div el;
    el.id(keyed(r.tree_id, "node", id))
        .role("treeitem")
        .aria_label(node.label.str())
        .aria_selected(selected)
        .relative()
        .w_full()
        .h(ui::px(height))
        .flex()
        .flex_row()
        .items_center()
        .gap(ui::rems(0.25f))
        .padding_x(ui::rems(0.5f))
        .rounded(ui::rems(0.25f * t.radius_scale))
        .text_size(ui::rems(0.75f * t.text_scale))
        .text_color(p.text);
    if (at.expandable) el.aria_expanded(at.open);
    // A drop target's colour wins over the selection's, and hover is offered only while nothing is
    // dragged, so it can't be mistaken for a drop mark.
    if (drop == DropAt::Inside) {
        el.bg(p.accent_soft);
    } else if (selected) {
        el.bg(p.active);
    } else if (!window.drags().active()) {
        const ui::Hsla hover = p.hover;
        el.hover([hover](ui::StyleRefinement& s) { s.bg(hover); });
    }
    el.child(guides(at.depth, p));

    // The disclosure column is kept for leaves too, so labels at one depth line up.
    ui::Div disclosure;
    disclosure.flex_none().w(ui::rems(1)).ml(ui::rems(static_cast<float>(at.depth))).flex().justify_center();
    if (at.expandable) {
        disclosure.child(primitives::disclosure::Disclosure(keyed(r.tree_id, "chevron", id), at.open));
        // `open` is the state as drawn, so a press asks for the opposite of what the user saw.
        // Stopping the event keeps the press from the row's own handling.
        disclosure.on_mouse_down(ui::MouseButton::Left,
                                 [rows, id, open = at.open](const ui::MouseDownEvent&, ui::Window& w, ui::App& a) {
                                     w.stop_propagation();
                                     rows->set_open(id, !open, w, a);
                                 });
    }
    el.child(std::move(disclosure));

    if (r.checked && r.check) {
        const model::CheckState cs = model::check_state(node, *r.checked);
        const uint64_t count = motion::changes(keyed(r.tree_id, "check", id), cs, window, app);
        el.child(
            ui::div()
                .flex_none()
                .child(forms::check::check_mark(cs, false, false, count, app))
                .on_mouse_down(ui::MouseButton::Left, [rows, id](const ui::MouseDownEvent&, ui::Window& w, ui::App& a) {
                    w.stop_propagation();
                    rows->check(id, w, a);
                }));
    }
    if (node.icon) el.child(primitives::icon::Icon(*node.icon).size(1).color(p.text_muted));

    ui::Div label;
    // Without the zero minimum a long label would keep its content width and push the badge out
    // instead of being shortened.
    label.flex_1().min_w(ui::px(0));
    if (node.tone) label.text_color(model::tone_colour(*node.tone, p));
    if (renaming) {
        auto editing = r.editing;
        label.child(forms::input::Input(editing.read(app).active->input))
            .on_key_down([editing](const ui::KeyDownEvent& e, ui::Window& w, ui::App& a) {
                // Escape stops here. Other keys travel on to the tree's key handler, which ignores
                // them while `Nav::renaming` is set.
                if (e.keystroke.key != "escape") return;
                w.stop_propagation();
                editing.update(a, [&](forms::inline_edit::Editing& ed, ui::Context<forms::inline_edit::Editing>& cx) {
                    ed.finish(true, w, cx);
                });
            });
    } else {
        label.child(typography::fit::Ellipsis(node.label.str()));
    }
    el.child(std::move(label));

    if (node.badge) {
        el.child(ui::div()
                     .flex_none()
                     .max_w(ui::relative(0.5f))
                     .text_size(ui::rems(0.6875f * t.text_scale))
                     .text_color(node.tone ? model::tone_colour(*node.tone, p) : p.text_subtle)
                     .child(typography::fit::Ellipsis(node.badge->str())));
    }
    // Absolute, so the line appears without shifting the row's content. `Inside` has no line; the
    // background marks it.
    if (drop == DropAt::Before || drop == DropAt::After) {
        ui::Div line;
        line.absolute().left(ui::px(0)).right(ui::px(0)).h(ui::px(2)).border_t(2).border_color(p.inverse);
        if (drop == DropAt::Before) {
            line.top(ui::px(0));
        } else {
            line.bottom(ui::px(0));
        }
        el.child(std::move(line));
    }
    if (r.focused && index == r.cursor) {
        el.child(ui::div()
                     .absolute()
                     .inset(ui::px(0))
                     .rounded(ui::rems(0.25f * t.radius_scale))
                     .border(1)
                     .border_color(p.accent));
    }

    // Pointer: clicks select and activate; rows drag onto rows of this tree.
    el.on_click([rows, index](const ui::ClickEvent& e, ui::Window& w, ui::App& a) {
        rows->focus.focus(w);
        // The first click of the pair has already selected the row, so the second only activates.
        // The test is for exactly two: a third quick click selects again.
        if (!e.keyboard && e.click_count() == 2) {
            rows->activate(index, w, a);
            return;
        }
        Mode mode = Mode::Replace;
        if (!e.keyboard) {
            // Shift is tested first, so with both modifiers held the range wins.
            if (e.modifiers().shift) {
                mode = Mode::Range;
            } else if (primitives::secondary_held(e.modifiers())) {
                mode = Mode::Toggle;
            }
        }
        rows->select(index, mode, w, a);
    });
    // The `Nav` entity lives across frames, so its id identifies the tree and keeps rows from
    // accepting another tree's nodes.
    const ui::EntityId tree = r.nav.id();
    if (!renaming) {
        std::optional<primitives::icon::IconName> icon = node.icon;
        el.on_drag<TreeDrag>(TreeDrag{id, node.label, tree},
                             [icon](const TreeDrag& d, ui::Point, ui::Window&, ui::App& a) -> ui::AnyElement {
                                 return ui::view(primitives::ghost::DragGhost::make(d.label.str(), icon, a));
                             });
    }
    el.on_drag_move<TreeDrag>(
        [rows, id, expandable = at.expandable, tree](const ui::DragMoveEvent<TreeDrag>& e, ui::Window&, ui::App& a) {
            // Only the row under the pointer may write the target; otherwise the other rows would
            // overwrite it.
            if (e.payload.tree != tree || !e.bounds.contains(e.event.position)) return;
            std::optional<std::pair<SharedString, DropAt>> target;
            // For the dragged node itself, or where `can_drop` refuses, `target` stays empty and
            // the write below clears an earlier mark.
            if (e.payload.id != id && model::can_drop(rows->roots(), e.payload.id.view(), id.view())) {
                target = {{id, model::drop_at(e.event.position.y, e.bounds.top(), e.bounds.size.height, expandable)}};
            }
            rows->nav.update(a, [&](Nav& n, ui::Context<Nav>& cx) {
                // Pointer moves that leave the target unchanged cause no redraw.
                if (n.drop == target) return;
                n.drop = std::move(target);
                cx.notify();
            });
        });
    el.on_drop<TreeDrag>([rows, id, tree](const TreeDrag& d, ui::Window& w, ui::App& a) {
        if (d.tree != tree) return;
        // The target is taken and cleared in one step, before the checks below, so the mark goes
        // away even when the drop is then turned down.
        auto taken = rows->nav.update(a, [&](Nav& n, ui::Context<Nav>& cx) {
            cx.notify();
            return std::exchange(n.drop, std::nullopt);
        });
        if (!taken || !rows->on_drop || !*rows->on_drop || taken->first != id) return;
        ui::log::info(kTarget, "tree: {} dropped {} {}", ui::quoted(d.id.view()), model::debug_name(taken->second),
                      ui::quoted(id.view()));
        (*rows->on_drop)(d.id, id, taken->second, w, a);
    });
    return el;
}

}  // namespace nuvo_component::lists::tree::row
