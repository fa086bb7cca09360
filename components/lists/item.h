#pragma once
// The kit's plain list and its standard row. `List` stacks any elements
// (with a small gap, or thin lines between them); `ListItem` is the row the
// sessions column and the selectable list draw: an optional leading element, a
// title with an optional subtitle and detail line, an optional trailing
// element, and the selected, keyboard-marked, disabled and clickable looks.
//
//     List().child(ListItem(ui::ElementId("session", 3), "zsh").selected(true).on_click(...))

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "components/primitives/composite.h"
#include "components/primitives/shared_string.h"
#include "ui/element/div.h"

namespace nuvo_component::lists::item {

using ClickFn = std::function<void(const ui::ClickEvent&, ui::Window&, ui::App&)>;

class List : public primitives::Composite {
public:
    List& child(ui::AnyElement e) {
        items_.push_back(std::move(e));
        return *this;
    }
    List& children(std::vector<ui::AnyElement> es) {
        for (auto& e : es) items_.push_back(std::move(e));
        return *this;
    }
    // A 1 px line between items instead of the 2 px gap.
    List& divided(bool on = true) {
        divided_ = on;
        return *this;
    }

protected:
    ui::AnyElement build(ui::Window& window, ui::App& app) override;

private:
    std::vector<ui::AnyElement> items_;
    bool divided_ = false;
};

class ListItem : public primitives::Composite {
public:
    ListItem(ui::ElementId id, SharedString title) : id_(std::move(id)), title_(std::move(title)) {}

    // 1-based position among `set_size` rows, for accessibility.
    ListItem& position(size_t pos, size_t set_size) {
        position_ = {pos, set_size};
        return *this;
    }
    ListItem& subtitle(SharedString s) {
        subtitle_ = std::move(s);
        return *this;
    }
    ListItem& detail(SharedString s) {
        detail_ = std::move(s);
        return *this;
    }
    // Drawn in place of the title text (which stays the accessible label).
    ListItem& title_element(ui::AnyElement e) {
        title_element_ = std::make_shared<ui::AnyElement>(std::move(e));
        return *this;
    }
    ListItem& leading(ui::AnyElement e) {
        leading_ = std::make_shared<ui::AnyElement>(std::move(e));
        return *this;
    }
    ListItem& trailing(ui::AnyElement e) {
        trailing_ = std::make_shared<ui::AnyElement>(std::move(e));
        return *this;
    }
    // Replaces any earlier handler.
    ListItem& on_click(ClickFn f) {
        on_click_ = std::make_shared<ClickFn>(std::move(f));
        return *this;
    }
    ListItem& selected(bool on = true) {
        selected_ = on;
        return *this;
    }
    // The keyboard cursor of a focused list.
    ListItem& marked(bool on = true) {
        marked_ = on;
        return *this;
    }
    ListItem& disabled(bool on = true) {
        disabled_ = on;
        return *this;
    }
    // The title in semibold.
    ListItem& emphasised(bool on = true) {
        emphasised_ = on;
        return *this;
    }
    ListItem& muted(bool on = true) {
        muted_ = on;
        return *this;
    }
    ListItem& struck(bool on = true) {
        struck_ = on;
        return *this;
    }

    const SharedString& title() const { return title_; }
    bool is_disabled() const { return disabled_; }

protected:
    ui::AnyElement build(ui::Window& window, ui::App& app) override;

private:
    std::optional<std::pair<size_t, size_t>> position_;
    ui::ElementId id_;
    SharedString title_;
    std::optional<SharedString> subtitle_;
    std::optional<SharedString> detail_;
    // Shared so that an item can be copied into each frame's rows.
    std::shared_ptr<ui::AnyElement> title_element_;
    std::shared_ptr<ui::AnyElement> leading_;
    std::shared_ptr<ui::AnyElement> trailing_;
    std::shared_ptr<ClickFn> on_click_;
    bool selected_ = false;
    bool marked_ = false;
    bool disabled_ = false;
    bool emphasised_ = false;
    bool muted_ = false;
    bool struck_ = false;
};

// The minimum row height of a list item by the theme's size step, px.
float item_min_height(uint8_t size_step);

}  // namespace nuvo_component::lists::item
