/*
 * Registers the text field's actions and builds the key bindings that trigger them. Most bindings
 * come from the groups in editing_keys, which name an abstract Edit for each key; bind_keys passes
 * action_for to shared::add to turn each Edit into this field's own action. The keys that have no
 * Edit are bound directly, and the whole list goes to the App at once.
 */
#include "components/forms/text/actions.h"

#include <vector>

#include "components/forms/text/editing_keys.h"
#include "ui/app/app.h"
#include "ui/base/fatal.h"
#include "ui/keys/keymap.h"

namespace nuvo_component::forms::text::actions {

// These lines match the types declared in actions.h one for one and in the same order, so a new
// action needs an entry in both places.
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

using editing_keys::Edit;

template <class A>
std::shared_ptr<const ui::Action> make() {
    return std::make_shared<const A>();
}

// The field's action for each shared editing key; the line ends are Home and End.
std::shared_ptr<const ui::Action> action_for(Edit edit) {
    // There is no default case, so a compiler that checks switches over enums can warn when an
    // Edit is added without an action; a value that still matches nothing reaches the fatal call
    // below. Enter, Newline, Submit and ShowCharacterPalette have no Edit and are bound in
    // bind_keys.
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
        case Edit::LineStart: return make<Home>();
        case Edit::LineEnd: return make<End>();
        case Edit::SelectLineStart: return make<SelectHome>();
        case Edit::SelectLineEnd: return make<SelectEnd>();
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
    ui::fatal("text field: an editing key without an action");
}

}  // namespace

void bind_keys(ui::App& app) {
    using ui::KeyBinding;
    namespace shared = editing_keys;
    const std::string_view in = kContext;
    std::vector<KeyBinding> b;
    // Room for the count given in actions.h: five bindings are made here, which leaves 29 for the
    // shared groups. It only saves reallocation and sets no limit.
    b.reserve(34);
    shared::add(b, shared::kBackspace, in, action_for);
    shared::add(b, shared::kDeletion, in, action_for);
    shared::add(b, shared::kMotion, in, action_for);
    shared::add(b, shared::kSelectAllAndCopy, in, action_for);
    shared::add(b, shared::kHistory, in, action_for);
    b.push_back(KeyBinding::make("enter", Enter{}, in));
    b.push_back(KeyBinding::make("shift-enter", Newline{}, in));
    b.push_back(KeyBinding::make("secondary-enter", Submit{}, in));
    // The same keystroke again under the form's own context, so that submitting does not depend on
    // the context of a field.
    b.push_back(KeyBinding::make("secondary-enter", Submit{}, "NuvoForm"));
    // Paste and the Command-key forms come after the main block, which fixes
    // their order in the keymap.
    shared::add(b, shared::kPaste, in, action_for);
    shared::add(b, shared::kCommandLineEnds, in, action_for);
    b.push_back(KeyBinding::make("ctrl-cmd-space", ShowCharacterPalette{}, in));
    // The order of the pushes above is the order the App receives, so moving a line changes the
    // keymap.
    app.bind_keys(std::move(b));
}

}  // namespace nuvo_component::forms::text::actions
