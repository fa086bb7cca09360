#pragma once
// Choices drawn as cards: `card` lays out a bordered, clickable and focusable
// surface around a leading element, a title, an optional description, an
// optional extra element and an optional trailing icon; `RadioCard` puts a
// radio ring in front and reports when an unselected card is chosen.
//
//     RadioCard("theme-dusk", "Dusk", active == "dusk")
//         .extra(preview)
//         .on_select([](ui::Window&, ui::App&) { ... })

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "components/primitives/composite.h"
#include "components/primitives/icon.h"
#include "ui/element/div.h"

namespace nuvo_component::forms::card {

struct Face {
    std::string title;
    std::optional<std::string> description;
    std::shared_ptr<ui::AnyElement> extra;  // under the texts; shared so a face can be copied
    std::optional<primitives::icon::IconName> icon;
    bool disabled = false;
    bool selected = false;
};

using SelectFn = std::function<void(ui::Window&, ui::App&)>;

// The card: accent border while `focus` holds the window's focus, else the
// strong neutral one while selected, else the plain border (stronger under the
// pointer). A disabled face drops `click` and takes no pointer input.
ui::Div card(ui::ElementId id, Face face, ui::AnyElement leading, const ui::FocusHandle& focus,
             std::shared_ptr<SelectFn> click, ui::Window& window, const ui::App& app);

class RadioCard : public primitives::Composite {
public:
    RadioCard(ui::ElementId id, std::string title, bool selected);
    RadioCard& description(std::string text) {
        face_.description = std::move(text);
        return *this;
    }
    RadioCard& extra(ui::AnyElement e) {
        face_.extra = std::make_shared<ui::AnyElement>(std::move(e));
        return *this;
    }
    RadioCard& icon(primitives::icon::IconName i) {
        face_.icon = i;
        return *this;
    }
    RadioCard& disabled(bool on = true) {
        face_.disabled = on;
        return *this;
    }
    // Replaces any earlier handler.
    RadioCard& on_select(SelectFn f) {
        on_select_ = std::make_shared<SelectFn>(std::move(f));
        return *this;
    }

protected:
    ui::AnyElement build(ui::Window& window, ui::App& app) override;

private:
    std::shared_ptr<SelectFn> on_select_;
    ui::ElementId id_;
    Face face_;
    bool selected_;
};

}  // namespace nuvo_component::forms::card
