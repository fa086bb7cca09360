/*
 * Checks the text form of keystrokes in both directions. Tables of texts go through
 * Keystroke::parse, and the results are compared with the expected modifiers, key and canonical
 * text, or with the exact error message. Later tests cover sequences split at white space,
 * matching, and parse_builtin, which ends the process on bad text. Messages are compared whole, so
 * rewording one in the parser means changing it here too.
 */
#include "ui/base/keystroke.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using ui::Keystroke;

TEST(Keystroke, ParsesModifiersAndKeys) {
    struct Case {
        const char* text;
        bool ctrl, alt, shift, cmd, fn;
        const char* key;
        // What to_string() gives: ctrl, alt, shift, cmd in that order however they were typed, so
        // "cmd-shift-]" comes back as "shift-cmd-]". A repeated modifier is written once, and
        // secondary is written as ctrl.
        const char* canonical;
    };
    // The dash is both separator and key: "cmd--" is cmd with the key "-", and a lone "-" is a key
    // without modifiers, so splitting at every dash would break these.
    const Case cases[] = {
        {"a", false, false, false, false, false, "a", "a"},
        {"cmd-shift-]", false, false, true, true, false, "]", "shift-cmd-]"},
        {"ctrl-shift-tab", true, false, true, false, false, "tab", "ctrl-shift-tab"},
        {"cmd-alt-b", false, true, false, true, false, "b", "alt-cmd-b"},
        {"cmd-,", false, false, false, true, false, ",", "cmd-,"},
        {"cmd--", false, false, false, true, false, "-", "cmd--"},
        {"-", false, false, false, false, false, "-", "-"},
        {"cmd-=", false, false, false, true, false, "=", "cmd-="},
        {"cmd-+", false, false, false, true, false, "+", "cmd-+"},
        {"secondary-a", true, false, false, false, false, "a", "ctrl-a"},  // Ctrl on Linux
        {"secondary-shift-z", true, false, true, false, false, "z", "ctrl-shift-z"},
        {"secondary-alt-[", true, true, false, false, false, "[", "ctrl-alt-["},
        {"ctrl-cmd-space", true, false, false, true, false, "space", "ctrl-cmd-space"},
        {"fn-f12", false, false, false, false, true, "f12", "fn-f12"},
        {"shift-pageup", false, false, true, false, false, "pageup", "shift-pageup"},
        {"alt-shift-left", false, true, true, false, false, "left", "alt-shift-left"},
        {"ctrl-shift-begin", true, false, true, false, false, "begin", "ctrl-shift-begin"},
        {"f25", false, false, false, false, false, "f25", "f25"},
        {"escape", false, false, false, false, false, "escape", "escape"},
        {"é", false, false, false, false, false, "é", "é"},
        {"ctrl-ctrl-a", true, false, false, false, false, "a", "ctrl-a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto k = Keystroke::parse(c.text);
        // Stops the whole test at the first text refused, since the checks below read through k.
        ASSERT_TRUE(k.has_value()) << k.error().message();
        EXPECT_EQ(k->modifiers.control, c.ctrl);
        EXPECT_EQ(k->modifiers.alt, c.alt);
        EXPECT_EQ(k->modifiers.shift, c.shift);
        EXPECT_EQ(k->modifiers.platform, c.cmd);
        EXPECT_EQ(k->modifiers.function, c.fn);
        EXPECT_EQ(k->key, c.key);
        EXPECT_EQ(k->to_string(), c.canonical);
        // The text form parses back to the same keystroke.
        auto again = Keystroke::parse(k->to_string());
        ASSERT_TRUE(again.has_value());
        EXPECT_EQ(*again, *k);
    }
}

TEST(Keystroke, RefusesMalformedTextWithAReason) {
    struct Case {
        const char* text;
        const char* error;
    };
    // Names are case-sensitive, and the last part is taken as the key, so "cmd-shift" complains of
    // an unknown key "shift". A known key in a modifier's place, as in "a-b", has a message of its
    // own.
    const Case cases[] = {
        {"", "empty keystroke"},
        {"cmd-", "no key after the modifiers"},
        {"foo-a", "unknown modifier \"foo\""},
        {"Ctrl-a", "unknown modifier \"Ctrl\""},
        {"a-b", "\"a\" is not a modifier"},
        {"cmd-foo", "unknown key \"foo\""},
        {"Tab", "unknown key \"Tab\""},
        {"f0", "unknown key \"f0\""},
        {"f36", "unknown key \"f36\""},
        {"cmd-a b", "white space inside a keystroke"},
        {"\x01", "unknown key \"\x01\""},
        {"\xff", "unknown key \"\xff\""},
        {"cmd-shift", "unknown key \"shift\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto k = Keystroke::parse(c.text);
        ASSERT_FALSE(k.has_value());
        EXPECT_EQ(k.error().message(), c.error);
    }
}

TEST(Keystroke, SequencesSplitAtWhiteSpace) {
    // Runs of blanks and tabs, also at the ends, add no empty keystrokes to the two.
    auto seq = ui::parse_keystrokes("  cmd-k \t cmd-s ");
    ASSERT_TRUE(seq.has_value());
    ASSERT_EQ(seq->size(), 2u);
    EXPECT_EQ(ui::keystrokes_to_string(*seq), "cmd-k cmd-s");
    // White space alone is an error, not an empty sequence.
    EXPECT_FALSE(ui::parse_keystrokes("   ").has_value());
    // One bad keystroke fails the whole sequence, and the message is that keystroke's own.
    auto bad = ui::parse_keystrokes("cmd-k bogus-s");
    ASSERT_FALSE(bad.has_value());
    EXPECT_EQ(bad.error().message(), "unknown modifier \"bogus\"");
}

TEST(Keystroke, MatchingIgnoresTheTypedCharacter) {
    Keystroke typed = *Keystroke::parse("shift-a");
    // Set on the typed side alone, so matches() must not compare it; shift still counts, as the
    // last check shows.
    typed.key_char = "A";
    EXPECT_TRUE(typed.matches(*Keystroke::parse("shift-a")));
    EXPECT_FALSE(typed.matches(*Keystroke::parse("a")));
}

TEST(KeystrokeDeathTest, MalformedBuiltInKeystrokeStopsWithItsText) {
    // The statement runs in a child process, whose error output must match the text, read as a
    // regular expression.
    EXPECT_DEATH(Keystroke::parse_builtin("cmd-shft-k"), "bad keystroke \"cmd-shft-k\": unknown modifier \"shft\"");
}

}  // namespace
