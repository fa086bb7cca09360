/*
 * Builds the changes list as one column per section that has rows, each a header above a uniform
 * list. Building moves a section's rows, with the theme values and the handler they need, into one
 * shared record; the list's callback keeps that record alive and makes row elements from it for
 * the range it is asked for. Clicking a row and pressing one of its buttons both end in the same
 * action handler, told apart by the action passed. A flag kept in element state carries from one
 * frame to the next whether a row's text was cut, which decides its tooltip.
 */
#include "components/git/changes/list.h"

#include <string>

#include <fmt/format.h>

#include "components/buttons/icon_button.h"
#include "components/git/badges.h"
#include "components/i18n/i18n.h"
#include "components/primitives/focus.h"
#include "components/primitives/tooltip.h"
#include "components/theme/theme.h"
#include "components/typography/ellipsis.h"
#include "components/typography/text.h"
#include "ui/element/div.h"
#include "ui/element/uniform_list.h"
#include "ui/element/window.h"
#include "ui/element/window_basics.h"

namespace nuvo_component::git::changes {

namespace {

using primitives::icon::IconName;

// The first string becomes part of the button's element id, so it must differ among the buttons of
// one row; the third member is a translation key, looked up when the row is built.
constexpr RowButton kOpen{"open", IconName::FileText, "git.changes.open", ChangeAction::Open};
constexpr RowButton kUnstage{"unstage", IconName::Minus, "git.changes.unstage", ChangeAction::Unstage};
constexpr RowButton kDiscard{"discard", IconName::RotateCcw, "git.changes.discard", ChangeAction::Discard};
constexpr RowButton kStage{"stage", IconName::Plus, "git.changes.stage", ChangeAction::Stage};

// Array order is the order of the buttons from left to right. The arrays have static storage, so
// the spans that row_buttons returns stay valid.
constexpr std::array<RowButton, 1> kOpenOnly{kOpen};
constexpr std::array<RowButton, 2> kStagedButtons{kOpen, kUnstage};
constexpr std::array<RowButton, 3> kUnstagedButtons{kOpen, kDiscard, kStage};

constexpr std::string_view title_key(ChangeSection s) {
    switch (s) {
        case ChangeSection::Conflicted: return "git.changes.conflicted";
        case ChangeSection::Staged: return "git.changes.staged";
        case ChangeSection::Unstaged: return "git.changes.unstaged";
        case ChangeSection::Untracked: return "git.changes.untracked";
        case ChangeSection::Ignored: return "git.changes.ignored";
    }
    return "git.changes.unstaged";
}

// What every row of one section shares in a frame.
struct Section {
    explicit Section(ui::ElementId id) : list(std::move(id)) {}
    ui::ElementId list;
    ChangeSection section = ChangeSection::Unstaged;
    // Owned here because rows are built from a callback that outlives the call to build; the index
    // it passes counts into this vector.
    std::vector<Changed> rows;
    std::optional<SharedString> selected;  // the selected row's path, when it is in this section
    // A copy, so that the record holds no reference into the theme.
    theme::palette::Palette palette;
    float text_scale = 1;
    float radius_scale = 1;
    // Null when no handler was set; rows then take no focus or clicks, though their buttons still
    // show.
    std::shared_ptr<ChangesList::ActionFn> on_action;
};

// Makes ids such as "row-Staged-src/a.cpp". The section is part of the id because a partly staged
// file can be listed under both Staged and Unstaged, and the path is used rather than the index so
// that state kept under the id follows the file when rows above it come or go. A path must
// therefore appear once in a section.
ui::ElementId scoped(const Section& s, std::string_view what, std::string_view path) {
    return ui::ElementId(s.list, fmt::format("{}-{}-{}", what, name(s.section), path));
}

// Whether a row's name or folder was cut in the frame last painted; the cut
// runs at prepaint, after the row was built, so a row reads its last frame's.
struct Cut {
    // Shared because the row reads the flag while the cutting callbacks, which run later, write
    // it; a copy of this struct still points at the same bool.
    std::shared_ptr<bool> any = std::make_shared<bool>(false);
};

// The text cut with an ellipsis to its box, noting in `cut` when it was.
ui::Div noted_cut(std::string text, std::shared_ptr<bool> cut) {
    return typography::fit::cut_line(std::move(text),
                                     [cut = std::move(cut)](std::string_view t, const ui::Window& w, float max) {
                                         std::string shown = typography::fit::fit_end(t, w, max);
                                         // Only ever set to true here: the name and the folder
                                         // share the flag, and one that fits must not erase the
                                         // other's cut. Resetting it is left to row().
                                         if (shown != t) *cut = true;
                                         return shown;
                                     });
}

ui::Div name_block(const Changed& c, const theme::palette::Palette& p, const std::shared_ptr<bool>& cut) {
    // Both parts are views into c.path, so they are copied into strings before they go to the
    // callbacks, which run after this function returns.
    const NameAndFolder parts = split_path(c.path);
    ui::Div file;
    // The folder gives way first: the name keeps its width up to the whole
    // block's and is cut only when it alone does not fit.
    file.flex_shrink(0)
        .min_w(ui::px(0))
        .max_w(ui::relative(1))
        .text_color(p.text)
        .child(noted_cut(c.folder ? fmt::format("{}/", parts.name) : std::string(parts.name), cut));
    if (c.status == GitStatus::Deleted) file.line_through(ui::StrikethroughStyle{.thickness = 1});
    ui::Div block;
    block.flex_grow(1)
        .min_w(ui::px(0))
        .flex()
        .flex_row()
        .items_baseline()
        .gap(ui::rems(0.5f))
        .child(std::move(file))
        .child(ui::div()
                   .flex_grow(1)
                   .flex_shrink(1)
                   .min_w(ui::px(0))
                   .text_color(p.text_subtle)
                   .child(noted_cut(std::string(parts.folder), cut)));
    return block;
}

// The whole path, for a row whose name or folder does not show whole.
primitives::tooltip::Builder whole_path(std::string path) {
    // The closure owns its copy of the path, since the tooltip is built later than the row.
    return primitives::tooltip::Tooltip::rich([path = std::move(path)](ui::Window&, ui::App&) -> ui::AnyElement {
        return ui::AnyElement(ui::div().role("tooltip").aria_label(path).child(path));
    });
}

ui::AnyElement row(const std::shared_ptr<const Section>& s, size_t index, ui::Window& window, ui::App& app) {
    const Changed& c = s->rows[index];
    const theme::palette::Palette& p = s->palette;
    const SharedString path(c.path);
    // Compares the path alone; build sets the selected path only in the section it belongs to, so
    // the same file in another section stays plain.
    const bool selected = s->selected && *s->selected == path;
    const ui::ElementId id = scoped(*s, "row", c.path);
    ui::Div el;
    el.id(id)
        .group(fmt::format("change-{}-{}", name(s->section), c.path))
        .role("listitem")
        .aria_label(c.folder ? fmt::format("{}/", c.path) : c.path)
        .aria_selected(selected)
        .w_full()
        .flex()
        .flex_row()
        .items_center()
        .gap(ui::rems(0.5f))
        .padding_y(ui::rems(0.25f))
        .padding_x(ui::rems(0.5f))
        .rounded(ui::px(4 * s->radius_scale))
        .border(1)
        .border_color(ui::Hsla::transparent())
        .cursor_pointer();
    if (selected) el.bg(p.accent_soft);
    const ui::Hsla hover = p.hover;
    el.hover([hover](ui::StyleRefinement& st) { st.bg(hover); });
    // Focus, press and click are wired together: without a handler the row is no tab stop, as
    // there would be nothing for it to open.
    if (s->on_action) {
        // A press leaves the focus where it is, as a button's does: a row is a
        // tab stop for the keyboard, not a place a click parks the focus, so
        // the diff it opens hands the focus back to where the user typed.
        el.track_focus(primitives::focus::tab_stop(ui::ElementId(id, "focus"), true, window, app))
            .on_mouse_down(ui::MouseButton::Left,
                           [](const ui::MouseDownEvent&, ui::Window& w, ui::App&) { w.prevent_default(); })
            .on_click(
                [fn = s->on_action, path, section = s->section](const ui::ClickEvent&, ui::Window& w, ui::App& a) {
                    (*fn)(path, section, ChangeAction::Open, w, a);
                });
    }
    el = primitives::focus::FocusRing::focus_ring(std::move(el), app);

    // Read before this frame's cut is noted, then cleared for it.
    const std::shared_ptr<bool> cut = window.element_state<Cut>(ui::ElementId(id, "cut"), [] { return Cut{}; }).any;
    // On a row's first frame the flag is false and no tooltip is set; if prepaint then cuts the
    // name, the flag turns true and the next build adds the tooltip. Clearing it each time lets
    // the tooltip go again once the text fits.
    if (*cut) el.tooltip(whole_path(c.path));
    *cut = false;
    el.child(badges::GitStatusBadge(scoped(*s, "status", c.path), c.status)).child(name_block(c, p, cut));
    ui::Div buttons;
    buttons.flex_none().flex().flex_row().items_center();
    for (const RowButton& b : row_buttons(s->section)) {
        buttons::icon_button::IconButton button(scoped(*s, b.name, c.path), b.icon);
        button.size(buttons::button::Size::Small).tooltip(*i18n::text(app, b.tooltip));
        if (s->on_action) {
            // Captures the shared handler and copies of the values, not the row or the section
            // record, so the click depends on neither still being there.
            button.on_click([fn = s->on_action, path, section = s->section, action = b.action](
                                const ui::ClickEvent&, ui::Window& w, ui::App& a) {
                // The row's own Open must not follow.
                ui::stop_propagation(w);
                (*fn)(path, section, action, w, a);
            });
        }
        buttons.child(std::move(button));
    }
    el.child(std::move(buttons));
    // Absent counts leave out the whole element, whereas a present pair of zeros still shows as +0
    // and −0.
    if (c.counts) {
        ui::Div counts;
        counts.flex_none()
            .text_color(p.text_subtle)
            .child(fmt::format("+{} \u2212{}", c.counts->first, c.counts->second));
        el.child(typography::text::tabular(std::move(counts)));
    }
    return el;
}

// Makes the section's title line with its row count and, for two of the sections, a button that
// acts on the whole section.
ui::Div header(const Section& s, const std::shared_ptr<ChangesList::AllFn>& on_all, ui::App& app) {
    const theme::palette::Palette& p = s.palette;
    ui::Div count;
    count.flex_none().child(std::to_string(s.rows.size()));
    ui::Div h;
    h.flex()
        .flex_row()
        .items_center()
        .gap(ui::rems(0.5f))
        .padding_y(ui::rems(0.25f))
        .padding_x(ui::rems(0.5f))
        .text_size(ui::rems(11 * s.text_scale / 16))
        .text_color(p.text_muted)
        .child(ui::div()
                   .flex_grow(1)
                   .min_w(ui::px(0))
                   .font_weight(ui::FontWeight{500})
                   .child(typography::fit::Ellipsis(*i18n::text(app, title_key(s.section)))))
        .child(typography::text::tabular(std::move(count)));
    // Conflicted, Untracked and Ignored end here with no button for the whole section.
    if (s.section != ChangeSection::Staged && s.section != ChangeSection::Unstaged) return h;
    const bool stage = s.section == ChangeSection::Unstaged;
    buttons::icon_button::IconButton all(ui::ElementId(s.list, fmt::format("all-{}", name(s.section))),
                                         stage ? IconName::Plus : IconName::Minus);
    all.size(buttons::button::Size::Small)
        .tooltip(*i18n::text(app, stage ? "git.changes.stage_all" : "git.changes.unstage_all"));
    if (on_all) {
        // The flag tells the handler the direction: true from the Unstaged header asks to stage
        // all, false from the Staged header asks to unstage all.
        all.on_click([on_all, stage](const ui::ClickEvent&, ui::Window& w, ui::App& a) { (*on_all)(stage, w, a); });
    }
    h.child(std::move(all));
    return h;
}

}  // namespace

// Splits "src/ui/a.cpp" into the name "a.cpp" and the folder "src/ui", dropping the slash between
// them; "README" has no slash and gets an empty folder. The results are views into the argument
// and must not outlive its text.
NameAndFolder split_path(std::string_view path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return {path, {}};
    return {path.substr(slash + 1), path.substr(0, slash)};
}

std::span<const RowButton> row_buttons(ChangeSection section) {
    switch (section) {
        case ChangeSection::Conflicted: return kOpenOnly;
        case ChangeSection::Staged: return kStagedButtons;
        case ChangeSection::Unstaged: return kUnstagedButtons;
        // Untracked files offer the same three buttons as unstaged ones; the handler can tell them
        // apart by the section it receives.
        case ChangeSection::Untracked: return kUnstagedButtons;
        case ChangeSection::Ignored: return kOpenOnly;
    }
    return kOpenOnly;
}

ui::AnyElement ChangesList::build(ui::Window&, ui::App& app) {
    const theme::Theme& t = theme::ActiveTheme::theme(app);
    ui::Div root;
    root.id(id_).flex().flex_col().gap(ui::rems(0.5f)).text_size(ui::rems(12 * t.text_scale / 16));
    // The index doubles as the enumerator's value, so the order of the ChangeSection values is the
    // order of the sections on screen.
    for (size_t i = 0; i < kSections; ++i) {
        if (sections_[i].empty()) continue;
        auto s = std::make_shared<Section>(id_);
        s->section = static_cast<ChangeSection>(i);
        // Moves the rows out rather than copying them, so from here on they must be read from the
        // record, not from sections_.
        s->rows = std::move(sections_[i]);
        // Matching the section as well as the path keeps a file listed twice from being
        // highlighted twice.
        if (selected_ && selected_->first == s->section) s->selected = selected_->second;
        s->palette = t.palette;
        s->text_scale = t.text_scale;
        s->radius_scale = t.radius_scale;
        s->on_action = on_action_;
        ui::Div column;
        column.flex().flex_col().child(header(*s, on_all_, app));
        const size_t count = s->rows.size();
        // From here the record is shared as const: the rows built later read it but cannot change
        // it for one another.
        std::shared_ptr<const Section> shared = s;
        column.child(ui::uniform_list(ui::ElementId(id_, fmt::format("rows-{}", name(s->section))), count,
                                      [shared](size_t begin, size_t end, ui::Window& w, ui::App& a) {
                                          std::vector<ui::AnyElement> out;
                                          out.reserve(end - begin);
                                          // The range is half open, so end itself is not built;
                                          // each call makes fresh elements from the record.
                                          for (size_t r = begin; r < end; ++r) out.push_back(row(shared, r, w, a));
                                          return out;
                                      })
                         .w_full());
        root.child(std::move(column));
    }
    return root;
}

}  // namespace nuvo_component::git::changes
