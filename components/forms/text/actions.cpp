#include "components/forms/text/actions.h"

#include <fmt/format.h>

#include <vector>

#include "ui/app/app.h"
#include "ui/keys/keymap.h"

namespace nuvo_component::forms::text::actions {

UI_REGISTER_ACTION(Backspace);
UI_REGISTER_ACTION(Delete);
UI_REGISTER_ACTION(DeleteWordLeft);
UI_REGISTER_ACTION(Left);
UI_REGISTER_ACTION(Right);
UI_REGISTER_ACTION(Up);
UI_REGISTER_ACTION(Down);
UI_REGISTER_ACTION(SelectLeft);
UI_REGISTER_ACTION(SelectRight);
UI_REGISTER_ACTION(SelectUp);
UI_REGISTER_ACTION(SelectDown);
UI_REGISTER_ACTION(WordLeft);
UI_REGISTER_ACTION(WordRight);
UI_REGISTER_ACTION(SelectWordLeft);
UI_REGISTER_ACTION(SelectWordRight);
UI_REGISTER_ACTION(Home);
UI_REGISTER_ACTION(End);
UI_REGISTER_ACTION(SelectHome);
UI_REGISTER_ACTION(SelectEnd);
UI_REGISTER_ACTION(SelectAll);
UI_REGISTER_ACTION(Copy);
UI_REGISTER_ACTION(Cut);
UI_REGISTER_ACTION(Paste);
UI_REGISTER_ACTION(Undo);
UI_REGISTER_ACTION(Redo);
UI_REGISTER_ACTION(Enter);
UI_REGISTER_ACTION(Newline);
UI_REGISTER_ACTION(Submit);
UI_REGISTER_ACTION(ShowCharacterPalette);

namespace {

std::string word(std::string_view templ) { return fmt::format(fmt::runtime(templ), kWordModifier); }

}  // namespace

void bind_keys(ui::App& app) {
    using ui::KeyBinding;
    const std::string_view in = kContext;
    std::vector<KeyBinding> b;
    b.reserve(34);
    b.push_back(KeyBinding::make("backspace", Backspace{}, in));
    b.push_back(KeyBinding::make("delete", Delete{}, in));
    b.push_back(KeyBinding::make(word("{}-backspace"), DeleteWordLeft{}, in));
    b.push_back(KeyBinding::make("left", Left{}, in));
    b.push_back(KeyBinding::make("right", Right{}, in));
    b.push_back(KeyBinding::make("up", Up{}, in));
    b.push_back(KeyBinding::make("down", Down{}, in));
    b.push_back(KeyBinding::make("shift-left", SelectLeft{}, in));
    b.push_back(KeyBinding::make("shift-right", SelectRight{}, in));
    b.push_back(KeyBinding::make("shift-up", SelectUp{}, in));
    b.push_back(KeyBinding::make("shift-down", SelectDown{}, in));
    b.push_back(KeyBinding::make(word("{}-left"), WordLeft{}, in));
    b.push_back(KeyBinding::make(word("{}-right"), WordRight{}, in));
    b.push_back(KeyBinding::make(word("{}-shift-left"), SelectWordLeft{}, in));
    b.push_back(KeyBinding::make(word("{}-shift-right"), SelectWordRight{}, in));
    b.push_back(KeyBinding::make("home", Home{}, in));
    b.push_back(KeyBinding::make("end", End{}, in));
    b.push_back(KeyBinding::make("shift-home", SelectHome{}, in));
    b.push_back(KeyBinding::make("shift-end", SelectEnd{}, in));
    b.push_back(KeyBinding::make("secondary-a", SelectAll{}, in));
    b.push_back(KeyBinding::make("secondary-c", Copy{}, in));
    b.push_back(KeyBinding::make("secondary-x", Cut{}, in));
    b.push_back(KeyBinding::make("secondary-z", Undo{}, in));
    b.push_back(KeyBinding::make("secondary-shift-z", Redo{}, in));
    b.push_back(KeyBinding::make("enter", Enter{}, in));
    b.push_back(KeyBinding::make("shift-enter", Newline{}, in));
    b.push_back(KeyBinding::make("secondary-enter", Submit{}, in));
    b.push_back(KeyBinding::make("secondary-enter", Submit{}, "NuvoForm"));
    // Paste and the Command-key forms come after the main block, which fixes
    // their order in the keymap.
    b.push_back(KeyBinding::make("secondary-v", Paste{}, in));
    b.push_back(KeyBinding::make("cmd-left", Home{}, in));
    b.push_back(KeyBinding::make("cmd-right", End{}, in));
    b.push_back(KeyBinding::make("cmd-shift-left", SelectHome{}, in));
    b.push_back(KeyBinding::make("cmd-shift-right", SelectEnd{}, in));
    b.push_back(KeyBinding::make("ctrl-cmd-space", ShowCharacterPalette{}, in));
    app.bind_keys(std::move(b));
}

}  // namespace nuvo_component::forms::text::actions
