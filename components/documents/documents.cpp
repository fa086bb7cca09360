#include "components/documents/documents.h"

#include <vector>

#include "components/documents/document/visual.h"
#include "components/documents/rich.h"
#include "ui/app/app.h"
#include "ui/keys/keymap.h"

namespace nuvo_component::documents {

// The Markdown actions are registered here, beside the bindings that name them.
UI_REGISTER_ACTION(document::visual::Undo);
UI_REGISTER_ACTION(document::visual::Redo);
UI_REGISTER_ACTION(document::visual::Paste);
UI_REGISTER_ACTION(document::visual::Indent);
UI_REGISTER_ACTION(document::visual::Outdent);

void bind_keys(ui::App& app) {
    rich::bind_keys(app);
    using ui::KeyBinding;
    namespace md = document::visual;
    std::vector<KeyBinding> b;
    b.push_back(KeyBinding::make("secondary-z", md::Undo{}, "MarkdownDocument"));
    b.push_back(KeyBinding::make("secondary-shift-z", md::Redo{}, "MarkdownDocument"));
    b.push_back(KeyBinding::make("secondary-v", md::Paste{}, "MarkdownDocument"));
    // A text field inside a document indents instead of moving the focus.
    b.push_back(KeyBinding::make("tab", md::Indent{}, "MarkdownDocument > NuvoInput"));
    b.push_back(KeyBinding::make("shift-tab", md::Outdent{}, "MarkdownDocument > NuvoInput"));
    app.bind_keys(std::move(b));
}

}  // namespace nuvo_component::documents
