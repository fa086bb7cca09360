/*
 * Checks the keyboard side of the text field, the editor and the documents as one system. Each
 * part's bind_keys call appends its list to a single keymap, so the order of the calls fixes the
 * index of every binding. Lookups then go from a keystroke and a stack of contexts to an action
 * name, which shows where a key applies and where it doesn't. The last test leaves the keymap
 * aside and builds actions by name from the global registry.
 */
#include "components/forms/text/actions.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "components/documents/documents.h"
#include "components/editor/keys.h"
#include "ui/app/test_app.h"

namespace nuvo_component {
namespace {

// Parses each name into a context and keeps the order given, with the focused view's context last.
std::vector<ui::KeyContext> stack_of(std::initializer_list<const char*> levels) {
    std::vector<ui::KeyContext> out;
    for (const char* l : levels) out.push_back(ui::KeyContext::parse_builtin(l));
    return out;
}

// The action name a keystroke dispatches in a context stack, or "" when none.
std::string dispatched(const ui::Keymap& keymap, std::string_view keystroke, const std::vector<ui::KeyContext>& stack) {
    // Parsing is checked apart from matching, so a misspelt keystroke in a test doesn't pass as an
    // unbound key.
    auto keys = ui::parse_keystrokes(keystroke);
    EXPECT_TRUE(keys.has_value());
    auto match = keymap.bindings_for_input(*keys, stack);
    if (match.bindings.empty()) return "";
    // When several bindings match, the first one is taken as the one that runs.
    return std::string(match.bindings.front().action().name());
}

// Each test gets its own app and keymap, filled with the field's bindings, then the editor's, then
// the documents'. Swapping these calls would move the indices that the order tests rely on.
struct KitKeys : ::testing::Test {
    ui::headless::TestApp t;
    void SetUp() override {
        forms::text::actions::bind_keys(t.app());
        editor::keys::bind_keys(t.app());
        documents::bind_keys(t.app());
    }
    const ui::Keymap& keymap() { return t.app().keymap(); }
};

TEST_F(KitKeys, BindsInTheDocumentedOrder) {
    const auto& b = keymap().bindings();
    // The field has 0 to 33, the editor 34 to 80, rich text 81 to 83 and the Markdown document 84
    // to 88, 89 in all. A binding added to one list shifts all the later ones.
    ASSERT_EQ(b.size(), 34u + 47u + 3u + 5u);
    // The text field's list: 28 in one block, then Paste, then the Command forms.
    EXPECT_EQ(b[0].keystrokes_text(), "backspace");
    EXPECT_EQ(b[2].keystrokes_text(), "ctrl-backspace");
    EXPECT_EQ(b[2].action().name(), "nuvo_input::DeleteWordLeft");
    // Index 27 is the last of the first block, the second binding of Submit, whose context is
    // NuvoForm.
    EXPECT_EQ(b[27].action().name(), "nuvo_input::Submit");
    EXPECT_EQ(b[28].action().name(), "nuvo_input::Paste");
    EXPECT_EQ(b[33].action().name(), "nuvo_input::ShowCharacterPalette");
    EXPECT_EQ(b[33].keystrokes_text(), "ctrl-cmd-space");
    // The editor's list follows, then rich text, then the Markdown document.
    EXPECT_EQ(b[34].action().name(), "nuvo_editor::Left");
    // Index 69: the editor also keeps Paste behind its main block, with the Command forms after
    // it.
    EXPECT_EQ(b[34 + 35].action().name(), "nuvo_editor::Paste");
    // Index 80, the last editor binding, so rich text must begin at 81.
    EXPECT_EQ(b[34 + 46].action().name(), "nuvo_editor::AddCursorBelow");
    EXPECT_EQ(b[81].action().name(), "nuvo_rich_text::ToggleBold");
    EXPECT_EQ(b[84].action().name(), "markdown_document::Undo");
    EXPECT_EQ(b[88].action().name(), "markdown_document::Outdent");
}

// Every binding of the field's and the editor's key maps, in keymap order, as
// "keystrokes action context" lines.
TEST_F(KitKeys, FieldAndEditorBindEveryKeyInTableOrder) {
    // The order counts as well as the content. Some actions appear twice, such as Home under home
    // and cmd-left, and Submit under two contexts. Modifiers are written in the keymap's own
    // order, as in shift-cmd-left.
    const std::vector<std::string> field = {
        "backspace nuvo_input::Backspace NuvoInput",
        "delete nuvo_input::Delete NuvoInput",
        "ctrl-backspace nuvo_input::DeleteWordLeft NuvoInput",
        "left nuvo_input::Left NuvoInput",
        "right nuvo_input::Right NuvoInput",
        "up nuvo_input::Up NuvoInput",
        "down nuvo_input::Down NuvoInput",
        "shift-left nuvo_input::SelectLeft NuvoInput",
        "shift-right nuvo_input::SelectRight NuvoInput",
        "shift-up nuvo_input::SelectUp NuvoInput",
        "shift-down nuvo_input::SelectDown NuvoInput",
        "ctrl-left nuvo_input::WordLeft NuvoInput",
        "ctrl-right nuvo_input::WordRight NuvoInput",
        "ctrl-shift-left nuvo_input::SelectWordLeft NuvoInput",
        "ctrl-shift-right nuvo_input::SelectWordRight NuvoInput",
        "home nuvo_input::Home NuvoInput",
        "end nuvo_input::End NuvoInput",
        "shift-home nuvo_input::SelectHome NuvoInput",
        "shift-end nuvo_input::SelectEnd NuvoInput",
        "ctrl-a nuvo_input::SelectAll NuvoInput",
        "ctrl-c nuvo_input::Copy NuvoInput",
        "ctrl-x nuvo_input::Cut NuvoInput",
        "ctrl-z nuvo_input::Undo NuvoInput",
        "ctrl-shift-z nuvo_input::Redo NuvoInput",
        "enter nuvo_input::Enter NuvoInput",
        "shift-enter nuvo_input::Newline NuvoInput",
        "ctrl-enter nuvo_input::Submit NuvoInput",
        "ctrl-enter nuvo_input::Submit NuvoForm",
        "ctrl-v nuvo_input::Paste NuvoInput",
        "cmd-left nuvo_input::Home NuvoInput",
        "cmd-right nuvo_input::End NuvoInput",
        "shift-cmd-left nuvo_input::SelectHome NuvoInput",
        "shift-cmd-right nuvo_input::SelectEnd NuvoInput",
        "ctrl-cmd-space nuvo_input::ShowCharacterPalette NuvoInput",
    };
    // Many keystrokes are the same as the field's; only the context at the end of the line tells
    // them apart.
    const std::vector<std::string> editor = {
        "left nuvo_editor::Left NuvoEditor",
        "right nuvo_editor::Right NuvoEditor",
        "up nuvo_editor::Up NuvoEditor",
        "down nuvo_editor::Down NuvoEditor",
        "shift-left nuvo_editor::SelectLeft NuvoEditor",
        "shift-right nuvo_editor::SelectRight NuvoEditor",
        "shift-up nuvo_editor::SelectUp NuvoEditor",
        "shift-down nuvo_editor::SelectDown NuvoEditor",
        "ctrl-left nuvo_editor::WordLeft NuvoEditor",
        "ctrl-right nuvo_editor::WordRight NuvoEditor",
        "ctrl-shift-left nuvo_editor::SelectWordLeft NuvoEditor",
        "ctrl-shift-right nuvo_editor::SelectWordRight NuvoEditor",
        "home nuvo_editor::LineStart NuvoEditor",
        "end nuvo_editor::LineEnd NuvoEditor",
        "shift-home nuvo_editor::SelectLineStart NuvoEditor",
        "shift-end nuvo_editor::SelectLineEnd NuvoEditor",
        "pageup nuvo_editor::PageUp NuvoEditor",
        "pagedown nuvo_editor::PageDown NuvoEditor",
        "backspace nuvo_editor::Backspace NuvoEditor",
        "shift-backspace nuvo_editor::Backspace NuvoEditor",
        "delete nuvo_editor::Delete NuvoEditor",
        "ctrl-backspace nuvo_editor::DeleteWordLeft NuvoEditor",
        "enter nuvo_editor::Newline NuvoEditor",
        "tab nuvo_editor::Indent NuvoEditor",
        "shift-tab nuvo_editor::Outdent NuvoEditor",
        "ctrl-z nuvo_editor::Undo NuvoEditor",
        "ctrl-shift-z nuvo_editor::Redo NuvoEditor",
        "ctrl-a nuvo_editor::SelectAll NuvoEditor",
        "ctrl-c nuvo_editor::Copy NuvoEditor",
        "ctrl-x nuvo_editor::Cut NuvoEditor",
        "ctrl-d nuvo_editor::SelectNext NuvoEditor",
        "escape nuvo_editor::SingleCursor NuvoEditor",
        "ctrl-/ nuvo_editor::ToggleComment NuvoEditor",
        "ctrl-alt-[ nuvo_editor::Fold NuvoEditor",
        "ctrl-alt-] nuvo_editor::Unfold NuvoEditor",
        "ctrl-v nuvo_editor::Paste NuvoEditor",
        "cmd-left nuvo_editor::LineStart NuvoEditor",
        "cmd-right nuvo_editor::LineEnd NuvoEditor",
        "shift-cmd-left nuvo_editor::SelectLineStart NuvoEditor",
        "shift-cmd-right nuvo_editor::SelectLineEnd NuvoEditor",
        "cmd-up nuvo_editor::DocumentStart NuvoEditor",
        "cmd-down nuvo_editor::DocumentEnd NuvoEditor",
        "shift-cmd-up nuvo_editor::SelectDocumentStart NuvoEditor",
        "shift-cmd-down nuvo_editor::SelectDocumentEnd NuvoEditor",
        "cmd-backspace nuvo_editor::DeleteLineLeft NuvoEditor",
        "alt-cmd-up nuvo_editor::AddCursorAbove NuvoEditor",
        "alt-cmd-down nuvo_editor::AddCursorBelow NuvoEditor",
    };
    std::vector<std::string> bound;
    for (const auto& b : keymap().bindings()) {
        // A binding without a predicate would end in a bare space and so fail to match its row,
        // which catches a key that was bound everywhere by mistake.
        bound.push_back(b.keystrokes_text() + " " + std::string(b.action().name()) + " " +
                        (b.predicate() ? b.predicate()->to_string() : ""));
    }
    // The ranges below reach 81 entries into the list, so a shorter one must stop the test here.
    ASSERT_GE(bound.size(), field.size() + editor.size());
    // The 34 is the number of rows in field and also where the editor's list starts. A new field
    // row means changing it here and in the next check.
    EXPECT_EQ(std::vector<std::string>(bound.begin(), bound.begin() + 34), field);
    EXPECT_EQ(std::vector<std::string>(bound.begin() + 34, bound.begin() + 34 + 47), editor);
}

// A sample of the bindings, each tried in two stacks. It includes cmd-shift-right, which the table
// lists as shift-cmd-right: the order of modifiers in a typed keystroke makes no difference.
TEST_F(KitKeys, FieldKeysDispatchInsideNuvoInputOnly) {
    struct Case {
        const char* keystroke;
        const char* action;
    };
    const Case cases[] = {
        {"backspace", "nuvo_input::Backspace"},
        {"ctrl-left", "nuvo_input::WordLeft"},
        {"ctrl-shift-right", "nuvo_input::SelectWordRight"},
        {"home", "nuvo_input::Home"},
        {"cmd-left", "nuvo_input::Home"},
        {"shift-end", "nuvo_input::SelectEnd"},
        {"cmd-shift-right", "nuvo_input::SelectEnd"},
        {"ctrl-a", "nuvo_input::SelectAll"},
        {"ctrl-shift-z", "nuvo_input::Redo"},
        {"ctrl-v", "nuvo_input::Paste"},
        {"ctrl-enter", "nuvo_input::Submit"},
        {"shift-enter", "nuvo_input::Newline"},
    };
    const auto field = stack_of({"Workspace", "NuvoInput"});
    // Shares the outer Workspace level with the field's stack, so a different result can come only
    // from the inner context.
    const auto terminal = stack_of({"Workspace", "Terminal"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keystroke);
        EXPECT_EQ(dispatched(keymap(), c.keystroke, field), c.action);
        // No match means that the keymap claims none of these keys in a terminal.
        EXPECT_EQ(dispatched(keymap(), c.keystroke, terminal), "");
    }
    // The NuvoForm binding of Submit exists but no view declares the context.
    EXPECT_EQ(dispatched(keymap(), "ctrl-enter", stack_of({"NuvoForm"})), "nuvo_input::Submit");
}

TEST_F(KitKeys, EditorAndDocumentKeysNeverReachAField) {
    // escape and tab are both bound in the editor's list, so an empty result shows that its
    // context keeps them out of a field.
    const auto field = stack_of({"Workspace", "NuvoInput"});
    EXPECT_EQ(dispatched(keymap(), "escape", field), "");
    EXPECT_EQ(dispatched(keymap(), "tab", field), "");
    EXPECT_EQ(dispatched(keymap(), "ctrl-b", field), "");
    // Where the contexts exist, their keys apply.
    EXPECT_EQ(dispatched(keymap(), "tab", stack_of({"MarkdownDocument", "NuvoInput"})), "markdown_document::Indent");
    EXPECT_EQ(dispatched(keymap(), "shift-backspace", stack_of({"NuvoEditor"})), "nuvo_editor::Backspace");
    EXPECT_EQ(dispatched(keymap(), "ctrl-alt-[", stack_of({"NuvoEditor"})), "nuvo_editor::Fold");
    EXPECT_EQ(dispatched(keymap(), "cmd-backspace", stack_of({"NuvoEditor"})), "nuvo_editor::DeleteLineLeft");
    EXPECT_EQ(dispatched(keymap(), "ctrl-k", stack_of({"NuvoRichText"})), "nuvo_rich_text::EditLink");
}

// These actions carry no settings. Whatever JSON value is passed, the result equals one built
// without a value, and only the type tells two actions apart.
TEST(KitActions, BuildFromAnySettingsValueAndCompareByType) {
    // The registry is global and needs neither an app nor bind_keys, so this test does without the
    // KitKeys fixture.
    const auto& registry = ui::ActionRegistry::global();
    // An object, a string and null stand for the kinds of value that a settings file could supply.
    const nlohmann::json values[] = {nlohmann::json::object({{"x", 1}}), "text", nullptr};
    for (const char* name : {"nuvo_input::Backspace", "nuvo_input::ShowCharacterPalette", "nuvo_editor::Undo",
                             "markdown_document::Undo", "nuvo_rich_text::ToggleBold", "nuvo_editor::AddCursorAbove"}) {
        SCOPED_TRACE(name);
        // Built without a value, as the yardstick for the three builds below.
        auto fresh = registry.build(name);
        ASSERT_TRUE(fresh.has_value());
        for (const auto& v : values) {
            auto built = registry.build(name, &v);
            ASSERT_TRUE(built.has_value());
            // Compares the actions themselves; comparing the pointers would always differ.
            EXPECT_TRUE((*built)->equals(**fresh));
        }
    }
    // Three actions that share the name Undo after the prefix. They must stay unequal, or a
    // binding for one could be taken for another.
    auto a = registry.build("nuvo_input::Undo");
    auto b = registry.build("nuvo_editor::Undo");
    auto c = registry.build("markdown_document::Undo");
    EXPECT_FALSE((*a)->equals(**b));
    EXPECT_FALSE((*b)->equals(**c));
    EXPECT_FALSE((*a)->equals(**c));
    // All 29 field actions, 42 editor actions and 8 document actions are registered.
    size_t input = 0, editor = 0, docs = 0;
    // The prefixes don't overlap, so a name is counted once at most. Names from other parts of the
    // program are passed over, which keeps the totals independent of them.
    for (const auto& n : registry.names()) {
        if (n.starts_with("nuvo_input::")) ++input;
        if (n.starts_with("nuvo_editor::")) ++editor;
        if (n.starts_with("markdown_document::") || n.starts_with("nuvo_rich_text::")) ++docs;
    }
    // Fewer than the 34 bindings, because Home, End, SelectHome, SelectEnd and Submit are each
    // bound twice.
    EXPECT_EQ(input, 29u);
    // The editor's 47 bindings repeat five actions: Backspace, LineStart, LineEnd, SelectLineStart
    // and SelectLineEnd.
    EXPECT_EQ(editor, 42u);
    // Covers both document prefixes together and equals the 3 + 5 bindings counted in the order
    // test.
    EXPECT_EQ(docs, 8u);
}

}  // namespace
}  // namespace nuvo_component
