#pragma once
// One file's diff: a header with the path, the added and removed line counts
// and a unified/split switch, over a virtualised list of rows (hunk headers,
// lines, folded unchanged runs). Code is coloured by the path's language and
// the changed words of paired lines are underlaid. The owner builds the viewer
// each frame from its own state (the diff, the layout, which runs are open
// and which lines are marked) and is told of the user's choices; the viewer
// keeps nothing between frames but where its rows stand and its focus.
//
// The rows are a tab stop after the header's switch: focused (by Tab or a
// press on them), Home and End (also with Ctrl) take them to the diff's
// start and end, Page Up and Page Down a page of whole lines. A notch of the
// wheel moves three of its lines.
//
//     DiffViewer::from_stretches("git-diff-lines", path, stretches)
//         .layout(layout)
//         .on_layout([](DiffLayout l, ui::Window&, ui::App&) { ... })

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "components/forms/syntax.h"
#include "components/git/diff/diff.h"
#include "components/git/rows.h"
#include "components/primitives/composite.h"
#include "components/primitives/shared_string.h"
#include "ui/element/focus.h"

namespace nuvo_component::git::viewer {

using rows::At;
using rows::DiffLayout;

class DiffViewer : public primitives::Composite {
public:
    using Stretches = std::shared_ptr<const std::vector<diff::Stretch>>;
    using Marked = std::shared_ptr<const std::vector<At>>;
    using LayoutFn = std::function<void(DiffLayout, ui::Window&, ui::App&)>;
    // Called with a stretch's index.
    using StretchFn = std::function<void(size_t, ui::Window&, ui::App&)>;
    // Called with a stretch's index, a line's index in it, and whether the
    // click extends a selection (the pointer with shift held).
    using LineFn = std::function<void(size_t, size_t, bool, ui::Window&, ui::App&)>;

    // The viewer of `stretches` with its counts (added and removed lines of
    // the hunks) and the path's language filled in; everything else at its
    // default: unified, with a header, all runs folded, nothing marked, no
    // handlers.
    static DiffViewer from_stretches(ui::ElementId id, SharedString path, Stretches stretches);

    DiffViewer& layout(DiffLayout layout) {
        layout_ = layout;
        return *this;
    }
    // Leaves the header row out.
    DiffViewer& headless(bool on = true) {
        headless_ = on;
        return *this;
    }
    // The unchanged runs shown line by line, by stretch index.
    DiffViewer& expanded(std::vector<size_t> stretches) {
        expanded_ = std::move(stretches);
        return *this;
    }
    // The lines drawn highlighted.
    DiffViewer& marked(Marked lines) {
        marked_ = std::move(lines);
        return *this;
    }
    // A button labelled `label` on every hunk header, which calls `f` with the
    // hunk's stretch index. Rows take a fixed height then, so that header rows
    // with a button keep the list uniform.
    DiffViewer& hunk_action(SharedString label, StretchFn f) {
        hunk_action_ = HunkAction{std::move(label), std::make_shared<StretchFn>(std::move(f))};
        return *this;
    }
    // Each replaces any earlier handler.
    DiffViewer& on_expand(StretchFn f) {
        on_expand_ = std::make_shared<StretchFn>(std::move(f));
        return *this;
    }
    DiffViewer& on_line(LineFn f) {
        on_line_ = std::make_shared<LineFn>(std::move(f));
        return *this;
    }
    DiffViewer& on_layout(LayoutFn f) {
        on_layout_ = std::make_shared<LayoutFn>(std::move(f));
        return *this;
    }
    // The handle the rows take the keys with, in place of one of the
    // viewer's own: for an owner that gives them the focus itself (a dialog
    // that opens on the diff).
    DiffViewer& focus(ui::FocusHandle handle) {
        focus_ = std::move(handle);
        return *this;
    }

    const SharedString& path() const { return path_; }
    uint64_t added() const { return added_; }
    uint64_t removed() const { return removed_; }
    // None when the path names no language the kit colours.
    const forms::syntax::Language* language() const { return language_; }

protected:
    ui::AnyElement build(ui::Window& window, ui::App& app) override;

private:
    struct HunkAction {
        SharedString label;
        std::shared_ptr<StretchFn> run;
    };

    DiffViewer(ui::ElementId id, SharedString path, Stretches stretches)
        : id_(std::move(id)), path_(std::move(path)), stretches_(std::move(stretches)) {}
    ui::AnyElement header(ui::App& app);

    ui::ElementId id_;
    SharedString path_;
    Stretches stretches_;
    uint64_t added_ = 0;
    uint64_t removed_ = 0;
    // Of the largest line number.
    size_t digits_ = 2;
    const forms::syntax::Language* language_ = nullptr;
    DiffLayout layout_ = DiffLayout::Unified;
    bool headless_ = false;
    std::vector<size_t> expanded_;
    Marked marked_;
    std::optional<HunkAction> hunk_action_;
    std::shared_ptr<StretchFn> on_expand_;
    std::shared_ptr<LineFn> on_line_;
    std::shared_ptr<LayoutFn> on_layout_;
    std::optional<ui::FocusHandle> focus_;
};

}  // namespace nuvo_component::git::viewer

namespace nuvo_component::git {
using viewer::DiffViewer;
}  // namespace nuvo_component::git
