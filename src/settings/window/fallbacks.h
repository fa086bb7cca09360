#pragma once
// The editing of the fallback fonts: one typing field per saved fallback, in
// order, plus one for the row that adds a fallback. A row keeps its field and
// the focus handle of its button (Remove, or Cancel in the adding row) for as
// long as the row lives, so removing a row takes them with it and the rows
// below keep the text typed into them.

#include <cstddef>
#include <string>
#include <vector>

#include "components/forms/text/text_input.h"
#include "src/settings/window/writer.h"
#include "ui/app/entity.h"
#include "ui/element/focus.h"

namespace ui {
class App;
class Window;
}  // namespace ui

namespace nuvoterminal::settings::window {

class Fallbacks {
public:
    using Input = ui::Entity<nuvo_component::forms::text::TextInput>;

    // Makes fields until there is one more than `saved` fallbacks: the last
    // serves the adding row. Never removes one.
    void fit(std::size_t saved, ui::Window& window, ui::App& cx);

    // Row i's field (i up to the number of saved fallbacks: the adding row).
    const std::vector<Input>& inputs() const { return inputs_; }
    // The tab stop of row i's button, as far as `inputs`.
    const ui::FocusHandle& row_button(std::size_t row) const { return buttons_[row]; }
    // The control shows the adding row instead of the "Add fallback" button.
    bool adding() const { return adding_; }

    // "Add fallback": shows the adding row. Writes nothing.
    void add() { adding_ = true; }
    // The adding row's cancel: empties its field and hides it. Writes nothing.
    void cancel(ui::App& cx);
    // A family picked in row `row`: the adding row appends it, a saved row's
    // entry is replaced. On a refusal the row's field shows the saved entry
    // again (empty for the adding row); the caller clears the keyboard focus.
    Outcome pick(std::size_t row, const std::string& family, Writer& writer, ui::App& cx);
    // Removes saved row `row` with its field; a refused removal keeps both.
    Outcome remove(std::size_t row, Writer& writer, ui::App& cx);

private:
    std::vector<Input> inputs_;
    std::vector<ui::FocusHandle> buttons_;  // one for each of `inputs_`
    bool adding_ = false;
};

}  // namespace nuvoterminal::settings::window
