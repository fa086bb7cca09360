#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/buttons/button.h"
#include "components/typography/keys.h"

namespace nuvo_component::typography::keys {
namespace {

using Labels = std::vector<std::string>;

TEST(KeystrokeLabels, FollowTheLookInAFixedModifierOrder) {
    struct Case {
        const char* text;
        uint8_t platform;
        Labels labels;
        std::string joined;  // the button hint
    };
    const Case cases[] = {
        {"secondary-shift-k", 0, {"⇧", "⌘", "K"}, "⇧⌘K"},
        {"secondary-shift-k", 1, {"Ctrl", "Shift", "K"}, "Ctrl+Shift+K"},
        {"secondary-shift-k", 2, {"Ctrl", "Shift", "K"}, "Ctrl+Shift+K"},
        {"ctrl-alt-delete", 0, {"⌃", "⌥", "⌦"}, "⌃⌥⌦"},
        {"ctrl-alt-delete", 2, {"Ctrl", "Alt", "Del"}, "Ctrl+Alt+Del"},
        {"cmd-k", 2, {"Super", "K"}, "Super+K"},
        {"cmd-k", 1, {"Win", "K"}, "Win+K"},
        {"cmd--", 0, {"⌘", "-"}, "⌘-"},
        {"fn-f5", 2, {"Fn", "F5"}, "Fn+F5"},
        {"tab", 2, {"Tab"}, "Tab"},
        {"shift-tab", 0, {"⇧", "⇥"}, "⇧⇥"},
        {"escape", 1, {"Esc"}, "Esc"},
        {"pagedown", 0, {"PgDn"}, "PgDn"},
        {"a", 2, {"A"}, "A"},
        {",", 0, {","}, ","},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " look " + std::to_string(c.platform));
        EXPECT_EQ(keystroke_labels(keystroke(c.text, c.platform), c.platform), c.labels);
        EXPECT_EQ(buttons::button::shortcut_text(c.text, c.platform), c.joined);
    }
}

TEST(KeystrokeLabels, KeyNamesMatchExactly) {
    EXPECT_EQ(key_label("Tab", 0), "TAB");
    EXPECT_EQ(key_label("tab", 0), "⇥");
    EXPECT_EQ(key_label("ß", 2), "SS");  // full upper-case mapping
}

TEST(KeystrokeLabelsDeathTest, ABadBuiltInKeystrokeStopsTheProgram) {
    EXPECT_DEATH(keystroke("secondary-nokey-", 2), "bad keystroke \"secondary-nokey-\": ");
}

}  // namespace
}  // namespace nuvo_component::typography::keys
