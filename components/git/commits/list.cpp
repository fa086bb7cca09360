#include "components/git/commits/list.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <span>

#include "common/utf8.h"
#include "components/data_display/avatar.h"
#include "components/data_display/badge.h"
#include "components/primitives/focus.h"
#include "components/theme/theme.h"
#include "components/typography/ellipsis.h"
#include "ui/base/log.h"
#include "ui/element/div.h"
#include "ui/element/uniform_list.h"
#include "ui/element/window.h"
#include "ui/text/text_system.h"

namespace nuvo_component::git::commits {

namespace {

constexpr std::string_view kTarget = "nuvo_component::git::commits";
constexpr std::array<float, 3> kRowRems = {1.75f, 2.0f, 2.25f};
constexpr size_t kShortHash = 7;
// How much faster than the refs the subject and the meta line shrink.
constexpr float kGivesFirst = 8;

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

ui::AnyElement row(Frame& f, size_t index) {
    const Commit& c = (*f.commits)[index];
    CommitItem item(ui::ElementId(f.id, c.hash), c);
    item.selected(f.selected && *f.selected == c.hash);
    if (f.on_pick) item.on_pick(f.on_pick);
    ui::Div out;
    out.w_full().flex().flex_row().items_center();
    if (f.lanes && index < f.lanes->size()) {
        out.child(lanes_cell((*f.lanes)[index], f.graph_width, f.series, f.lane_width, f.row_height, kStrokeWidth));
    }
    out.child(std::move(item));
    return out;
}

// The width of `text` on one line at `size_px` in the window's text style,
// in `family` when one is given.
float width_of(std::string_view text, float size_px, std::optional<std::string> family, const ui::Window& window) {
    const auto& ts = window.text_system();
    if (!ts || text.empty()) return 0;
    ui::TextStyle style = window.text_style();
    if (family) style.font_family = std::move(*family);
    const ui::TextRun run = style.to_run(text.size());
    return ts->shape_line(text, size_px, std::span(&run, 1)).width();
}

}  // namespace

float row_rems(uint8_t size_step) { return kRowRems[std::min<size_t>(size_step, kRowRems.size() - 1)]; }

std::string short_hash(std::string_view hash) {
    size_t at = 0;
    for (size_t n = 0; n < kShortHash && at < hash.size(); ++n) common::utf8::decode(hash, at);
    return std::string(hash.substr(0, at));
}

std::string spoken(const Commit& commit) {
    if (commit.refs.empty()) return commit.subject;
    std::string refs;
    for (const std::string& r : commit.refs) {
        if (!refs.empty()) refs += ", ";
        refs += r;
    }
    return commit.subject + " (" + refs + ")";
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
    if (selected_) {
        el.bg(p.active);
    } else {
        const ui::Hsla hover = p.hover;
        el.hover([hover](ui::StyleRefinement& s) { s.bg(hover); });
    }
    if (on_pick_) {
        el.track_focus(primitives::focus::tab_stop(ui::ElementId(id_, "focus"), true, window, app))
            .cursor_pointer()
            .on_click([f = on_pick_, hash = SharedString(commit_.hash)](const ui::ClickEvent&, ui::Window& w,
                                                                        ui::App& a) { (*f)(hash, w, a); });
    }
    el = primitives::focus::FocusRing::focus_ring(std::move(el), app);

    el.child(ui::div().flex_none().child(
        data_display::avatar::Avatar(ui::ElementId(id_, "author"), commit_.author).size(0)));
    // A row narrower than all of it gives way in this order: the subject and
    // the author's name (cut with an ellipsis, the name down to nothing),
    // then the refs; the short hash and the date stay whole inside the row.
    for (size_t i = 0; i < commit_.refs.size(); ++i) {
        el.child(ui::div().flex_shrink(1).min_w(ui::px(0)).child(data_display::badge::ref_tag(id_, i, commit_.refs[i])));
    }
    el.child(ui::div()
                 .flex_grow(1)
                 .flex_shrink(kGivesFirst)
                 .min_w(ui::px(0))
                 .text_color(p.text)
                 .child(typography::fit::Ellipsis(commit_.subject)));
    const std::string hash = short_hash(commit_.hash);
    const float gap = window.rem_size() * 0.5f;
    const float text_px = 12 * t.text_scale / 16 * window.rem_size();
    // The gaps after the author's name (even when it shrank to nothing) and after the hash.
    const float trailing =
        gap + width_of(hash, text_px, t.mono_font, window) + gap + width_of(commit_.date, text_px, {}, window);
    el.child(ui::div()
                 .flex_shrink(kGivesFirst)
                 .min_w(ui::px(std::ceil(trailing) + 1))
                 .overflow_hidden()
                 .whitespace_nowrap()
                 .flex()
                 .flex_row()
                 .gap(ui::rems(0.5f))
                 .child(ui::div().flex_shrink(1).min_w(ui::px(0)).text_color(p.text_muted).child(
                     typography::fit::Ellipsis(commit_.author)))
                 .child(ui::div().flex_none().font_family(t.mono_font).text_color(p.text_subtle).child(hash))
                 .child(ui::div().flex_none().text_color(p.text_subtle).child(commit_.date)));
    return el;
}

ui::AnyElement CommitList::build(ui::Window& window, ui::App& app) {
    const theme::Theme& t = theme::ActiveTheme::theme(app);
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
    f->row_height = rem * row_rems(t.size_step);
    if (lanes_) {
        for (const GraphRow& r : *lanes_) f->graph_width = std::max(f->graph_width, r.width);
        if (lanes_->size() != count) {
            ui::log::error(kTarget, "commit list: {} graph rows for {} commits; rows past them draw bare",
                           lanes_->size(), count);
        }
    }
    // An empty list has no rows to build, and its end is in view.
    if (count == 0 && on_more_) window.on_next_frame([more = on_more_](ui::Window& w, ui::App& a) { (*more)(w, a); });
    auto draw = [f, count](size_t begin, size_t end, ui::Window& w, ui::App&) {
        if (f->on_more && !f->more_asked && end + kMoreAhead >= count) {
            f->more_asked = true;
            w.on_next_frame([more = f->on_more](ui::Window& win, ui::App& a) { (*more)(win, a); });
        }
        std::vector<ui::AnyElement> out;
        out.reserve(end - begin);
        for (size_t i = begin; i < end; ++i) out.push_back(row(*f, i));
        return out;
    };
    ui::Div root;
    root.id(id_).size_full().child(ui::uniform_list(ui::ElementId(id_, "rows"), count, std::move(draw)).size_full());
    return root;
}

}  // namespace nuvo_component::git::commits
