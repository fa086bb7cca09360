#pragma once
// The kit's keyboard-driven list: list items with single or multiple
// selection, a keyboard cursor, type-ahead over the titles and activation by
// Enter or a double click. The owner builds it each frame with its rows and
// its selection and is told of changes; the cursor, the type-ahead buffer and
// the scroll position live in keyed state. Only the rows in view are drawn, so
// rows share one height (the first row's).
//
//     SelectableList("settings-section-list")
//         .row("appearance", ListItem(...))
//         .selected({page})
//         .on_change([](std::vector<SharedString> ids, ui::Window&, ui::App&) { ... })

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "components/lists/item.h"
#include "components/primitives/composite.h"
#include "components/primitives/shared_string.h"
#include "ui/base/executor.h"
#include "ui/element/style.h"
#include "ui/element/uniform_list.h"

namespace nuvo_component::lists::select {

using ChangeFn = std::function<void(std::vector<SharedString>, ui::Window&, ui::App&)>;
using ActivateFn = std::function<void(SharedString, ui::Window&, ui::App&)>;

// The keyed state of one list.
struct Cursor {
    std::string typed;  // the type-ahead buffer, lower case
    std::optional<std::vector<SharedString>> seen;
    std::optional<std::vector<SharedString>> reported;
    std::optional<ui::Clock::time_point> last_typed;
    // Cursor and anchor held by row id, so they follow their rows.
    std::optional<std::pair<SharedString, SharedString>> marks;
    ui::UniformListScrollHandle scroll;
    size_t cursor = 0;
    size_t anchor = 0;
    bool enter_pending = false;
};

// Type-ahead pauses longer than this start a new search.
inline constexpr auto kTypeAheadPause = std::chrono::milliseconds(800);

class SelectableList : public primitives::Composite, public ui::Styled<SelectableList> {
public:
    explicit SelectableList(ui::ElementId id) : id_(std::move(id)) {}

    ui::Style& style() { return style_; }
    // Takes the item over, as an element's conversion does, named or not.
    SelectableList& row(SharedString id, item::ListItem&& item) {
        rows_.emplace_back(std::move(id), std::move(item));
        return *this;
    }
    SelectableList& row(SharedString id, item::ListItem& item) { return row(std::move(id), std::move(item)); }
    SelectableList& selected(std::vector<SharedString> ids) {
        selected_ = std::move(ids);
        return *this;
    }
    // The list's accessible label.
    SelectableList& label(SharedString text) {
        label_ = std::move(text);
        return *this;
    }
    SelectableList& multiple(bool on = true) {
        multiple_ = on;
        return *this;
    }
    // Each replaces any earlier handler.
    SelectableList& on_change(ChangeFn f) {
        on_change_ = std::make_shared<ChangeFn>(std::move(f));
        return *this;
    }
    SelectableList& on_activate(ActivateFn f) {
        on_activate_ = std::make_shared<ActivateFn>(std::move(f));
        return *this;
    }

protected:
    ui::AnyElement build(ui::Window& window, ui::App& app) override;

private:
    ui::Style style_;
    std::vector<std::pair<SharedString, item::ListItem>> rows_;
    std::vector<SharedString> selected_;
    ui::ElementId id_;
    std::optional<SharedString> label_;
    std::shared_ptr<ChangeFn> on_change_;
    std::shared_ptr<ActivateFn> on_activate_;
    bool multiple_ = false;
};

// The row type-ahead lands on: from `start + 1` for a single character (so
// one letter steps through the rows it begins), else from `start`, wrapping
// round, the first enabled row whose lower-case title begins with `typed`.
std::optional<size_t> typed_to(std::span<const SharedString> titles, const std::vector<bool>& disabled, size_t start,
                               std::string_view typed);

}  // namespace nuvo_component::lists::select
