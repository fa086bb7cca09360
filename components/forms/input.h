#pragma once
// The kit's decorated input: the bordered frame around a text field, with
// optional elements before and after it, a clear button while the field has
// text, and a sizing text that the field area never gets narrower than. The
// field (a TextInput entity) belongs to the owner; the frame is rebuilt each
// frame. While the field's limit has left part of the last text put in out,
// a warning under the frame says how much.
//
//     Input(query).size(Size::Small).clearable().prefix(search_icon)

#include <memory>
#include <optional>
#include <string>

#include "components/buttons/button.h"
#include "components/forms/text/text_input.h"
#include "components/primitives/composite.h"

namespace nuvo_component::forms::input {

// The control sizes the buttons use: text size, padding and height.
using Size = buttons::button::Size;

struct Measures {
    float text_size;  // px, before the theme's text scale
    float padding_x;  // px
    float height;     // px, of a single-line field
};
Measures measures(Size size, uint8_t size_step);

// What the frame says under a field whose length limit left text out: the
// limit and how many characters did not fit.
std::string cut_notice(const text::edit::Cut& cut, const ui::App& app);

class Input : public primitives::Composite {
public:
    explicit Input(ui::Entity<text::TextInput> input) : input_(std::move(input)) {}

    Input& prefix(ui::AnyElement e) {
        prefix_ = std::move(e);
        return *this;
    }
    Input& suffix(ui::AnyElement e) {
        suffix_ = std::move(e);
        return *this;
    }
    // The text whose width the field area keeps at least.
    Input& least(std::string text) {
        least_ = std::move(text);
        return *this;
    }
    Input& size(Size s) {
        size_ = s;
        return *this;
    }
    Input& clearable(bool on = true) {
        clearable_ = on;
        return *this;
    }
    // Draws the border in the danger colour, focused or not.
    Input& invalid(bool on = true) {
        invalid_ = on;
        return *this;
    }
    // The warning of a cut floats over what lies under the frame instead of
    // taking room below it: for a frame in a line that does not grow (a list row).
    Input& floating_notice(bool on = true) {
        floating_notice_ = on;
        return *this;
    }

protected:
    ui::AnyElement build(ui::Window& window, ui::App& app) override;

private:
    ui::Entity<text::TextInput> input_;
    ui::AnyElement prefix_;
    ui::AnyElement suffix_;
    std::optional<std::string> least_;
    Size size_ = Size::Medium;
    bool clearable_ = false;
    bool invalid_ = false;
    bool floating_notice_ = false;
};

}  // namespace nuvo_component::forms::input
