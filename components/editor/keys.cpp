/*
 * Registers the editor's actions and builds its key map. Keys the editor has in common with the
 * text field come from shared groups, whose Edit values action_for turns into editor actions; the
 * other keys are written out with their action. bind_keys collects both sorts in one vector, each
 * binding tied to the editor's key context, and hands the vector to the App in one call.
 */
#include "components/editor/keys.h"

#include <vector>

#include "components/forms/text/editing_keys.h"
#include "ui/app/app.h"
#include "ui/base/fatal.h"
#include "ui/keys/keymap.h"

namespace nuvo_component::editor::keys {

// Each action declared in keys.h has its registration here, 42 in all and in the same order. An
// action added there needs a line here too, since dispatch by name rests on it.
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

using forms::text::editing_keys::Edit;

// Returns a default-constructed action as a pointer to the base type, so that the cases of
// action_for share one return type.
template <class A>
std::shared_ptr<const ui::Action> make() {
    return std::make_shared<const A>();
}

// The editor's action for each editing key it shares with the text field.
std::shared_ptr<const ui::Action> action_for(Edit edit) {
    // Covers 25 of the 42 actions, those a shared group may ask for; the other 17, such as PageUp
    // or Fold, are named directly in bind_keys. There is no default case, so an unlisted value
    // leaves the switch.
    switch (edit) {
        case Edit::Left: return make<Left>();
        case Edit::Right: return make<Right>();
        case Edit::Up: return make<Up>();
        case Edit::Down: return make<Down>();
        case Edit::SelectLeft: return make<SelectLeft>();
        case Edit::SelectRight: return make<SelectRight>();
        case Edit::SelectUp: return make<SelectUp>();
        case Edit::SelectDown: return make<SelectDown>();
        case Edit::WordLeft: return make<WordLeft>();
        case Edit::WordRight: return make<WordRight>();
        case Edit::SelectWordLeft: return make<SelectWordLeft>();
        case Edit::SelectWordRight: return make<SelectWordRight>();
        case Edit::LineStart: return make<LineStart>();
        case Edit::LineEnd: return make<LineEnd>();
        case Edit::SelectLineStart: return make<SelectLineStart>();
        case Edit::SelectLineEnd: return make<SelectLineEnd>();
        case Edit::Backspace: return make<Backspace>();
        case Edit::Delete: return make<Delete>();
        case Edit::DeleteWordLeft: return make<DeleteWordLeft>();
        case Edit::SelectAll: return make<SelectAll>();
        case Edit::Copy: return make<Copy>();
        case Edit::Cut: return make<Cut>();
        case Edit::Undo: return make<Undo>();
        case Edit::Redo: return make<Redo>();
        case Edit::Paste: return make<Paste>();
    }
    // Reached only by an Edit value the switch doesn't list. No return follows, so this call must
    // not come back.
    ui::fatal("editor: an editing key without an action");
}

}  // namespace

void bind_keys(ui::App& app) {
    using ui::KeyBinding;
    namespace shared = forms::text::editing_keys;
    const std::string_view ed = kContext;
    std::vector<KeyBinding> b;
    // 18 bindings are pushed one by one below, which leaves 29 of the 47 for the shared groups.
    // The number only sets the capacity: a longer list costs a reallocation, nothing more.
    b.reserve(47);
    // The group supplies the keys and action_for the action for each. A key added to a group
    // reaches the editor without a change here, provided its Edit value has a case.
    shared::add(b, shared::kMotion, ed, action_for);
    b.push_back(KeyBinding::make("pageup", PageUp{}, ed));
    b.push_back(KeyBinding::make("pagedown", PageDown{}, ed));
    shared::add(b, shared::kBackspace, ed, action_for);
    // Backspace is the one action bound by hand that action_for can return as well.
    b.push_back(KeyBinding::make("shift-backspace", Backspace{}, ed));
    shared::add(b, shared::kDeletion, ed, action_for);
    b.push_back(KeyBinding::make("enter", Newline{}, ed));
    b.push_back(KeyBinding::make("tab", Indent{}, ed));
    b.push_back(KeyBinding::make("shift-tab", Outdent{}, ed));
    shared::add(b, shared::kHistory, ed, action_for);
    shared::add(b, shared::kSelectAllAndCopy, ed, action_for);
    b.push_back(KeyBinding::make("secondary-d", SelectNext{}, ed));
    b.push_back(KeyBinding::make("escape", SingleCursor{}, ed));
    b.push_back(KeyBinding::make("secondary-/", ToggleComment{}, ed));
    b.push_back(KeyBinding::make("secondary-alt-[", Fold{}, ed));
    b.push_back(KeyBinding::make("secondary-alt-]", Unfold{}, ed));
    shared::add(b, shared::kPaste, ed, action_for);
    shared::add(b, shared::kCommandLineEnds, ed, action_for);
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
