#include "components/forms/inline_edit.h"

#include "ui/base/log.h"
#include "ui/element/window.h"

namespace nuvo_component::forms::inline_edit {

namespace {
constexpr std::string_view kTarget = "nuvo_component::forms::inline";
}  // namespace

void Editing::begin(const ui::Entity<Editing>& editing, std::string label, ui::Window& window, ui::App& app) {
    // One update: the old field's loss of focus is told after it, when its
    // subscription is gone, so an abandoned edit reports nothing.
    app.update([&](ui::App&) { begin_in_update(editing, std::move(label), window, app); });
}

void Editing::begin_in_update(const ui::Entity<Editing>& editing, std::string label, ui::Window& window, ui::App& app) {
    // The label is set while the field is made, before anyone listens to it.
    ui::Entity<text::TextInput> input = app.new_entity<text::TextInput>([&](ui::Context<text::TextInput>& cx) {
        text::TextInput field = text::TextInput::create(window, cx);
        field.set_text(label, cx);
        field.select(0, field.text().size(), cx);
        return field;
    });
    input.read(app).focus_handle().focus(window);
    const ui::WindowId window_id = window.id();
    editing.update(app, [&](Editing& e, ui::Context<Editing>& cx) {
        ui::Subscription sub =
            cx.subscribe<text::InputEvent>(input, [window_id](Editing& self, ui::Entity<text::TextInput>,
                                                              const text::InputEvent& ev, ui::Context<Editing>& ecx) {
                if (ev != text::InputEvent::Submitted && ev != text::InputEvent::Blurred) return;
                auto w = std::dynamic_pointer_cast<ui::Window>(ecx.app().window(window_id));
                if (!w) return;
                self.finish(false, *w, ecx);
            });
        e.active = Active{input, std::move(sub)};
        cx.notify();
    });
}

void Editing::finish(bool cancelled, ui::Window& window, ui::Context<Editing>& cx) {
    if (!active) return;
    Active taken = std::move(*active);
    active.reset();
    // Nothing the field does from now on (losing the focus) reaches this edit.
    taken.subscription = ui::Subscription();
    if (cancelled) {
        ui::log::info(kTarget, "inline edit: cancelled");
    } else {
        auto text = std::make_shared<const std::string>(taken.input.read(cx.app()).text());
        ui::log::info(kTarget, "inline edit: kept");
        if (on_done && *on_done) (*on_done)(std::move(text), window, cx.app());
    }
    cx.notify();
}

}  // namespace nuvo_component::forms::inline_edit
