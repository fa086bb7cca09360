/*
 * Draws a list whose selection belongs to its owner, and turns keys and clicks into reports of a
 * new selection. Each build gathers the rows, selection and handlers into one shared Frame that
 * the key, click and draw callbacks capture. Selecting gestures go through `select`, which works
 * out the next selection, moves the keyed cursor and anchor, and calls the change handler. The
 * owner passes the new selection to a later build, which compares it with the last report to tell
 * the list's own change from an outside one.
 */
#include "components/lists/select.h"

#include <algorithm>
#include <unordered_set>

#include "common/utf8.h"
#include "components/primitives/focus.h"
#include "components/primitives/modifiers.h"
#include "components/typography/words.h"
#include "ui/app/windows.h"
#include "ui/base/log.h"
#include "ui/element/window_basics.h"

namespace nuvo_component::lists::select {

namespace {

constexpr std::string_view kTarget = "nuvo_component::lists::select";

enum class Mode : uint8_t { Replace, Toggle, Range, All };

// What every handler of one frame shares.
struct Frame {
    explicit Frame(ui::ElementId list) : id(std::move(list)) {}
    ui::ElementId id;
    std::vector<SharedString> ids;
    std::vector<SharedString> titles;
    std::vector<bool> disabled;
    std::vector<SharedString> selected;
    bool multiple = false;
    std::shared_ptr<ChangeFn> on_change;
    std::shared_ptr<ActivateFn> on_activate;
    ui::Entity<Cursor> cursor;
    ui::FocusHandle focus;

