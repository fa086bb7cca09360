// Keys and text into a session, seen from the program's side: the tty echoes
// what arrives (`cat` in cooked mode shows ESC as "^["), so the screen shows
// exactly the bytes the view wrote.
#include <gtest/gtest.h>

#include "core/app/desktop.h"
#include "core/term/log_capture.h"
#include "src/settings/store.h"
#include "src/term/view.h"

namespace nuvoterminal::testing {
namespace {

// Launches the application for each test with its window already active. Tests type through the
// headless window and then read the session's screen, so the whole path to the tty and back is
// exercised.
class Input : public ::testing::Test {
protected:
    Input() : d(std::string(R"({"shell": "/bin/sh"})")) {}
    void SetUp() override {
        ASSERT_TRUE(main::launch(d.app(), d.platform(), d.options));
        window = d.main_window();
        ASSERT_NE(window, nullptr);
        pw = d.headless(*window);
        pw->simulate_active(true);
    }
    // A session running `script` that is shown and focused.
    ui::Entity<term::TerminalView> session(const std::string& script) {
        auto view = d.add_session("/bin/sh", {"-c", script});
        auto ws = d.workspace(*window);
        ws.update(d.app(), [&](workspace::Workspace& w, ui::Context<workspace::Workspace>& cx) {
            w.select(w.sessions().size() - 1, *window, cx);
        });
        d.run_until([&] { return !window->needs_draw(); });
        return view;
    }
    void set(const std::function<void(settings::Settings&)>& change) {
        ASSERT_TRUE(settings::store::SettingsStore::update(d.app(), change));
    }
    // Waits for the text instead of checking once, because the echo comes back from another
    // process. It returns false if the text never appears.
    bool shows(const ui::Entity<term::TerminalView>& view, const std::string& text) {
        return d.run_until([&] { return d.screen(view).find(text) != std::string::npos; });
    }

    Desktop d;
    std::shared_ptr<ui::Window> window;
    ui::headless::HeadlessWindow* pw = nullptr;
};

// Pass nullopt as typed for a key that produces no text. The alt argument says which side's key is
// held and is separate from the alt flag in mods, so an Option keystroke needs both.
ui::KeyDownEvent key(std::string name, std::optional<std::string> typed, ui::Modifiers mods = {},
                     ui::AltKeys alt = {}) {
    return ui::KeyDownEvent{.keystroke = ui::Keystroke{.modifiers = mods, .key = std::move(name), .key_char = typed},
                            .alt = alt};
}

TEST_F(Input, OptionAsAltDecidesWhetherAltSendsEscape) {
    struct Case {
        settings::OptionAsAlt setting;
        ui::AltKeys held;
        // The brackets are typed around the key to pin down exactly what arrived. With Left set
        // and the left key held, f is sent as ESC f and shows "[^[f]"; with the right key held it
        // shows "[f]", and neither string contains the other.
        const char* shown;
    };
    const Case cases[] = {
        {settings::OptionAsAlt::Both, {.left = true}, "[^[f]"},
        {settings::OptionAsAlt::Left, {.left = true}, "[^[f]"},
        {settings::OptionAsAlt::Left, {.right = true}, "[f]"},
        {settings::OptionAsAlt::Off, {.left = true}, "[f]"},
    };
    // Each case changes the setting and then starts a session of its own, so text echoed for an
    // earlier case cannot satisfy a later one.
    for (const auto& c : cases) {
        set([&](settings::Settings& s) { s.option_as_alt = c.setting; });
        // The tty echoes in cooked mode whenever the keys arrive; cat prints nothing before a newline.
        auto view = session("exec cat");
        pw->simulate_input(key("[", "["));
        pw->simulate_input(key("f", "f", ui::Modifiers{.alt = true}, c.held));
        pw->simulate_input(key("]", "]"));
        EXPECT_TRUE(shows(view, c.shown)) << d.screen(view);
    }
}

TEST_F(Input, CompositionWritesNothingUntilItIsCommitted) {
    auto view = session("exec cat");
    pw->simulate_composition("ka");
    d.run_until([] { return true; });
    EXPECT_EQ(view.read(d.app()).marked(), std::optional<std::string>("ka"));
    // Committing empty text ends the composition, so nothing remains marked.
    pw->simulate_text_input("");
    EXPECT_EQ(view.read(d.app()).marked(), std::nullopt);
    pw->simulate_composition("か");
    // The bar is only in the committed text, so finding "か|" on the screen cannot be mistaken for
    // the composition still being displayed.
    pw->simulate_text_input("か|");
    EXPECT_TRUE(shows(view, "か|"));
    // Checked after the later text has appeared, by which time an earlier "ka" would have been
    // echoed too.
    EXPECT_EQ(d.screen(view).find("ka"), std::string::npos);
}

TEST_F(Input, PasteIsBracketedWhenTheProgramAskedForIt) {
    auto view = session("printf '\\033[?2004h'; exec cat");
    // The paste must wait until the terminal has processed the program's request, or it would go
    // out as a bare "hi". The lock is taken anew in each poll and released when the predicate
    // returns, so output can be processed in between.
    d.run_until([&] {
        auto term = view.read(d.app()).pty().term()->lock();
        return term->mode().has(vt::Mode::BracketedPaste);
    });
    view.update(d.app(), [](term::TerminalView& v, ui::Context<term::TerminalView>& cx) { v.paste_text("hi", cx); });
    EXPECT_TRUE(shows(view, "^[[200~hi^[[201~")) << d.screen(view);
}

// Covers three ways in: single keys, a composition that is replaced, and committed text. The
// capture starts before the session, so its startup lines are checked as well.
TEST_F(Input, LogsCountTypedBytesButNeverHoldThem) {
    term::testing::LogCapture log("nuvoterminal=trace");
    auto view = session("exec cat");
    for (char c : std::string("hunter2")) pw->simulate_input(key(std::string(1, c), std::string(1, c)));
    pw->simulate_composition("secret");
    pw->simulate_text_input("typedtext");
    // Waiting for the echo ensures the input has gone through before the log is read. The two
    // parts stand side by side because the composition wrote nothing between them.
    ASSERT_TRUE(shows(view, "hunter2typedtext"));
    bool counted = false;
    for (const auto& line : log.lines()) {
        EXPECT_EQ(line.message.find("hunter"), std::string::npos) << line.message;
        EXPECT_EQ(line.message.find("secret"), std::string::npos) << line.message;
        EXPECT_EQ(line.message.find("typedtext"), std::string::npos) << line.message;
        // "typedtext" is committed in one call and has nine ASCII letters, hence 9 bytes.
        if (line.message.find("typed 9 bytes") != std::string::npos) counted = true;
    }
    EXPECT_TRUE(counted);
}

}  // namespace
}  // namespace nuvoterminal::testing
