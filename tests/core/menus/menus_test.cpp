// The application's own actions through their global keys: quit, minimize and
// zoom on the window that holds the focus, and the settings window's key.
#include <gtest/gtest.h>

#include "components/forms/text/actions.h"
#include "src/menus/menus.h"
#include "src/settings/window/window.h"
#include "src/term/view/input.h"
#include "src/workspace/keys.h"
#include "support/log_capture.h"
#include "ui/app/app.h"
#include "ui/app/test_app.h"
#include "ui/app/windows.h"
#include "ui/backend/headless/headless_window.h"
#include "ui/element/div.h"
#include "ui/element/window.h"
#include "ui/element/window_keys.h"

namespace nuvoterminal::testing {
namespace {

using ui::log::Level;

// Turns a spelling such as "cmd-m" into the key-down event that a headless window accepts as
// input.
ui::KeyDownEvent keystroke_event(std::string_view keystroke) {
    return ui::KeyDownEvent{.keystroke = ui::Keystroke::parse_builtin(keystroke)};
}

// Two windows share one app and one keymap, so a test can check that an action reached the window
// that got the key and left the other alone. `first` and `second` are plain pointers to the
// platform windows behind the entries of `windows`, and are usable only while those live.
class GlobalKeys : public ::testing::Test {
protected:
    void SetUp() override {
        // The menu and settings keys are bound before either window opens. Tests that need the
        // workspace, terminal or text field keys add them on top of these.
        menus::init(t.app());
        settings::window::bind_keys(t.app());
        first = open();
        second = open();
    }
    // A window whose root answers Minimize and Zoom, as the app's windows do.
    ui::headless::HeadlessWindow* open() {
        auto window =
            ui::open_window(t.app(), platform, ui::WindowOptions{.title = "w", .size = {400, 300}}, [](ui::Window& w) {
                w.set_root([](ui::Window&, ui::App&) { return ui::AnyElement(menus::window_actions(ui::div())); });
            });
        EXPECT_TRUE(window);
        (*window)->draw();
        // Keeps a shared owner for the window after this method returns. The order matters as
        // well, since tests reach the first window as `windows[0]`.
        windows.push_back(*window);
        // The cast gives the headless type, whose simulated input and window state the tests use.
        // It yields null if the platform window is of another class.
        return dynamic_cast<ui::headless::HeadlessWindow*>((*window)->platform_window());
    }
    // The capture starts just before the key goes in, so lines logged while the windows were
    // opened are left out. Pending work must run to its end before the messages are read, or an
    // action that was put off would be missed.
    std::vector<std::string> press(ui::headless::HeadlessWindow* w, std::string_view keystroke) {
        test_support::LogCapture log("nuvoterminal=info");
        w->simulate_input(keystroke_event(keystroke));
        t.run_until_parked();
        return log.messages(Level::Info);
    }