    // An empty list gives 0 here too, so a clamped index names a row only when `ids` is not empty;
    // the key handlers return on an empty list before they index.
    size_t last() const { return ids.empty() ? 0 : ids.size() - 1; }
    size_t clamped(size_t i) const { return std::min(i, last()); }
};

std::optional<size_t> index_of(const std::vector<SharedString>& ids, const SharedString& id) {
    auto it = std::find(ids.begin(), ids.end(), id);
    if (it == ids.end()) return std::nullopt;
    return static_cast<size_t>(it - ids.begin());
}

// `index` must be a valid row, as `ids[index]` is read without a check. In a single-selection list
// every gesture but All becomes Replace, so Space and shift-clicks just choose the row.
void select(const Frame& f, size_t index, Mode mode, ui::Window& window, ui::App& app) {
    if (!f.multiple) {
        if (mode == Mode::All) return;
        mode = Mode::Replace;
    }
    // A Range covers the rows between anchor and `index`, both included, in either direction. With
    // the anchor at 2, a shift-move to 5 asks for rows 2 to 5; since a Range leaves the anchor
    // alone, shifting back to 4 gives 2 to 4.
    const size_t anchor = f.cursor.read(app).anchor;
    const size_t lo = std::min(index, anchor), hi = std::max(index, anchor);
    std::unordered_set<std::string_view> was(f.selected.begin(), f.selected.end());
    std::vector<SharedString> next;
    for (size_t i = 0; i < f.ids.size(); ++i) {
        bool keep = false;
        switch (mode) {
            case Mode::Replace: keep = i == index; break;
            case Mode::Toggle: keep = was.contains(f.ids[i].view()) != (i == index); break;
            case Mode::Range: keep = lo <= i && i <= hi; break;
            case Mode::All: keep = true; break;
        }
        // Gestures add no disabled rows, but leave those already chosen.
        if (keep && f.disabled[i] && !was.contains(f.ids[i].view())) keep = false;
        // Rows are visited in list order, so the report has that order whatever order `selected`
        // had, and a selected id that matches no row drops out.
        if (keep) next.push_back(f.ids[i]);
    }
    f.cursor.update(app, [&](Cursor& c, ui::Context<Cursor>& cx) {
        c.cursor = index;
        if (mode != Mode::Range) c.anchor = index;
        c.marks = {f.ids[index], f.ids[f.clamped(c.anchor)]};
        c.scroll.scroll_to_item(index);
        // Recorded before the handler runs, so that a build given exactly this selection knows it
        // as the list's own; a copy, because `next` is moved into the handler below.
        c.reported = next;
        cx.notify();
    });
    ui::log::info(kTarget, "selectable list {}: {}", f.id, debug_list(next));
    if (f.on_change && *f.on_change) (*f.on_change)(std::move(next), window, app);
}

void activate(const Frame& f, size_t index, ui::Window& window, ui::App& app) {
    ui::log::info(kTarget, "selectable list {}: activated {}", f.id, ui::quoted(f.ids[index].view()));
    if (f.on_activate && *f.on_activate) (*f.on_activate)(f.ids[index], window, app);
}

bool blank(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
}

void key_down(const Frame& f, const ui::KeyDownEvent& e, ui::Window& window, ui::App& app) {
    if (f.ids.empty()) return;
    const size_t w = f.clamped(f.cursor.read(app).cursor);
    const ui::Modifiers& m = e.keystroke.modifiers;
    const auto& typed = e.keystroke.key_char;
    // Typed text is tried first and does not reach the key names below. Shift is allowed, so
    // capitals search too; the other modifiers leave the press to shortcuts such as select-all.
    if (typed && !blank(*typed) && !m.platform && !m.control && !m.alt && !m.function) {
        const auto now = app.clock().now();
        std::string buffer = f.cursor.update(app, [&](Cursor& c, ui::Context<Cursor>&) {
            // The pause is measured from the previous character: "s" at 0 ms and "e" at 300 ms
            // search for "se", while a character at 1200 ms, 900 ms later, starts afresh.
            if (!c.last_typed || now - *c.last_typed > kTypeAheadPause) c.typed.clear();
            c.typed += typography::words::lower(*typed);
            c.last_typed = now;
            return c.typed;
        });
        if (auto match = typed_to(f.titles, f.disabled, w, buffer)) {
            ui::stop_propagation(window);
            select(f, *match, Mode::Replace, window, app);
        }
        return;
    }
    const std::string& key = e.keystroke.key;
    const Mode move_mode = m.shift ? Mode::Range : Mode::Replace;
    auto enabled = [&](size_t i) { return !f.disabled[i]; };
    std::optional<size_t> found;
    if (key == "a" && m == ui::Modifiers::secondary()) {
        ui::stop_propagation(window);
        select(f, w, Mode::All, window, app);
        return;
    } else if (key == "up") {
        for (size_t i = w; i-- > 0;)
            if (enabled(i)) {
                found = i;
                break;
            }
    } else if (key == "down") {
        for (size_t i = w + 1; i < f.ids.size(); ++i)
            if (enabled(i)) {
                found = i;
                break;
            }
    } else if (key == "home") {
        for (size_t i = 0; i < f.ids.size(); ++i)
            if (enabled(i)) {
                found = i;
                break;
            }
    } else if (key == "end") {
        for (size_t i = f.ids.size(); i-- > 0;)
            if (enabled(i)) {
                found = i;
                break;
            }
    } else if (key == "space") {
        ui::stop_propagation(window);
        if (enabled(w)) select(f, w, Mode::Toggle, window, app);
        return;
    } else if (key == "enter") {
        ui::stop_propagation(window);
        const bool plain = !m.any();
        // The press only arms activation and `key_up` performs it, so key repeat while Enter is
        // held cannot activate the row repeatedly. Enter with a modifier disarms it.
        f.cursor.update(app, [&](Cursor& c, ui::Context<Cursor>&) { c.enter_pending = plain; });
        return;
    } else {
        return;
    }
    ui::stop_propagation(window);
    if (found) select(f, *found, move_mode, window, app);
}

void key_up(const Frame& f, const ui::KeyUpEvent& e, ui::Window& window, ui::App& app) {
    if (f.ids.empty() || e.keystroke.key != "enter") return;
    // Reads and clears the flag in one step. A release whose press this list did not arm, for
    // instance when focus arrived between the two, does nothing here.
    const bool pending =
        f.cursor.update(app, [](Cursor& c, ui::Context<Cursor>&) { return std::exchange(c.enter_pending, false); });
    if (!pending) return;
    ui::stop_propagation(window);
    const size_t w = f.clamped(f.cursor.read(app).cursor);
    if (!f.disabled[w]) activate(f, w, window, app);
}

}  // namespace

std::optional<size_t> typed_to(std::span<const SharedString> titles, const std::vector<bool>& disabled, size_t start,
                               std::string_view typed) {
    const size_t n = titles.size();
    if (n == 0) return std::nullopt;
    size_t chars = 0;
    // `decode` advances `i` by one encoded character, so this counts characters, not bytes: a
    // two-byte "é" still counts as one and steps on to the next match.
    for (size_t i = 0; i < typed.size(); ++chars) common::utf8::decode(typed, i);
    size_t from = chars == 1 ? start + 1 : start;
    for (size_t k = 0; k < n; ++k) {
        // The modulo wraps the search. With 5 rows, `start` 4 and one character, `from` is 5 and
        // the order is 0, 1, 2, 3, 4, so the current row is tried last and is still found when it
        // is the sole match.
        const size_t i = (from + k) % n;
        if (i < disabled.size() && disabled[i]) continue;
        if (typography::words::lower(titles[i].view()).starts_with(typed)) return i;
    }
    return std::nullopt;
}

ui::AnyElement SelectableList::build(ui::Window& window, ui::App& app) {
    auto f = std::make_shared<Frame>(id_);
    f->focus = primitives::focus::tab_stop(ui::ElementId(id_, "focus"), true, window, app);
    f->cursor = ui::use_keyed_state<Cursor>(window, ui::ElementId(id_, "cursor"), app,
                                            [](ui::Context<Cursor>&) { return Cursor{}; });
    const bool focused = f->focus.is_focused(window);
    f->ids.reserve(rows_.size());
    f->titles.reserve(rows_.size());
    f->disabled.reserve(rows_.size());
    // Has to come before `rows_` is moved into `items` below, which leaves no ids or titles to
    // copy.
    for (const auto& [rid, item] : rows_) {
        f->ids.push_back(rid);
        f->titles.push_back(item.title());
        f->disabled.push_back(item.is_disabled());
    }
    f->selected = selected_;
    f->multiple = multiple_;
    f->on_change = on_change_;
    f->on_activate = on_activate_;

    // An outside change of the selection moves the cursor and anchor to it;
    // the list's own reports do not.
    const auto [cursor, scroll] = f->cursor.update(app, [&](Cursor& c, ui::Context<Cursor>&) {
        // Selections compare element by element, order included. If the list reported B and the
        // owner passes B, the marks stay; if it passes C, they move to C. An unchanged selection,
        // as when the owner declines a report, skips this block and leaves the cursor where the
        // gesture put it.
        if (!c.seen || *c.seen != selected_) {
            if (!(c.reported && *c.reported == selected_) && !selected_.empty()) {
                c.marks = {selected_.front(), selected_.front()};
            }
            c.seen = selected_;
            c.reported.reset();
        }
        // The old indices are the fallback for ids that are gone. If the marked row moves from 4
        // to 1, the cursor becomes 1; if it is removed and 3 rows remain, 4 clamps to 2.
        size_t cur = f->clamped(c.cursor), anc = f->clamped(c.anchor);
        if (c.marks) {
            cur = index_of(f->ids, c.marks->first).value_or(cur);
            anc = index_of(f->ids, c.marks->second).value_or(anc);
        }
        c.cursor = cur;
        c.anchor = anc;
        return std::pair{cur, c.scroll};
    });

    ui::Div root;
    root.style() = style_;
    root.id(id_)
        .role("list")
        .track_focus(f->focus)
        .flex()
        .flex_col()
        .on_key_down([f](const ui::KeyDownEvent& e, ui::Window& w, ui::App& a) { key_down(*f, e, w, a); })
        .on_key_up([f](const ui::KeyUpEvent& e, ui::Window& w, ui::App& a) { key_up(*f, e, w, a); });
    if (label_) root.aria_label(label_->str());

    std::unordered_set<std::string_view> chosen(selected_.begin(), selected_.end());
    auto items = std::make_shared<std::vector<std::pair<SharedString, item::ListItem>>>(std::move(rows_));
    const size_t count = items->size();
    auto draw = [f, items, chosen = std::move(chosen), focused, cursor = cursor, count](size_t begin, size_t end,
                                                                                        ui::Window&, ui::App&) {
        std::vector<ui::AnyElement> out;
        for (size_t i = begin; i < end; ++i) {
            item::ListItem& it = (*items)[i].second;
            it.selected(chosen.contains((*items)[i].first.view()))
                .marked(focused && i == cursor)
                .position(i + 1, count)
                .on_click([f, i](const ui::ClickEvent& e, ui::Window& w, ui::App& a) {
                    Mode mode = Mode::Replace;
                    if (!e.keyboard) {
                        if (e.modifiers().shift) {
                            mode = Mode::Range;
                        } else if (primitives::secondary_held(e.modifiers())) {
                            mode = Mode::Toggle;
                        }
                    }
                    f->focus.focus(w);
                    select(*f, i, mode, w, a);
                    if (!e.keyboard && e.click_count() == 2) activate(*f, i, w, a);
                });
            out.push_back(ui::div().pb(ui::rems(0.125f)).child(std::move(it)));
        }
        return out;
    };
    // `scroll` is the handle from the keyed state, the same one `select` scrolls. The zero minimum
    // height lets the list shrink below its content and scroll inside the column.
    root.child(ui::uniform_list("rows", count, std::move(draw))
                   .track_scroll(scroll)
                   .flex_grow(1)
                   .flex_shrink(1)
                   .min_h(ui::px(0)));
    return root;
}

}  // namespace nuvo_component::lists::select
