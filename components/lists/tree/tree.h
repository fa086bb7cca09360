#pragma once
// The kit's tree view: the visible rows of a forest of TreeNodes (model.h) in
// a scrolling list that draws only the rows in view, with folders that open
// and close, children loaded on demand, single or multiple selection, optional
// check boxes, renaming in place and dragging nodes onto each other. The owner
// builds a Tree every frame from its own data; the open folders, the cursor,
// the folders already asked for their children, the rename and the drop
// target live in keyed state under the tree's id. The tree never changes the
// owner's data: gestures are reported through the callbacks.
//
//     Tree(ui::ElementId("files", n), {root})
//         .open({root.id})
//         .on_load([](SharedString id, ui::Window&, ui::App&) { ... read the folder ... })
//         .on_activate([](SharedString id, ui::Window&, ui::App&) { ... open the file ... })
//         .size_full()

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

#include "components/lists/tree/model.h"
#include "components/primitives/composite.h"
#include "ui/app/app.h"
#include "ui/app/context.h"
#include "ui/element/style.h"
#include "ui/element/uniform_list.h"

namespace nuvo_component::lists::tree {

using model::DropAt;
using model::TreeNode;

using IdsFn = std::function<void(std::vector<SharedString>, ui::Window&, ui::App&)>;
using IdFn = std::function<void(SharedString, ui::Window&, ui::App&)>;
using RenameFn = std::function<void(SharedString id, SharedString text, ui::Window&, ui::App&)>;
using DropFn = std::function<void(SharedString dragged, SharedString target, DropAt, ui::Window&, ui::App&)>;

// The tree's keyboard, loading and drag state.
struct Nav {
    // Pending nodes already asked for their children; each is asked once.
    std::unordered_set<SharedString> asked;
    size_t cursor = 0;
    size_t anchor = 0;
    ui::UniformListScrollHandle scroll;
    std::optional<SharedString> renaming;
    std::optional<std::pair<SharedString, DropAt>> drop;
    // The last frame's rows, used again while the forest and the open folders stay.
    std::shared_ptr<const model::Walk> walk;
};

// What a dragged row carries; rows take drops only from their own tree.
struct TreeDrag {
    SharedString id;
    SharedString label;
    ui::EntityId tree;  // the dragging tree's Nav
};

class Tree : public primitives::Composite, public ui::Styled<Tree> {
public:
    Tree(ui::ElementId id, std::vector<TreeNode> roots)
        : id_(std::move(id)), roots_(std::make_shared<const std::vector<TreeNode>>(std::move(roots))) {}

    ui::Style& style() { return style_; }
    // The ids shown open when the tree is first shown, and again whenever this
    // list changes; the user's opening and closing lasts while it stays. The
    // tree's own state goes with the frames it is not drawn in: an owner that
    // passes back what on_open reported keeps the folders open across them.
    Tree& open(std::vector<SharedString> ids) {
        open_ = std::move(ids);
        return *this;
    }
    Tree& selected(std::vector<SharedString> ids) {
        selected_ = std::move(ids);
        return *this;
    }
    // The checked leaf ids: with them the rows get check boxes.
    Tree& checked(std::vector<SharedString> ids) {
        checked_ = std::move(ids);
        return *this;
    }
    Tree& multiple(bool on = true) {
        multiple_ = on;
        return *this;
    }
    // Each replaces any earlier handler; one left unset makes its gesture inert.
    Tree& on_select(IdsFn f) { return set(on_select_, std::move(f)); }
    Tree& on_check(IdsFn f) { return set(on_check_, std::move(f)); }
    Tree& on_activate(IdFn f) { return set(on_activate_, std::move(f)); }
    Tree& on_load(IdFn f) { return set(on_load_, std::move(f)); }
    // The user opened or closed a folder: every id now open, in the order `open` takes.
    Tree& on_open(IdsFn f) { return set(on_open_, std::move(f)); }
    Tree& on_rename(RenameFn f) { return set(on_rename_, std::move(f)); }
    Tree& on_drop(DropFn f) { return set(on_drop_, std::move(f)); }

protected:
    ui::AnyElement build(ui::Window& window, ui::App& app) override;

private:
    template <class F>
    Tree& set(std::shared_ptr<F>& slot, F f) {
        slot = std::make_shared<F>(std::move(f));
        return *this;
    }

    ui::Style style_;
    ui::ElementId id_;
    std::shared_ptr<const std::vector<TreeNode>> roots_;
    std::vector<SharedString> open_;
    std::vector<SharedString> selected_;
    std::optional<std::vector<SharedString>> checked_;
    std::shared_ptr<IdsFn> on_select_;
    std::shared_ptr<IdsFn> on_check_;
    std::shared_ptr<IdFn> on_activate_;
    std::shared_ptr<IdFn> on_load_;
    std::shared_ptr<IdsFn> on_open_;
    std::shared_ptr<RenameFn> on_rename_;
    std::shared_ptr<DropFn> on_drop_;
    bool multiple_ = false;
};

// The height of a row, px at a rem of 16: 1.5 rem plus 0.25 rem per size step.
float row_height(uint8_t size_step);

}  // namespace nuvo_component::lists::tree
