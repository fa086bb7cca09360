#pragma once
// The font family picker: a combobox over every family the text system knows,
// with a line set in the chosen family under it. The families are listed on a
// background thread (fontconfig can take a while) when the picker first shows,
// and kept as keyed state; until they arrive the list is empty. They are
// listed again whenever the field takes the keyboard or its text changes, so
// that a family installed while the picker shows is offered: the lister asks
// fontconfig whether its fonts changed, which costs little when they did not.
//
//     FontPicker("font_family", family_input).selected(settings.font_family)
//         .on_change([](SharedString family, ui::Window&, ui::App&) { ... })

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "components/forms/combobox.h"
#include "ui/base/subscription.h"
#include "ui/base/task.h"
#include "ui/element/window_id.h"

namespace nuvo_component::forms::catalogs {

// The families as choices: names beginning with "." (hidden system fonts)
// left out, the order kept.
std::vector<options::Choice> family_choices(const std::vector<std::string>& names);

// The keyed family catalog of one picker.
struct Catalog {
    std::shared_ptr<const std::vector<options::Choice>> families;  // none until listed
    std::function<std::vector<std::string>()> lister;              // none without a text system
    ui::WindowId window;                                           // asked for a frame when the list changes
    std::optional<ui::Task<void>> listing;
    bool busy = false;   // a listing runs
    bool again = false;  // the field was used while it ran: list once more after it
    ui::Subscription field;
};

class FontPicker : public primitives::Composite {
public:
    FontPicker(ui::ElementId id, ui::Entity<text::TextInput> input) : id_(std::move(id)), input_(std::move(input)) {}
    FontPicker& selected(std::string family) {
        selected_ = std::move(family);
        return *this;
    }
    // Replaces any earlier handler.
    FontPicker& on_change(combobox::ChangeFn f) {
        on_change_ = std::make_shared<combobox::ChangeFn>(std::move(f));
        return *this;
    }

protected:
    ui::AnyElement build(ui::Window& window, ui::App& app) override;

private:
    ui::ElementId id_;
    ui::Entity<text::TextInput> input_;
    std::optional<std::string> selected_;
    std::shared_ptr<combobox::ChangeFn> on_change_;
};

// The preview line's text.
inline constexpr std::string_view kPreview = "The quick brown fox jumps over the lazy dog";

}  // namespace nuvo_component::forms::catalogs
