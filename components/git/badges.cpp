/*
 * Draws the small status badge and the line-count summary for Git changes as element trees. The
 * status badge takes its letter and tooltip word from the shared file-list helpers and its colour
 * from the tone mapping here. The summary formats both counts, then asks the rounding helper how
 * many dots of its bar to paint as additions.
 */
#include "components/git/badges.h"

#include <limits>
#include <string>

#include <fmt/format.h>

#include "components/primitives/tooltip.h"
#include "components/theme/theme.h"
#include "components/typography/text.h"
#include "ui/element/div.h"

namespace nuvo_component::git::badges {

using data_display::badge::Badge;
using data_display::badge::BadgeTone;

BadgeTone status_tone(GitStatus status) {
    switch (status) {
        case GitStatus::Modified: return BadgeTone::Warning;
        case GitStatus::Added: return BadgeTone::Success;
        case GitStatus::Deleted: return BadgeTone::Danger;
        case GitStatus::Untracked: return BadgeTone::Success;
        case GitStatus::Renamed: return BadgeTone::Info;
        case GitStatus::Conflicted: return BadgeTone::Danger;
    }
    // Reached only by a value outside the enumerators, since each case above returns.
    return BadgeTone::Neutral;
}

ui::AnyElement GitStatusBadge::build(ui::Window&, ui::App&) {
    ui::Div box;
    box.id(id_)
        .flex()
        .flex_none()
        .tooltip(primitives::tooltip::Tooltip::text(std::string(lists::files::tooltip(status_))))
        .child(Badge(std::string(lists::files::label(status_)), status_tone(status_)));
    return box;
}

size_t added_dots(uint64_t added, uint64_t removed) {
    // Halving both keeps the ratio and keeps 5 × added + total / 2 within 64 bits.
    while (added > std::numeric_limits<uint64_t>::max() / 16 || removed > std::numeric_limits<uint64_t>::max() / 16) {
        // Below the limit the sum is at most 5/16 + 1/16 of the 64-bit range.
        added >>= 1;
        removed >>= 1;
    }
    const uint64_t total = added + removed;
    if (total == 0) return 0;
    // Adding half the total first turns truncation into rounding: 3 added and 1 removed give (15 +
    // 2) / 4 = 4 dots, while 1 and 99 give 55 / 100 = 0.
    return static_cast<size_t>((kStatDots * added + total / 2) / total);
}

ui::AnyElement DiffStat::build(ui::Window&, ui::App& app) {
    const theme::Theme& t = theme::ActiveTheme::theme(app);
    const auto& p = t.palette;
    auto count = [](std::string text, ui::Hsla colour) {
        ui::Div d;
        d.flex_none().text_color(colour).child(std::move(text));
        return typography::text::tabular(std::move(d));
    };
    ui::Div bar;
    bar.flex_row().flex_none().gap(ui::rems(0.125f));
    const bool none = added_ == 0 && removed_ == 0;
    const size_t green = added_dots(added_, removed_);
    for (size_t i = 0; i < kStatDots; ++i) {
        // An empty diff must be tested first: its green count is 0, which would otherwise paint
        // the whole bar as removals.
        const ui::Hsla colour = none ? p.border : i < green ? p.success : p.danger;
        bar.child(ui::div().flex_none().size(ui::rems(0.5f)).rounded(ui::px(4 * t.radius_scale)).bg(colour));
    }
    ui::Div row;
    row.flex()
        .flex_row()
        .flex_none()
        .items_center()
        .gap(ui::rems(0.375f))
        .text_size(ui::rems(12 * t.text_scale / 16))
        .whitespace_nowrap()
        .child(count(fmt::format("+{}", added_), p.success))
        .child(count(fmt::format("\u2212{}", removed_), p.danger))
        .child(std::move(bar));
    return row;
}

}  // namespace nuvo_component::git::badges
