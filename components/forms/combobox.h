#pragma once
// A text field with a filtered list of choices under it: typing narrows the
// list, the arrow keys or the pointer mark a row, Enter or a press picks it,
// and the owner learns the picked value. The owner keeps the field (a
// TextInput entity) and the selection and rebuilds the combobox each frame;
// what the user typed and the list's state live in keyed state under its id.
//
//     Combobox("font_family", field, families).selected(current)
//         .on_change([](SharedString value, ui::Window&, ui::App&) { ... })

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "components/forms/input.h"
#include "components/forms/options.h"
#include "components/forms/select.h"
#include "components/forms/text/text_input.h"

namespace nuvo_component::forms::combobox {

using options::Choice;
using ChangeFn = std::function<void(SharedString value, ui::Window&, ui::App&)>;

// The combobox's keyed state of what was typed.
struct Typing {
    std::string text;                  // the field's text as last seen
    std::optional<std::string> label;  // what the field goes back to on leaving it
    // The selection last written into the field; absent before the first frame.
    std::optional<std::optional<std::string>> shown;
    ui::Subscription subscription;
    bool dismissed = false;  // closed by Escape or a pick until the text changes
};

// The choices whose label or detail holds the trimmed query, ignoring case,
// in the given order; all of them for an empty query.
std::vector<Choice> matching(std::span<const Choice> choices, std::string_view query);

class Combobox : public primitives::Composite {
public:
    Combobox(ui::ElementId id, ui::Entity<text::TextInput> input, std::vector<Choice> choices)
        : id_(std::move(id)), input_(std::move(input)), choices_(std::move(choices)) {}

    Combobox& selected(std::optional<std::string> value) {
        selected_ = std::move(value);
        return *this;
    }
    // Keep typed text that picked nothing instead of going back to the selection.
    Combobox& free_text(bool on = true) {
        free_text_ = on;
        return *this;
    }
    Combobox& size(input::Size s) {
        size_ = s;
        return *this;
    }
    // Replaces any earlier handler.
    Combobox& on_change(ChangeFn f) {
        on_change_ = std::make_shared<ChangeFn>(std::move(f));
        return *this;
    }

protected:
    ui::AnyElement build(ui::Window& window, ui::App& app) override;

private:
    ui::ElementId id_;
    ui::Entity<text::TextInput> input_;
    std::vector<Choice> choices_;
    std::optional<std::string> selected_;
    std::shared_ptr<ChangeFn> on_change_;
    input::Size size_ = input::Size::Medium;
    bool free_text_ = false;
};

}  // namespace nuvo_component::forms::combobox
