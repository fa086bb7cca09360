#pragma once
// The kit's floating list of choices: `Choice` (one row), the `Popup` that
// draws a list of choices in a raised layer next to an anchor, the row look
// (`marked_row`), the placement next to the anchor (`floating`), and `reveal`,
// which scrolls the marked row into view once per change. The popup keeps no
// state and takes no keys: its owner (the combobox) marks rows, opens and
// closes it and handles the keys; a row picked with the pointer is reported
// by index. Rows are drawn only while in view, so long lists stay cheap.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "components/primitives/composite.h"
#include "components/primitives/icon.h"
#include "components/primitives/shared_string.h"
#include "ui/app/app.h"
#include "ui/app/context.h"
#include "ui/element/div.h"
#include "ui/element/uniform_list.h"

namespace nuvo_component::forms::options {

struct Choice {
    SharedString value;  // what the owner gets when the row is picked
    SharedString label;
    std::optional<SharedString> avatar;  // a small avatar made from this text
    std::optional<SharedString> detail;  // after the label, muted; also searched
    uint32_t indent = 0;                 // rems
    std::optional<primitives::icon::IconName> icon;
    bool disabled = false;

    Choice(std::string value, std::string label) : value(std::move(value)), label(std::move(label)) {}
};

using PickFn = std::function<void(size_t row, ui::Window&, ui::App&)>;
using DismissFn = std::function<void(const ui::MouseDownEvent&, ui::Window&, ui::App&)>;
using RevealFn = std::function<void(ui::App&)>;

enum class CheckColumn : uint8_t { None, Empty, Marked };

// One row: the check column, indentation, icon, avatar, `leading`, the label
// (cut to width) and the detail; `hover` while marked or under the pointer
// (never when disabled).
ui::Div marked_row(ui::ElementId id, const Choice& choice, ui::AnyElement leading, bool marked, CheckColumn check,
                   const ui::App& app);

// The row height of the popup's placement estimate, px: 1.5, 1.75 or 2 rem by size step.
float estimate_row_height(uint8_t size_step, float rem);

// Where a popup of estimated height `height` goes: below the anchor when it
// fits there or when the room below is at least the room above, else above.
struct Placement {
    bool above = false;
    ui::Point corner;  // the popup's top-left (below) or bottom-left (above) corner
};
Placement place(ui::Bounds anchor, float height, ui::Size viewport);

// `popup` placed next to the anchor in a raised layer under `id`, fading and
// sliding in over 120 ms (1 ms with reduced motion).
ui::AnyElement floating(const ui::ElementId& id, ui::Bounds anchor, size_t rows, ui::AnyElement popup,
                        ui::Window& window, ui::App& app);
ui::AnyElement floating_height(const ui::ElementId& id, ui::Bounds anchor, float height, ui::AnyElement popup,
                               ui::Window& window, ui::App& app);

// Asks to scroll the marked row into view once each time the marked row
// changes or the popup opens: (marked, a callback that remembers it), or none.
template <class State>
std::optional<std::pair<size_t, RevealFn>> reveal(const ui::Entity<State>& state, std::optional<size_t> State::*slot,
                                                  bool open, size_t marked, ui::App& app) {
    const std::optional<size_t> last = state.update(app, [&](State& s, ui::Context<State>&) {
        if (!open) s.*slot = std::nullopt;
        return s.*slot;
    });
    if (!open || last == marked) return std::nullopt;
    return std::pair<size_t, RevealFn>{marked, [state, slot, marked](ui::App& a) {
                                           state.update(a, [&](State& s, ui::Context<State>&) { s.*slot = marked; });
                                       }};
}

class Popup : public primitives::Composite {
public:
    Popup(ui::ElementId id, std::vector<Choice> choices, ui::Bounds anchor, PickFn on_pick)
        : id_(std::move(id)),
          choices_(std::make_shared<const std::vector<Choice>>(std::move(choices))),
          anchor_(anchor),
          on_pick_(std::make_shared<PickFn>(std::move(on_pick))) {}

    Popup& marked(std::optional<size_t> row) {
        marked_ = row;
        return *this;
    }
    // With a list of values every row gets a check column, marked for those in it.
    Popup& selected(std::vector<SharedString> values) {
        selected_ = std::move(values);
        return *this;
    }
    // Called on a press outside the popup.
    Popup& on_dismiss(DismissFn f) {
        on_dismiss_ = std::make_shared<DismissFn>(std::move(f));
        return *this;
    }
    Popup& scroll(ui::UniformListScrollHandle handle) {
        scroll_ = std::move(handle);
        return *this;
    }
    Popup& reveal(std::optional<std::pair<size_t, RevealFn>> r) {
        reveal_ = std::move(r);
        return *this;
    }
    // As tall as the rows need, up to the room the window has beside the
    // anchor, rather than a select's fixed height: for a menu, whose every
    // item should show at once.
    Popup& tall(bool on = true) {
        tall_ = on;
        return *this;
    }

protected:
    ui::AnyElement build(ui::Window& window, ui::App& app) override;

private:
    std::optional<size_t> marked_;
    ui::ElementId id_;
    std::shared_ptr<const std::vector<Choice>> choices_;
    ui::Bounds anchor_;
    std::shared_ptr<PickFn> on_pick_;
    std::optional<std::vector<SharedString>> selected_;
    bool tall_ = false;
    std::shared_ptr<DismissFn> on_dismiss_;
    std::optional<ui::UniformListScrollHandle> scroll_;
    std::optional<std::pair<size_t, RevealFn>> reveal_;
};

}  // namespace nuvo_component::forms::options
