#pragma once
// The field's drawing: what text is shown in which runs, the prepaint that
// shapes it and places caret, selection and scroll, and the TextElement that
// sizes, prepaints and paints a field inside the framework's frame. The root
// element around it (key context, actions, pointer) is `render_field`.

#include <optional>
#include <string>
#include <vector>

#include "components/forms/text/layout.h"
#include "components/forms/text/text_input.h"
#include "ui/element/element.h"
#include "ui/element/style.h"
#include "ui/text/line_layout.h"

namespace ui {
class TextSystem;
}

namespace nuvo_component::forms::text::element {

struct ShownText {
    std::string text;  // the window of the shown text
    bool placeholder = false;
    std::vector<ui::TextRun> runs;
};

// The stretch of the shown text to lay out (window.h): in a long unmasked text
// the window around the caret, or around the start in a single-line field
// without the focus, which shows its text from the start.
ByteRange shown_window(const TextInput& field, bool focused);

// What is drawn: the `window` of the text (bullets when masked) or the
// placeholder in `placeholder_colour`, cut into runs by the highlights and the
// marked text.
ShownText shown_runs(const TextInput& field, ByteRange window, const ui::TextStyle& base, ui::Hsla placeholder_colour,
                     const ui::App& app);

// The caret's width in logical pixels: 0.09375 rem, whole device pixels, at least one.
float caret_width(float rem_size, float scale);

// Shapes the shown text into lines paired with their start offsets, counted
// from `from` (the window's start); a shaping failure is logged and gives no lines.
std::vector<LaidLine> shape(ui::TextSystem* text_system, const ShownText& shown, float font_size,
                            std::optional<float> wrap_width, size_t from = 0);

struct Prepaint {
    std::vector<ui::Bounds> selections;
    std::shared_ptr<const std::vector<LaidLine>> lines;
    ui::Hsla selection_colour;
    ui::Hsla caret_colour;
    std::optional<ui::Bounds> caret;
    // Where the caret stands from the field's origin, drawn or not.
    std::optional<ui::Point> caret_seen;
};

// The prepaint of a field already laid out in `layout`: scroll (stored in the
// field), selection rectangles and caret. `focused` is whether the window's
// focus is the field's handle. `carried`, when the window moved since the last
// frame, is where the caret stood then: the scroll keeps it there.
Prepaint place(TextInput& field, const Layout& layout, bool focused, float rem_size, float scale, ui::Hsla caret_colour,
               ui::Hsla selection_colour, std::optional<ui::Point> carried = std::nullopt);

class TextElement : public ui::Element {
public:
    explicit TextElement(ui::Entity<TextInput> field) : field_(std::move(field)) {}

    ui::LayoutId request_layout(ui::Window& window, ui::App& app) override;
    void prepaint(ui::Bounds bounds, ui::Window& window, ui::App& app) override;
    void paint(ui::Bounds bounds, ui::Window& window, ui::App& app) override;

private:
    ui::Entity<TextInput> field_;
    Prepaint prepaint_;
};

// The field's root element: id "nuvo-text-input", key context "NuvoInput", the
// focus, the 29 action handlers, the pointer, and the TextElement inside.
ui::AnyElement render_field(const ui::Entity<TextInput>& field, ui::Window& window, ui::App& app);

}  // namespace nuvo_component::forms::text::element
