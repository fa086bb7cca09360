// Keys and text into a session, seen from the program's side: the tty echoes
// what arrives (`cat` in cooked mode shows ESC as "^["; `cat -vT` in raw mode
// shows every control byte, tab and CR included), so the screen shows exactly
// the bytes the view wrote.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "components/forms/text/actions.h"
#include "components/forms/text/later_clipboard.h"
#include "components/forms/text/text_input.h"
#include "core/term/view/view_fixture.h"
#include "src/services/notices.h"
#include "src/term/stream/notices.h"
#include "src/term/view/keys.h"
#include "src/term/view/paste.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "ui/app/paste.h"
#include "ui/base/clipboard.h"

namespace nuvoterminal::testing {
namespace {

using Input = ViewTest;

// Alt types nothing of its own on Linux: Alt+F sends ESC f (the tty echoes
// the ESC as "^[") with any Alt key, whatever the setting made for macOS's
// Option says, though the platform sends the key's text "f" along.
TEST_F(Input, AltSendsEscapeWhateverOptionAsAltSays) {
    struct Case {
        settings::OptionAsAlt setting;
        ui::AltKeys held;
    };
    const Case cases[] = {
        {settings::OptionAsAlt::Both, {.left = true}},  {settings::OptionAsAlt::Left, {.left = true}},
        {settings::OptionAsAlt::Left, {.right = true}}, {settings::OptionAsAlt::Right, {.left = true}},
        {settings::OptionAsAlt::Off, {.left = true}},   {settings::OptionAsAlt::Off, {.right = true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("{} held {}", settings::json_word(c.setting), c.held.left ? "left" : "right"));
        set([&](settings::Settings& s) { s.option_as_alt = c.setting; });
        // The tty echoes in cooked mode whenever the keys arrive; cat prints nothing before a newline.
        auto view = session("exec cat");
        pw->simulate_input(key("[", "["));
        pw->simulate_input(key("f", "f", ui::Modifiers{.alt = true}, c.held));
        pw->simulate_input(key("]", "]"));
        EXPECT_TRUE(shows(view, "[^[f]")) << d.screen(view);
    }
}

TEST_F(Input, CompositionWritesNothingUntilItIsCommitted) {
    auto view = session("exec cat");
    pw->simulate_composition("ka");
    d.run_until([] { return true; });
    pw->simulate_text_input("");
    pw->simulate_composition("か");
    pw->simulate_text_input("か|");
    EXPECT_TRUE(shows(view, "か|"));
    EXPECT_EQ(d.screen(view).find("ka"), std::string::npos);
}

// A key's bytes change nothing on screen by themselves; a frame drawn for them
// would come before the echo and hold the echo back by a frame's gap.
TEST_F(Input, AKeyAsksForAFrameOnlyWhenItChangesTheScreen) {
    auto view = session(
        "stty -echo; i=0; while [ $i -lt 60 ]; do echo line $i; i=$((i+1)); done; "
        "printf ready; exec cat >/dev/null");
    ASSERT_TRUE(shows(view, "ready"));
    settle();
    pw->simulate_input(key("a", "a"));
    pw->simulate_text_input("b");
    d.test_app().run_until_parked();
    EXPECT_FALSE(window->needs_draw());
    // Scrolled back, a key brings the live screen back, and that is drawn.
    {
        auto term = d.term(view)->lock();
        term->scroll_display(vt::Scroll::delta(10));
    }
    pw->simulate_input(key("c", "c"));
    d.test_app().run_until_parked();
    EXPECT_TRUE(window->needs_draw());
    EXPECT_EQ(d.term(view)->lock()->display_offset(), 0u);
}

TEST_F(Input, PasteIsBracketedWhenTheProgramAskedForIt) {
    auto view = session("printf '\\033[?2004h'; exec cat");
    d.run_until([&] {
        auto term = d.term(view)->lock();
        return term->mode().has(vt::Mode::BracketedPaste);
    });
    d.platform().write_to_clipboard("hi\nthere");
    pw->simulate_input(key("v", "v", cmd()));
    EXPECT_TRUE(shows(view, "^[[200~hi")) << d.screen(view);
    EXPECT_TRUE(shows(view, "there^[[201~")) << d.screen(view);
}

TEST_F(Input, LogsCountTypedBytesButNeverHoldThem) {
    test_support::LogCapture log{"nuvoterminal=trace"};
    auto view = session("exec cat");
    for (char c : std::string("hunter2")) pw->simulate_input(key(std::string(1, c), std::string(1, c)));
    pw->simulate_composition("secret");
    pw->simulate_text_input("typedtext");
    ASSERT_TRUE(shows(view, "hunter2typedtext"));
    bool counted = false;
    for (const auto& line : log.lines()) {
        EXPECT_EQ(line.message.find("hunter"), std::string::npos) << line.message;
        EXPECT_EQ(line.message.find("secret"), std::string::npos) << line.message;
        EXPECT_EQ(line.message.find("typedtext"), std::string::npos) << line.message;
        if (line.message.find("typed 9 bytes") != std::string::npos) counted = true;
    }
    EXPECT_TRUE(counted);
}

// Every key goes through the window's key bindings before the view sees it:
// tab, shift-tab, f6 and shift-f6 are masked in "Terminal" so that they reach
// the program instead of moving focus; Alt is Alt whatever the setting says,
// with or without the key's own text, since Alt types nothing on Linux; AltGr,
// which the platform gives without Alt, types.
TEST_F(Input, KeysReachTheProgramThroughTheBindings) {
    struct Case {
        const char* name;
        settings::OptionAsAlt setting;
        ui::KeyDownEvent event;
        const char* shown;  // as `cat -vT` shows the bytes
    };
    const ui::Modifiers alt{.alt = true};
    const ui::Modifiers shift{.shift = true};
    const Case cases[] = {
        {"tab", settings::OptionAsAlt::Off, key("tab"), "^I"},
        {"shift-tab", settings::OptionAsAlt::Off, key("tab", std::nullopt, shift), "^[[Z"},
        {"f6", settings::OptionAsAlt::Off, key("f6"), "^[[17~"},
        {"shift-f6", settings::OptionAsAlt::Off, key("f6", std::nullopt, shift), "^[[17;2~"},
        {"enter", settings::OptionAsAlt::Off, key("enter"), "^M"},
        {"up", settings::OptionAsAlt::Off, key("up"), "^[[A"},
        {"ctrl-c", settings::OptionAsAlt::Off, key("c", std::nullopt, ui::Modifiers{.control = true}), "^C"},
        {"alt-f without text, setting off", settings::OptionAsAlt::Off, key("f", std::nullopt, alt, {.left = true}),
         "^[f"},
        {"alt-left, setting off", settings::OptionAsAlt::Off, key("left", std::nullopt, alt, {.left = true}),
         "^[[1;3D"},
        {"alt-f typing f, setting off", settings::OptionAsAlt::Off, key("f", "f", alt, {.left = true}), "^[f"},
        {"alt-f typing f, setting both", settings::OptionAsAlt::Both, key("f", "f", alt, {.right = true}), "^[f"},
        {"right alt typing f, setting left", settings::OptionAsAlt::Left, key("f", "f", alt, {.right = true}), "^[f"},
        {"alt-shift-b typing B, setting off", settings::OptionAsAlt::Off,
         key("b", "B", ui::Modifiers{.alt = true, .shift = true}, {.left = true}), "^[B"},
        {"altgr typing, setting off", settings::OptionAsAlt::Off, key("e", "\xc3\xa9"), "M-CM-)"},
    };
    // Keys go only once the tty is raw, so nothing is echoed or held for a line.
    auto view = session("stty raw -echo; printf 'raw:'; exec cat -vT");
    ASSERT_TRUE(shows(view, "raw:"));
    char marker = 'a';
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        set([&](settings::Settings& s) { s.option_as_alt = c.setting; });
        const std::string open(1, marker);
        pw->simulate_input(key(open, open));
        pw->simulate_input(c.event);
        pw->simulate_input(key("/", "/"));
        EXPECT_TRUE(shows(view, open + c.shown + "/")) << d.screen(view);
        ++marker;
    }
}

// Super (cmd) with a character key types nothing into the program, whether a
// binding takes the key (cmd-c copies), a binding has no effect yet (cmd-= and
// the other font size keys) or nothing is bound (cmd-x). Under the kitty flags
// an unbound one reaches the program as its CSI u form.
TEST_F(Input, CommandWithACharacterKeyTypesNothing) {
    struct Case {
        const char* name;
        const char* key;
        const char* shown_plain;  // as `cat -vT` shows the bytes, between two markers
        const char* shown_kitty;  // with the disambiguate flag; none: not checked
    };
    const Case cases[] = {
        {"unbound", "x", "", "^[[120;9u"},
        {"bound, handled", "c", "", ""},
        {"bound without effect: bigger", "=", "", nullptr},
        {"bound without effect: smaller", "-", "", nullptr},
        {"bound without effect: reset", "0", "", nullptr},
    };
    for (bool kitty : {false, true}) {
        SCOPED_TRACE(kitty ? "kitty flags" : "xterm encoding");
        const std::string flags = kitty ? "printf '\\033[>1u'; " : "";
        auto view = session("stty raw -echo; " + flags + "printf 'raw:'; exec cat -vT");
        ASSERT_TRUE(shows(view, "raw:"));
        ASSERT_TRUE(d.run_until([&] { return d.term(view)->lock()->kitty_flags() == (kitty ? 1 : 0); }));
        char marker = 'a';
        for (const auto& c : cases) {
            const char* shown = kitty ? c.shown_kitty : c.shown_plain;
            if (!shown) continue;
            SCOPED_TRACE(c.name);
            const std::string open(1, marker++);
            pw->simulate_input(key(open, open));
            pw->simulate_input(key(c.key, c.key, cmd()));
            pw->simulate_input(key("/", "/"));
            EXPECT_TRUE(shows(view, open + shown + "/")) << d.screen(view);
        }
    }
}

// A program in the kitty protocol's all-keys mode gets every letter as an escape
// sequence, so every typed letter passes through the key log: it names the key
// as a character and counts bytes, never the letter.
TEST_F(Input, KeyLogsNameNoTypedCharacter) {
    auto view = session("printf '\\033[>8u'; exec cat");
    ASSERT_TRUE(d.run_until([&] {
        auto term = d.term(view)->lock();
        return term->kitty_flags() == 8;
    }));
    test_support::LogCapture log{"nuvoterminal=trace"};
    for (char c : std::string("hunter2")) pw->simulate_input(key(std::string(1, c), std::string(1, c)));
    pw->simulate_input(key("enter"));
    ASSERT_TRUE(shows(view, "^[[104u")) << d.screen(view);
    const std::regex sends(R"(terminal \d+: (.*) sends (\d+) bytes)");
    std::vector<std::string> named;
    for (const auto& line : log.lines()) {
        std::smatch m;
        if (std::regex_match(line.message, m, sends)) named.push_back(m[1]);
    }
    const std::vector<std::string> expected = {"char", "char", "char", "char", "char", "char", "char", "enter"};
    EXPECT_EQ(named, expected);
}

TEST_F(Input, SelectAllCopyAndPasteThroughTheirKeys) {
    test_support::LogCapture log("nuvoterminal=debug");
    auto empty = session("exec cat");
    settle();
    pw->simulate_input(key("a", "a", cmd()));
    settle();
    EXPECT_TRUE(
        log.has(ui::log::Level::Debug, fmt::format("terminal {}: nothing to select", empty.read(d.app()).pid())));
    {
        auto term = d.term(empty)->lock();
        EXPECT_FALSE(term->selection());
    }

    set([](settings::Settings& s) { s.copy_on_select = true; });
    auto view = session("printf '  hello\\nworld  \\n'; exec cat");
    ASSERT_TRUE(shows(view, "world"));
    pw->simulate_input(key("a", "a", cmd()));
    settle();
    EXPECT_EQ(d.platform().read_from_clipboard(), std::optional<std::string>("hello\nworld"));
    EXPECT_TRUE(log.has(ui::log::Level::Debug,
                        fmt::format("terminal {}: all 11 characters selected", view.read(d.app()).pid())));

    d.platform().write_to_clipboard("");
    pw->simulate_input(key("c", "c", cmd()));
    settle();
    EXPECT_EQ(d.platform().read_from_clipboard(), std::optional<std::string>("hello\nworld"));

    // Pasting writes to the program, returns to the live screen and ends the selection.
    d.platform().write_to_clipboard("pasted");
    pw->simulate_input(key("v", "v", cmd()));
    EXPECT_TRUE(shows(view, "pasted"));
    auto term = d.term(view)->lock();
    EXPECT_FALSE(term->selection());
}

// Ctrl+Shift+C and Ctrl+Shift+V copy and paste as on every Linux terminal:
// neither reaches the program as a key (`cat -vT` would show its bytes).
TEST_F(Input, CtrlShiftCAndVCopyAndPasteAndSendNoKey) {
    const ui::Modifiers ctrl_shift{.control = true, .shift = true};
    auto view = session("printf 'one two\\n'; stty raw -echo; printf 'raw:'; exec cat -vT");
    ASSERT_TRUE(shows(view, "raw:"));
    d.platform().write_to_clipboard("");
    pw->simulate_input(key("a", "a", cmd()));
    settle();
    pw->simulate_input(key("c", "C", ctrl_shift));
    settle();
    EXPECT_EQ(d.platform().read_from_clipboard(), std::optional<std::string>("one two\nraw:"));
    pw->simulate_input(key("]", "]"));
    EXPECT_TRUE(shows(view, "raw:]")) << d.screen(view);

    d.platform().write_to_clipboard("pasted");
    pw->simulate_input(key("<", "<"));
    pw->simulate_input(key("v", "V", ctrl_shift));
    pw->simulate_input(key(">", ">"));
    EXPECT_TRUE(shows(view, "<pasted>")) << d.screen(view);
}

TEST_F(Input, CtrlShiftVPastesIntoBash) {
    if (::access("/bin/bash", X_OK) != 0) GTEST_SKIP() << "bash is not installed here";
    auto view = session("PS1='ready> ' exec /bin/bash --norc --noprofile -i");
    d.platform().write_to_clipboard("echo pasted-$((6*7))");
    ASSERT_TRUE(shows(view, "ready>")) << d.screen(view);
    pw->simulate_input(key("v", "V", ui::Modifiers{.control = true, .shift = true}));
    pw->simulate_input(key("enter"));
    EXPECT_TRUE(shows(view, "pasted-42")) << d.screen(view);
}

// Text of `size` bytes as people paste it, with what a paste filters or
// changes (an end marker, a CSI written as U+009B, ^C, a CR LF line end, a
// character of several bytes) laid across every place the text is cut into
// pieces, each time a byte further on.
std::string long_paste(std::size_t size) {
    std::string text;
    text.reserve(size);
    for (std::size_t i = 0; text.size() < size; ++i) text += (i % 12 == 11) ? "line\n" : "größe → ";
    text.resize(size);
    const std::string tricky = "\x1b[201~\r\n\xc2\x9b\x03\xf0\x9f\x98\x80";
    for (std::size_t cut = term::paste::kPiece, k = 0; cut + tricky.size() < size; cut += term::paste::kPiece, ++k)
        text.replace(cut - k % tricky.size(), tricky.size(), tricky);
    return text;
}

std::uintmax_t bytes_in(const std::filesystem::path& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    return error ? 0 : size;
}

// Pastes of megabytes reach the program whole and in order, filtered and
// bracketed once just as a short paste is, wherever the pieces they are
// written in cut the text; a key typed after the paste follows it.
TEST_F(Input, ALongPasteReachesTheProgramWhole) {
    const ui::Modifiers ctrl_shift{.control = true, .shift = true};
    struct Case {
        std::size_t size;
        bool bracketed;
    };
    for (const Case c : {Case{std::size_t{2} << 20, true}, Case{std::size_t{8} << 20, false}}) {
        SCOPED_TRACE(c.size);
        const auto out = d.home() / fmt::format("pasted-{}", c.size);
        const std::string text = long_paste(c.size);
        d.platform().write_to_clipboard(text);
        auto view = session(fmt::format("{}stty raw -echo; printf ready; exec cat > '{}'",
                                        c.bracketed ? "printf '\\033[?2004h'; " : "", out.string()));
        ASSERT_TRUE(shows(view, "ready"));
        pw->simulate_input(key("v", "V", ctrl_shift));
        pw->simulate_input(key("z", "z"));
        const std::string expected = term::keys::paste(text, c.bracketed) + "z";
        ASSERT_TRUE(d.run_until([&] { return bytes_in(out) >= expected.size(); })) << bytes_in(out);
        const std::string got = test_support::read_text(out);
        EXPECT_EQ(got.size(), expected.size());
        EXPECT_TRUE(got == expected) << "the bytes differ from byte "
                                     << std::mismatch(got.begin(), got.end(), expected.begin(), expected.end()).first -
                                            got.begin();
        if (c.bracketed) {
            // Once around the whole paste, though the text holds an end marker at every cut.
            EXPECT_EQ(got.find("\x1b[200~"), 0U);
            EXPECT_EQ(got.rfind("\x1b[200~"), 0U);
            EXPECT_EQ(got.find("\x1b[201~"), got.size() - 7);
        }
    }
}

// The clipboard's owner may take its time: meanwhile the window draws and
// takes keys, and what is typed waits behind the paste, so the program gets
// all of it in the order it was given. Further pastes meanwhile are ignored:
// ten of them behind an owner that stalls would hold the keys ten times as long.
TEST_F(Input, KeysWaitBehindAPasteWhoseTextIsLateAndFurtherPastesAreIgnored) {
    const ui::Modifiers ctrl_shift{.control = true, .shift = true};
    auto view = session("stty raw -echo; printf 'raw:'; exec cat -v");
    ASSERT_TRUE(shows(view, "raw:"));
    const uint32_t pid = view.read(d.app()).pid();
    test_support::LogCapture log("nuvoterminal=info");
    d.platform().hold_clipboard_reads(true);
    d.platform().write_to_clipboard("P");
    pw->simulate_input(key("<", "<"));
    pw->simulate_input(key("v", "V", ctrl_shift));
    pw->simulate_input(key("-", "-"));
    for (int i = 0; i < 9; ++i) pw->simulate_input(key("v", "V", ctrl_shift));
    pw->simulate_input(key(">", ">"));
    ASSERT_TRUE(shows(view, "raw:<"));
    settle();
    EXPECT_EQ(d.screen(view).find("raw:<-"), std::string::npos) << d.screen(view);
    EXPECT_FALSE(window->needs_draw());
    EXPECT_EQ(log.count(fmt::format("terminal {}: a paste while another waits is ignored", pid)), 9U);

    EXPECT_EQ(d.platform().answer_clipboard_reads(), 1U);
    ASSERT_TRUE(shows(view, "raw:<P->")) << d.screen(view);
    settle();
    EXPECT_EQ(d.platform().answer_clipboard_reads(), 0U) << "a paste asked for while one waited read the clipboard";
    // A paste after it reads the clipboard again.
    d.platform().write_to_clipboard("Q");
    pw->simulate_input(key("v", "V", ctrl_shift));
    EXPECT_EQ(d.platform().answer_clipboard_reads(), 1U);
    EXPECT_TRUE(shows(view, "raw:<P->Q")) << d.screen(view);
}

// Escape or Ctrl+C gives up a paste that waits for the clipboard: that key
// is spent on it and never reaches the program, the read is given up with the
// platform, and what was typed behind the paste goes on in order; a later
// paste pastes.
TEST_F(Input, EscapeOrControlCGivesUpAWaitingPaste) {
    const ui::Modifiers ctrl_shift{.control = true, .shift = true};
    struct Case {
        const char* what;
        ui::KeyDownEvent key;
    };
    const Case cases[] = {
        {"escape", key("escape")},
        {"ctrl+c", key("c", std::nullopt, ui::Modifiers{.control = true})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto view = session("stty raw -echo; printf 'raw:'; exec cat -v");
        ASSERT_TRUE(shows(view, "raw:"));
        const uint32_t pid = view.read(d.app()).pid();
        test_support::LogCapture log("nuvoterminal=info");
        d.platform().hold_clipboard_reads(true);
        d.platform().write_to_clipboard("P");
        pw->simulate_input(key("<", "<"));
        pw->simulate_input(key("v", "V", ctrl_shift));
        pw->simulate_input(key("-", "-"));
        pw->simulate_input(c.key);
        pw->simulate_input(key(">", ">"));
        ASSERT_TRUE(shows(view, "raw:<->")) << d.screen(view);
        EXPECT_EQ(log.count(fmt::format("terminal {}: the paste is given up; what waited behind it goes on", pid)), 1U);
        EXPECT_EQ(d.platform().answer_clipboard_reads(), 0U) << "the read was not given up";

        d.platform().hold_clipboard_reads(false);
        pw->simulate_input(key("v", "V", ctrl_shift));
        pw->simulate_input(key("|", "|"));
        EXPECT_TRUE(shows(view, "raw:<->P|")) << d.screen(view);
        // Neither ESC (^[) nor ^C reached the program.
        EXPECT_EQ(d.screen(view).find('^'), std::string::npos) << d.screen(view);
    }
}

// A paste that finds nothing to paste, for a reason the user should hear,
// says why in a notice, and what was typed behind it goes on.
TEST_F(Input, APasteThatFailsSaysWhy) {
    using Read = ui::ClipboardRead;
    struct Case {
        Read read;
        const char* body;  // none: no notice
    };
    const Case cases[] = {
        {Read::not_text("the owner of CLIPBOARD has no text to give"),
         "The clipboard holds something other than text."},
        {Read::failed(Read::Failure::NoAnswer, "the owner of CLIPBOARD did not answer within 3000 ms"),
         "The program that holds the clipboard did not answer."},
        {Read::failed(Read::Failure::Stalled, "the owner of CLIPBOARD stopped sending after 16 bytes in 1 pieces"),
         "The program that holds the clipboard stopped sending its text."},
        {Read::failed(Read::Failure::Slow,
                      "the owner of CLIPBOARD sent 160 bytes in 10 pieces in 3000 ms, slower "
                      "than 1048576 bytes a second"),
         "The program that holds the clipboard sent its text too slowly."},
        {Read::failed(Read::Failure::Unreadable, "8 reads of the clipboard wait already"),
         "The clipboard could not be read."},
        {Read::empty(), nullptr},
    };
    const auto shown = posted_notices();
    d.platform().hold_clipboard_reads(true);
    auto view = session("stty raw -echo; printf 'raw:'; exec cat -v");
    ASSERT_TRUE(shows(view, "raw:"));
    const uint32_t pid = view.read(d.app()).pid();
    std::string typed = "raw:";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.read.why);
        test_support::LogCapture log("nuvoterminal=info");
        shown->clear();
        pw->simulate_input(key("v", "V", ui::Modifiers{.control = true, .shift = true}));
        pw->simulate_input(key("+", "+"));
        ASSERT_EQ(d.platform().answer_clipboard_reads(c.read), 1U);
        typed += "+";
        ASSERT_TRUE(shows(view, typed)) << d.screen(view);
        if (!c.body) {
            EXPECT_TRUE(shown->empty());
            continue;
        }
        EXPECT_TRUE(log.one_warning(fmt::format("terminal {}: nothing pasted: {}", pid, c.read.why)));
        ASSERT_EQ(shown->size(), 1U);
        EXPECT_EQ(shown->front().id, fmt::format("{}:paste", pid));
        EXPECT_EQ(shown->front().title, "Nothing pasted");
        EXPECT_EQ(shown->front().body, c.body);
    }
}

// Whatever the reason, a paste that pastes nothing says why in the window
// too, where it is seen without a notification service.
TEST_F(Input, APasteThatFailsSaysWhyInTheWindow) {
    using Read = ui::ClipboardRead;
    d.platform().hold_clipboard_reads(true);
    auto view = session("stty raw -echo; printf 'raw:'; exec cat -v");
    ASSERT_TRUE(shows(view, "raw:"));
    EXPECT_TRUE(window_notices().empty());
    const Read reads[] = {
        Read::failed(Read::Failure::NoAnswer, "the owner of CLIPBOARD did not answer within 3000 ms"),
        Read::not_text("the owner of CLIPBOARD has no text to give"),
    };
    for (const Read& read : reads) {
        SCOPED_TRACE(read.why);
        pw->simulate_input(key("v", "V", ui::Modifiers{.control = true, .shift = true}));
        ASSERT_EQ(d.platform().answer_clipboard_reads(read), 1U);
        settle();
        // The later failure takes the earlier one's place.
        EXPECT_EQ(window_notices(), std::vector<std::string>{"Nothing pasted: " + *term::paste::why_nothing(read)});
    }
    d.test_app().advance_clock(services::Notices::kStands);
    settle();
    EXPECT_TRUE(window_notices().empty());
}

// A paste that keeps a session waiting says so in the window once it has
// waited a while, with what gives it up, and the word stands until the paste
// ends, however it ends.
TEST_F(Input, APasteThatKeepsComingInSaysSoUntilItEnds) {
    using namespace std::chrono_literals;
    const std::vector<std::string> word{"Pasting: " + std::string(term::paste::kPastingIntoSession)};
    EXPECT_EQ(word.front(), "Pasting: The clipboard's text is still coming in. Escape or Ctrl+C gives the paste up.");
    enum class End : uint8_t { Lands, Escape, CtrlC, SessionGone };
    struct Case {
        const char* what;
        End end;
    };
    const Case cases[] = {
        {"lands", End::Lands}, {"escape", End::Escape}, {"ctrl+c", End::CtrlC}, {"the session gone", End::SessionGone}};
    d.platform().hold_clipboard_reads(true);
    d.platform().write_to_clipboard("P");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto view = session("stty raw -echo; printf 'raw:'; exec cat -v");
        ASSERT_TRUE(shows(view, "raw:"));
        pw->simulate_input(key("v", "V", ui::Modifiers{.control = true, .shift = true}));
        d.settle();
        d.test_app().advance_clock(ui::PendingPaste<int>::kLongWait - 1ms);
        d.settle();
        EXPECT_TRUE(window_notices().empty());
        d.test_app().advance_clock(1ms);
        ASSERT_TRUE(d.run_until([&] { return window_notices() == word; })) << fmt::format("{}", window_notices());
        // Told as something under way, not as trouble.
        EXPECT_EQ(services::Notices::shown(d.app()).front().tone, services::Tone::Underway);
        switch (c.end) {
            case End::Lands: EXPECT_EQ(d.platform().answer_clipboard_reads(), 1U); break;
            case End::Escape: pw->simulate_input(key("escape")); break;
            case End::CtrlC: pw->simulate_input(key("c", std::nullopt, ui::Modifiers{.control = true})); break;
            case End::SessionGone:
                d.workspace(*window).update(d.app(),
                                            [&](workspace::Workspace& w, ui::Context<workspace::Workspace>& cx) {
                                                w.close(w.sessions().size() - 1, *window, cx);
                                            });
                view = ui::Entity<term::TerminalView>();
                break;
        }
        ASSERT_TRUE(d.run_until([&] { return window_notices().empty(); })) << fmt::format("{}", window_notices());
        if (c.end == End::Lands) {
            EXPECT_TRUE(shows(view, "raw:P"));
        }
    }
}

