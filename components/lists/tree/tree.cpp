/*
 * Builds the tree's root element for a frame and the callbacks that its rows and keys share.
 * Cursor, anchor, open ids, scroll position, the last walk and a running rename live in entities
 * keyed by the tree's id, while `Rows` is a snapshot made anew for each build. Pointer and key
 * events call the snapshot's callbacks, which update those entities and then tell the owner.
 * Selection and checked ids are not stored here: the callbacks compute the new list, hand it over,
 * and the next build reads whatever the owner supplies.
 */
#include "components/lists/tree/tree.h"

#include <algorithm>

#include "components/layout/seeded.h"
#include "components/lists/tree/row.h"
#include "components/primitives/focus.h"
#include "components/primitives/modifiers.h"
#include "ui/app/windows.h"
#include "ui/base/fatal.h"
#include "ui/base/log.h"
#include "ui/element/window.h"
#include "ui/element/window_drag.h"

namespace nuvo_component::lists::tree {

namespace {

constexpr std::string_view kTarget = "nuvo_component::lists::tree";

using row::Mode;
using Rows = row::Rows;

// Moves the cursor by a navigation key's step; false when the key has none.
bool navigate(const std::shared_ptr<const Rows>& r, const std::string& key, bool shift, ui::Window& window,
              ui::App& app) {
    // `step` only works out what the key means. An empty outcome returns false, so the caller lets
    // the key travel on.
    auto outcome = model::step(r->rows(), r->cursor, key);
    if (!outcome) return false;
    if (const auto* move = std::get_if<model::Move>(&*outcome)) {
        // `select` also moves the cursor, so it isn't written here. With shift the range grows
        // from the anchor, which stays put.
        r->select(move->row, shift ? Mode::Range : Mode::Replace, window, app);
        ui::UniformListScrollHandle scroll = r->nav.read(app).scroll;  // shares the list's state
        scroll.scroll_to_item(move->row, ui::ScrollStrategy::Nearest);
    } else if (const auto* open = std::get_if<model::Open>(&*outcome)) {
        r->set_open(open->id, true, window, app);
    } else if (const auto* close = std::get_if<model::Close>(&*outcome)) {
        r->set_open(close->id, false, window, app);
    }
    return true;
}

}  // namespace

float row_height(uint8_t size_step) {
    // Pixels at 16 per rem: step 0 gives 24, step 1 gives 28, and step 2 or above gives 32. Every
    // row must have this same height, since the list is a uniform one.
    return (1.5f + 0.25f * static_cast<float>(std::min<uint8_t>(size_step, 2))) * 16;
}

ui::AnyElement Tree::build(ui::Window& window, ui::App& app) {
    const ui::FocusHandle focus = primitives::focus::tab_stop(ui::ElementId(id_, "focus"), true, window, app);
    auto open_ids = layout::seeded::use_seeded(ui::ElementId(id_, "open"), open_, window, app);
    auto nav =
        ui::use_keyed_state<Nav>(window, ui::ElementId(id_, "nav"), app, [](ui::Context<Nav>&) { return Nav{}; });
    auto editing = ui::use_keyed_state<forms::inline_edit::Editing>(
        window, ui::ElementId(id_, "rename"), app,
        [](ui::Context<forms::inline_edit::Editing>&) { return forms::inline_edit::Editing{}; });

    // A drag that ended elsewhere leaves no mark; an edit that ended gives the
    // focus back to the tree.
    const bool edit_on = editing.read(app).active.has_value();
    // This runs before the rows are drawn, so they see the cleaned state in this same frame and no
    // notify is needed.
    nav.update(app, [&](Nav& n, ui::Context<Nav>&) {
        if (n.drop && !window.drags().active()) n.drop.reset();
        if (n.renaming && !edit_on) {
            n.renaming.reset();
            focus.focus(window);
        }
    });

    auto shared = std::make_shared<Rows>(id_);
    Rows& r = *shared;
    r.focus = focus;
    r.focused = focus.is_focused(window);
    r.nav = nav;
    r.editing = editing;
    r.on_drop = on_drop_;
    r.checked = checked_;
    r.selected_ids = selected_;
    // The set holds views of the strings in `selected_ids`, so that vector is filled first and
    // must not change afterwards.
    r.selected = {r.selected_ids.begin(), r.selected_ids.end()};
    // The rows of the last frame serve again while the forest and the open
    // folders are the same: a frame that only scrolls walks nothing.
    {
        const auto& ids = open_ids.read(app).current;
        const auto& cached = nav.read(app).walk;
        // The walk is shared by pointer: when a new one replaces it in `Nav`, handlers of an
        // earlier frame still hold the rows they were built with.
        if (cached && cached->open == ids && model::same_forest(*cached->roots, *roots_)) {
            r.walk = cached;
        } else {
            r.walk = model::walk_forest(roots_, ids);
            nav.update(app, [&](Nav& n, ui::Context<Nav>&) { n.walk = r.walk; });
        }
    }

    // Pending folders shown open ask for their children, once each, after the frame.
    for (size_t index : r.walk->loading) {
        const model::Row row = r.rows()[index];
        // A waiting row is placed under the folder it waits for, so it has a parent, and that
        // parent is a real node with an id to ask for.
        if (!row.parent) ui::fatal("tree: a wait has a parent");
        const model::Row parent = r.rows()[*row.parent];
        if (parent.loading()) ui::fatal("tree: a node");
        const SharedString id = parent.shared_id();
        // `insert` reports whether the id is new, so a folder that stays pending over many frames
        // is asked for once.
        const bool fresh = nav.update(app, [&](Nav& n, ui::Context<Nav>&) { return n.asked.insert(id).second; });
        if (!fresh || !on_load_) continue;
        ui::log::info(kTarget, "tree {}: asking for {}'s children", id_, ui::quoted(id.view()));
        // The closure owns copies of the handler pointer and the id, so it doesn't depend on this
        // `Tree` still existing in the next frame.
        window.on_next_frame([f = on_load_, id](ui::Window& w, ui::App& a) { (*f)(id, w, a); });
    }
    // The empty case is split off because `size() - 1` would wrap around to a huge number.
    const size_t last = r.rows().empty() ? 0 : r.rows().size() - 1;
    // Only the snapshot is clamped: with 5 rows a stored cursor of 9 acts as 4, while `Nav` keeps
    // the 9 until the next selection.
    r.cursor = std::min(nav.read(app).cursor, last);

    const ui::ElementId tree_id = id_;
    auto set_open = [tree_id, open_ids, on_open = on_open_](const SharedString& id, bool open, ui::Window& w,
                                                            ui::App& a) {
        ui::log::info(kTarget, "tree {}: {} {}", tree_id, open ? "opened" : "closed", ui::quoted(id.view()));
        std::vector<SharedString> now = open_ids.update(
            a, [&](layout::seeded::Seeded<SharedString>& s, ui::Context<layout::seeded::Seeded<SharedString>>& cx) {
                // Erasing first keeps each id at most once, even when an open folder is opened
                // again: opening a in {a, b} gives {b, a}. The owner gets a copy, after the update
                // has ended.
                std::erase(s.current, id);
                if (open) s.current.push_back(id);
                cx.notify();
                return s.current;
            });
        if (on_open && *on_open) (*on_open)(std::move(now), w, a);
    };
    r.set_open = set_open;
    // These callbacks are stored inside `Rows` itself. A shared pointer in them would form a cycle
    // and the snapshot would never be freed, hence the weak one and the lock at each call.
    std::weak_ptr<Rows> weak = shared;
    r.activate = [weak, on_activate = on_activate_](size_t index, ui::Window& w, ui::App& a) {
        auto self = weak.lock();
        if (!self || index >= self->rows().size()) return;
        const model::Row row = self->rows()[index];
        if (row.loading()) return;
        // A folder toggles and never reaches `on_activate`; that handler is for rows that can't
        // open.
        if (row.expandable) {
            self->set_open(row.shared_id(), !row.open, w, a);
        } else if (on_activate && *on_activate) {
            (*on_activate)(row.shared_id(), w, a);
        }
    };
    r.select = [weak, multiple = multiple_, on_select = on_select_](size_t index, Mode mode, ui::Window& w,
                                                                    ui::App& a) {
        auto self = weak.lock();
        if (!self || index >= self->rows().size() || self->rows()[index].loading()) return;
        // With single selection a toggle or range acts as a plain click, so toggling the selected
        // row leaves it selected.
        if (!multiple) {
            if (mode == Mode::All) return;
            mode = Mode::Replace;
        }
        // The anchor comes from the live `Nav` and may lie past the rows after a folder closes,
        // which is why `to` is capped below. Anchor 2 and index 5 go over rows 2 to 5; anchor 9
        // and index 3 in a tree of 6 rows go over 3 to 5.
        const size_t anchor = self->nav.read(a).anchor;
        const size_t lo = std::min(index, anchor), hi = std::max(index, anchor);
        // Only toggling and selecting all keep rows beyond the range: a click
        // in a folder of a million files goes over the rows it selects.
        const bool every = mode == Mode::Toggle || mode == Mode::All;
        const size_t from = every ? 0 : mode == Mode::Range ? lo : index;
        const size_t to =
            every ? self->rows().size() : std::min((mode == Mode::Range ? hi : index) + 1, self->rows().size());
        // The new selection is built from rows alone, in row order, so selected ids that have no
        // row at present are not carried over.
        std::vector<SharedString> next;
        for (size_t i = from; i < to; ++i) {
            const model::Row row = self->rows()[i];
            if (row.loading()) continue;
            bool keep = false;
            switch (mode) {
                case Mode::Replace: keep = i == index; break;
                // An exclusive or: the row at `index` flips and the others keep their state. With
                // rows 1 and 4 selected, toggling 4 keeps 1 (true against false) and drops 4 (true
                // against true).
                case Mode::Toggle: keep = self->selected.contains(row.id()) != (i == index); break;
                case Mode::Range: keep = lo <= i && i <= hi; break;
                case Mode::All: keep = true; break;
            }
            if (keep) next.push_back(row.shared_id());
        }
        self->nav.update(a, [&](Nav& n, ui::Context<Nav>& cx) {
            n.cursor = index;
            // A range leaves the anchor alone, so repeated shift clicks or steps pivot on the same
            // row and can shrink as well as grow.
            if (mode != Mode::Range) n.anchor = index;
            cx.notify();
        });
        if (on_select && *on_select) (*on_select)(std::move(next), w, a);
    };
    // `r.check` exists only together with `r.checked`, which is what allows the dereference inside
    // it.
    if (checked_) {
        r.check = [weak, on_check = on_check_](const SharedString& id, ui::Window& w, ui::App& a) {
            auto self = weak.lock();
            if (!self) return;
            const TreeNode* node = model::find(self->roots(), id.view());
            if (!node) ui::fatal("tree: a checked row is a node");
            const std::vector<SharedString>& checked = *self->checked;
            const model::CheckState state = model::check_state(*node, checked);
            const std::vector<SharedString> leaves = node->leaves();
            const std::unordered_set<std::string_view> below(leaves.begin(), leaves.end());
            std::vector<SharedString> next;
            // A fully checked node loses the leaves below it; an unchecked or partly checked one
            // gains those it lacks. With leaves a, b, c and checked ids x, b, the first press
            // gives x, b, a, c and the next gives x.
            if (state == model::CheckState::Checked) {
                for (const SharedString& c : checked)
                    if (!below.contains(c.view())) next.push_back(c);
            } else {
                // The checked ids keep their order; the missing leaves follow in leaf order.
                next = checked;
                const std::unordered_set<std::string_view> had(checked.begin(), checked.end());
                for (const SharedString& l : leaves)
                    if (!had.contains(l.view())) next.push_back(l);
            }
            if (on_check && *on_check) (*on_check)(std::move(next), w, a);
        };
    }

    auto begin_rename = [weak, on_rename = on_rename_](size_t index, ui::Window& w, ui::App& a) {
        auto self = weak.lock();
        if (!self || !on_rename || index >= self->rows().size() || self->rows()[index].loading()) return;
        const SharedString id = self->rows()[index].shared_id();
        // The rename is tied to the node's id, not its row index, so the field stays with the node
        // if rows move. The completion handler is put in place before `begin` starts the edit.
        self->nav.update(a, [&](Nav& n, ui::Context<Nav>& cx) {
            n.renaming = id;
            cx.notify();
        });
        self->editing.update(a, [&](forms::inline_edit::Editing& e, ui::Context<forms::inline_edit::Editing>&) {
            e.on_done = std::make_shared<forms::inline_edit::DoneFn>(
                [on_rename, id](std::shared_ptr<const std::string> text, ui::Window& w2, ui::App& a2) {
                    if (*on_rename) (*on_rename)(id, SharedString(std::move(text)), w2, a2);
                });
        });
        forms::inline_edit::Editing::begin(self->editing, std::string(self->rows()[index].label()), w, a);
    };

    // The key handler and the list own this pointer, and through it the weak ones in the callbacks
    // stay lockable while the element lives.
    std::shared_ptr<const Rows> frozen = shared;
    ui::Div root;
    root.style() = style_;
    root.id(id_).role("tree").track_focus(focus).on_key_down(
        [frozen, begin_rename](const ui::KeyDownEvent& e, ui::Window& w, ui::App& a) {
            const Rows& r = *frozen;
            // An empty tree has a cursor of 0 but no row behind it, so it must leave before any
            // lookup. During a rename the keys belong to the field.
            if (r.rows().empty() || r.nav.read(a).renaming) return;
            const ui::Keystroke& k = e.keystroke;
            if (k.key == "a" && k.modifiers == ui::Modifiers::secondary()) {
                w.stop_propagation();
                r.select(r.cursor, Mode::All, w, a);
            } else if (k.key == "enter") {
                w.stop_propagation();
                r.activate(r.cursor, w, a);
            } else if (k.key == "space") {
                w.stop_propagation();
                const model::Row row = r.rows()[r.cursor];
                // Space works the check box where there is one, else it toggles the selection. A
                // waiting row falls through to `select`, which ignores it.
                if (r.check && !row.loading()) {
                    r.check(row.shared_id(), w, a);
                } else {
                    r.select(r.cursor, Mode::Toggle, w, a);
                }
            } else if (k.key == "f2") {
                w.stop_propagation();
                begin_rename(r.cursor, w, a);
            } else if (navigate(frozen, k.key, k.modifiers.shift, w, a)) {
                w.stop_propagation();
            }
        });
    // The count and the row closure use the same snapshot, so the indices the list asks for match
    // its rows.
    const size_t count = r.rows().size();
    root.child(
        ui::uniform_list("rows", count,
                         [frozen](size_t begin, size_t end, ui::Window& w, ui::App& a) {
                             std::vector<ui::AnyElement> out;
                             out.reserve(end - begin);
                             // A row stands clear of the tree's sides, so that its
                             // rounded corners and focus ring never meet what lies
                             // beside the tree (a column's border, the window's edge).
                             for (size_t i = begin; i < end; ++i)
                                 out.push_back(
                                     ui::div().w_full().padding_x(ui::rems(0.25f)).child(row::row(frozen, i, w, a)));
                             return out;
                         })
            .size_full()
            .track_scroll(nav.read(app).scroll));
    return root;
}

}  // namespace nuvo_component::lists::tree
