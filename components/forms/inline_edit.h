#pragma once
// In-place editing: the state that turns a label into a text field until the
// user keeps the edit (Enter, or the field losing the focus) or abandons it
// (Escape, wired by the owner), and then reports the kept text. It has no look;
// its owner keeps one `Editing` as keyed state, draws `active->input` in place
// of the label, and binds Escape to `finish(true, ...)`.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "components/forms/text/text_input.h"
#include "ui/base/subscription.h"

namespace nuvo_component::forms::inline_edit {

using DoneFn = std::function<void(std::shared_ptr<const std::string>, ui::Window&, ui::App&)>;

class Editing {
public:
    struct Active {
        ui::Entity<text::TextInput> input;
        ui::Subscription subscription;
    };

    // The edit in progress; none while idle.
    std::optional<Active> active;
    // What the owner wants done with a kept edit; set before `begin`.
    std::shared_ptr<DoneFn> on_done;

    // Starts an edit of `label` in `window`: a new single-line field holding
    // the label, all of it selected, with the keyboard focus. An edit still
    // open is dropped without a word.
    static void begin(const ui::Entity<Editing>& editing, std::string label, ui::Window& window, ui::App& app);
    // Ends the edit in progress, keeping it (reported to `on_done`) or not;
    // nothing at all when idle.
    void finish(bool cancelled, ui::Window& window, ui::Context<Editing>& cx);

private:
    static void begin_in_update(const ui::Entity<Editing>& editing, std::string label, ui::Window& window,
                                ui::App& app);
};

}  // namespace nuvo_component::forms::inline_edit
