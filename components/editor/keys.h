#pragma once
// The code editor's 42 actions ("nuvo_editor::Left" and the rest) and their key
// map in the key context "NuvoEditor". No view of this program declares that
// context or handles these actions: they are registered so that they can be
// dispatched by name, and bound so that an editor view gets its keys for free.

#include <string_view>

#include "ui/keys/action.h"

namespace ui {
class App;
}

namespace nuvo_component::editor::keys {

#define NUVO_EDITOR_ACTION(Type)                                         \
    struct Type : ::ui::ActionBase<Type> {                               \
        static constexpr std::string_view kName = "nuvo_editor::" #Type; \
    }

NUVO_EDITOR_ACTION(Left);
NUVO_EDITOR_ACTION(Right);
NUVO_EDITOR_ACTION(Up);
NUVO_EDITOR_ACTION(Down);
NUVO_EDITOR_ACTION(SelectLeft);
NUVO_EDITOR_ACTION(SelectRight);
NUVO_EDITOR_ACTION(SelectUp);
NUVO_EDITOR_ACTION(SelectDown);
NUVO_EDITOR_ACTION(WordLeft);
NUVO_EDITOR_ACTION(WordRight);
NUVO_EDITOR_ACTION(SelectWordLeft);
NUVO_EDITOR_ACTION(SelectWordRight);
NUVO_EDITOR_ACTION(LineStart);
NUVO_EDITOR_ACTION(LineEnd);
NUVO_EDITOR_ACTION(SelectLineStart);
NUVO_EDITOR_ACTION(SelectLineEnd);
NUVO_EDITOR_ACTION(PageUp);
NUVO_EDITOR_ACTION(PageDown);
NUVO_EDITOR_ACTION(Backspace);
NUVO_EDITOR_ACTION(Delete);
NUVO_EDITOR_ACTION(DeleteWordLeft);
NUVO_EDITOR_ACTION(DeleteLineLeft);
NUVO_EDITOR_ACTION(Newline);
NUVO_EDITOR_ACTION(Indent);
NUVO_EDITOR_ACTION(Outdent);
NUVO_EDITOR_ACTION(Undo);
NUVO_EDITOR_ACTION(Redo);
NUVO_EDITOR_ACTION(SelectAll);
NUVO_EDITOR_ACTION(Copy);
NUVO_EDITOR_ACTION(Cut);
NUVO_EDITOR_ACTION(Paste);
NUVO_EDITOR_ACTION(SelectNext);
NUVO_EDITOR_ACTION(SingleCursor);
NUVO_EDITOR_ACTION(ToggleComment);
NUVO_EDITOR_ACTION(Fold);
NUVO_EDITOR_ACTION(Unfold);
NUVO_EDITOR_ACTION(DocumentStart);
NUVO_EDITOR_ACTION(DocumentEnd);
NUVO_EDITOR_ACTION(SelectDocumentStart);
NUVO_EDITOR_ACTION(SelectDocumentEnd);
NUVO_EDITOR_ACTION(AddCursorAbove);
NUVO_EDITOR_ACTION(AddCursorBelow);

#undef NUVO_EDITOR_ACTION

inline constexpr std::string_view kContext = "NuvoEditor";

// Adds the editor's 47 bindings to the App's keymap, in one call. Called once by
// the kit's start-up, right after the text field's key map.
void bind_keys(ui::App& app);

}  // namespace nuvo_component::editor::keys
