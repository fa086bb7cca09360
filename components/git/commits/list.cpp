/*
 * Turns a history into a list of rows of one height, built by range as the list asks for them.
 * CommitList::build gathers what the rows share into one Frame, which the draw callback holds; for
 * each index row() then sets a graph cell, if there is a graph row for it, before a CommitItem.
 * The item's tooltip tells the whole commit, as the fitted text may drop parts of it. Picks and
 * requests for more commits go to the owner's handlers.
 */
#include "components/git/commits/list.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "common/utf8.h"
#include "components/data_display/avatar.h"
#include "components/git/commits/fitted.h"
#include "components/primitives/focus.h"
#include "components/primitives/tooltip.h"
#include "components/theme/theme.h"
#include "ui/base/log.h"
#include "ui/element/div.h"
#include "ui/element/uniform_list.h"
#include "ui/element/window.h"

namespace nuvo_component::git::commits {

namespace {

constexpr std::string_view kTarget = "nuvo_component::git::commits";
constexpr std::array<float, 3> kRowRems = {1.75f, 2.0f, 2.25f};
constexpr size_t kShortHash = 7;

// What every row of one frame shares.
struct Frame {
    explicit Frame(ui::ElementId list) : id(std::move(list)) {}
    ui::ElementId id;
    CommitList::Commits commits;
    CommitList::Lanes lanes;
    std::optional<SharedString> selected;
    std::shared_ptr<PickFn> on_pick;
    std::shared_ptr<MoreFn> on_more;
    std::array<ui::Hsla, 8> series;
    size_t graph_width = 0;
    float lane_width = 0;
    float row_height = 0;
    bool more_asked = false;
};

// The refs by name, joined by ", ", and those only counted as "+n" after them.
std::string refs_text(const Commit& c) {
    std::string out = fmt::format("{}", fmt::join(c.refs, ", "));
    // The separator depends on whether a name stands before the count: "main, v2, +3" with two
    // names, plain "+3" with none.
    if (c.unlisted_refs > 0) out += fmt::format("{}+{}", c.refs.empty() ? "" : ", ", c.unlisted_refs);
    return out;
}

// The whole of a commit, which a row shows only some of, a line each: the
// subject, the refs, the author, the date, the full hash.
std::vector<std::string> told(const Commit& c) {
    std::vector<std::string> lines{c.subject};
    if (!c.refs.empty() || c.unlisted_refs > 0) lines.push_back(refs_text(c));
    for (const std::string* part : {&c.author, &c.date}) {
        if (!part->empty()) lines.push_back(*part);
    }
    // Added even when empty: whole() styles lines by position, so without it the date or another
    // line would stand last and take the mono font.
    lines.push_back(c.hash);
    return lines;
}

// The lines and the font name are copied into the closure, so the tooltip can be built later
// without the commit or the theme it came from.
primitives::tooltip::Builder whole(const Commit& c, std::string mono_font) {
    return primitives::tooltip::Tooltip::rich(
        [lines = told(c), mono = std::move(mono_font)](ui::Window&, ui::App&) -> ui::AnyElement {
            ui::Div card;
            card.role("tooltip").aria_label(fmt::format("{}", fmt::join(lines, "\n"))).flex().flex_col();
            for (size_t i = 0; i < lines.size(); ++i) {
                ui::Div line;
                line.child(lines[i]);
                if (i == 0) line.font_weight(ui::FontWeight{500});
                if (i + 1 == lines.size()) line.font_family(mono);
                card.child(std::move(line));
            }
            return ui::AnyElement(std::move(card));
        });
}

ui::AnyElement row(Frame& f, size_t index) {
    const Commit& c = (*f.commits)[index];
    // The id comes from the hash, not the index, so a row keeps its identity when commits are
    // added above it. Two entries with the same hash would share one id.
    CommitItem item(ui::ElementId(f.id, c.hash), c);
    item.selected(f.selected && *f.selected == c.hash);
    if (f.on_pick) item.on_pick(f.on_pick);
    ui::Div out;
    out.w_full().flex().flex_row().items_center();
    // With 3 graph rows for 5 commits, rows 3 and 4 get no cell and their text starts at the left
    // edge.
    if (f.lanes && index < f.lanes->size()) {
        out.child(lanes_cell((*f.lanes)[index], f.graph_width, f.series, f.lane_width, f.row_height, kStrokeWidth));
    }
    out.child(std::move(item));
    return out;
}

}  // namespace

// A step past the table takes its last height: 0 gives 1.75 rem, 2 and anything above give 2.25.
float row_rems(uint8_t size_step) { return kRowRems[std::min<size_t>(size_step, kRowRems.size() - 1)]; }

std::string short_hash(std::string_view hash) {
    size_t at = 0;
    // Steps over whole UTF-8 characters, not bytes, so the cut never splits one; a hash of seven
    // characters or fewer comes back whole.
    for (size_t n = 0; n < kShortHash && at < hash.size(); ++n) common::utf8::decode(hash, at);
    return std::string(hash.substr(0, at));
}

std::string spoken(const Commit& commit) {
    if (commit.refs.empty() && commit.unlisted_refs == 0) return commit.subject;
    return commit.subject + " (" + refs_text(commit) + ")";
}

ui::AnyElement CommitItem::build(ui::Window& window, ui::App& app) {
    const theme::Theme& t = theme::ActiveTheme::theme(app);
    const auto& p = t.palette;
    ui::Div el;
    el.id(id_)
        .role("listitem")
        .aria_label(spoken(commit_))
        .aria_selected(selected_)
        .border(1)
        .border_color(ui::Hsla::transparent())
        .flex_grow(1)
        .min_w(ui::px(0))
        .h(ui::rems(row_rems(t.size_step)))
        .flex()
        .flex_row()
        .items_center()
        .gap(ui::rems(0.5f))
        .padding_x(ui::rems(0.5f))
        .rounded(ui::px(4 * t.radius_scale))
        .text_size(ui::rems(12 * t.text_scale / 16));
    // A selected row gets no hover style, which would otherwise replace its active background
    // under the pointer.
    if (selected_) {
        el.bg(p.active);
    } else {
        const ui::Hsla hover = p.hover;
        el.hover([hover](ui::StyleRefinement& s) { s.bg(hover); });
    }
    if (on_pick_) {
        // Without a pick handler the row is no tab stop and takes no clicks. The handler gets the
        // full hash, not the short one on show.
        el.track_focus(primitives::focus::tab_stop(ui::ElementId(id_, "focus"), true, window, app))
            .cursor_pointer()
            .on_click([f = on_pick_, hash = SharedString(commit_.hash)](const ui::ClickEvent&, ui::Window& w,
                                                                        ui::App& a) { (*f)(hash, w, a); });
    }
    el = primitives::focus::FocusRing::focus_ring(std::move(el), app);

    el.tooltip(whole(commit_, t.mono_font));
    el.child(data_display::avatar::Avatar(ui::ElementId(id_, "author"), commit_.author).size(0));
    el.child(FittedRow(id_, commit_));
    return el;
}

ui::AnyElement CommitList::build(ui::Window& window, ui::App& app) {
    const theme::Theme& t = theme::ActiveTheme::theme(app);
    // An unset pointer becomes an empty list, so the code from here on can dereference it
    // unchecked.
    if (!commits_) commits_ = std::make_shared<const std::vector<Commit>>();
    const size_t count = commits_->size();
    auto f = std::make_shared<Frame>(id_);
    f->commits = commits_;
    f->lanes = lanes_;
    f->selected = selected_;
    f->on_pick = on_pick_;
    f->on_more = on_more_;
    f->series = t.palette.series;
    const float rem = window.rem_size();
    f->lane_width = rem * t.text_scale;
    // Must come from the same row_rems() step as the height in CommitItem::build: a shorter cell
    // would leave gaps in the lines between rows.
    f->row_height = rem * row_rems(t.size_step);
    if (lanes_) {
        // Rows of 1, 3 and 2 lanes all get a cell 3 lanes wide, so the text beside them starts at
        // one x.
        for (const GraphRow& r : *lanes_) f->graph_width = std::max(f->graph_width, r.width);
        if (lanes_->size() != count) {
            ui::log::error(kTarget, "commit list: {} graph rows for {} commits; rows past them draw bare",
                           lanes_->size(), count);
        }
    }
    // An empty list has no rows to build, and its end is in view.
    if (count == 0 && on_more_) window.on_next_frame([more = on_more_](ui::Window& w, ui::App& a) { (*more)(w, a); });
    // Rows are drawn after build returns, so the callback shares ownership of the frame, and
    // through it of the commits and lanes.
    auto draw = [f, count](size_t begin, size_t end, ui::Window& w, ui::App&) {
        // Adding to `end` rather than subtracting from `count` keeps a short list from wrapping
        // below zero. The flag lives in the frame, so one build asks here at most once however
        // often it draws; the next build has a new frame and may ask again.
        if (f->on_more && !f->more_asked && end + kMoreAhead >= count) {
            f->more_asked = true;
            // Deferred so that the owner's handler does not run while the rows are being built.
            w.on_next_frame([more = f->on_more](ui::Window& win, ui::App& a) { (*more)(win, a); });
        }
        std::vector<ui::AnyElement> out;
        out.reserve(end - begin);
        for (size_t i = begin; i < end; ++i) out.push_back(row(*f, i));
        return out;
    };
    ui::Div root;
    root.id(id_).size_full().child(
        ui::uniform_list(ui::ElementId(id_, "rows"), count, std::move(draw)).only_near_the_view().size_full());
    return root;
}

}  // namespace nuvo_component::git::commits
