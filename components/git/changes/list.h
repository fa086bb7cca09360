#pragma once
// A repository's changed files in sections (conflicts, staged, unstaged,
// untracked, ignored): one row per file with its status badge, its name and
// folder, optional line counts and buttons for what can be done to it; the
// staged and unstaged sections also have a button for all their rows. The
// list does no Git work: every request goes to the owner's handlers, and the
// owner rebuilds the list. Rows are built only while in view.
//
//     ChangesList("git-changes", staged, unstaged)
//         .conflicted(conflicted)
//         .untracked(untracked)
//         .on_action([](const SharedString& path, ChangeSection s, ChangeAction a, ui::Window&, ui::App&) { ... })
//         .on_all([](bool stage, ui::Window&, ui::App&) { ... })

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <ranges>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "components/git/changes.h"
#include "components/primitives/composite.h"
#include "components/primitives/icon.h"
#include "components/primitives/shared_string.h"

namespace nuvo_component::git::changes {

class ChangesList : public primitives::Composite {
public:
    // The row's path, the section it stands in, and what was asked: `Open`
    // for a click on the row, else the action of the button clicked.
    using ActionFn = std::function<void(const SharedString&, ChangeSection, ChangeAction, ui::Window&, ui::App&)>;
    // True for "Stage all" (the unstaged section), false for "Unstage all" (the staged one).
    using AllFn = std::function<void(bool, ui::Window&, ui::App&)>;

    template <class Staged, class Unstaged>
    ChangesList(ui::ElementId id, Staged&& staged, Unstaged&& unstaged) : id_(std::move(id)) {
        section(ChangeSection::Staged) = take(std::forward<Staged>(staged));
        section(ChangeSection::Unstaged) = take(std::forward<Unstaged>(unstaged));
    }

    // Each replaces the section's rows.
    template <class Rows>
    ChangesList& conflicted(Rows&& rows) {
        section(ChangeSection::Conflicted) = take(std::forward<Rows>(rows));
        return *this;
    }
    template <class Rows>
    ChangesList& untracked(Rows&& rows) {
        section(ChangeSection::Untracked) = take(std::forward<Rows>(rows));
        return *this;
    }
    template <class Rows>
    ChangesList& ignored(Rows&& rows) {
        section(ChangeSection::Ignored) = take(std::forward<Rows>(rows));
        return *this;
    }
    // The row drawn as selected: the one of that section with that path.
    ChangesList& selected(std::optional<std::pair<ChangeSection, SharedString>> row) {
        selected_ = std::move(row);
        return *this;
    }
    // Each replaces any earlier handler.
    ChangesList& on_action(ActionFn f) {
        on_action_ = std::make_shared<ActionFn>(std::move(f));
        return *this;
    }
    ChangesList& on_all(AllFn f) {
        on_all_ = std::make_shared<AllFn>(std::move(f));
        return *this;
    }

protected:
    ui::AnyElement build(ui::Window& window, ui::App& app) override;

private:
    static constexpr size_t kSections = 5;

    template <class Rows>
    static std::vector<Changed> take(Rows&& rows) {
        if constexpr (std::is_same_v<std::remove_cvref_t<Rows>, std::vector<Changed>>) {
            return std::vector<Changed>(std::forward<Rows>(rows));
        } else {
            return std::vector<Changed>(std::ranges::begin(rows), std::ranges::end(rows));
        }
    }
    std::vector<Changed>& section(ChangeSection s) { return sections_[static_cast<size_t>(s)]; }

    ui::ElementId id_;
    std::array<std::vector<Changed>, kSections> sections_;
    std::optional<std::pair<ChangeSection, SharedString>> selected_;
    std::shared_ptr<ActionFn> on_action_;
    std::shared_ptr<AllFn> on_all_;
};

// A path as a row shows it: the file's name after the last "/" (the whole
// path without one) and the folder before it (empty without one).
struct NameAndFolder {
    std::string_view name;
    std::string_view folder;
    friend bool operator==(const NameAndFolder&, const NameAndFolder&) = default;
};
NameAndFolder split_path(std::string_view path);

// A row's buttons, in order: its name (for the button's id), icon, tooltip
// text key and the action it asks for.
struct RowButton {
    std::string_view name;
    primitives::icon::IconName icon;
    std::string_view tooltip;
    ChangeAction action;
    friend bool operator==(const RowButton&, const RowButton&) = default;
};
std::span<const RowButton> row_buttons(ChangeSection section);

}  // namespace nuvo_component::git::changes

namespace nuvo_component::git {
using changes::ChangesList;
}  // namespace nuvo_component::git
