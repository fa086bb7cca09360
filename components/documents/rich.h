#pragma once
// Rich-text document actions ("nuvo_rich_text::ToggleBold" and the rest) and
// their keys in the context "NuvoRichText". The kit binds them for documents
// that declare the context; no view of this program does.

#include <string_view>

#include "ui/keys/action.h"

namespace ui {
class App;
}

namespace nuvo_component::documents::rich {

struct ToggleBold : ::ui::ActionBase<ToggleBold> {
    static constexpr std::string_view kName = "nuvo_rich_text::ToggleBold";
};
struct ToggleItalic : ::ui::ActionBase<ToggleItalic> {
    static constexpr std::string_view kName = "nuvo_rich_text::ToggleItalic";
};
struct EditLink : ::ui::ActionBase<EditLink> {
    static constexpr std::string_view kName = "nuvo_rich_text::EditLink";
};

inline constexpr std::string_view kContext = "NuvoRichText";

// Adds the three rich-text bindings in one call.
void bind_keys(ui::App& app);

}  // namespace nuvo_component::documents::rich
