/*
 * Builds number fields and switches for single settings keys. A change becomes a line of text and
 * a small function that assigns one Settings member through a member pointer, and both go to the
 * caller's Write. The controls never touch the store themselves; the value they start with is the
 * one passed in.
 */
#include "src/settings/window/controls.h"

namespace nuvoterminal::settings::window {

ui::Div sized(float width, ui::AnyElement control) {
    return std::move(ui::div().w(ui::rems(width)).child(std::move(control)));
}

nuvo_component::forms::number::NumberInput number(uint64_t refusals, std::string_view key, unsigned decimals,
                                                  float Settings::*field, float value, float lo, float hi, double step,
                                                  Write write) {
    nuvo_component::forms::number::NumberInput input(ui::ElementId(ui::ElementId(key), refusals), value);
    input.range(lo, hi).step(step).decimals(decimals);
    // Committed values only: typing "14" would otherwise write 1 first, which
    // the store refuses and whose refusal throws the field's text away.
    input.on_commit([key = std::string(key), field, write = std::move(write)](double v, ui::Window&, ui::App& cx) {
        // The field works in double while the setting is a float. Narrowing once, before both
        // uses, makes the described value the one that is stored.
        const float narrowed = static_cast<float>(v);
        write(
            fmt::format("{} is {}", key, shown(narrowed)), [field, narrowed](Settings& s) { s.*field = narrowed; }, cx);
    });
    return input;
}

nuvo_component::forms::switches::Switch toggle(std::string_view key, bool on, bool Settings::*field, Write write) {
    nuvo_component::forms::switches::Switch control{ui::ElementId(key), on};
    // The handler runs after this call has returned, so it owns a copy of the key rather than the
    // view.
    control.on_change([key = std::string(key), field, write = std::move(write)](bool v, ui::Window&, ui::App& cx) {
        write(
            fmt::format("{} is {}", key, v), [field, v](Settings& s) { s.*field = v; }, cx);
    });
    return control;
}

}  // namespace nuvoterminal::settings::window
