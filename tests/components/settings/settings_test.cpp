/*
 * Checks the building blocks of a settings page, by rendered frames and by plain function calls.
 * Layout tests render a row or section and read its place back from the window's accessibility
 * list. The shortcut functions are tested as steps over data: keymap bindings become a flat list,
 * a search narrows a list, and a list is split into groups. The last test joins them, with a text
 * field's content filtering the list element and the shown rows counted in the painted scene.
 */
#include <gtest/gtest.h>

#include "components/forms/text/text_input.h"
#include "components/kit/kit_fixture.h"
#include "components/settings/section.h"
#include "components/settings/shortcuts.h"
#include "ui/element/div.h"
#include "ui/keys/keymap.h"

namespace nuvo_component::settings {
namespace {

using shortcuts::Shortcut;
using testing::KitFixture;

struct NewTab : ui::ActionBase<NewTab> {
    static constexpr std::string_view kName = "settings_test::NewTab";
};
// The index is part of the action's equality, so a binding for Pick(0) does not count as a
// shortcut for Pick(2).
struct Pick : ui::ActionBase<Pick> {
    static constexpr std::string_view kName = "settings_test::Pick";
    explicit Pick(size_t place) : index(place) {}
    friend bool operator==(const Pick&, const Pick&) = default;
    size_t index = 0;
};
struct CloseDialog : ui::ActionBase<CloseDialog> {
    static constexpr std::string_view kName = "settings_test::CloseDialog";
};

// Returns the first group with this label, or null when none was rendered. The result points into
// the window's accessibility list, so the tests look it up again after each render.
const ui::Accessible* group(const ui::Window& w, std::string_view label) {
    for (const auto& a : w.accessibility())
        if (a.role == "group" && a.label == label) return &a;
    return nullptr;
}

TEST(SettingsRow, ANarrowRowPutsItsControlUnderTheLabel) {
    KitFixture f({600, 300});
    // The window stays 600 px wide while the box around the row changes, so it is the row's own
    // width that decides the layout, not the window's.
    for (float width : {500.0f, 200.0f}) {
        SCOPED_TRACE(width);
        f.render([&](ui::Window&, ui::App&) -> ui::AnyElement {
            return ui::div()
                .w(ui::px(width))
                .child(section::SettingsRow("Font size")
                           .description("Points of the terminal's text")
                           .control(ui::div().role("control").w(ui::px(120)).h(ui::px(28))));
        });
        const ui::Accessible* row = group(f.window(), "Font size");
        ASSERT_TRUE(row);
        EXPECT_EQ(row->description, "Points of the terminal's text");
        const ui::Accessible* control = nullptr;
        for (const auto& a : f.window().accessibility())
            if (a.role == "control") control = &a;
        ASSERT_TRUE(control);
        // 300 merely separates the two tested widths, 500 and 200; it is not the width at which
        // the row changes its layout.
        if (width > 300) {
            EXPECT_FLOAT_EQ(control->bounds.origin.x + 120, width);  // at the end of the row
            EXPECT_LT(control->bounds.origin.y, row->bounds.origin.y + 16);
        } else {
            EXPECT_FLOAT_EQ(control->bounds.origin.x, 0);  // left-aligned on a line of its own
            // The control's 28 px and 12 px of space below it must end exactly 1 px above the
            // row's bottom edge.
            EXPECT_FLOAT_EQ(control->bounds.origin.y + 28 + 12, row->bounds.origin.y + row->bounds.size.height - 1);
        }
    }
}

TEST(SettingsSection, ShowsTitleDescriptionAndRowsInOrder) {
    KitFixture f({600, 300});
    for (bool described : {false, true}) {
        SCOPED_TRACE(described);
        f.render([&](ui::Window&, ui::App&) -> ui::AnyElement {
            section::SettingsSection s("Cursor",
                                       described ? std::optional<std::string>("How the cursor looks") : std::nullopt);
            s.row(section::SettingsRow("Style")).row(section::SettingsRow("Blink"));
            return ui::div().w(ui::px(400)).child(std::move(s));
        });
        const ui::Accessible* style = group(f.window(), "Style");
        const ui::Accessible* blink = group(f.window(), "Blink");
        ASSERT_TRUE(style && blink);
        EXPECT_LT(style->bounds.origin.y, blink->bounds.origin.y);
        // The rows start 8 px below the title's (and the description's) line.
        const float title_line = 16 * 1.3f, description_line = 12 * 1.3f;
        // Without a description the first row starts at 20.8 + 4 + 8 = 32.8 px; with one, 15.6 + 4
        // more make it 52.4 px.
        EXPECT_NEAR(style->bounds.origin.y, title_line + 4 + (described ? description_line + 4 : 0) + 8, 0.5f);
    }
}

TEST(Shortcuts, ASearchKeepsEntriesWithEveryWordInTheLabelOrTheKeys) {
    const std::vector<Shortcut> items = {
        {"Edit", "Copy", "secondary-c"},
        {"Edit", "Paste", "secondary-v"},
        {"Sessions", "Next session", "ctrl-tab"},
        {"Sessions", "Previous session", "ctrl-shift-tab"},
        {"Edit", "Copy path", "secondary-shift-c"},
    };
    struct Case {
        const char* search;
        std::vector<std::string> labels;
    };
    // The search is split at spaces and tabs, case is ignored, and every word must be found,
    // though not all in the same place: "session shift" takes one word from the label and the
    // other from the keys. No words at all keeps the whole list in its order. "ctrl+c" finds Copy
    // but not Copy path, whose keys read ctrl+shift+c and so do not contain that run of
    // characters.
    const Case cases[] = {
        {"copy", {"Copy", "Copy path"}},
        {"COPY", {"Copy", "Copy path"}},
        {"shift tab", {"Previous session"}},
        {"  shift\ttab  ", {"Previous session"}},
        {"session shift", {"Previous session"}},
        {"   ", {"Copy", "Paste", "Next session", "Previous session", "Copy path"}},
        {"", {"Copy", "Paste", "Next session", "Previous session", "Copy path"}},
        {"zoom", {}},
        // The keys as this desktop spells them are searched too.
        {"ctrl+c", {"Copy"}},
        {"Ctrl+Shift", {"Previous session", "Copy path"}},
        {"ctrl+shift+tab", {"Previous session"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.search);
        std::vector<std::string> got;
        for (const Shortcut& s : shortcuts::matching(items, c.search)) got.push_back(s.label);
        EXPECT_EQ(got, c.labels);
    }
}

TEST(Shortcuts, FromTheKeymapFollowTheBindingsAsTheyAreNow) {
    ui::Keymap keymap;
    // cmd-n has no context and applies anywhere, while cmd-w needs a Settings context that the
    // stack below does not contain.
    keymap.add_bindings({
        ui::KeyBinding::make("cmd-t", NewTab{}, "Workspace"),
        ui::KeyBinding::make("cmd-n", NewTab{}),
        ui::KeyBinding::make("cmd-1", Pick(0), "Workspace"),
        ui::KeyBinding::make("cmd-3", Pick(2), "Workspace"),
        ui::KeyBinding::make("cmd-k cmd-3", Pick(2), "Terminal"),
        ui::KeyBinding::make("cmd-w", CloseDialog{}, "Settings"),
    });
    const std::vector<ui::KeyContext> stack = {ui::KeyContext::parse_builtin("Workspace"),
                                               ui::KeyContext::parse_builtin("Terminal")};
    const std::vector<shortcuts::ShortcutEntry> entries = {
        {"Sessions", "New session", std::make_shared<NewTab>()},
        {"Sessions", "Session 3", std::make_shared<Pick>(Pick(2))},
        {"App", "Close", std::make_shared<CloseDialog>()},
    };
    // An entry gives one row per binding that applies, in the order the bindings were added, so
    // New session and Session 3 appear twice. Close has no usable binding in this stack and drops
    // out instead of showing without keys. cmd-1 is missing because no entry asks for Pick(0).
    EXPECT_EQ(shortcuts::from_keymap(keymap, entries, stack), (std::vector<Shortcut>{
                                                                  {"Sessions", "New session", "cmd-t"},
                                                                  {"Sessions", "New session", "cmd-n"},
                                                                  {"Sessions", "Session 3", "cmd-3"},
                                                                  {"Sessions", "Session 3", "cmd-k cmd-3"},
                                                              }));
    // A later binding to no action masks one; a new binding shows at once.
    keymap.add_bindings({ui::KeyBinding::make("cmd-t", ui::NoAction{}, "Workspace"),
                         ui::KeyBinding::make("cmd-shift-t", NewTab{}, "Terminal")});
    // Only the first entry is passed, so the rows are those of New session: cmd-t is gone, and
    // cmd-shift-t comes back as shift-cmd-t because the keys are written out with the modifiers in
    // a fixed order, not as they were typed in the binding.
    EXPECT_EQ(
        shortcuts::from_keymap(keymap, std::span(entries).first(1), stack),
        (std::vector<Shortcut>{{"Sessions", "New session", "cmd-n"}, {"Sessions", "New session", "shift-cmd-t"}}));
}

TEST(Shortcuts, GroupsFollowTheFirstAppearanceOfEach) {
    const std::vector<Shortcut> items = {
        {"Edit", "Copy", "secondary-c"},
        {"View", "Bigger", "secondary-="},
        {"Edit", "Paste", "secondary-v"},
    };
    // Paste joins the Edit group although View stands between it and Copy; inside a group the
    // entries keep the order of the list.
    EXPECT_EQ(shortcuts::grouped(items), (std::vector<shortcuts::ShortcutGroup>{
                                             {"Edit", {items[0], items[2]}},
                                             {"View", {items[1]}},
                                         }));
    EXPECT_TRUE(shortcuts::grouped({}).empty());
}

TEST(KeyboardShortcutsList, ShowsWhatTheSearchFieldKeeps) {
    KitFixture f({500, 600});
    auto search = f.app().new_entity<forms::text::TextInput>(
        [&](ui::Context<forms::text::TextInput>& cx) { return forms::text::TextInput::create(f.window(), cx); });
    const std::vector<Shortcut> items = {
        {"Edit", "Copy", "secondary-c"},
        {"View", "Bigger", "secondary-="},
        {"Edit", "Paste", "secondary-v"},
    };
    // Each shown entry draws its row's bottom border: count them.
    auto rows = [&](std::string text) {
        // The text has to be set before the render, because the list reads the field while it is
        // being built.
        search.update(f.app(), [&](forms::text::TextInput& t, ui::Context<forms::text::TextInput>& cx) {
            t.set_text(std::move(text), cx);
        });
        f.render([&](ui::Window&, ui::App&) -> ui::AnyElement {
            return ui::div().w(ui::px(400)).child(shortcuts::KeyboardShortcutsList(items, search));
        });
        size_t n = 0;
        for (const auto& e : f.window().scene().entries()) {
            // A row's quad is told from other quads by a 1 px bottom border, no top border and the
            // full 400 px of the box around the list; changing that box's width means changing
            // this test too.
            if (auto* q = std::get_if<ui::Quad>(&e.primitive);
                q && q->border_widths.bottom == 1 && q->border_widths.top == 0 && q->bounds.size.width == 400)
                ++n;
        }
        return n;
    };
    EXPECT_EQ(rows(""), 3u);
    EXPECT_EQ(rows("paste"), 1u);
    // The word matches the keys as they are stored, which all three entries share, even though the
    // desktop spelling uses ctrl.
    EXPECT_EQ(rows("secondary"), 3u);
    EXPECT_EQ(rows("nothing here"), 0u);
}

}  // namespace
}  // namespace nuvo_component::settings
