// The input encoder: key events to bytes with the terminal's modes, releases
// only for keys it saw pressed, the Shift-less character of a shifted key, and
// the input method's composition.
#include <gtest/gtest.h>

#include "src/term/view/input.h"

namespace nuvoterminal::term::input {
namespace {

ui::KeyDownEvent down(std::string name, std::optional<std::string> typed = std::nullopt, ui::Modifiers mods = {},
                      std::optional<std::string> unshifted = std::nullopt,
                      std::optional<std::string> shifted = std::nullopt) {
    return ui::KeyDownEvent{.keystroke = ui::Keystroke{.modifiers = mods, .key = std::move(name), .key_char = typed},
                            .key_unshifted = std::move(unshifted),
                            .key_shifted = std::move(shifted)};
}
ui::KeyUpEvent up(std::string name, ui::Modifiers mods = {}, std::optional<std::string> shifted = std::nullopt) {
    return ui::KeyUpEvent{.keystroke = ui::Keystroke{.modifiers = mods, .key = std::move(name)},
                          .key_shifted = std::move(shifted)};
}
Modes kitty(uint8_t bits) { return Modes{.kitty = keys::KittyFlags::from_bits(bits)}; }

TEST(Encoder, ReleasesGoOnlyForKeysPressedHere) {
    Encoder e(1);
    const Modes all = kitty(1 | 2 | 8);  // event types and all keys: releases are reported
    // Pressed before the view had the keyboard: its release sends nothing and goes on.
    Keyed stray = e.up(up("a"), all);
    EXPECT_FALSE(stray.bytes);
    EXPECT_FALSE(stray.stop);

    Keyed pressed = e.down(down("a", "a"), all);
    EXPECT_EQ(pressed.bytes, std::optional<std::string>("\x1b[97u"));
    EXPECT_TRUE(pressed.stop);
    Keyed released = e.up(up("a"), all);
    EXPECT_EQ(released.bytes, std::optional<std::string>("\x1b[97;1:3u"));
    EXPECT_TRUE(released.stop);
    EXPECT_FALSE(e.up(up("a"), all).bytes);  // released once
}

// A key comes up as the key that went down, matched by the physical key the
// platform tells: the keypad's 7 pressed with Shift under Num Lock is Home,
// and once Shift is let go the platform names it 7, in its repeats and its
// release. Two keys of one name are two keys.
TEST(Encoder, AKeyIsReleasedAsThePhysicalKeyThatWentDown) {
    const Modes events = kitty(1 | 2);  // disambiguate, event types
    auto keypad_down = [](std::string name, ui::Modifiers mods, bool repeat) {
        ui::KeyDownEvent event = down(std::move(name), std::nullopt, mods);
        event.is_repeat = repeat;
        event.keypad = true;
        event.code = 95;
        event.num_lock = true;
        return event;
    };
    ui::KeyUpEvent seven = up("7");
    seven.keypad = true;
    seven.code = 95;
    seven.num_lock = true;

    Encoder e(1);
    EXPECT_EQ(e.down(keypad_down("home", {.shift = true}, false), events).bytes,
              std::optional<std::string>("\x1b[57423;2u"));
    EXPECT_EQ(e.down(keypad_down("7", {}, true), events).bytes, std::optional<std::string>("\x1b[57406;1:2u"));
    Keyed released = e.up(seven, events);
    EXPECT_EQ(released.bytes, std::optional<std::string>("\x1b[57423;1:3u"));
    EXPECT_TRUE(released.stop);
    EXPECT_FALSE(e.up(seven, events).bytes);  // released once

    // Released with Shift still down, it is Shift+Home's release.
    (void)e.down(keypad_down("home", {.shift = true}, false), events);
    ui::KeyUpEvent home = seven;
    home.keystroke = ui::Keystroke{.modifiers = {.shift = true}, .key = "home"};
    EXPECT_EQ(e.up(home, events).bytes, std::optional<std::string>("\x1b[57423;2:3u"));

    // The main block's Enter held: the keypad's Enter, another key, was not pressed here.
    const Modes all = kitty(1 | 2 | 8);
    ui::KeyDownEvent enter = down("enter");
    enter.code = 40;
    EXPECT_EQ(e.down(enter, all).bytes, std::optional<std::string>("\x1b[13u"));
    ui::KeyUpEvent keypad_enter = up("enter");
    keypad_enter.keypad = true;
    keypad_enter.code = 88;
    EXPECT_FALSE(e.up(keypad_enter, all).bytes);
    ui::KeyUpEvent main_enter = up("enter");
    main_enter.code = 40;
    EXPECT_EQ(e.up(main_enter, all).bytes, std::optional<std::string>("\x1b[13;1:3u"));
}

// The locks the platform tells reach the kitty protocol's modifiers when all
// keys are reported.
TEST(Encoder, TheLocksReachTheKittyModifiers) {
    ui::KeyDownEvent four = down("4", "4");
    four.keypad = true;
    four.num_lock = true;
    four.caps_lock = true;
    Encoder e(1);
    EXPECT_EQ(e.down(four, kitty(1 | 8)).bytes, std::optional<std::string>("\x1b[57403;193u"));
    EXPECT_FALSE(e.down(four, kitty(1)).bytes);  // typed as text
}

TEST(Encoder, PlainCharactersGoOnToTheTextPath) {
    Encoder e(1);
    Keyed keyed = e.down(down("a", "a"), Modes{});
    EXPECT_FALSE(keyed.bytes);
    EXPECT_FALSE(keyed.stop);
}

TEST(Encoder, AShiftedKeysOwnCharacterIsItsBase) {
    Encoder e(1);
    const ui::Modifiers shift{.shift = true};
    // Shift+1 on a US layout: "!" with the unshifted "1".
    Keyed keyed = e.down(down("!", "!", shift, "1"), kitty(1 | 4 | 8));
    EXPECT_EQ(keyed.bytes, std::optional<std::string>("\x1b[49:33;2u"));
    // An unshifted text equal to the key is no information.
    keyed = e.down(down("a", "A", shift, "a"), kitty(8));
    EXPECT_EQ(keyed.bytes, std::optional<std::string>("\x1b[97;2u"));
}

// Alt types nothing of its own on Linux: the text X sends with it is the
// key's own (Shift included), and the key reaches the program as Alt, an ESC
// before that text or its kitty modifier. AltGr types and is no Alt.
TEST(Encoder, AltIsAltWhateverTheKeyTypes) {
    struct Case {
        const char* name;
        ui::KeyDownEvent event;
        uint8_t kitty;
        std::optional<std::string> bytes;
    };
    const ui::Modifiers alt{.alt = true};
    const ui::Modifiers alt_shift{.alt = true, .shift = true};
    const ui::Modifiers ctrl_alt{.control = true, .alt = true};
    const Case cases[] = {
        {"alt-b", down("b", "b", alt), 0,
         "\x1b"
         "b"},
        {"alt-f, no text", down("f", std::nullopt, alt), 0,
         "\x1b"
         "f"},
        {"alt-shift-b", down("b", "B", alt_shift, "b"), 0,
         "\x1b"
         "B"},
        {"alt-shift-1", down("1", "!", alt_shift, "1"), 0, "\x1b!"},
        {"alt-.", down(".", ".", alt), 0, "\x1b."},
        {"alt-3", down("3", "3", alt), 0,
         "\x1b"
         "3"},
        {"ctrl-alt-b", down("b", std::nullopt, ctrl_alt), 0, "\x1b\x02"},
        {"alt-b, disambiguate", down("b", "b", alt), 1, "\x1b[98;3u"},
        {"alt-shift-b, disambiguate", down("b", "B", alt_shift, "b"), 1, "\x1b[98;4u"},
        {"alt-shift-b, alternate keys", down("b", "B", alt_shift, "b"), 1 | 4, "\x1b[98:66;4u"},
        {"alt-b, all keys and text", down("b", "b", alt), 8 | 16, "\x1b[98;3u"},
        // AltGr's character goes on to the text path.
        {"altgr-e", down("e", "\u20ac"), 0, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Encoder e(1);
        Keyed keyed = e.down(c.event, kitty(c.kitty));
        EXPECT_EQ(keyed.bytes, c.bytes);
        EXPECT_EQ(keyed.stop, c.bytes.has_value());
    }
}

// The layout's character of a key with Shift, which the platform reads off the
// keyboard map, is the kitty protocol's shifted key, also where Control or
// Alt leave the key without text: a digit or punctuation key as a letter.
TEST(Encoder, TheLayoutsShiftedCharacterIsTheShiftedKey) {
    struct Case {
        const char* name;
        ui::KeyDownEvent event;
        std::optional<std::string> bytes;
    };
    const ui::Modifiers alt_shift{.alt = true, .shift = true};
    const ui::Modifiers ctrl_shift{.control = true, .shift = true};
    const Case cases[] = {
        {"alt-shift-1", down("1", "!", alt_shift, "1", "!"), "\x1b[49:33;4u"},
        {"ctrl-shift-1", down("1", std::nullopt, ctrl_shift, "1", "!"), "\x1b[49:33;6u"},
        {"alt-shift-,", down(",", "<", alt_shift, ",", "<"), "\x1b[44:60;4u"},
        {"alt-shift-/", down("/", "?", alt_shift, "/", "?"), "\x1b[47:63;4u"},
        {"a Cyrillic letter", down("\u0444", std::nullopt, ctrl_shift, "\u0444", "\u0424"), "\x1b[1092:1060;6u"},
        // What is no single printable character tells nothing.
        {"two characters", down("1", std::nullopt, alt_shift, "1", "!!"), "\x1b[49;4u"},
        {"a control character", down("1", std::nullopt, alt_shift, "1", "\x1b"), "\x1b[49;4u"},
    };
    const Modes modes = kitty(1 | 4);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Encoder e(1);
        EXPECT_EQ(e.down(c.event, modes).bytes, c.bytes);
    }
    // A release reports it too.
    Encoder e(1);
    const Modes events = kitty(1 | 2 | 4);
    (void)e.down(down("1", "!", alt_shift, "1", "!"), events);
    EXPECT_EQ(e.up(up("1", alt_shift, "!"), events).bytes, std::optional<std::string>("\x1b[49:33;4:3u"));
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
        Keyed keyed = e.down(c.event, kitty(c.kitty));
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
