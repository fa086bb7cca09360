/*
 * Registers the three rich-text actions and binds a key to each, limited to kContext.
 * documents::bind_keys calls bind_keys here before it adds the Markdown bindings.
 */
#include "components/documents/rich.h"

#include <vector>

#include "ui/app/app.h"
#include "ui/keys/keymap.h"

namespace nuvo_component::documents::rich {

UI_REGISTER_ACTION(ToggleBold);
UI_REGISTER_ACTION(ToggleItalic);
UI_REGISTER_ACTION(EditLink);

void bind_keys(ui::App& app) {
    using ui::KeyBinding;
    std::vector<KeyBinding> b;
    b.push_back(KeyBinding::make("secondary-b", ToggleBold{}, kContext));
    b.push_back(KeyBinding::make("secondary-i", ToggleItalic{}, kContext));
    b.push_back(KeyBinding::make("secondary-k", EditLink{}, kContext));
    app.bind_keys(std::move(b));
}

}  // namespace nuvo_component::documents::rich
