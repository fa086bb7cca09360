#include "components/git/commits/fitted.h"

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "components/data_display/badge.h"
#include "components/git/commits/list.h"
#include "components/theme/theme.h"
#include "components/typography/ellipsis.h"
#include "ui/element/div.h"
#include "ui/element/window.h"

namespace nuvo_component::git::commits {

namespace {

constexpr float kRowGapRems = 0.5f;
constexpr float kSubjectStartRems = 6;
constexpr float kAuthorStartRems = 2.5f;  // times the text scale

// What a row's pieces take, in px.
struct RowWidths {
    float width = 0;  // the room of the whole row
    float gap = 0;
    float subject = 0;
    float subject_start = 0;
    size_t refs = 0;  // all of them, listed or only counted
    // The first refs' widths: as many as could stand side by side in the
    // row; the others are counted whatever the width.
    std::vector<float> named;
    std::function<float(size_t)> count;  // the "+n" tag's width
    std::optional<float> date;           // none: no date to show
    std::optional<float> hash;
    std::optional<float> author;
    float author_start = 0;
};

// What a row shows.
struct RowShown {
    size_t refs = 0;     // refs shown by name, from the first
    size_t counted = 0;  // refs after them, shown as "+n"
    bool date = false;
    bool hash = false;
    std::optional<float> author;  // its width; below its own it is cut
};

RowShown share_row(const RowWidths& w) {
    RowShown s;
    // Each piece costs its width and the gap before it; the first has none.
    float left = w.width + w.gap - (std::min(w.subject, w.subject_start) + w.gap);
    auto take = [&](float cost) {
        if (cost > left) return false;
        left -= cost;
        return true;
    };
    // The first k refs by name and the others as one count.
    auto refs = [&](size_t k) {
        float cost = k < w.refs ? w.count(w.refs - k) + w.gap : 0;
        for (size_t i = 0; i < k; ++i) cost += w.named[i] + w.gap;
        return cost;
    };
    const bool counted = w.refs > 0 && take(refs(0));
    if (w.date) s.date = take(*w.date + w.gap);
    if (counted) {
        left += refs(0);
        size_t k = w.named.size();
        while (k > 0 && refs(k) > left) --k;
        left -= refs(k);
        s.refs = k;
        s.counted = w.refs - k;
    }
    left -= std::clamp(w.subject - w.subject_start, 0.0f, std::max(left, 0.0f));
    if (w.hash) s.hash = take(*w.hash + w.gap);
    if (w.author) {
        if (take(*w.author + w.gap)) {
            s.author = *w.author;
        } else if (left - w.gap >= w.author_start) {
            s.author = left - w.gap;
        }
    }
    return s;
}

// The width a piece takes when nothing presses it.
float natural_width(ui::AnyElement piece, ui::Window& window, ui::App& app) {
    piece.request_layout(window, app);
    window.compute_layout(piece.layout_id(), {ui::AvailableSpace::max_content(), ui::AvailableSpace::max_content()},
                          {});
    return window.layout_result(piece.layout_id()).bounds.size.width;
}

// The pieces of one row, as elements, made as often as they are measured.
struct RowPieces {
    const ui::ElementId& item;
    const Commit& commit;
    const theme::Theme& theme;

    ui::AnyElement ref(size_t i) const { return data_display::badge::ref_tag(item, i, commit.refs[i]); }
    ui::AnyElement count(size_t n) const {
        data_display::badge::Tag tag(ui::ElementId(item, "refs-counted"), fmt::format("+{}", n));
        tag.tone(data_display::badge::BadgeTone::Neutral);
        return tag;
    }
    ui::Div subject() const {
        return std::move(ui::div()
                             .flex_grow(1)
                             .flex_shrink(1)
                             .min_w(ui::px(0))
                             .text_color(theme.palette.text)
                             .child(typography::fit::Ellipsis(commit.subject)));
    }
    ui::Div author() const {
        return std::move(ui::div()
                             .flex_none()
                             .min_w(ui::px(0))
                             .text_color(theme.palette.text_muted)
                             .child(typography::fit::Ellipsis(commit.author)));
    }
    ui::Div hash() const {
        return std::move(ui::div()
                             .flex_none()
                             .whitespace_nowrap()
                             .font_family(theme.mono_font)
                             .text_color(theme.palette.text_subtle)
                             .child(short_hash(commit.hash)));
    }
    ui::Div date() const {
        return std::move(
            ui::div().flex_none().whitespace_nowrap().text_color(theme.palette.text_subtle).child(commit.date));
    }
};

}  // namespace

ui::LayoutId FittedRow::request_layout(ui::Window& window, ui::App&) {
    ui::LayoutStyle s;
    s.flex_grow = 1;
    s.flex_shrink = 1;
    s.min_width = ui::px(0);
    s.height = ui::relative(1);
    return window.request_layout(s, {});
}

void FittedRow::prepaint(ui::Bounds bounds, ui::Window& window, ui::App& app) {
    const theme::Theme& t = theme::ActiveTheme::theme(app);
    const RowPieces p{item_, commit_, t};
    const float rem = window.rem_size();
    RowWidths w;
    w.width = bounds.size.width;
    w.gap = kRowGapRems * rem;
    w.subject = natural_width(p.subject(), window, app);
    w.subject_start = kSubjectStartRems * rem;
    w.refs = commit_.refs.size() + commit_.unlisted_refs;
    for (float sum = 0; w.named.size() < commit_.refs.size() && sum <= w.width;) {
        w.named.push_back(natural_width(p.ref(w.named.size()), window, app));
        sum += w.named.back() + w.gap;
    }
    std::map<size_t, float> counts;
    w.count = [&](size_t n) {
        auto [it, added] = counts.try_emplace(n, 0.0f);
        if (added) it->second = natural_width(p.count(n), window, app);
        return it->second;
    };
    if (!commit_.date.empty()) w.date = natural_width(p.date(), window, app);
    if (!commit_.hash.empty()) w.hash = natural_width(p.hash(), window, app);
    if (!commit_.author.empty()) w.author = natural_width(p.author(), window, app);
    w.author_start = kAuthorStartRems * rem * t.text_scale;
    const RowShown s = share_row(w);

    ui::Div row;
    row.size_full().flex().flex_row().items_center().gap(ui::rems(kRowGapRems));
    for (size_t i = 0; i < s.refs; ++i) row.child(p.ref(i));
    if (s.counted > 0) row.child(p.count(s.counted));
    row.child(p.subject());
    if (s.author) row.child(p.author().w(ui::px(*s.author)));
    if (s.hash) row.child(p.hash());
    if (s.date) row.child(p.date());
    shown_ = ui::AnyElement(std::move(row));
    // Laid out as a root at the bounds, which already hold the offsets around it.
    window.with_element_offset(ui::Point{} - window.element_offset(), [&] {
        shown_.layout_as_root(
            {ui::AvailableSpace::definite(bounds.size.width), ui::AvailableSpace::definite(bounds.size.height)},
            bounds.origin, window, app);
    });
}

void FittedRow::paint(ui::Bounds, ui::Window& window, ui::App& app) {
    if (shown_) shown_.paint(window, app);
}

}  // namespace nuvo_component::git::commits
