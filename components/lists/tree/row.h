#pragma once
// One visible row of a tree view and its pointer handling: clicks that select
// and activate, the chevron that opens and closes, the check box, the field of
// a rename in place, and dragging a node onto another row of the same tree.
// The tree's list calls `row` for each row in view with the frame's shared
// `Rows`.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

#include "components/forms/inline_edit.h"
#include "components/lists/tree/tree.h"

namespace nuvo_component::lists::tree::row {

enum class Mode : uint8_t { Replace = 0, Toggle = 1, Range = 2, All = 3 };

// What the tree hands every row it draws in one frame.
struct Rows {
    explicit Rows(ui::ElementId tree) : tree_id(std::move(tree)) {}
    ui::ElementId tree_id;
    bool focused = false;  // the tree element itself has the keyboard focus
    size_t cursor = 0;     // clamped to the rows
    ui::FocusHandle focus;
    std::shared_ptr<const model::Walk> walk;  // the rows and the nodes they point into
    std::vector<SharedString> selected_ids;
    std::unordered_set<std::string_view> selected;  // views of `selected_ids`
    std::optional<std::vector<SharedString>> checked;
    ui::Entity<Nav> nav;
    ui::Entity<forms::inline_edit::Editing> editing;
    std::function<void(size_t index, Mode mode, ui::Window&, ui::App&)> select;
    std::function<void(const SharedString& id, bool open, ui::Window&, ui::App&)> set_open;
    std::function<void(size_t index, ui::Window&, ui::App&)> activate;
    std::function<void(const SharedString& id, ui::Window&, ui::App&)> check;  // empty without check boxes
    std::shared_ptr<DropFn> on_drop;

    const model::RowList& rows() const { return walk->rows; }
    std::span<const TreeNode> roots() const { return *walk->roots; }
};

ui::AnyElement row(const std::shared_ptr<const Rows>& rows, size_t index, ui::Window& window, ui::App& app);

}  // namespace nuvo_component::lists::tree::row
