#pragma once
// The body of a kit window: one row of columns filling the window's height, each
// with a fixed-height header (leading elements, title, actions) and a body.
// Between a column and the filling column lies a divider; a resizable column gets
// a drag handle there instead, and dragging it reports new widths to the owner,
// who keeps them and passes them back on the next render.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "components/shell/border.h"
#include "components/shell/chrome.h"
#include "ui/app/entity.h"
#include "ui/element/div.h"

namespace nuvo_component::shell::columns {

using ResizeFn = std::shared_ptr<const std::function<void(float, ui::Window&, ui::App&)>>;

class ShellColumn {
public:
    explicit ShellColumn(ui::ElementId id) : id_(std::move(id)) {}
    ShellColumn& title(std::string t) {
        title_ = std::move(t);
        return *this;
    }
    ShellColumn& leading(ui::AnyElement e) {
        leading_.push_back(std::move(e));
        return *this;
    }
    ShellColumn& action(ui::AnyElement e) {
        actions_.push_back(std::move(e));
        return *this;
    }
    // A fixed width that does not resize.
    ShellColumn& width(ui::Length basis) {
        basis_ = basis;
        return *this;
    }
    // Resizable between `min` and `max` px; reversed limits stop the program.
    ShellColumn& resizable(float width, float min, float max,
                           std::function<void(float, ui::Window&, ui::App&)> on_resize);
    ShellColumn& child(ui::AnyElement e) {
        children_.push_back(std::move(e));
        return *this;
    }
    ShellColumn& children(std::vector<ui::AnyElement> es) {
        for (auto& e : es) children_.push_back(std::move(e));
        return *this;
    }

    const ui::ElementId& id() const { return id_; }
    bool fills() const { return !basis_; }

private:
    friend class ColumnShell;
    std::optional<ui::Length> basis_;  // none: fill
    ui::ElementId id_;
    std::optional<std::string> title_;
    ResizeFn on_resize_;
    float width_ = 0, min_ = 0, max_ = 0;
    std::vector<ui::AnyElement> leading_, actions_, children_;
};

// The keyed state of one resizable column's border.
struct PressState {
    std::optional<Press> press;
};

// What a border drag carries: whose press, and which side the divider is on.
struct BorderDrag {
    ui::EntityId press;
    BorderSide side = BorderSide::After;
};

class ColumnShell : public ui::Element {
public:
    explicit ColumnShell(ui::ElementId id) : id_(std::move(id)) {}
    ColumnShell& on_close(std::function<void(ui::Window&, ui::App&)> f);
    ColumnShell& translucent(bool t = true) {
        translucent_ = t;
        return *this;
    }
    // The kit draws the window's buttons in `look`; none: the system draws its own.
    ColumnShell& controls(std::optional<chrome::ControlsLook> look) {
        controls_ = look;
        return *this;
    }
    // Takes the column over, as children are taken (builders hand back references).
    ColumnShell& column(ShellColumn&& c) {
        columns_.push_back(std::move(c));
        return *this;
    }
    ColumnShell& column(ShellColumn& c) { return column(std::move(c)); }

    ui::LayoutId request_layout(ui::Window& window, ui::App& app) override;
    void prepaint(ui::Bounds bounds, ui::Window& window, ui::App& app) override;
    void paint(ui::Bounds bounds, ui::Window& window, ui::App& app) override;

private:
    ui::Div build(ui::Window& window, ui::App& app);

    std::vector<ShellColumn> columns_;
    ui::ElementId id_;
    chrome::CloseFn on_close_;
    bool translucent_ = false;
    std::optional<chrome::ControlsLook> controls_;
    ui::AnyElement inner_;
};

}  // namespace nuvo_component::shell::columns
