/*
 * Draws the Git panel from its current state and prepares the texts it shows. `render` settles the
 * state first: no repository or a failed read ends in one message, and only a loaded repository
 * gets the head row, the changes, the commit box, the commits and any open dialog. The controls
 * change nothing themselves; their handlers call the panel's methods through its entity. Rows know
 * a path only in the form `shown` gives it and hand that form back, so whatever is compared with a
 * row must go through `shown` as well.
 */
#include "src/git/view.h"

#include <fmt/format.h>

#include <string>
#include <vector>

#include "common/utf8.h"
#include "components/feedback/messages.h"
#include "components/git/changes/commit_input.h"
#include "components/git/changes/list.h"
#include "components/git/commits/list.h"
#include "components/git/viewer/viewer.h"
#include "components/overlays/dialog.h"
#include "components/overlays/dialogs.h"
#include "components/primitives/focus.h"
#include "components/theme/theme.h"
#include "components/typography/ellipsis.h"
#include "components/typography/text.h"
#include "src/git/panel.h"
#include "ui/element/div.h"
#include "ui/element/focus.h"

namespace nuvoterminal::git::panel::view {
namespace {

namespace kit = nuvo_component;
using kit::git::Changed;
using kit::primitives::icon::IconName;

// Three digits in every case, so a digit that follows in the name cannot be read as part of the
// escape: byte 1 before "7" gives "\0017". The unsigned type keeps bytes from 128 up positive: 255
// gives "\377".
void octal(std::string& out, unsigned char byte) { out += fmt::format("\\{:03o}", byte); }

// The rows of one section: at most kRowsPerSection, in the order of the read.
std::vector<Changed> rows(const std::vector<Change>& changes) {
    std::vector<Changed> out;
    // Bounds the rows built at a draw, however many files changed. `render` counts with the same
    // constant to tell how many are left out.
    const std::size_t count = std::min(changes.size(), kRowsPerSection);
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::string& path = changes[i].path.native();
        // The folder flag is read from the raw path, because `shown` drops the trailing slash that
        // carries it.
        out.push_back(Changed{std::nullopt, shown(path).str(), changes[i].status, path.ends_with('/')});
    }
    return out;
}

std::string_view title(ChangeSection section) {
    switch (section) {
        case ChangeSection::Conflicted: return "Conflicts";
        case ChangeSection::Staged: return "Staged changes";
        case ChangeSection::Unstaged: return "Changes";
        case ChangeSection::Untracked: return "Untracked";
        case ChangeSection::Ignored: return "Ignored";
    }
    // Reached only by a value outside the enumeration. The switch has no `default`, so a compiler
    // that checks for it can point out a section without a title.
    return "Changes";
}

std::string_view discard_text(const Discarding& d) {
    // The section is tested before the status, since git lists an untracked folder as one entry:
    // "build/" speaks of the files in it, "a.txt" of the file itself. A modified file reaches the
    // last line.
    if (d.section == ChangeSection::Untracked) {
        return d.change.path.native().ends_with('/') ? "Its untracked files are deleted." : "It is deleted.";
    }
    if (d.change.status == GitStatus::Added || d.change.status == GitStatus::Renamed) return "It is deleted.";
    return "Its unstaged changes are lost.";
}

}  // namespace

// The branch goes first, so a new repository shows its branch name even without a commit. A
// detached head shows the first seven characters of its hash, and "HEAD" is left for when git gave
// neither.
HeadName head(const Repo& repo) {
    if (repo.head.branch) return {IconName::GitBranch, kit::SharedString(*repo.head.branch)};
    if (repo.head.oid) return {IconName::GitCommitHorizontal, kit::SharedString(repo.head.oid->substr(0, 7))};
    return {IconName::GitCommitHorizontal, kit::SharedString("HEAD")};
}

