/*
 * Checks how keystroke text becomes separate labels, a button's joined hint and a spelled-out
 * sequence. Tables of text and expected strings drive the loops, and the trace names the failing
 * row. Labels and hints take the platform as an argument, so one run covers the three looks;
 * spelled() takes none, and its table expects the words of the Other look.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/buttons/button.h"
#include "components/typography/keys.h"

namespace nuvo_component::typography::keys {
namespace {

using Labels = std::vector<std::string>;
constexpr theme::Platform Mac = theme::Platform::MacOs;
constexpr theme::Platform Win = theme::Platform::Windows;
constexpr theme::Platform Other = theme::Platform::Other;

TEST(KeystrokeLabels, FollowTheLookInAFixedModifierOrder) {
    struct Case {
        const char* text;
        theme::Platform platform;
        Labels labels;
        std::string joined;  // the button hint
    };
    // A hyphen can be the key itself: "cmd--" is cmd with "-". Modifiers keep one order whatever
    // the text's, so "cmd-shift-up" reads Shift, Super, Up. In "Super++" the first plus joins and
    // the second is the key.
    const Case cases[] = {
        {"secondary-shift-k", Mac, {"⇧", "⌘", "K"}, "⇧⌘K"},
        {"secondary-shift-k", Win, {"Ctrl", "Shift", "K"}, "Ctrl+Shift+K"},
        {"secondary-shift-k", Other, {"Ctrl", "Shift", "K"}, "Ctrl+Shift+K"},
        {"ctrl-alt-delete", Mac, {"⌃", "⌥", "⌦"}, "⌃⌥⌦"},
        {"ctrl-alt-delete", Other, {"Ctrl", "Alt", "Del"}, "Ctrl+Alt+Del"},
        {"cmd-k", Other, {"Super", "K"}, "Super+K"},
        {"cmd-k", Win, {"Win", "K"}, "Win+K"},
        {"cmd--", Mac, {"⌘", "-"}, "⌘-"},
        {"fn-f5", Other, {"Fn", "F5"}, "Fn+F5"},
        {"tab", Other, {"Tab"}, "Tab"},
        {"shift-tab", Mac, {"⇧", "⇥"}, "⇧⇥"},
        {"escape", Win, {"Esc"}, "Esc"},
        {"pagedown", Mac, {"PgDn"}, "PgDn"},
        {"a", Other, {"A"}, "A"},
        {",", Mac, {","}, ","},
        {"cmd-,", Other, {"Super", ","}, "Super+,"},
        {"alt-cmd-b", Other, {"Alt", "Super", "B"}, "Alt+Super+B"},
        {"cmd-shift-up", Other, {"Shift", "Super", "Up"}, "Shift+Super+Up"},
        {"cmd-up", Mac, {"⌘", "↑"}, "⌘↑"},
        {"ctrl-left", Win, {"Ctrl", "Left"}, "Ctrl+Left"},
        {"cmd-+", Other, {"Super", "+"}, "Super++"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " look " + std::to_string(int(c.platform)));
        // Reading and labelling each take the platform, and a case uses one look for both.
        EXPECT_EQ(keystroke_labels(keystroke(c.text, c.platform), c.platform), c.labels);
        EXPECT_EQ(buttons::button::shortcut_text(c.text, c.platform), c.joined);
    }
}

TEST(SpelledKeys, ASequenceReadsAsThisDesktopWritesIt) {
    struct Case {
        const char* text;
        std::string spelled;
    };
    const Case cases[] = {
        {"cmd-t", "Super+T"},
        {"ctrl-shift-c", "Ctrl+Shift+C"},
        {"shift-ctrl-c", "Ctrl+Shift+C"},  // modifiers in the fixed order whatever the text's
        {"cmd-alt-b", "Alt+Super+B"},
        {"secondary-shift-k", "Ctrl+Shift+K"},
        {"cmd-k cmd-s", "Super+K Super+S"},
        {"  cmd-k\tcmd-s ", "Super+K Super+S"},
        {"ctrl-shift-tab", "Ctrl+Shift+Tab"},
        {"escape", "Esc"},
        {"cmd--", "Super+-"},
        {"f5", "F5"},
        {"space", "Space"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(spelled(c.text), c.spelled);
        // The overload for parsed keystrokes must agree with the one for text. A failed parse ends
        // the test before the result is dereferenced.
        auto parsed = ui::parse_keystrokes(c.text);
        ASSERT_TRUE(parsed);
        EXPECT_EQ(spelled(*parsed), c.spelled);
    }
}

TEST(KeystrokeLabels, KeyNamesMatchExactly) {
    // The lower-case name is the key's; "Tab" does not match it and is merely upper-cased.
    EXPECT_EQ(key_label("Tab", Mac), "TAB");
    EXPECT_EQ(key_label("tab", Mac), "⇥");
    EXPECT_EQ(key_label("ß", Other), "SS");  // full upper-case mapping
}

TEST(KeystrokeLabelsDeathTest, ABadBuiltInKeystrokeStopsTheProgram) {
    // The pattern stops after the colon, so the reason that follows may change freely.
    EXPECT_DEATH(keystroke("secondary-nokey-", Other), "bad keystroke \"secondary-nokey-\": ");
}

}  // namespace
}  // namespace nuvo_component::typography::keys