// A session's paste and a text field's wait under one word, which says what
// gives up the newest of them: one of them ending leaves the word for the
// other, and the word goes with the last.
TEST_F(Input, PastesThatKeepComingInStandUnderOneWord) {
    using nuvo_component::forms::text::TextInput;
    const std::vector<std::string> session_word{"Pasting: " + std::string(term::paste::kPastingIntoSession)};
    const std::vector<std::string> field_word{"Pasting: " + std::string(term::paste::kPastingIntoField)};
    EXPECT_EQ(field_word.front(), "Pasting: The clipboard's text is still coming in. Escape gives the paste up.");
    d.platform().hold_clipboard_reads(true);
    d.platform().write_to_clipboard("P");
    auto view = session("stty raw -echo; printf 'raw:'; exec cat -v");
    ASSERT_TRUE(shows(view, "raw:"));
    pw->simulate_input(key("v", "V", ui::Modifiers{.control = true, .shift = true}));
    d.settle();
    d.test_app().advance_clock(ui::PendingPaste<int>::kLongWait);
    ASSERT_TRUE(d.run_until([&] { return window_notices() == session_word; }));

    auto field = d.app().new_entity<TextInput>([](ui::Context<TextInput>& cx) { return TextInput::create(cx); });
    nuvo_component::forms::text::fakes::LaterClipboard later;
    field.update(d.app(), [&](TextInput& t, ui::Context<TextInput>& cx) {
        EXPECT_TRUE(t.handle(nuvo_component::forms::text::actions::Paste{}, &later, cx));
    });
    d.settle();
    d.test_app().advance_clock(ui::PendingPaste<int>::kLongWait);
    ASSERT_TRUE(d.run_until([&] { return window_notices() == field_word; })) << fmt::format("{}", window_notices());

    ASSERT_EQ(later.asked.size(), 1U);
    later.asked[0](ui::ClipboardRead::of_text("F"));
    ASSERT_TRUE(d.run_until([&] { return window_notices() == session_word; })) << fmt::format("{}", window_notices());
    EXPECT_EQ(field.read(d.app()).text(), "F");
    EXPECT_EQ(d.platform().answer_clipboard_reads(), 1U);
    ASSERT_TRUE(d.run_until([&] { return window_notices().empty(); })) << fmt::format("{}", window_notices());
}