// Works in two passes: the first finds out whether the name can stand as it is, the second writes
// the quoted form. A quote mark in a name is itself a reason to quote, so a result that starts
// with one is always the quoted form.
kit::SharedString shown(std::string_view bytes) {
    if (bytes.ends_with('/')) bytes.remove_suffix(1);
    bool plain = common::utf8::valid(bytes);
    // `decode` moves `at` forward, so the loop has no step of its own. It runs only on bytes
    // already found valid, as `plain` starts out false for others.
    for (std::size_t at = 0; plain && at < bytes.size();) {
        const char32_t c = common::utf8::decode(bytes, at);
        plain = !common::utf8::is_control(c) && c != '"' && c != '\\';
    }
    if (plain) return kit::SharedString(bytes);

    std::string out = "\"";
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t start = at;
        const auto c = common::utf8::next(bytes, at);
        // A byte that is not valid UTF-8 is written alone and decoding starts again right after
        // it, so one bad byte does not spoil the rest: "a", byte 255 and "b" give "a\377b" inside
        // the quotes.
        if (!c) {
            octal(out, static_cast<unsigned char>(bytes[at]));
            ++at;
        } else if (*c == '\t') {
            // Tab and line feed have short escapes and must be tested before the general case for
            // control characters.
            out += "\\t";
        } else if (*c == '\n') {
            out += "\\n";
        } else if (*c == '"' || *c == '\\') {
            out += '\\';
            out += static_cast<char>(*c);
        } else if (common::utf8::is_control(*c)) {
            // A control character can take more than one byte in UTF-8, so every byte from `start`
            // up to `at` gets its own escape. Escape, byte 27, gives "\033".
            for (std::size_t i = start; i < at; ++i) octal(out, static_cast<unsigned char>(bytes[i]));
        } else {
            // The bytes are copied as they stand, so letters outside ASCII stay readable even in a
            // quoted name.
            out.append(bytes.substr(start, at - start));
        }
    }
    out += '"';
    return kit::SharedString(std::move(out));
}

// The size follows the theme's text scale, 11 pixels at a scale of 1. The text is copied, as the
// element can outlive the view passed in.
ui::AnyElement heading(std::string_view text, ui::App& app) {
    const auto& t = kit::theme::ActiveTheme::theme(app);
    return ui::AnyElement(ui::div()
                              .padding_x(ui::rems(0.5f))
                              .padding_y(ui::rems(0.25f))
                              .text_size(ui::px(11 * t.text_scale))
                              .font_weight(ui::FontWeight{500})
                              .text_color(t.palette.text_muted)
                              .child(std::string(text)));
}

}  // namespace nuvoterminal::git::panel::view