    // The platform outlives the App, whose windows leave it as they close.
    ui::headless::HeadlessWindowPlatform platform;
    ui::headless::TestApp t;
    // Members are destroyed in reverse order, so these references go before the app, and the app
    // before the platform.
    std::vector<std::shared_ptr<ui::Window>> windows;
    ui::headless::HeadlessWindow* first = nullptr;
    ui::headless::HeadlessWindow* second = nullptr;
};

// The whole list of messages is compared, so a second line for the same key would fail the test
// too.
TEST_F(GlobalKeys, MinimizeActsOnTheWindowThatHasTheKey) {
    EXPECT_EQ(press(second, "cmd-m"), std::vector<std::string>{"window: minimized"});
    EXPECT_TRUE(second->is_minimized());
    EXPECT_FALSE(first->is_minimized());
}

TEST_F(GlobalKeys, ZoomTogglesAndSaysSoEachTime) {
    test_support::LogCapture log("nuvoterminal=info");
    ui::Bounds before = first->bounds();
    // Zoom has no key of its own, as the table of shown keys further down confirms with an empty
    // string, so it is dispatched straight to the window's key handling.
    EXPECT_TRUE(windows[0]->keys().dispatch_action(Zoom{}));
    EXPECT_TRUE(first->is_maximized());
    EXPECT_TRUE(windows[0]->keys().dispatch_action(Zoom{}));
    EXPECT_FALSE(first->is_maximized());
    // The second Zoom must bring back the exact bounds from before the first, not just clear the
    // maximized flag. Both steps log the same words, "window: zoomed".
    EXPECT_EQ(first->bounds(), before);
    EXPECT_EQ(log.messages(Level::Info), (std::vector<std::string>{"window: zoomed", "window: zoomed"}));
}

TEST_F(GlobalKeys, QuitAsksOnceAndQuitsTheApplication) {
    EXPECT_EQ(press(first, "cmd-q"), std::vector<std::string>{"app: quit asked"});
    // Only the request is checked. The headless platform records it and the test process goes on
    // running.
    EXPECT_TRUE(t.platform().quit_requested());
}

// The lookup passes an empty context stack, so a binding tied to some context would not be found
// here. Both "cmd-=" and "cmd-+" must lead to Bigger, and in "cmd--" the last dash is the key
// itself.
TEST_F(GlobalKeys, FontSizeKeysAreBoundEverywhere) {
    struct Case {
        const char* keystroke;
        std::string_view action;
    };
    const Case cases[] = {
        {"cmd-=", Bigger::kName},    {"cmd-+", Bigger::kName},       {"cmd--", Smaller::kName},
        {"cmd-0", ResetSize::kName}, {"cmd-,", OpenSettings::kName},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keystroke);
        ui::Keystroke typed = ui::Keystroke::parse_builtin(c.keystroke);
        // The span refers to `typed` without copying it, so the keystroke must stay alive during
        // the lookup. It has length one because each of these bindings is a single keystroke.
        auto found = t.app().keymap().bindings_for_input(std::span(&typed, 1), {});
        ASSERT_FALSE(found.bindings.empty());
        EXPECT_EQ(found.bindings.front().action().name(), c.action);
    }
}

TEST_F(GlobalKeys, OpeningTheSettingsIsAnswered) {
    // With no platform to open windows on, the answer is the error that says so.
    test_support::LogCapture log("nuvoterminal=info");
    first->simulate_input(keystroke_event("cmd-,"));
    t.run_until_parked();
    auto lines = log.messages();
    // Exactly one line must appear, so both silence and a doubled report fail. The count is
    // asserted first because the next check reads the first element.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with("settings: ")) << lines[0];
}

TEST(Actions, ABuiltActionIgnoresItsData) {
    nlohmann::json data = {{"any", 1}};
    for (std::string_view name :
         {Quit::kName, Zoom::kName, Bigger::kName, Smaller::kName, Minimize::kName, ResetSize::kName}) {
        SCOPED_TRACE(name);
        // The object holds a member that none of these actions knows. Building must still succeed
        // and give the action with the name that was asked for.
        auto built = ui::ActionRegistry::global().build(name, &data);
        ASSERT_TRUE(built) << built.error().alternate();
        EXPECT_EQ((*built)->name(), name);
    }
}

TEST(Menus, TheMenusInOrderWithTheirActions) {
    // "-" marks a separator.
    const std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> want = {
        {"NUVOTerminal",
         {{"Settings…", "nuvoterminal::OpenSettings"}, {"-", ""}, {"Quit NUVOTerminal", "nuvoterminal::Quit"}}},
        {"Shell", {{"New Session", "nuvoterminal::NewSession"}, {"Close Session", "nuvoterminal::CloseSession"}}},
        {"Edit",
         {{"Copy", "nuvo_input::Copy"},
          {"Paste", "nuvo_input::Paste"},
          {"Select All", "nuvo_input::SelectAll"},
          {"-", ""},
          {"Find", "nuvoterminal::Find"}}},
        {"View",
         {{"Toggle Sessions", "nuvoterminal::ToggleSessions"},
          {"Toggle Right Panel", "nuvoterminal::TogglePanel"},
          {"-", ""},
          {"Bigger", "nuvoterminal::Bigger"},
          {"Smaller", "nuvoterminal::Smaller"},
          {"Reset Size", "nuvoterminal::ResetSize"}}},
        {"Window", {{"Minimize", "nuvoterminal::Minimize"}, {"Zoom", "nuvoterminal::Zoom"}}},
    };
    // The menus are flattened into nested pairs of strings, so one comparison covers names, items,
    // separators and their order.
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> got;
    for (const auto& menu : menus::menus()) {
        // `emplace_back` returns the new element, and `items` refers to its inner list. The
        // reference holds through the inner loop because `got` grows again only at the next menu.
        auto& items = got.emplace_back(menu.name, std::vector<std::pair<std::string, std::string>>{}).second;
        for (const auto& item : menu.items) {
            // Separators are handled first, so that an action is read only for the items that
            // carry one.
            if (item.separator()) {
                items.emplace_back("-", "");
            } else {
                items.emplace_back(item.label, std::string(item.action->name()));
            }
        }
    }
    EXPECT_EQ(got, want);
    // The edit items carry the system's edit roles.
    const auto edit = menus::menus()[2].items;
    // Index 3 is the separator and 4 is Find, which must have no role. Moving an item in the Edit
    // menu means changing these indexes too.
    EXPECT_EQ(edit[0].role, menus::EditRole::Copy);
    EXPECT_EQ(edit[1].role, menus::EditRole::Paste);
    EXPECT_EQ(edit[2].role, menus::EditRole::SelectAll);
    EXPECT_FALSE(edit[4].role);
}

// What a menu item shows for its action with the key contexts `stack`.
std::string shown_keys(ui::App& app, std::string_view label, std::span<const ui::KeyContext> stack) {
    for (const auto& menu : menus::menus()) {
        for (const auto& item : menu.items) {
            // The first item with the label wins, and its action is looked up in the live keymap
            // for the given contexts.
            if (item.label == label) return menus::keys(app.keymap(), *item.action, stack);
        }
    }
    // An empty result is also a valid answer, as for Zoom, so a misspelt label has to be reported
    // here or it could pass unnoticed.
    ADD_FAILURE() << "no menu item " << label;
    return {};
}

// Keeps the names in the order given, so callers write Workspace before the context inside it.
std::vector<ui::KeyContext> contexts(std::initializer_list<std::string_view> names) {
    std::vector<ui::KeyContext> out;
    for (std::string_view name : names) out.push_back(ui::KeyContext::parse_builtin(name));
    return out;
}

TEST_F(GlobalKeys, EachMenuItemShowsTheKeyBoundToItsActionAsLinuxSpellsIt) {
    workspace::bind_keys(t.app());
    term::input::bind_keys(t.app());
    struct Case {
        const char* item;
        const char* keys;
    };
    // Keys bound with cmd are shown as Super, as in "cmd-," and "Super+,". Bigger has two keys and
    // shows the one with the equals sign. Zoom has none and shows an empty string.
    const Case cases[] = {
        {"Quit NUVOTerminal", "Super+Q"},
        {"Settings…", "Super+,"},
        {"New Session", "Super+T"},
        {"Close Session", "Super+W"},
        {"Toggle Sessions", "Super+B"},
        {"Toggle Right Panel", "Alt+Super+B"},
        {"Bigger", "Super+="},
        {"Smaller", "Super+-"},
        {"Reset Size", "Super+0"},
        {"Minimize", "Super+M"},
        {"Zoom", ""},
        {"Find", "Super+F"},
    };
    const auto stack = contexts({"Workspace", "Terminal"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        EXPECT_EQ(shown_keys(t.app(), c.item, stack), c.keys);
    }
}

// The edit items show the keys that run them where the focus is: in the
// terminal Ctrl+C interrupts and Ctrl+A goes to the line's start, so those
// are not what copies or selects all there.
TEST_F(GlobalKeys, EditItemsShowTheKeysThatActWhereTheFocusIs) {
    // All three sets are bound together, so they compete for the same actions and only the context
    // stack decides which key is shown.
    workspace::bind_keys(t.app());
    term::input::bind_keys(t.app());
    nuvo_component::forms::text::actions::bind_keys(t.app());
    struct Case {
        const char* where;
        std::vector<ui::KeyContext> stack;
        const char* copy;
        const char* paste;
        const char* select_all;
    };
    // Copy, for example, is Ctrl+Shift+C with Terminal in the stack, Ctrl+C with NuvoInput, and
    // blank with Workspace alone, where no binding for it applies.
    const Case cases[] = {
        {"the terminal", contexts({"Workspace", "Terminal"}), "Ctrl+Shift+C", "Ctrl+Shift+V", "Super+A"},
        {"a text field", contexts({"Workspace", "NuvoInput"}), "Ctrl+C", "Ctrl+V", "Ctrl+A"},
        {"nothing that edits", contexts({"Workspace"}), "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        EXPECT_EQ(shown_keys(t.app(), "Copy", c.stack), c.copy);
        EXPECT_EQ(shown_keys(t.app(), "Paste", c.stack), c.paste);
        EXPECT_EQ(shown_keys(t.app(), "Select All", c.stack), c.select_all);
    }
}

}  // namespace
}  // namespace nuvoterminal::testing
