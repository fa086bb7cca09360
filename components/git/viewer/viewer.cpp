/*
 * Builds the diff viewer's elements: a header with the path, the change counts and the layout
 * switch, above a scrolling list of rows. Creating a viewer takes its counts from a one-entry
 * cache, and build takes its row places from a two-entry cache, so frames that show the same diff
 * reuse both. Each build gathers what the rows need into one shared Frame, which the list's
 * callback holds while it turns the requested indices into elements. Clicks are handed to the
 * owner's callbacks; the viewer itself changes neither its layout nor its expanded runs. The
 * caches are plain statics without a lock, so they rely on being used from one thread.
 */
#include "components/git/viewer/viewer.h"

#include <algorithm>
#include <array>
#include <string>

#include <fmt/format.h>

#include "components/buttons/button.h"
#include "components/buttons/segmented.h"
#include "components/git/badges.h"
#include "components/i18n/i18n.h"
#include "components/primitives/focus.h"
#include "components/theme/theme.h"
#include "components/typography/ellipsis.h"
#include "ui/base/keystroke.h"
#include "ui/element/div.h"
#include "ui/element/element_state.h"
#include "ui/element/scroll.h"
#include "ui/element/uniform_list.h"
#include "ui/element/window.h"
#include "ui/element/window_basics.h"

namespace nuvo_component::git::viewer {

namespace {

using rows::Shown;

// Row heights in rem by the theme's size step, when a hunk action is shown.
constexpr std::array<float, 3> kFixedRows = {1.25f, 1.5f, 1.75f};
// Tints of changed lines and of empty places.
constexpr float kLineTint = 0.08f;
// Fades the hover colour behind folded runs as well as behind empty places.
constexpr float kPlaceTint = 0.5f;

// What every row of one frame shares.
struct Frame {
    explicit Frame(ui::ElementId viewer) : id(std::move(viewer)) {}
    ui::ElementId id;
    // Shared ownership keeps the diff alive for as long as the list's callback holds the frame.
    // The indices in places refer to exactly this diff, so the two must be replaced together.
    DiffViewer::Stretches stretches;
    std::shared_ptr<const std::vector<rows::RowAt>> places;
    theme::palette::Palette palette;
    const forms::syntax::Language* language = nullptr;
    // Width of a number cell in rem, worked out from the digits of the whole diff so the code
    // column starts at the same spot on each row.
    float number_rem = 0;
    // Set only when there is a hunk action; otherwise row_box leaves the height to the content.
    std::optional<float> fixed_rem;
    std::vector<At> marked;  // sorted
    // Set together with hunk_run: header_row tests only the label before it wires up a button that
    // calls hunk_run.
    std::optional<SharedString> hunk_label;
    std::shared_ptr<DiffViewer::StretchFn> hunk_run;
    std::shared_ptr<DiffViewer::StretchFn> on_expand;
    std::shared_ptr<DiffViewer::LineFn> on_line;