namespace nuvoterminal::git::panel {

namespace kit = nuvo_component;

ui::AnyElement GitPanel::render(ui::Window& window, ui::Context<GitPanel>& cx) {
    (void)window;
    const auto& t = kit::theme::ActiveTheme::theme(cx.app());
    ui::Div root;
    root.flex().flex_col().size_full().gap(ui::rems(0.5f));

    if (std::holds_alternative<NotRepository>(state_)) {
        kit::typography::text::Caption caption("Not a Git repository.");
        caption.style([](ui::StyleRefinement& s) { s.padding_x(ui::rems(0.5f)); });
        root.child(std::move(caption));
        return ui::AnyElement(std::move(root));
    }
    // A failed read leaves no repository to draw, so the message takes the panel's place. A failed
    // action is kept in `failure_` instead and shown above the lists.
    if (const auto* failed = std::get_if<Failed>(&state_)) {
        root.child(kit::feedback::messages::Alert(ui::ElementId("git-failed"), "Status failed",
                                                  kit::feedback::messages::Severity::Danger)
                       .description(failed->message.str()));
        return ui::AnyElement(std::move(root));
    }
    const auto* loaded = std::get_if<Loaded>(&state_);
    // Any other state, with nothing loaded yet to show, draws an empty column.
    if (!loaded) return ui::AnyElement(std::move(root));
    const Repo& repo = loaded->repo;
    // Handlers run after this call has returned. They hold the entity, not `repo` or `loaded`,
    // which point into a state that may have been replaced by then.
    ui::Entity<GitPanel> self = cx.entity();

    // Used twice: in the head row and as the name the commit box is given.
    const view::HeadName named = view::head(repo);
    // The name's box may shrink below the width of its text, which a flex item does not do by
    // default. Without the zero minimum a long branch name would push the row wider than the panel
    // instead of being shortened.
    root.child(
        ui::div()
            .flex()
            .items_center()
            .padding_x(ui::rems(0.5f))
            .gap(ui::rems(0.5f))
            .text_size(ui::px(12 * t.text_scale))
            .font_weight(ui::FontWeight{500})
            .child(kit::primitives::icon::Icon(named.icon).color(t.palette.text_muted))
            .child(ui::div().min_w(ui::px(0)).flex_shrink(1).child(kit::typography::fit::Ellipsis(named.text.str()))));

    if (failure_) {
        // The kit's dismiss control hands its click over too; the panel needs none of it.
        root.child(kit::feedback::messages::Alert(ui::ElementId("git-error"), std::string(failure_->label),
                                                  kit::feedback::messages::Severity::Danger)
                       .description(failure_->message.str())
                       .on_dismiss([self](const ui::ClickEvent&, ui::Window&, ui::App& app) {
                           self.update(app, [](GitPanel& p, ui::Context<GitPanel>& pcx) { p.dismiss(pcx); });
                       }));
    }

    ui::Div changes;
    // A basis of zero makes the height a share of the free space, whatever the number of rows. The
    // zero minimum lets the box be lower than its content, which then scrolls.
    changes.id(ui::ElementId("git-changes-scroll"))
        .flex_grow(1)
        .flex_shrink(1)
        .flex_basis(ui::relative(0))
        .min_h(ui::px(0))
        .overflow_y_scroll();
    const std::size_t total = repo.conflicts.size() + repo.staged.size() + repo.unstaged.size() + repo.untracked.size();
    auto capped = [](const std::vector<Change>& l) { return std::min(l.size(), view::kRowsPerSection); };
    // The cap holds for each section alone, so the capped sizes are added up. With a cap of 100,
    // sections of 150 and 20 changes would list 120 of 170.
    const std::size_t listed =
        capped(repo.conflicts) + capped(repo.staged) + capped(repo.unstaged) + capped(repo.untracked);
    if (listed < total) {
        kit::typography::text::Caption caption(fmt::format("{} of {} changes listed.", listed, total));
        caption.style([](ui::StyleRefinement& s) { s.padding_x(ui::rems(0.5f)); });
        changes.child(std::move(caption));
    }
    kit::git::ChangesList list(ui::ElementId("git-changes"), view::rows(repo.staged), view::rows(repo.unstaged));
    list.conflicted(view::rows(repo.conflicts)).untracked(view::rows(repo.untracked));
    // The section is part of the selection because a file changed on both sides has a row in two
    // sections under the same path.
    if (diff_) list.selected(std::pair(diff_->section, view::shown(diff_->change.path.native())));
    list.on_action(
        [self](const SharedString& row, ChangeSection section, ChangeAction action, ui::Window&, ui::App& app) {
            // The inner function takes the row and action by reference, which relies on `update`
            // calling it before it returns. The outer one is stored with the list and holds the
            // entity by value.
            self.update(app, [&](GitPanel& p, ui::Context<GitPanel>& pcx) { p.row_action(row, section, action, pcx); });
        });
    list.on_all([self](bool stage, ui::Window&, ui::App& app) {
        self.update(app, [&](GitPanel& p, ui::Context<GitPanel>& pcx) { p.all(stage, pcx); });
    });
    changes.child(std::move(list));
    root.child(std::move(changes));

    // The box's fields and button keep the margins the head row and the
    // sections' rows keep inside the column, on both sides.
    root.child(ui::div()
                   .padding_x(ui::rems(0.5f))
                   .child(kit::git::CommitInput(ui::ElementId("git-commit"), summary_, description_, named.text,
                                                repo.staged.size())
                              .amend(amend())
                              .committing(committing())
                              .on_amend([self](bool on, ui::Window&, ui::App& app) {
                                  self.update(app,
                                              [&](GitPanel& p, ui::Context<GitPanel>& pcx) { p.set_amend(on, pcx); });
                              })
                              .on_commit([self](ui::Window&, ui::App& app) {
                                  self.update(app, [](GitPanel& p, ui::Context<GitPanel>& pcx) { p.commit(pcx); });
                              })));

    // Without commits both the heading and the list are left out, and the changes above, then the
    // one part that grows, take the free height.
    if (!loaded->commits->empty()) {
        root.child(view::heading("Commits", cx.app()));
        // The same growth and basis as the changes list, so the two share the free height equally.
        root.child(ui::div()
                       .flex_grow(1)
                       .flex_shrink(1)
                       .flex_basis(ui::relative(0))
                       .min_h(ui::px(0))
                       .child(kit::git::CommitList(ui::ElementId("git-commits"), loaded->commits)));
    }

    if (diff_) {
        // The dialog's title is the section, which tells apart the staged and unstaged diffs of
        // one file; the path is shown inside.
        kit::overlays::dialog::Dialog dialog(
            ui::ElementId("git-diff"), std::string(view::title(diff_->section)), [self](ui::Window&, ui::App& app) {
                self.update(app, [](GitPanel& p, ui::Context<GitPanel>& pcx) { p.close_diff(pcx); });
            });
        dialog.fill_window(true);
        const SharedString path = view::shown(diff_->change.path.native());
        // The body is either a text shown in place of a diff or the diff's stretches. `std::get`
        // below throws for anything else, so a third kind of body needs a branch of its own here.
        if (const auto* text = std::get_if<std::string_view>(&diff_->body)) {
            dialog.child(ui::AnyElement(ui::div().font_weight(ui::FontWeight{500}).child(path.str())));
            dialog.child(ui::AnyElement(kit::typography::text::Caption(std::string(*text))));
        } else {
            // The dialog opens on the diff's lines, so that its end is one key away.
            const ui::FocusHandle lines =
                kit::primitives::focus::tab_stop(ui::ElementId("git-diff-lines", "keys"), true, window, cx.app());
            // The same handle must go to the dialog and to the viewer: the dialog gives it the
            // focus on opening, and the viewer ties it to the lines.
            dialog.focus_first(lines);
            dialog.child(ui::AnyElement(kit::git::viewer::DiffViewer::from_stretches(
                                            ui::ElementId("git-diff-lines"), path, std::get<Stretches>(diff_->body))
                                            .focus(lines)
                                            .layout(layout_)
                                            .on_layout([self](DiffLayout layout, ui::Window&, ui::App& app) {
                                                self.update(app, [&](GitPanel& p, ui::Context<GitPanel>& pcx) {
                                                    p.set_layout(layout, pcx);
                                                });
                                            })));
        }
        root.child(std::move(dialog));
    }

    if (discarding_) {
        // The confirm handler keeps its own copy, so it discards the change the question named
        // even if `discarding_` is cleared or replaced before the handler runs.
        Discarding waiting = *discarding_;
        root.child(kit::overlays::dialogs::ConfirmDialog(
                       ui::ElementId("git-discard"),
                       fmt::format("Discard {}?", view::shown(waiting.change.path.native()).view()),
                       std::string(view::discard_text(waiting)),
                       [self](ui::Window&, ui::App& app) {
                           self.update(app, [](GitPanel& p, ui::Context<GitPanel>& pcx) { p.close_discard(pcx); });
                       })
                       .confirm_label("Discard")
                       .destructive(true)
                       .on_confirm([self, waiting](ui::Window&, ui::App& app) {
                           self.update(app, [&](GitPanel& p, ui::Context<GitPanel>& pcx) { p.discard(waiting, pcx); });
                       }));
    }
    return ui::AnyElement(std::move(root));
}

}  // namespace nuvoterminal::git::panel
