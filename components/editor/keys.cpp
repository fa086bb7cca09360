#include "components/editor/keys.h"

#include <fmt/format.h>

#include <vector>

#include "components/forms/text/actions.h"
#include "ui/app/app.h"
#include "ui/keys/keymap.h"

namespace nuvo_component::editor::keys {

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
UI_REGISTER_ACTION(LineStart);
UI_REGISTER_ACTION(LineEnd);
UI_REGISTER_ACTION(SelectLineStart);
UI_REGISTER_ACTION(SelectLineEnd);
UI_REGISTER_ACTION(PageUp);
UI_REGISTER_ACTION(PageDown);
UI_REGISTER_ACTION(Backspace);
UI_REGISTER_ACTION(Delete);
UI_REGISTER_ACTION(DeleteWordLeft);
UI_REGISTER_ACTION(DeleteLineLeft);
UI_REGISTER_ACTION(Newline);
UI_REGISTER_ACTION(Indent);
UI_REGISTER_ACTION(Outdent);
UI_REGISTER_ACTION(Undo);
UI_REGISTER_ACTION(Redo);
UI_REGISTER_ACTION(SelectAll);
UI_REGISTER_ACTION(Copy);
UI_REGISTER_ACTION(Cut);
UI_REGISTER_ACTION(Paste);
UI_REGISTER_ACTION(SelectNext);
UI_REGISTER_ACTION(SingleCursor);
UI_REGISTER_ACTION(ToggleComment);
UI_REGISTER_ACTION(Fold);
UI_REGISTER_ACTION(Unfold);
UI_REGISTER_ACTION(DocumentStart);
UI_REGISTER_ACTION(DocumentEnd);
UI_REGISTER_ACTION(SelectDocumentStart);
UI_REGISTER_ACTION(SelectDocumentEnd);
UI_REGISTER_ACTION(AddCursorAbove);
UI_REGISTER_ACTION(AddCursorBelow);

namespace {

// Word-wise keys use the same modifier as the text field's.
std::string word(std::string_view templ) {
    return fmt::format(fmt::runtime(templ), forms::text::actions::kWordModifier);
}

}  // namespace

void bind_keys(ui::App& app) {
    using ui::KeyBinding;
    const std::string_view ed = kContext;
    std::vector<KeyBinding> b;
    b.reserve(47);
    b.push_back(KeyBinding::make("left", Left{}, ed));
    b.push_back(KeyBinding::make("right", Right{}, ed));
    b.push_back(KeyBinding::make("up", Up{}, ed));
    b.push_back(KeyBinding::make("down", Down{}, ed));
    b.push_back(KeyBinding::make("shift-left", SelectLeft{}, ed));
    b.push_back(KeyBinding::make("shift-right", SelectRight{}, ed));
    b.push_back(KeyBinding::make("shift-up", SelectUp{}, ed));
    b.push_back(KeyBinding::make("shift-down", SelectDown{}, ed));
    b.push_back(KeyBinding::make(word("{}-left"), WordLeft{}, ed));
    b.push_back(KeyBinding::make(word("{}-right"), WordRight{}, ed));
    b.push_back(KeyBinding::make(word("{}-shift-left"), SelectWordLeft{}, ed));
    b.push_back(KeyBinding::make(word("{}-shift-right"), SelectWordRight{}, ed));
    b.push_back(KeyBinding::make("home", LineStart{}, ed));
    b.push_back(KeyBinding::make("end", LineEnd{}, ed));
    b.push_back(KeyBinding::make("shift-home", SelectLineStart{}, ed));
    b.push_back(KeyBinding::make("shift-end", SelectLineEnd{}, ed));
    b.push_back(KeyBinding::make("pageup", PageUp{}, ed));
    b.push_back(KeyBinding::make("pagedown", PageDown{}, ed));
    b.push_back(KeyBinding::make("backspace", Backspace{}, ed));
    b.push_back(KeyBinding::make("shift-backspace", Backspace{}, ed));
    b.push_back(KeyBinding::make("delete", Delete{}, ed));
    b.push_back(KeyBinding::make(word("{}-backspace"), DeleteWordLeft{}, ed));
    b.push_back(KeyBinding::make("enter", Newline{}, ed));
    b.push_back(KeyBinding::make("tab", Indent{}, ed));
    b.push_back(KeyBinding::make("shift-tab", Outdent{}, ed));
    b.push_back(KeyBinding::make("secondary-z", Undo{}, ed));
    b.push_back(KeyBinding::make("secondary-shift-z", Redo{}, ed));
    b.push_back(KeyBinding::make("secondary-a", SelectAll{}, ed));
    b.push_back(KeyBinding::make("secondary-c", Copy{}, ed));
    b.push_back(KeyBinding::make("secondary-x", Cut{}, ed));
    b.push_back(KeyBinding::make("secondary-d", SelectNext{}, ed));
    b.push_back(KeyBinding::make("escape", SingleCursor{}, ed));
    b.push_back(KeyBinding::make("secondary-/", ToggleComment{}, ed));
    b.push_back(KeyBinding::make("secondary-alt-[", Fold{}, ed));
    b.push_back(KeyBinding::make("secondary-alt-]", Unfold{}, ed));
    b.push_back(KeyBinding::make("secondary-v", Paste{}, ed));
    b.push_back(KeyBinding::make("cmd-left", LineStart{}, ed));
    b.push_back(KeyBinding::make("cmd-right", LineEnd{}, ed));
    b.push_back(KeyBinding::make("cmd-shift-left", SelectLineStart{}, ed));
    b.push_back(KeyBinding::make("cmd-shift-right", SelectLineEnd{}, ed));
    b.push_back(KeyBinding::make("cmd-up", DocumentStart{}, ed));
    b.push_back(KeyBinding::make("cmd-down", DocumentEnd{}, ed));
    b.push_back(KeyBinding::make("cmd-shift-up", SelectDocumentStart{}, ed));
    b.push_back(KeyBinding::make("cmd-shift-down", SelectDocumentEnd{}, ed));
    b.push_back(KeyBinding::make("cmd-backspace", DeleteLineLeft{}, ed));
    b.push_back(KeyBinding::make("cmd-alt-up", AddCursorAbove{}, ed));
    b.push_back(KeyBinding::make("cmd-alt-down", AddCursorBelow{}, ed));
    app.bind_keys(std::move(b));
}

}  // namespace nuvo_component::editor::keys
