// The input encoder: key events to bytes with the terminal's modes, releases
// only for keys it saw pressed, the Shift-less character of a shifted key, and
// the input method's composition.
#include <gtest/gtest.h>

#include "src/term/view/input.h"

namespace nuvoterminal::term::input {
namespace {

using settings::OptionAsAlt;

ui::KeyDownEvent down(std::string name, std::optional<std::string> typed = std::nullopt, ui::Modifiers mods = {},
                      std::optional<std::string> unshifted = std::nullopt) {
    return ui::KeyDownEvent{.keystroke = ui::Keystroke{.modifiers = mods, .key = std::move(name), .key_char = typed},
                            .key_unshifted = std::move(unshifted)};
}
ui::KeyUpEvent up(std::string name, ui::Modifiers mods = {}) {
    return ui::KeyUpEvent{.keystroke = ui::Keystroke{.modifiers = mods, .key = std::move(name)}};
}
Modes kitty(uint8_t bits) { return Modes{.kitty = keys::KittyFlags::from_bits(bits)}; }

TEST(Encoder, ReleasesGoOnlyForKeysPressedHere) {
    Encoder e(1);
    const Modes all = kitty(1 | 2 | 8);  // event types and all keys: releases are reported
    // Pressed before the view had the keyboard: its release sends nothing and goes on.
    Keyed stray = e.up(up("a"), all, OptionAsAlt::Off);
    EXPECT_FALSE(stray.bytes);
    EXPECT_FALSE(stray.stop);

    Keyed pressed = e.down(down("a", "a"), all, OptionAsAlt::Off);
    EXPECT_EQ(pressed.bytes, std::optional<std::string>("\x1b[97u"));
    EXPECT_TRUE(pressed.stop);
    Keyed released = e.up(up("a"), all, OptionAsAlt::Off);
    EXPECT_EQ(released.bytes, std::optional<std::string>("\x1b[97;1:3u"));
    EXPECT_TRUE(released.stop);
    EXPECT_FALSE(e.up(up("a"), all, OptionAsAlt::Off).bytes);  // released once
}

TEST(Encoder, PlainCharactersGoOnToTheTextPath) {
    Encoder e(1);
    Keyed keyed = e.down(down("a", "a"), Modes{}, OptionAsAlt::Off);
    EXPECT_FALSE(keyed.bytes);
    EXPECT_FALSE(keyed.stop);
}

TEST(Encoder, AShiftedKeysOwnCharacterIsItsBase) {
    Encoder e(1);
    const ui::Modifiers shift{.shift = true};
    // Shift+1 on a US layout: "!" with the unshifted "1".
    Keyed keyed = e.down(down("!", "!", shift, "1"), kitty(1 | 4 | 8), OptionAsAlt::Off);
    EXPECT_EQ(keyed.bytes, std::optional<std::string>("\x1b[49:33;2u"));
    // An unshifted text equal to the key is no information.
    keyed = e.down(down("a", "A", shift, "a"), kitty(8), OptionAsAlt::Off);
    EXPECT_EQ(keyed.bytes, std::optional<std::string>("\x1b[97;2u"));
}

TEST(Encoder, AltIsAltWithoutTextAndTheSettingDecidesWithText) {
    struct Case {
        const char* name;
        OptionAsAlt setting;
        std::optional<std::string> typed;
        ui::AltKeys held;
        std::optional<std::string> bytes;
    };
    const Case cases[] = {
        {"no text, setting off",
         OptionAsAlt::Off,
         std::nullopt,
         {.left = true},
         "\x1b"
         "f"},
        {"text, setting off", OptionAsAlt::Off, "f", {.left = true}, std::nullopt},
        {"text, setting both",
         OptionAsAlt::Both,
         "f",
         {.right = true},
         "\x1b"
         "f"},
        {"text, left only, left held",
         OptionAsAlt::Left,
         "f",
         {.left = true},
         "\x1b"
         "f"},
        {"text, left only, right held", OptionAsAlt::Left, "f", {.right = true}, std::nullopt},
        {"text, right only, right held",
         OptionAsAlt::Right,
         "f",
         {.right = true},
         "\x1b"
         "f"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Encoder e(1);
        ui::KeyDownEvent event = down("f", c.typed, ui::Modifiers{.alt = true});
        event.alt = c.held;
        EXPECT_EQ(e.down(event, Modes{}, c.setting).bytes, c.bytes);
    }
}

// Command (Super) is the terminal's own modifier: a Command key types nothing.
// It reaches the program only as an encoded key, and a character key that
// encodes to nothing ends there, so the text the platform sends with it is not
// typed.
TEST(Encoder, CommandKeysTypeNothing) {
    struct Case {
        const char* name;
        ui::KeyDownEvent event;
        uint8_t kitty;
        std::optional<std::string> bytes;
        bool stop;
    };
    const ui::Modifiers cmd{.platform = true};
    const ui::Modifiers cmd_shift{.shift = true, .platform = true};
    const Case cases[] = {
        {"cmd-x", down("x", "x", cmd), 0, std::nullopt, true},
        {"cmd-=", down("=", "=", cmd), 0, std::nullopt, true},
        {"cmd-shift-x", down("x", "X", cmd_shift), 0, std::nullopt, true},
        {"cmd-space", down("space", " ", cmd), 0, std::nullopt, true},
        {"cmd-x, disambiguate", down("x", "x", cmd), 1, "\x1b[120;9u", true},
        {"cmd-x, all keys and text", down("x", "x", cmd), 8 | 16, "\x1b[120;9u", true},
        {"cmd-up", down("up", std::nullopt, cmd), 0, "\x1b[1;9A", true},
        // Without Command the text path still types.
        {"x", down("x", "x"), 0, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Encoder e(1);
        Keyed keyed = e.down(c.event, kitty(c.kitty), OptionAsAlt::Off);
        EXPECT_EQ(keyed.bytes, c.bytes);
        EXPECT_EQ(keyed.stop, c.stop);
    }
}

TEST(Encoder, ACompositionIsShownUntilCommittedOrEnded) {
    Encoder e(1);
    e.compose("ka");
    EXPECT_EQ(e.composing(), std::optional<std::string>("ka"));
    EXPECT_EQ(e.commit(""), "");  // an empty commit ends it and types nothing
    EXPECT_EQ(e.composing(), std::nullopt);
    e.compose("か");
    EXPECT_EQ(e.commit("か"), "か");
    EXPECT_EQ(e.composing(), std::nullopt);
    e.compose("x");
    e.compose("");
    EXPECT_EQ(e.composing(), std::nullopt);
    e.compose("y");
    e.end_composition();
    EXPECT_EQ(e.composing(), std::nullopt);
}

}  // namespace
}  // namespace nuvoterminal::term::input