    // Relies on build having sorted marked by stretch and then line, the order At compares in.
    bool is_marked(const At& at) const { return std::binary_search(marked.begin(), marked.end(), at); }
};

// The common shell of a row. The id given here is the row's index; line_facts and folded_row
// replace it with their own where a row can be acted on.
ui::Div row_box(const Frame& f, size_t index) {
    ui::Div d;
    d.id(ui::ElementId(static_cast<int64_t>(index)))
        .w_full()
        .flex()
        .flex_row()
        .padding_x(ui::rems(0.5f))
        .border(1)
        .border_color(ui::Hsla::transparent())
        .whitespace_nowrap()
        .line_height(ui::relative(1.4f));
    if (f.fixed_rem) d.h(ui::rems(*f.fixed_rem)).items_center();
    return d;
}

// Without a number the cell is still made at full width, so an absent old or new number does not
// shift the columns after it.
ui::Div number_cell(const Frame& f, std::optional<uint64_t> number) {
    ui::Div d;
    d.flex_none().w(ui::rems(f.number_rem)).text_right().text_color(f.palette.text_subtle);
    if (number) d.child(std::to_string(*number));
    return d;
}

// The zero minimum width lets the cell shrink below the width of its text, and the overflow is
// clipped, so a long line cannot push the row wider than the list.
ui::Div code_cell(const Frame& f, const diff::DiffLine& line) {
    ui::Div d;
    d.flex_grow(1).min_w(ui::px(0)).overflow_hidden().child(rows::code(line, f.palette, f.language));
    return d;
}

// A context line yields nothing, and the callers then leave the background unset.
std::optional<ui::Hsla> tint(const Frame& f, diff::LineKind kind) {
    switch (kind) {
        case diff::LineKind::Added: return f.palette.success.faded(kLineTint);
        case diff::LineKind::Removed: return f.palette.danger.faded(kLineTint);
        case diff::LineKind::Context: break;
    }
    return std::nullopt;
}

// What a line's row (or a split side) says and does: its spoken label, the
// marked highlight, and for a changed line with `on_line` set, a focusable
// list item whose click reports the line.
void line_facts(ui::Div& el, const Frame& f, const At& at, const diff::DiffLine& line, ui::ElementId plain_id,
                ui::Window& window, ui::App& app) {
    el.aria_label(rows::spoken(line));
    // Comes after the caller has applied the line's tint, so a marked line shows the accent
    // background in place of the added or removed one. Keep that order in the callers.
    if (f.is_marked(at)) el.bg(f.palette.accent_soft);
    // Context lines stay plain labels even when on_line is set, so only added and removed lines
    // can be reported.
    if (!f.on_line || line.kind == diff::LineKind::Context) {
        el.id(std::move(plain_id)).role("label");
        return;
    }
    const ui::ElementId id(f.id, fmt::format("line-{}-{}", at.stretch, at.line));
    el.id(id)
        .role("listitem")
        .track_focus(primitives::focus::tab_stop(ui::ElementId(id, "focus"), true, window, app))
        .cursor_pointer()
        .on_mouse_down(ui::MouseButton::Left,
                       [](const ui::MouseDownEvent&, ui::Window& w, ui::App&) { ui::prevent_default(w); })
        .on_click([fn = f.on_line, at](const ui::ClickEvent& e, ui::Window& w, ui::App& a) {
            (*fn)(at.stretch, at.line, !e.keyboard && e.modifiers().shift, w, a);
        });
    // The ring takes the element over and hands it back, so the caller's element is replaced
    // through the reference. The children must already be in place by then, as they are in both
    // callers.
    el = primitives::focus::FocusRing::focus_ring(std::move(el), app);
}

ui::AnyElement header_row(const Frame& f, size_t index, const rows::Header& h) {
    ui::Div d = row_box(f, index);
    d.items_center()
        .bg(f.palette.hover)
        .text_color(f.palette.text_muted)
        .child(ui::div().flex_grow(1).min_w(ui::px(0)).overflow_hidden().child(h.text));
    if (f.hunk_label) {
        // The id uses the stretch index, so each hunk's button differs from the others and stays
        // the same when rows above it come or go.
        buttons::button::Button b(ui::ElementId(f.id, fmt::format("hunk-{}", h.stretch)), f.hunk_label->str());
        b.tone(buttons::button::Tone::Ghost)
            .size(buttons::button::Size::Small)
            .on_click(
                [fn = f.hunk_run, s = h.stretch](const ui::ClickEvent&, ui::Window& w, ui::App& a) { (*fn)(s, w, a); });
        d.child(std::move(b));
    }
    return d;
}

ui::AnyElement line_row(const Frame& f, size_t index, const rows::Line& l, ui::Window& window, ui::App& app) {
    ui::Div d = row_box(f, index);
    d.gap(ui::rems(0.5f));
    if (auto bg = tint(f, l.line.kind)) d.bg(*bg);
    // The sign has its own cell, and a context line puts a space there, which in the body's
    // monospace font keeps the code aligned with changed lines.
    const char* sign = l.line.kind == diff::LineKind::Added     ? "+"
                       : l.line.kind == diff::LineKind::Removed ? "\u2212"
                                                                : " ";
    // The unified layout shows both numbers, old then new. An added line that has only a new
    // number leaves the first cell blank.
    d.child(number_cell(f, l.line.old_line))
        .child(number_cell(f, l.line.new_line))
        .child(ui::div().flex_none().text_color(f.palette.text_subtle).child(sign))
        .child(code_cell(f, l.line));
    line_facts(d, f, l.at, l.line, ui::ElementId(static_cast<int64_t>(index)), window, app);
    return d;
}

ui::Div side_cell(const Frame& f, const std::optional<rows::Side>& side, bool left, size_t index, ui::Window& window,
                  ui::App& app) {
    ui::Div cell;
    cell.flex_1()
        .self_stretch()
        .min_w(ui::px(0))
        .overflow_hidden()
        .flex()
        .flex_row()
        .items_center()
        .gap(ui::rems(0.5f))
        .border(1)
        .border_color(ui::Hsla::transparent());
    // Both cells of a split row have the same index, so the side's name is part of the id: row 7
    // gives "left-7" and "right-7".
    ui::ElementId plain(fmt::format("{}-{}", left ? "left" : "right", index));
    if (!side) {
        // An empty place keeps a blank number cell and gets the faded background, but no spoken
        // label, role or click handling.
        cell.id(std::move(plain)).bg(f.palette.hover.faded(kPlaceTint)).child(number_cell(f, std::nullopt));
        return cell;
    }
    if (auto bg = tint(f, side->line.kind)) cell.bg(*bg);
    // The left column stands for the old file and the right one for the new, so each side shows
    // only the number that belongs to it.
    cell.child(number_cell(f, left ? side->line.old_line : side->line.new_line)).child(code_cell(f, side->line));
    line_facts(cell, f, side->at, side->line, std::move(plain), window, app);
    return cell;
}

ui::AnyElement pair_row(const Frame& f, size_t index, const rows::Pair& p, ui::Window& window, ui::App& app) {
    ui::Div d = row_box(f, index);
    d.gap(ui::rems(0.25f))
        .child(side_cell(f, p.left, true, index, window, app))
        .child(side_cell(f, p.right, false, index, window, app));
    return d;
}

ui::AnyElement folded_row(const Frame& f, size_t index, const rows::Folded& r, ui::Window& window, ui::App& app) {
    const std::string n = std::to_string(r.count);
    // The count picks between two translation keys: 1 uses the singular text, and other counts, 0
    // included, use the plural one.
    const std::string text =
        "\u22EF " + *i18n::text(app, r.count == 1 ? "git.diff.unchanged.one" : "git.diff.unchanged.other", {{"n", n}});
    const ui::ElementId id(f.id, fmt::format("fold-{}", r.stretch));
    ui::Div d = row_box(f, index);
    // Replaces the index id from row_box with one by stretch, such as "fold-3", which does not
    // change when an earlier run is opened and shifts the rows below.
    d.id(id).items_center().justify_center().bg(f.palette.hover.faded(kPlaceTint)).text_color(f.palette.text_subtle);
    d.aria_label(text).child(text);
    // With no callback there is nothing to open, so the row is only a label and takes no focus.
    if (!f.on_expand) {
        d.role("label");
        return d;
    }
    const ui::Hsla hover = f.palette.text;
    d.role("button")
        .track_focus(primitives::focus::tab_stop(ui::ElementId(id, "focus"), true, window, app))
        .cursor_pointer()
        .hover([hover](ui::StyleRefinement& s) { s.text_color(hover); })
        .on_mouse_down(ui::MouseButton::Left,
                       [](const ui::MouseDownEvent&, ui::Window& w, ui::App&) { ui::prevent_default(w); })
        .on_click(
            [fn = f.on_expand, s = r.stretch](const ui::ClickEvent&, ui::Window& w, ui::App& a) { (*fn)(s, w, a); });
    return primitives::focus::FocusRing::focus_ring(std::move(d), app);
}

// Resolves the place into a copy of the row's content and hands it to the builder for its kind.
// The last std::get cannot throw, since the other three alternatives have been ruled out by then.
ui::AnyElement row(const Frame& f, size_t index, ui::Window& window, ui::App& app) {
    const Shown shown = rows::row(*f.stretches, (*f.places)[index]);
    if (const auto* h = std::get_if<rows::Header>(&shown)) return header_row(f, index, *h);
    if (const auto* l = std::get_if<rows::Line>(&shown)) return line_row(f, index, *l, window, app);
    if (const auto* p = std::get_if<rows::Pair>(&shown)) return pair_row(f, index, *p, window, app);
    return folded_row(f, index, std::get<rows::Folded>(shown), window, app);
}

// Home and End (also with Ctrl) take the rows to the diff's start and end,
// Page Up and Page Down a page of whole lines back or on; false for any other
// key.
bool page_key(ui::UniformListScrollHandle list, const ui::Keystroke& k) {
    const ui::Modifiers& m = k.modifiers;
    ui::ScrollHandle& scroll = list.base();
    if ((k.key == "home" || k.key == "end") && (!m.any() || m == ui::Modifiers::secondary())) {
        // Vertical offsets run from 0 at the top down to the negative maximum: with 900 px left to
        // scroll, End sets -900. The horizontal offset is kept as it is.
        scroll.set_offset({scroll.offset().x, k.key == "home" ? 0.0f : -scroll.max_offset().height});
        return true;
    }
    if ((k.key == "pageup" || k.key == "pagedown") && !m.any()) {
        list.scroll_pages(k.key == "pagedown" ? 1 : -1);
        return true;
    }
    return false;
}

// What a diff's rows and counts are, worked out once for the diff and the
// layout rather than every frame: the owner builds the viewer every frame,
// and going over half a million lines then costs more than the frame. Kept
// by the diff's identity (its shared list never changes) with the diff held
// weakly, so a closed diff's rows go with the next viewer made.
struct Counts {
    // Weak, so the cache does not keep a closed diff in memory.
    std::weak_ptr<const std::vector<diff::Stretch>> of;
    uint64_t added = 0;
    uint64_t removed = 0;
    size_t digits = 0;
};

// One cached row list with the three things it depends on: the diff, the layout and the opened
// runs. A slot not yet used has null places.
struct Plan {
    std::weak_ptr<const std::vector<diff::Stretch>> of;
    DiffLayout layout = DiffLayout::Unified;
    // Kept sorted, so the same opened runs given in another order still compare equal.
    std::vector<size_t> expanded;
    std::shared_ptr<const std::vector<rows::RowAt>> places;
};

// Compares ownership, not content: neither pointer ordering before the other means both share one
// control block. The kept weak pointer holds that block, so a later diff cannot be taken for an
// expired one. The expired test also stops an unused slot from matching a null pointer.
bool same(const std::weak_ptr<const std::vector<diff::Stretch>>& kept,
          const std::shared_ptr<const std::vector<diff::Stretch>>& now) {
    return !kept.expired() && !kept.owner_before(now) && !now.owner_before(kept);
}

// Viewers are built on the UI thread alone.
const Counts& counts(const DiffViewer::Stretches& stretches) {
    // One diff's counts are held at a time. The returned reference points into this static and is
    // overwritten by a call for another diff, so callers must copy what they need at once.
    static Counts kept;
    if (same(kept.of, stretches)) return kept;
    // Names only the diff, which resets the totals to zero before they are counted again.
    kept = Counts{stretches};
    for (const diff::Stretch& st : *stretches) {
        const auto* hunk = std::get_if<diff::Hunk>(&st);
        // Only hunks are counted for added and removed lines; the digits below are taken over all
        // stretches, since an opened run shows its numbers too.
        if (!hunk) continue;
        for (const diff::DiffLine& l : hunk->lines) {
            if (l.kind == diff::LineKind::Added) ++kept.added;
            if (l.kind == diff::LineKind::Removed) ++kept.removed;
        }
    }
    kept.digits = rows::number_digits(*stretches);
    return kept;
}

// The last two plans: switching the layout back and forth finds both.
std::shared_ptr<const std::vector<rows::RowAt>> places(const DiffViewer::Stretches& stretches, DiffLayout layout,
                                                       std::vector<size_t> expanded) {
    static std::array<Plan, 2> kept;
    // Must come before the comparison below, because the kept lists are stored sorted.
    std::sort(expanded.begin(), expanded.end());
    for (Plan& p : kept) {
        // Drops plans of any other diff, closed or still open. After this loop each filled slot
        // belongs to the current diff, which is why the search below does not test it again.
        if (!same(p.of, stretches)) p = Plan{};
    }
    for (const Plan& p : kept) {
        // The test for null places matters: an unused slot has the Unified layout and no opened
        // runs, the same as a plain first request, and would otherwise return null.
        if (p.places && p.layout == layout && p.expanded == expanded) return p.places;
    }
    auto made = std::make_shared<const std::vector<rows::RowAt>>(rows::places(*stretches, layout, expanded));
    // The newest plan goes first and the older of the two falls out. After Unified and then Split,
    // slot 0 holds Split and slot 1 Unified, so switching back finds slot 1; a hit does not
    // reorder them.
    kept[1] = std::move(kept[0]);
    kept[0] = Plan{stretches, layout, std::move(expanded), made};
    return made;
}

}  // namespace

// A null diff becomes an empty one, so the counting here and the later passes over the stretches
// can dereference it without a test.
DiffViewer DiffViewer::from_stretches(ui::ElementId id, SharedString path, Stretches stretches) {
    if (!stretches) stretches = std::make_shared<const std::vector<diff::Stretch>>();
    DiffViewer v(std::move(id), std::move(path), std::move(stretches));
    // Refers to the shared cache, so the three values are copied into the viewer before another
    // diff can overwrite them.
    const Counts& c = counts(v.stretches_);
    v.added_ = c.added;
    v.removed_ = c.removed;
    v.digits_ = c.digits;
    v.language_ = forms::syntax::syntax_of(v.path_.view());
    return v;
}

ui::AnyElement DiffViewer::header(ui::App& app) {
    const theme::Theme& t = theme::ActiveTheme::theme(app);
    const auto& p = t.palette;
    // The strings "split" and "unified" are the segment ids; the selection here, the segments
    // below and the comparison in on_change must use the same ones.
    buttons::segmented::SegmentedControl layout(ui::ElementId(id_, "layout"),
                                                layout_ == DiffLayout::Split ? "split" : "unified");
    layout.segment("unified", *i18n::text(app, "git.diff.unified"))
        .segment("split", *i18n::text(app, "git.diff.split"));
    // The switch is drawn even without a callback. A change is only reported, so the owner has to
    // make the next viewer with the new layout for it to show.
    if (on_layout_) {
        layout.on_change([f = on_layout_](const std::string& id, ui::Window& w, ui::App& a) {
            (*f)(id == "split" ? DiffLayout::Split : DiffLayout::Unified, w, a);
        });
    }
    ui::Div row;
    row.flex()
        .flex_row()
        .flex_none()
        .items_center()
        .gap(ui::rems(0.75f))
        .padding_y(ui::rems(0.375f))
        .padding_x(ui::rems(0.5f))
        .border_b(1)
        .border_color(p.border)
        .child(ui::div()
                   .flex_grow(1)
                   .min_w(ui::px(0))
                   .font_weight(ui::FontWeight{500})
                   .text_color(p.text)
                   .child(typography::fit::Ellipsis(path_.str())))
        .child(badges::DiffStat(added_, removed_))
        .child(std::move(layout));
    return row;
}

ui::AnyElement DiffViewer::build(ui::Window& window, ui::App& app) {
    const theme::Theme& t = theme::ActiveTheme::theme(app);
    // Shared because the list's callback, which captures it, builds the rows from it after this
    // setup is done.
    auto f = std::make_shared<Frame>(id_);
    f->stretches = stretches_;
    f->places = places(stretches_, layout_, expanded_);
    f->palette = t.palette;
    f->language = language_;
    // The width comes in px and is divided by 16 to give rem: four digits at scale 1 are about 36
    // px, or 2.25 rem.
    f->number_rem = rows::number_width(digits_, t.text_scale) / 16;
    if (hunk_action_) {
        // A size step past the end of the table uses the last height, 1.75 rem.
        f->fixed_rem = kFixedRows[std::min<size_t>(t.size_step, kFixedRows.size() - 1)];
        f->hunk_label = hunk_action_->label;
        f->hunk_run = hunk_action_->run;
    }
    if (marked_) {
        f->marked = *marked_;
        // Sorts the frame's own copy, as is_marked searches it by halves; the owner's list keeps
        // its order.
        std::sort(f->marked.begin(), f->marked.end());
    }
    f->on_expand = on_expand_;
    f->on_line = on_line_;

    ui::Div root;
    root.size_full().flex().flex_col().text_size(ui::rems(12 * t.text_scale / 16));
    if (!headless_) root.child(header(app));
    const size_t count = f->places->size();
    // The rows take the keys that move them: a tab stop after the header's
    // switch and before any row of their own that takes the focus.
    ui::FocusHandle focus =
        focus_ ? *focus_ : primitives::focus::tab_stop(ui::ElementId(id_, "focus"), true, window, app);
    // Applies to a handle supplied by the owner as well as to the one made here, so the list can
    // be reached with Tab in both cases.
    focus.tab_stop(true);
    // Kept under the viewer's id and not in the viewer, so the scroll position outlasts the viewer
    // object, which is made anew each frame.
    const ui::UniformListScrollHandle scroll = ui::element_state<ui::UniformListScrollHandle>(
        window, ui::ElementId(id_, "scroll"), [] { return ui::UniformListScrollHandle(); });
    ui::Div body;
    body.flex_1()
        .min_h(ui::px(0))
        .role("list")
        .aria_label(path_.str())
        .track_focus(focus)
        .border(1)
        .border_color(ui::Hsla::transparent())
        .font_family(t.mono_font)
        .text_size(ui::rems(11 * t.text_scale / 16))
        .on_key_down([scroll](const ui::KeyDownEvent& e, ui::Window& w, ui::App&) {
            // Other keys return early and go on to outer handlers. A handled key stops here, and
            // the refresh draws the rows at their new offset.
            if (!page_key(scroll, e.keystroke)) return;
            ui::stop_propagation(w);
            w.refresh();
        })
        .child(ui::uniform_list(ui::ElementId(id_, "rows"), count,
                                [f](size_t begin, size_t end, ui::Window& w, ui::App& a) {
                                    std::vector<ui::AnyElement> out;
                                    out.reserve(end - begin);
                                    for (size_t i = begin; i < end; ++i) out.push_back(row(*f, i, w, a));
                                    return out;
                                })
                   .items_are_lines()
                   .track_scroll(scroll)
                   .size_full());
    root.child(primitives::focus::FocusRing::focus_ring(std::move(body), app));
    return root;
}

}  // namespace nuvo_component::git::viewer
