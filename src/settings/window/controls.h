#pragma once
// The three builders that turn one settings key into one control of the
// settings window: a number field for a float key, a switch for a boolean key
// and a segmented control for an enumerated key. Each shows the key's current
// value and hands every change to a `Write` with a description of it.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "components/buttons/segmented.h"
#include "components/forms/number.h"
#include "components/forms/switch.h"
#include "src/settings/settings.h"
#include "src/settings/window/writer.h"
#include "ui/base/fatal.h"
#include "ui/element/div.h"

namespace ui {
class App;
}

namespace nuvoterminal::settings::window {

// Text fields take the width they are given: pickers and path fields get
// this many rems, number fields enough for "72.0" and their steppers, and the
// line count enough for "100,000".
inline constexpr float kPickerWidth = 20;
inline constexpr float kNumberWidth = 8;
inline constexpr float kCountWidth = 10;
// `control` in a box `width` rems wide.
ui::Div sized(float width, ui::AnyElement control);

// Where a control's change goes: the settings window's write path.
using Write = std::function<void(std::string description, Writer::Change change, ui::App& cx)>;

// A float key as a number field with `decimals` shown, kept within lo..hi and
// stepped by `step`. Its id is the key numbered by `refusals`, so a refused
// write gives the field fresh state that shows the stored value. It writes
// committed values only (Enter, focus loss, steppers, scrubbing, the arrow
// keys), never the prefixes of a number being typed; the text reads
// "font_size is 14".
nuvo_component::forms::number::NumberInput number(uint64_t refusals, std::string_view key, unsigned decimals,
                                                  float Settings::*field, float value, float lo, float hi, double step,
                                                  Write write);

// A boolean key as a switch with no label; the text reads "ligatures is false".
nuvo_component::forms::switches::Switch toggle(std::string_view key, bool on, bool Settings::*field, Write write);

// One option of a choice: the segment's id, the value and the segment's label.
template <class E>
struct Option {
    std::string_view id;
    E value;
    std::string_view label;
};

// The options of an enumerated key: its JSON words, values and names.
template <class E>
std::vector<Option<E>> options_of() {
    std::vector<Option<E>> out;
    for (const auto& v : variants<E>()) out.push_back({v.word, v.value, v.name});
    return out;
}

// The segment's entry in `options`; one the table lacks stops the program.
template <class E>
const Option<E>& offered(std::span<const Option<E>> options, std::string_view id) {
    for (const Option<E>& o : options) {
        if (o.id == id) return o;
    }
    ui::fatal("a choice the control offers");
}

// An enumerated key as a segmented control over `options`, in their order;
// the text reads "cursor_style is Hollow". A segment the table lacks stops the
// program: the control offers only its own.
template <class E>
nuvo_component::buttons::segmented::SegmentedControl choice(std::string_view key, std::vector<Option<E>> options,
                                                            E current, E Settings::*field, Write write) {
    std::string_view selected;
    for (const Option<E>& o : options) {
        if (o.value == current) selected = o.id;
    }
    nuvo_component::buttons::segmented::SegmentedControl control{ui::ElementId(key), std::string(selected)};
    for (const Option<E>& o : options) control.segment(std::string(o.id), std::string(o.label));
    control.on_change([key = std::string(key), options = std::move(options), field, write = std::move(write)](
                          const std::string& id, ui::Window&, ui::App& cx) {
        const Option<E>& picked = offered<E>(options, id);
        const E value = picked.value;
        write(
            fmt::format("{} is {}", key, name(value)), [field, value](Settings& s) { s.*field = value; }, cx);
    });
    return control;
}

}  // namespace nuvoterminal::settings::window
