#pragma once
// The kit's number field: a decorated text field holding an f64 with a fixed
// number of decimals inside an inclusive range, with up/down steppers, a grip
// (and an optional label) that changes the value when dragged sideways, the up
// and down keys, and a live and a committed change callback. The owner passes
// its value every frame; what outlives a frame (the field, the held value, the
// callbacks) is the keyed `Numeric` under the control's id. Every change the
// user makes goes through `commit`: rounded, clamped, written back in
// canonical form ("1,234.5", "−3") and reported.
//
//     NumberInput("font_size", size).range(6, 72).decimals(1).size(Size::Small)
//         .on_commit([](double v, ui::Window&, ui::App&) { ... })

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "components/forms/input.h"
#include "components/forms/number_text.h"
#include "components/forms/text/text_input.h"
#include "components/primitives/composite.h"
#include "ui/base/subscription.h"

namespace nuvo_component::forms::number {

using ValueFn = std::function<void(double, ui::Window&, ui::App&)>;

// The keyed state of one control.
struct Numeric {
    std::optional<std::string> shown;  // the owner's value as formatted at the last render
    ui::Entity<text::TextInput> input;
    std::shared_ptr<ValueFn> on_change;
    std::shared_ptr<ValueFn> on_commit;
    double value = 0;  // the held (committed) value
    double min = std::numeric_limits<double>::lowest();
    double max = std::numeric_limits<double>::max();
    double step = 1;
    unsigned decimals = 0;
    ui::Subscription subscription;
    bool blank_allowed = false;
    bool sync_pending = false;

    // The number to step or scrub from: the field's if it parses, else the held one.
    double current(const ui::App& app) const;
};

// The keyed state under `id`, made on first use.
ui::Entity<Numeric> numeric(const ui::ElementId& id, ui::Window& window, ui::App& app);

// The one commit path: rounds `wanted` (halves away from zero), clamps it,
// holds it and shows it. Runs in full even when nothing changes.
void commit(const ui::Entity<Numeric>& numeric, ui::Window& window, ui::App& app, double wanted);

// Writes `value`'s canonical text into the field, logs it, then tells
// `on_change` and `on_commit` (each when set).
void show(const ui::Entity<text::TextInput>& input, const std::shared_ptr<ValueFn>& on_change,
          const std::shared_ptr<ValueFn>& on_commit, unsigned decimals, ui::Window& window, ui::App& app, double value);

// `child` made into a handle whose sideways drags scrub the value: one step
// per 0.375 rem of travel from where the drag began.
ui::AnyElement scrub_handle(const ui::ElementId& handle_id, ui::AnyElement child, const ui::Entity<Numeric>& numeric,
                            ui::Window& window, ui::App& app);

class NumberInput : public primitives::Composite {
public:
    NumberInput(ui::ElementId id, double value) : id_(std::move(id)), value_(value) {}

    // Stops the program unless the step is above 0.
    NumberInput& step(double step);
    // Stops the program when min > max (or either is NaN); min == max is allowed.
    NumberInput& range(double min, double max);
    NumberInput& decimals(unsigned d) {
        decimals_ = d;
        return *this;
    }
    NumberInput& accessible_label(std::string text) {
        accessible_label_ = std::move(text);
        return *this;
    }
    NumberInput& prefix(std::string text) {
        prefix_ = std::move(text);
        return *this;
    }
    // A caption to the left that scrubs the value too.
    NumberInput& label(std::string text) {
        label_ = std::move(text);
        return *this;
    }
    // With a placeholder the field may stay blank, and the owner's value is not shown.
    NumberInput& placeholder(std::string text) {
        placeholder_ = std::move(text);
        return *this;
    }
    NumberInput& suffix(ui::AnyElement e) {
        suffix_ = std::move(e);
        return *this;
    }
    NumberInput& size(input::Size s) {
        size_ = s;
        return *this;
    }
    // Live: every change of the held value, typing included.
    NumberInput& on_change(ValueFn f) {
        on_change_ = std::make_shared<ValueFn>(std::move(f));
        return *this;
    }
    // Committed values only (Enter, focus loss, keys, steppers, scrubbing).
    NumberInput& on_commit(ValueFn f) {
        on_commit_ = std::make_shared<ValueFn>(std::move(f));
        return *this;
    }

protected:
    ui::AnyElement build(ui::Window& window, ui::App& app) override;

private:
    ui::ElementId id_;
    std::string accessible_label_;
    std::optional<std::string> prefix_;
    std::optional<std::string> label_;
    std::optional<std::string> placeholder_;
    double value_;
    double min_ = std::numeric_limits<double>::lowest();
    double max_ = std::numeric_limits<double>::max();
    double step_ = 1;
    unsigned decimals_ = 0;
    ui::AnyElement suffix_;
    std::shared_ptr<ValueFn> on_change_;
    std::shared_ptr<ValueFn> on_commit_;
    input::Size size_ = input::Size::Medium;
};

}  // namespace nuvo_component::forms::number
