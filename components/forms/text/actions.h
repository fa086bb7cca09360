#pragma once
// The text field's 29 actions and their key map in the key context "NuvoInput".
// What each action does to a field is TextInput's business (text_input.h); here
// are the types, their registered names ("nuvo_input::Backspace") and bind_keys.
//
// On Linux "secondary" is Ctrl, and so is the word-motion modifier: Alt-arrow
// belongs to the window manager on many desktops, and Ctrl-arrow is what word
// motion means in every other Linux text field.

#include <string_view>

#include "ui/keys/action.h"

namespace ui {
class App;
}

namespace nuvo_component::forms::text::actions {

#define NUVO_INPUT_ACTION(Type)                                         \
    struct Type : ::ui::ActionBase<Type> {                              \
        static constexpr std::string_view kName = "nuvo_input::" #Type; \
    }

NUVO_INPUT_ACTION(Backspace);
NUVO_INPUT_ACTION(Delete);
NUVO_INPUT_ACTION(DeleteWordLeft);
NUVO_INPUT_ACTION(Left);
NUVO_INPUT_ACTION(Right);
NUVO_INPUT_ACTION(Up);
NUVO_INPUT_ACTION(Down);
NUVO_INPUT_ACTION(SelectLeft);
NUVO_INPUT_ACTION(SelectRight);
NUVO_INPUT_ACTION(SelectUp);
NUVO_INPUT_ACTION(SelectDown);
NUVO_INPUT_ACTION(WordLeft);
NUVO_INPUT_ACTION(WordRight);
NUVO_INPUT_ACTION(SelectWordLeft);
NUVO_INPUT_ACTION(SelectWordRight);
NUVO_INPUT_ACTION(Home);
NUVO_INPUT_ACTION(End);
NUVO_INPUT_ACTION(SelectHome);
NUVO_INPUT_ACTION(SelectEnd);
NUVO_INPUT_ACTION(SelectAll);
NUVO_INPUT_ACTION(Copy);
NUVO_INPUT_ACTION(Cut);
NUVO_INPUT_ACTION(Paste);
NUVO_INPUT_ACTION(Undo);
NUVO_INPUT_ACTION(Redo);
NUVO_INPUT_ACTION(Enter);
NUVO_INPUT_ACTION(Newline);
NUVO_INPUT_ACTION(Submit);
NUVO_INPUT_ACTION(ShowCharacterPalette);

#undef NUVO_INPUT_ACTION

// The modifier that word-wise keystrokes are formed with ("{}-left" and the rest).
inline constexpr std::string_view kWordModifier = "ctrl";

// The key context a field's root element declares.
inline constexpr std::string_view kContext = "NuvoInput";

// Adds the field's 34 bindings to the App's keymap, in one call. Called once by
// the kit's start-up, after the focus keys and before the editor's key map.
void bind_keys(ui::App& app);

}  // namespace nuvo_component::forms::text::actions
