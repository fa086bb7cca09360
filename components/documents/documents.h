#pragma once
// The document widgets' key maps: rich text first, then the Markdown document.

namespace ui {
class App;
}

namespace nuvo_component::documents {

// Called once by the kit's start-up, as its last key-map step.
void bind_keys(ui::App& app);

}  // namespace nuvo_component::documents
