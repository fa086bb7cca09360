#include "src/term/view/keys.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <utility>

namespace nuvoterminal::term::keys {
namespace {

struct K {
    Key key;
    K(std::string name, std::string text = "") {
        key.name = std::move(name);
        key.text = std::move(text);
    }
    K& shift() { return key.shift = true, *this; }
    K& ctrl() { return key.ctrl = true, *this; }
    K& alt() { return key.alt = true, *this; }
    K& cmd() { return key.platform = true, *this; }
    K& repeat() { return key.action = Action::Repeat, *this; }
    K& release() { return key.action = Action::Release, *this; }
    K& unshifted(char32_t c) { return key.unshifted = c, *this; }
    K& shifted(char32_t c) { return key.shifted = c, *this; }
    K& keypad() { return key.keypad = true, *this; }
    K& num_lock() { return key.num_lock = true, *this; }
    K& caps_lock() { return key.caps_lock = true, *this; }
    operator Key() const { return key; }
};

constexpr KittyFlags kNone{};
constexpr KittyFlags kDisambiguate{true};
constexpr KittyFlags kDisEvents{true, true};
constexpr KittyFlags kDisEventsAll{true, true, false, true};
constexpr KittyFlags kTextOnly{false, false, false, false, true};
constexpr KittyFlags kAllText{false, false, false, true, true};
constexpr KittyFlags kAll{false, false, false, true};
constexpr KittyFlags kAltKeys{true, false, true};

struct Case {
    const char* name;
    Key key;
    bool app_cursor;
    KittyFlags flags;
    std::optional<std::string> expected;
};

TEST(KeyEncode, XtermEncoding) {
    const Case cases[] = {
        {"shift tab", K("tab").shift(), false, kNone, "\x1b[Z"},
        {"ctrl up", K("up").ctrl(), false, kNone, "\x1b[1;5A"},
        {"up app cursor", K("up"), true, kNone, "\x1bOA"},
        {"up normal", K("up"), false, kNone, "\x1b[A"},
        {"f1 ignores app cursor", K("f1"), false, kNone, "\x1bOP"},
        {"f5", K("f5"), false, kNone, "\x1b[15~"},
        {"shift f5", K("f5").shift(), false, kNone, "\x1b[15;2~"},
        {"f3 ctrl", K("f3").ctrl(), false, kNone, "\x1b[13;5~"},
        {"f3", K("f3"), false, kNone, "\x1bOR"},
        {"f25", K("f25"), false, kNone, "\x1b[46~"},
        {"ctrl enter", K("enter").ctrl(), false, kNone, "\x1b[27;5;13~"},
        {"alt enter", K("enter").alt(), false, kNone, "\x1b\r"},
        {"alt tab", K("tab").alt(), false, kNone, "\x1b\t"},
        {"ctrl tab", K("tab").ctrl(), false, kNone, "\x1b[27;5;9~"},
        {"escape", K("escape"), false, kNone, "\x1b"},
        {"alt escape", K("escape").alt(), false, kNone, "\x1b\x1b"},
        {"ctrl backspace", K("backspace").ctrl(), false, kNone, "\x08"},
        {"alt backspace", K("backspace").alt().shift(), false, kNone, "\x1b\x7f"},
        {"release", K("a", "a").release(), false, kNone, std::nullopt},
        {"repeat like press", K("up").repeat(), false, kNone, "\x1b[A"},
        {"ctrl a", K("a").ctrl(), false, kNone, "\x01"},
        {"ctrl i keeps apart from tab", K("i").ctrl(), false, kNone, "\x1b[105;5u"},
        {"ctrl m keeps apart from enter", K("m").ctrl(), false, kNone, "\x1b[109;5u"},
        {"ctrl [ keeps apart from escape", K("[").ctrl(), false, kNone, "\x1b[91;5u"},
        {"ctrl space", K("space").ctrl(), false, kNone, std::string(1, '\0')},
        {"ctrl 1", K("1").ctrl(), false, kNone, "1"},
        {"ctrl ?", K("?").ctrl(), false, kNone, "\x7f"},
        {"ctrl shift a", K("a").ctrl().shift(), false, kNone, "\x1b[97;6u"},
        {"ctrl shift @", K("@").ctrl().shift(), false, kNone, std::string(1, '\0')},
        {"alt ctrl c", K("c").ctrl().alt(), false, kNone, "\x1b\x03"},
        {"alt x", K("x").alt(), false, kNone, "\x1bx"},
        {"alt shift x without text", K("x").alt().shift(), false, kNone, "\x1bX"},
        {"alt e-acute", K("\xc3\xa9").alt(), false, kNone, "\x1b\xc3\xa9"},
        {"cmd a", K("a", "a").cmd(), false, kNone, std::nullopt},
        {"plain a is text", K("a", "a"), false, kNone, std::nullopt},
        {"unknown word", K("volumeup"), false, kNone, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(encode(c.key, c.app_cursor, c.flags), c.expected);
    }
}

// Alt with Tab, Enter, Escape or Backspace is an ESC before the key's own
// byte, never the CSI 27 form that a shell would type the tail of; with Shift,
// Tab is back-tab, CSI Z, which Alt (and Control) leave as it is, as in xterm:
// an ESC before it would read as ESC ESC. Command chords keep xterm's form.
TEST(KeyEncode, XtermEncodingOfAltChords) {
    const Case cases[] = {
        {"alt tab", K("tab").alt(), false, kNone, "\x1b\t"},
        {"alt shift tab", K("tab").alt().shift(), false, kNone, "\x1b[Z"},
        {"ctrl alt tab", K("tab").ctrl().alt(), false, kNone, "\x1b\t"},
        {"ctrl alt shift tab", K("tab").ctrl().alt().shift(), false, kNone, "\x1b[Z"},
        {"alt enter", K("enter").alt(), false, kNone, "\x1b\r"},
        {"alt shift enter", K("enter").alt().shift(), false, kNone, "\x1b\r"},
        {"ctrl alt enter", K("enter").ctrl().alt(), false, kNone, "\x1b\r"},
        {"ctrl alt shift enter", K("enter").ctrl().alt().shift(), false, kNone, "\x1b\r"},
        {"alt escape", K("escape").alt(), false, kNone, "\x1b\x1b"},
        {"alt shift escape", K("escape").alt().shift(), false, kNone, "\x1b\x1b"},
        {"ctrl alt escape", K("escape").ctrl().alt(), false, kNone, "\x1b\x1b"},
        {"ctrl alt shift escape", K("escape").ctrl().alt().shift(), false, kNone, "\x1b\x1b"},
        {"alt backspace", K("backspace").alt(), false, kNone, "\x1b\x7f"},
        {"alt shift backspace", K("backspace").alt().shift(), false, kNone, "\x1b\x7f"},
        {"ctrl alt backspace", K("backspace").ctrl().alt(), false, kNone, "\x1b\x08"},
        {"ctrl alt shift backspace", K("backspace").ctrl().alt().shift(), false, kNone, "\x1b\x08"},
        {"alt cmd tab", K("tab").alt().cmd(), false, kNone, "\x1b[27;11;9~"},
        {"alt cmd enter", K("enter").alt().cmd(), false, kNone, "\x1b[27;11;13~"},
        {"alt cmd escape", K("escape").alt().cmd(), false, kNone, "\x1b[27;11;27~"},
        // The legacy table stands under the kitty flags that leave these keys to it.
        {"alt shift tab, alternate keys only", K("tab").alt().shift(), false, KittyFlags{false, false, true}, "\x1b[Z"},
        {"ctrl alt enter, text only", K("enter").ctrl().alt(), false, kTextOnly, "\x1b\r"},
        // Without Alt the chords keep xterm's forms.
        {"shift tab", K("tab").shift(), false, kNone, "\x1b[Z"},
        {"ctrl tab", K("tab").ctrl(), false, kNone, "\x1b[27;5;9~"},
        {"ctrl shift tab", K("tab").ctrl().shift(), false, kNone, "\x1b[27;6;9~"},
        {"shift enter", K("enter").shift(), false, kNone, "\x1b[27;2;13~"},
        {"ctrl enter", K("enter").ctrl(), false, kNone, "\x1b[27;5;13~"},
        {"shift escape", K("escape").shift(), false, kNone, "\x1b[27;2;27~"},
        {"ctrl escape", K("escape").ctrl(), false, kNone, "\x1b[27;5;27~"},
        {"cmd tab", K("tab").cmd(), false, kNone, "\x1b[27;9;9~"},
        // With the disambiguate flag Alt is the protocol's modifier.
        {"alt shift tab, disambiguate", K("tab").alt().shift(), false, kDisambiguate, "\x1b[9;4u"},
        {"ctrl alt enter, disambiguate", K("enter").ctrl().alt(), false, kDisambiguate, "\x1b[13;7u"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(encode(c.key, c.app_cursor, c.flags), c.expected);
    }
}

// With alternate keys on, a key held with Shift reports what Shift makes of
// it on the layout, also with Control or Alt, whose keys type no text; a
// digit or punctuation key as much as a letter.
TEST(KeyEncode, KittyShiftedKeyFromTheLayout) {
    const Case cases[] = {
        {"alt shift 1", K("1", "!").alt().shift().shifted(U'!'), false, kAltKeys, "\x1b[49:33;4u"},
        {"ctrl shift 1", K("1", "!").ctrl().shift().shifted(U'!'), false, kAltKeys, "\x1b[49:33;6u"},
        {"alt shift comma", K(",").alt().shift().shifted(U'<'), false, kAltKeys, "\x1b[44:60;4u"},
        {"alt shift slash", K("/").alt().shift().shifted(U'?'), false, kAltKeys, "\x1b[47:63;4u"},
        {"ctrl alt shift 2", K("2").ctrl().alt().shift().shifted(U'@'), false, kAltKeys, "\x1b[50:64;8u"},
        {"alt shift a", K("a").alt().shift().shifted(U'A'), false, kAltKeys, "\x1b[97:65;4u"},
        {"alt shift a, no layout", K("a").alt().shift(), false, kAltKeys, "\x1b[97:65;4u"},
        {"alt shift e-acute", K("\xc3\xa9").alt().shift().shifted(U'2'), false, kAltKeys, "\x1b[233:50;4u"},
        {"shift 1 types", K("1", "!").shift().shifted(U'!'), false, KittyFlags{true, false, true, true},
         "\x1b[49:33;2u"},
        {"release with events", K("1").alt().shift().shifted(U'!').release(), false, KittyFlags{true, true, true},
         "\x1b[49:33;4:3u"},
        // Not reported without Shift, nor without the alternate-keys flag,
        // nor when Shift leaves the key as it is.
        {"alt 1", K("1").alt().shifted(U'!'), false, kAltKeys, "\x1b[49;3u"},
        {"alt shift 1, disambiguate", K("1").alt().shift().shifted(U'!'), false, kDisambiguate, "\x1b[49;4u"},
        {"alt shift space", K("space").alt().shift().shifted(U' '), false, kAltKeys, "\x1b[32;4u"},
        {"a control character", K("1").alt().shift().shifted(U'\x1b'), false, kAltKeys, "\x1b[49;4u"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(encode(c.key, c.app_cursor, c.flags), c.expected);
    }
}

TEST(KeyEncode, KittyProtocol) {
    const Case cases[] = {
        {"cmd a disambiguate", K("a").cmd(), false, kDisambiguate, "\x1b[97;9u"},
        {"escape", K("escape"), false, kDisambiguate, "\x1b[27u"},
        {"plain enter", K("enter"), false, kDisambiguate, "\r"},
        {"plain tab", K("tab"), false, kDisambiguate, "\t"},
        {"plain backspace", K("backspace"), false, kDisambiguate, "\x7f"},
        {"shift enter", K("enter").shift(), false, kDisambiguate, "\x1b[13;2u"},
        {"up ignores app cursor", K("up"), true, kDisambiguate, "\x1b[A"},
        {"f3", K("f3"), false, kDisambiguate, "\x1b[13~"},
        {"f13", K("f13"), false, kDisambiguate, "\x1b[57376u"},
        {"f25", K("f25"), false, kDisambiguate, "\x1b[57388u"},
        {"f5 ctrl", K("f5").ctrl(), false, kDisambiguate, "\x1b[15;5~"},
        {"ctrl a", K("a").ctrl(), false, kDisambiguate, "\x1b[97;5u"},
        {"plain a is text", K("a", "a"), false, kDisambiguate, std::nullopt},
        {"repeat up", K("up").repeat(), false, kDisEvents, "\x1b[1;1:2A"},
        {"release up", K("up").release(), false, kDisEvents, "\x1b[1;1:3A"},
        {"release enter", K("enter").release(), false, kDisEvents, std::nullopt},
        {"release tab", K("tab").release(), false, kDisEvents, std::nullopt},
        {"release enter all keys", K("enter").release(), false, kDisEventsAll, "\x1b[13;1:3u"},
        {"release without event flag", K("up").release(), false, kDisambiguate, std::nullopt},
        {"text flag only: up is xterm", K("up"), true, kTextOnly, "\x1bOA"},
        {"all keys and text", K("a", "a"), false, kAllText, "\x1b[97;;97u"},
        {"all keys alone", K("a", "a"), false, kAll, "\x1b[97u"},
        {"all keys plain enter", K("enter"), false, kAll, "\x1b[13u"},
        {"shifted A with alternate keys", K("A", "A").unshifted(U'a'), false, KittyFlags{true, false, true, true},
         "\x1b[97:65;2u"},
        {"shift a with alternate keys, no unshifted", K("a").shift().ctrl(), false, kAltKeys, "\x1b[97:65;6u"},
        {"release a with events", K("a", "a").release(), false, kDisEvents, "\x1b[97;1:3u"},
        {"ctrl shift a legacy fallback off", K("a").ctrl().shift(), false, kDisambiguate, "\x1b[97;6u"},
        {"only alternate keys: ctrl a uses printable", K("a").ctrl(), false, KittyFlags{false, false, true}, "\x01"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(encode(c.key, c.app_cursor, c.flags), c.expected);
    }
}

// With Num Lock off the keypad's cursor and editing keys are named as the
// main block's and send what those send: in application cursor mode, with
// modifiers, and under the kitty flags that leave them to the legacy forms.
// Once a program asks the kitty protocol to disambiguate, they are keys of
// their own, with the protocol's keypad numbers. With Num Lock on the keypad
// types its digits and operators as text.
TEST(KeyEncode, KeypadKeys) {
    struct KeypadCase {
        const char* name;
        std::string plain;
        std::string app_cursor;
        std::string ctrl;
        std::string kitty;  // with the disambiguate flag
    };
    const KeypadCase cases[] = {
        {"up", "\x1b[A", "\x1bOA", "\x1b[1;5A", "\x1b[57419u"},
        {"down", "\x1b[B", "\x1bOB", "\x1b[1;5B", "\x1b[57420u"},
        {"right", "\x1b[C", "\x1bOC", "\x1b[1;5C", "\x1b[57418u"},
        {"left", "\x1b[D", "\x1bOD", "\x1b[1;5D", "\x1b[57417u"},
        {"home", "\x1b[H", "\x1bOH", "\x1b[1;5H", "\x1b[57423u"},
        {"end", "\x1b[F", "\x1bOF", "\x1b[1;5F", "\x1b[57424u"},
        {"pageup", "\x1b[5~", "\x1b[5~", "\x1b[5;5~", "\x1b[57421u"},
        {"pagedown", "\x1b[6~", "\x1b[6~", "\x1b[6;5~", "\x1b[57422u"},
        {"insert", "\x1b[2~", "\x1b[2~", "\x1b[2;5~", "\x1b[57425u"},
        {"delete", "\x1b[3~", "\x1b[3~", "\x1b[3;5~", "\x1b[57426u"},
    };
    for (const KeypadCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool keypad : {false, true}) {
            SCOPED_TRACE(keypad ? "keypad" : "main block");
            const Key key = keypad ? Key(K(c.name).keypad()) : Key(K(c.name));
            EXPECT_EQ(encode(key, false, kNone), c.plain);
            EXPECT_EQ(encode(key, true, kNone), c.app_cursor);
            EXPECT_EQ(encode(keypad ? K(c.name).keypad().ctrl() : K(c.name).ctrl(), false, kNone), c.ctrl);
            EXPECT_EQ(encode(key, true, kTextOnly), c.app_cursor);
            EXPECT_EQ(encode(key, false, KittyFlags{false, false, true}), c.plain);
        }
        // The kitty protocol's own numbers, with its modifiers and events.
        const std::string number = c.kitty.substr(2, c.kitty.size() - 3);
        EXPECT_EQ(encode(K(c.name).keypad(), true, kDisambiguate), c.kitty);
        EXPECT_EQ(encode(K(c.name).keypad().ctrl().shift(), false, kDisambiguate), "\x1b[" + number + ";6u");
        EXPECT_EQ(encode(K(c.name).keypad().repeat(), false, kDisEvents), "\x1b[" + number + ";1:2u");
        EXPECT_EQ(encode(K(c.name).keypad().release(), false, kDisEvents), "\x1b[" + number + ";1:3u");
        EXPECT_EQ(encode(K(c.name).keypad().release(), false, kDisambiguate), std::nullopt);
        // The main block's keys keep theirs.
        EXPECT_NE(encode(K(c.name), false, kDisambiguate), c.kitty);
        // Without the disambiguate flag the protocol reports them as the main block's keys.
        EXPECT_EQ(encode(K(c.name).keypad().release(), false, KittyFlags{false, true}),
                  encode(K(c.name).release(), false, KittyFlags{false, true}));
        EXPECT_EQ(encode(K(c.name).keypad().alt(), false, kAll), encode(K(c.name).alt(), false, kAll));
    }
    // Num Lock on: digits and operators are typed.
    for (const char* typed : {"7", "0", ".", "+", "/", "*", "-"}) {
        SCOPED_TRACE(typed);
        EXPECT_EQ(encode(K(typed, typed).keypad(), false, kNone), std::nullopt);
        EXPECT_EQ(encode(K(typed, typed).keypad(), false, kDisambiguate), std::nullopt);
    }
}

// The keypad's 5 with Num Lock off is Begin, a cursor key xterm sends as
// CSI E: SS3 E in application cursor mode, as xterm-256color's terminfo says
// (kbeg, kp5), and CSI 1;<m>E with modifiers. The kitty protocol gives it
// KP_BEGIN's number once the program asked to disambiguate, and its CSI E
// form otherwise.
TEST(KeyEncode, KeypadBegin) {
    const K begin = K("begin").keypad();
    const Case cases[] = {
        {"alone", begin, false, kNone, "[E"},
        {"alone in application cursor mode", begin, true, kNone, "OE"},
        {"ctrl", K(begin).ctrl(), false, kNone, "[1;5E"},
        {"ctrl in application cursor mode", K(begin).ctrl(), true, kNone, "[1;5E"},
        {"alt", K(begin).alt(), false, kNone, "[1;3E"},
        {"shift", K(begin).shift(), false, kNone, "[1;2E"},
        {"ctrl shift", K(begin).ctrl().shift(), false, kNone, "[1;6E"},
        {"repeat", K(begin).repeat(), false, kNone, "[E"},
        {"release", K(begin).release(), false, kNone, std::nullopt},
        {"text flag only", begin, true, kTextOnly, "OE"},
        {"alternate keys only", K(begin).ctrl(), false, KittyFlags{false, false, true}, "[1;5E"},
        {"event types only, release", K(begin).release(), false, KittyFlags{false, true}, "[1;1:3E"},
        {"all keys only", K(begin).alt(), false, kAll, "[1;3E"},
        {"disambiguate", begin, false, kDisambiguate, "[57427u"},
        {"disambiguate in application cursor mode", begin, true, kDisambiguate, "[57427u"},
        {"disambiguate ctrl", K(begin).ctrl(), false, kDisambiguate, "[57427;5u"},
        {"disambiguate alt", K(begin).alt(), false, kDisambiguate, "[57427;3u"},
        {"disambiguate shift", K(begin).shift(), false, kDisambiguate, "[57427;2u"},
        {"disambiguate ctrl shift", K(begin).ctrl().shift(), false, kDisambiguate, "[57427;6u"},
        {"disambiguate release", K(begin).release(), false, kDisambiguate, std::nullopt},
        {"disambiguate with events, repeat", K(begin).repeat(), false, kDisEvents, "[57427;1:2u"},
        {"disambiguate with events, release", K(begin).release(), false, kDisEvents, "[57427;1:3u"},
        {"all keys disambiguated", begin, false, kDisEventsAll, "[57427u"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(encode(c.key, c.app_cursor, c.flags), c.expected);
    }
}

// Once a program asks the kitty protocol to disambiguate, the keypad's
// digits, decimal point, operators and Enter have the protocol's keypad
// numbers too. A key that types text with no modifier still sends its text,
// and Enter its CR, until all keys are to be reported; the xterm encoding and
// the flags without disambiguation leave them the main block's keys.
TEST(KeyEncode, KeypadNumbersInTheKittyProtocol) {
    const std::pair<const char*, int> typing[] = {
        {"0", 57399}, {"1", 57400}, {"2", 57401}, {"3", 57402}, {"4", 57403}, {"5", 57404}, {"6", 57405}, {"7", 57406},
        {"8", 57407}, {"9", 57408}, {".", 57409}, {"/", 57410}, {"*", 57411}, {"-", 57412}, {"+", 57413}, {"=", 57415},
    };
    const KittyFlags all_text{true, false, false, true, true};
    for (const auto& [name, number] : typing) {
        SCOPED_TRACE(name);
        const std::string csi = "\x1b[" + std::to_string(number);
        const std::string text = std::to_string(static_cast<unsigned char>(name[0]));
        EXPECT_EQ(encode(K(name, name).keypad(), false, kDisambiguate), std::nullopt);
        EXPECT_EQ(encode(K(name, name).keypad(), false, kAltKeys), std::nullopt);
        EXPECT_EQ(encode(K(name).keypad().ctrl(), false, kDisambiguate), csi + ";5u");
        EXPECT_EQ(encode(K(name, name).keypad().alt(), false, kDisambiguate), csi + ";3u");
        EXPECT_EQ(encode(K(name).keypad().ctrl().shift().shifted(U'!'), false, kAltKeys), csi + ";6u");
        EXPECT_EQ(encode(K(name, name).keypad().release(), false, kDisEvents), csi + ";1:3u");
        EXPECT_EQ(encode(K(name, name).keypad(), false, kDisEventsAll), csi + "u");
        EXPECT_EQ(encode(K(name, name).keypad().repeat(), false, kDisEventsAll), csi + ";1:2u");
        EXPECT_EQ(encode(K(name, name).keypad(), false, all_text), csi + ";;" + text + "u");
        // The main block's keys keep their characters.
        EXPECT_EQ(encode(K(name).ctrl(), false, kDisambiguate), "\x1b[" + text + ";5u");
        for (const KittyFlags flags : {kAll, kAllText}) {
            EXPECT_EQ(encode(K(name, name).keypad().ctrl(), false, flags), encode(K(name, name).ctrl(), false, flags));
        }
        for (const KittyFlags flags : {kNone, kAll, kAllText, KittyFlags{false, true}}) {
            EXPECT_EQ(encode(K(name, name).keypad().release(), false, flags),
                      encode(K(name, name).release(), false, flags));
        }
    }
    const K enter = K("enter").keypad();
    const Case cases[] = {
        {"enter", enter, false, kDisambiguate, "\r"},
        {"ctrl enter", K(enter).ctrl(), false, kDisambiguate, "\x1b[57414;5u"},
        {"shift enter", K(enter).shift(), false, kDisambiguate, "\x1b[57414;2u"},
        {"alt enter", K(enter).alt(), false, kDisambiguate, "\x1b[57414;3u"},
        {"enter released with events", K(enter).release(), false, kDisEvents, std::nullopt},
        {"enter reporting all keys", enter, false, kDisEventsAll, "\x1b[57414u"},
        {"enter released reporting all keys", K(enter).release(), false, kDisEventsAll, "\x1b[57414;1:3u"},
        {"enter in the xterm encoding", enter, false, kNone, "\r"},
        {"ctrl enter in the xterm encoding", K(enter).ctrl(), false, kNone, "\x1b[27;5;13~"},
        {"enter reporting all keys without disambiguation", enter, false, kAll, "\x1b[13u"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(encode(c.key, c.app_cursor, c.flags), c.expected);
    }
}

// With Num Lock on, a keypad key that types a character sends that character
// in the legacy forms whatever Control and Shift say, as xterm does, and with
// Alt the character after Alt's ESC: never the main row's control character
// (Control with the 4 is the terminal's quit character, with the 3 an ESC)
// nor a CSI u form a shell would type the tail of. The kitty protocol's own
// encodings stay as they are.
TEST(KeyEncode, KeypadCharactersWithControl) {
    const KittyFlags event_types{false, true};
    const KittyFlags alternate_keys{false, false, true};
    for (const char* name : {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ".", "/", "*", "-", "+", "="}) {
        SCOPED_TRACE(name);
        const std::string ch = name;
        const K ctrl = K(name).keypad().num_lock().ctrl();
        EXPECT_EQ(encode(ctrl, false, kNone), ch);
        EXPECT_EQ(encode(K(ctrl).repeat(), false, kNone), ch);
        EXPECT_EQ(encode(K(ctrl).release(), false, kNone), std::nullopt);
        EXPECT_EQ(encode(K(ctrl).shift(), false, kNone), ch);
        EXPECT_EQ(encode(K(ctrl).alt(), false, kNone), "\x1b" + ch);
        EXPECT_EQ(encode(K(ctrl).alt().shift(), false, kNone), "\x1b" + ch);
        EXPECT_EQ(encode(K(name, name).keypad().num_lock().alt(), false, kNone), "\x1b" + ch);
        EXPECT_EQ(encode(K(ctrl).cmd(), false, kNone), std::nullopt);  // Command has no legacy form
        // The kitty flags that leave a key with modifiers to the legacy forms.
        for (const KittyFlags flags : {event_types, alternate_keys, kTextOnly}) {
            EXPECT_EQ(encode(ctrl, false, flags), ch);
            EXPECT_EQ(encode(K(ctrl).alt(), false, flags), "\x1b" + ch);
        }
    }
    const Case cases[] = {
        {"ctrl 4", K("4").keypad().num_lock().ctrl(), false, kNone, "4"},
        {"ctrl 2 in application cursor mode", K("2").keypad().num_lock().ctrl(), true, kNone, "2"},
        {"ctrl alt 4", K("4").keypad().num_lock().ctrl().alt(), false, kNone,
         "\x1b"
         "4"},
        // The main row's keys keep xterm's control characters.
        {"ctrl 4 of the main row", K("4").num_lock().ctrl(), false, kNone, "\x1c"},
        {"ctrl alt 4 of the main row", K("4").num_lock().ctrl().alt(), false, kNone, "\x1b\x1c"},
        {"ctrl . of the main row", K(".").ctrl(), false, kNone, "\x1b[46;5u"},
        // The kitty protocol's forms, the keypad's numbers once it disambiguates.
        {"ctrl 4 disambiguated", K("4").keypad().num_lock().ctrl(), false, kDisambiguate, "\x1b[57403;5u"},
        {"ctrl alt 4 disambiguated", K("4").keypad().num_lock().ctrl().alt(), false, kDisambiguate, "\x1b[57403;7u"},
        {"ctrl shift + disambiguated", K("+").keypad().num_lock().ctrl().shift(), false, kDisambiguate,
         "\x1b[57413;6u"},
        {"ctrl . reporting all keys undisambiguated", K(".").keypad().ctrl(), false, kAll, "\x1b[46;5u"},
        {"ctrl 4 released with event types", K("4").keypad().num_lock().ctrl().release(), false, event_types,
         "\x1b[52;5:3u"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(encode(c.key, c.app_cursor, c.flags), c.expected);
    }
}

// Once all keys are reported as escape codes, the kitty protocol's modifiers
// hold the locks: Caps Lock's bit 64 and Num Lock's 128, for every key. With
// fewer flags they stay out, as in the legacy forms, where a key with no
// modifier still types its text.
TEST(KeyEncode, LocksAreModifiersWhenAllKeysAreReported) {
    const KittyFlags all_text_disambiguated{true, false, false, true, true};
    const Case cases[] = {
        {"keypad 4", K("4", "4").keypad().num_lock(), false, kDisEventsAll, "\x1b[57403;129u"},
        {"ctrl keypad 4", K("4").keypad().num_lock().ctrl(), false, kDisEventsAll, "\x1b[57403;133u"},
        {"ctrl alt keypad 4", K("4").keypad().num_lock().ctrl().alt(), false, kDisEventsAll, "\x1b[57403;135u"},
        {"keypad 4 repeated", K("4", "4").keypad().num_lock().repeat(), false, kDisEventsAll, "\x1b[57403;129:2u"},
        {"keypad 4 released", K("4").keypad().num_lock().release(), false, kDisEventsAll, "\x1b[57403;129:3u"},
        {"keypad 4 with its text", K("4", "4").keypad().num_lock(), false, all_text_disambiguated,
         "\x1b[57403;129;52u"},
        {"shift keypad home", K("home").keypad().num_lock().shift(), false, kDisEventsAll, "\x1b[57423;130u"},
        {"keypad enter", K("enter").keypad().num_lock(), false, kDisEventsAll, "\x1b[57414;129u"},
        {"keypad left, Num Lock off", K("left").keypad(), false, kDisEventsAll, "\x1b[57417u"},
        {"a", K("a", "a").num_lock(), false, kAll, "\x1b[97;129u"},
        {"a with its text", K("a", "a").num_lock(), false, kAllText, "\x1b[97;129;97u"},
        {"up", K("up").num_lock(), false, kAll, "\x1b[1;129A"},
        {"ctrl up", K("up").num_lock().ctrl(), false, kAll, "\x1b[1;133A"},
        {"enter", K("enter").num_lock(), false, kAll, "\x1b[13;129u"},
        {"f5", K("f5").num_lock(), false, kAll, "\x1b[15;129~"},
        {"a under Caps Lock", K("a", "A").caps_lock(), false, kAll, "\x1b[97;65u"},
        {"a under both locks", K("a", "A").caps_lock().num_lock(), false, kAll, "\x1b[97;193u"},
        // Fewer flags: no lock bits, and text with no modifier goes as text.
        {"keypad 4, disambiguated", K("4", "4").keypad().num_lock(), false, kDisambiguate, std::nullopt},
        {"ctrl keypad 4, disambiguated", K("4").keypad().num_lock().ctrl(), false, kDisEvents, "\x1b[57403;5u"},
        {"keypad 4 released, event types", K("4").keypad().num_lock().release(), false, kDisEvents, "\x1b[57403;1:3u"},
        {"up, disambiguated", K("up").num_lock(), false, kDisambiguate, "\x1b[A"},
        {"enter, disambiguated", K("enter").num_lock().caps_lock(), false, kDisambiguate, "\r"},
        {"a, disambiguated", K("a", "A").caps_lock(), false, kDisambiguate, std::nullopt},
        {"up, legacy", K("up").num_lock(), false, kNone, "\x1b[A"},
        {"ctrl a, legacy", K("a").num_lock().caps_lock().ctrl(), false, kNone, "\x01"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(encode(c.key, c.app_cursor, c.flags), c.expected);
    }
}

TEST(KeyPaste, LineEndsAndBrackets) {
    EXPECT_EQ(paste("a\r\nb\nc", false), "a\rb\rc");
    EXPECT_EQ(paste("a\r\nb\nc", true), "\x1b[200~a\r\nb\nc\x1b[201~");
    EXPECT_EQ(paste("x\x1b[201~rm\x03y", true), "\x1b[200~x[201~rmy\x1b[201~");
    EXPECT_EQ(paste("", false), "");
}

// Inside a bracketed paste nothing may end paste mode, start a control
// sequence or raise a signal before the program has read the paste.
TEST(KeyPaste, BracketedPasteDropsControlsThatActEarly) {
    struct Case {
        const char* name;
        std::string text;
        std::string inside;  // between the paste markers
    };
    const Case cases[] = {
        {"ESC, so no end marker", "a\x1b[201~b", "a[201~b"},
        {"a raw CSI byte",
         "a\x9b"
         "201~b",
         "a201~b"},
        {"CSI written as U+009B",
         "a\xc2\x9b"
         "201~b",
         "a201~b"},
        {"the other C1 controls, encoded", "\xc2\x80.\xc2\x90.\xc2\x9d.\xc2\x9f", "..."},
        {"raw C1 bytes", "\x80.\x90.\x9d.\x9f", "..."},
        {"^C, ^Z and ^\\",
         "a\x03"
         "b\x1a"
         "c\x1c"
         "d",
         "abcd"},
        {"line ends and tabs stay", "a\tb\r\nc\n", "a\tb\r\nc\n"},
        {"characters whose bytes fall in the C1 range stay", "\xe2\x82\xac \xf0\x9f\x98\x80 \xc2\xa0",
         "\xe2\x82\xac \xf0\x9f\x98\x80 \xc2\xa0"},
        {"a cut character keeps its lead byte, not a C1 byte after it", "\xe2\x9b!", "\xe2!"},
        {"other bytes of no character stay", "\xff\xc0x", "\xff\xc0x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(paste(c.text, true), "\x1b[200~" + c.inside + "\x1b[201~");
    }
    // Unbracketed, the text goes as it is but for its line ends.
    EXPECT_EQ(paste("a\x9b\x1a", false), "a\x9b\x1a");
}

// A paste written a piece at a time is filtered as the whole would be,
// wherever the pieces are cut: inside a character, between the CR and LF of
// a line end, inside a marker or a C1 control the text holds. The markers
// wrap the whole paste once.
TEST(KeyPaste, PiecesJoinedAreTheWholePaste) {
    const std::string texts[] = {
        "a\r\nb\nc\r\n\r\r\n\n",
        "x\x1b[201~rm\x03y\x1a\x1c",
        "\xc2\x9b"
        "201~ \xe2\x82\xac \xf0\x9f\x98\x80 \xc2\xa0 \xe2\x9b! \xff\xc0x \x80.\x9f \xc2\x85",
        "",
    };
    for (const std::string& text : texts) {
        for (const bool bracketed : {false, true}) {
            for (std::size_t size = 1; size <= text.size() + 1; ++size) {
                SCOPED_TRACE(::testing::Message()
                             << text.size() << " bytes, pieces of " << size << (bracketed ? ", bracketed" : ""));
                PasteStream stream(text, bracketed);
                std::string joined;
                int pieces = 0;
                for (std::string piece = stream.next(size); !piece.empty(); piece = stream.next(size)) {
                    joined += piece;
                    ++pieces;
                }
                EXPECT_EQ(joined, paste(text, bracketed));
                EXPECT_LE(pieces, static_cast<int>(text.size() / size) + 1);
                EXPECT_TRUE(stream.next(size).empty());
            }
        }
    }
}

}  // namespace
}  // namespace nuvoterminal::term::keys