// A program that does not read its input yet holds up no one: while a paste
// of 8 MiB waits for it, another session takes keys and shows them; once it
// reads, every byte arrives.
TEST_F(Input, AProgramSlowToReadALongPasteHoldsUpNothingElse) {
    Feed gate(d.home() / "gate");
    const auto out = d.home() / "slow";
    const std::string text = long_paste(std::size_t{8} << 20);
    d.platform().write_to_clipboard(text);
    auto slow = session(fmt::format("stty raw -echo; printf ready; head -c 1 '{}' >/dev/null; exec cat > '{}'",
                                    gate.path().string(), out.string()));
    ASSERT_TRUE(shows(slow, "ready"));
    pw->simulate_input(key("v", "V", ui::Modifiers{.control = true, .shift = true}));

    auto other = session("exec cat");
    type_keys(*pw, "still here");
    EXPECT_TRUE(shows(other, "still here")) << d.screen(other);
    EXPECT_EQ(bytes_in(out), 0U);

    gate.write("g");
    const std::string expected = term::keys::paste(text, false);
    ASSERT_TRUE(d.run_until([&] { return bytes_in(out) >= expected.size(); })) << bytes_in(out);
    EXPECT_TRUE(test_support::read_text(out) == expected);
}

// Past the most a paste takes nothing is pasted: the user is told why and the
// log says so; keys around it go through.
TEST_F(Input, APastePastTheBoundPastesNothingAndSaysWhy) {
    const auto shown = posted_notices();
    test_support::LogCapture log("nuvoterminal=info");
    auto view = session("stty raw -echo; printf 'raw:'; exec cat -v");
    ASSERT_TRUE(shows(view, "raw:"));
    const uint32_t pid = view.read(d.app()).pid();
    d.platform().write_to_clipboard(std::string(ui::kMaxClipboardText + 1, 'a'));
    pw->simulate_input(key("<", "<"));
    pw->simulate_input(key("v", "V", ui::Modifiers{.control = true, .shift = true}));
    pw->simulate_input(key(">", ">"));
    EXPECT_TRUE(shows(view, "raw:<>")) << d.screen(view);
    d.platform().write_to_clipboard("");
    EXPECT_TRUE(
        log.one_warning(fmt::format("terminal {}: nothing pasted: the clipboard holds {} bytes or more, past "
                                    "the 64 MiB a paste takes",
                                    pid, ui::kMaxClipboardText + 1)));
    ASSERT_EQ(shown->size(), 1U);
    EXPECT_EQ(shown->front().id, fmt::format("{}:paste", pid));
    EXPECT_EQ(shown->front().title, "Nothing pasted");
    EXPECT_EQ(shown->front().body, "The clipboard holds more text than a paste takes (64 MiB).");
}

}  // namespace
}  // namespace nuvoterminal::testing
