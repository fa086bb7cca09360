// The settings window's pages against the settings record, as accessibility
// sees them; the Updates row in each state of the release check and its
// download button's address check; the shortcuts list against the key map.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/settings/settings_desk.h"
#include "src/services/notices.h"
#include "src/services/open.h"
#include "src/services/services.h"
#include "src/settings/window/terminal.h"
#include "src/updates/updates.h"
#include "src/workspace/actions.h"
#include "support/log_capture.h"
#include "ui/keys/keymap.h"

namespace nuvoterminal::testing {
namespace {

using nuvo_component::settings::shortcuts::Shortcut;
using ui::log::Level;
namespace terminal = settings::window::terminal;

// The settings file text that each test here starts from. The expectations below are tied to its
// values: 0.88 must read as 88 on the opacity slider, "session" as the segment "Session's folder",
// and the presence of dark_theme turns the "Separate dark theme" switch on. Change a value here
// and the tests that read it must change too.
constexpr const char* kRecord = R"({
  "shell": "/bin/sh", "check_updates": false, "theme": "one-light", "dark_theme": "catppuccin-mocha",
  "ligatures": false, "cursor_style": "bar", "cursor_blink": false, "background_opacity": 0.88,
  "background_blur": true, "start_in": "session", "option_as_alt": "both", "copy_on_select": true,
  "nuvo": false, "scrollback": 5000
})";

// Each test gets its own desk and a newly opened settings window, which starts on the Appearance
// page. Tests of the other page therefore click "Terminal" in the section list first.
class SettingsPages : public ::testing::Test {
protected:
    // The window is opened with the key a user would press. A failed ASSERT here keeps gtest from
    // running the test body, which is why the tests dereference `window` without checking it.
    void SetUp() override {
        ASSERT_TRUE(d.launched());
        d.press(d.main_window(), "cmd-,");
        window = d.settings_window();
        ASSERT_NE(window, nullptr);
    }
    // Gives null when nothing matches, and the tests use that both ways: non-null proves a control
    // is there, null proves it is absent.
    const ui::Accessible* in_row(std::string_view row, std::string_view role, std::string_view label = {}) {
        return d.find(*window, role, label, row);
    }
    // A missing switch gives nullopt, not False, so a test that expects an off switch fails when
    // the row or its switch is gone.
    std::optional<ui::Toggled> switch_in(std::string_view row) {
        const ui::Accessible* a = in_row(row, "switch");
        return a ? a->toggled : std::nullopt;
    }
    // The labels of the selected segments in `row`.
    std::vector<std::string> selected_in(std::string_view row) {
        // The accessibility list is walked flat, so a segment is tied to its row by geometry: its
        // centre must lie inside the group's bounds. A missing group gives an empty list, which
        // fails against the one-label lists the tests expect.
        const ui::Accessible* group = d.find(*window, "group", row);
        std::vector<std::string> out;
        if (!group) return out;
        for (const auto& a : window->accessibility()) {
            // `selected` is optional; comparing it with true leaves out radios that report no
            // selection state at all.
            if (a.role == "radio" && a.selected == true && group->bounds.contains(a.bounds.center())) {
                out.push_back(a.label);
            }
        }
        return out;
    }
    std::size_t count(std::string_view role, std::string_view label) {
        std::size_t n = 0;
        // Both comparisons and the && bind tighter than +=, so each element adds 0 or 1.
        for (const auto& a : window->accessibility()) n += a.role == role && a.label == label;
        return n;
    }

    // Declared before `window`, so it is destroyed after it: the fixture lets go of its window
    // pointer while the desk still exists.
    SettingsDesk d{kRecord};
    std::shared_ptr<ui::Window> window;
};

TEST_F(SettingsPages, AppearanceShowsTheRecord) {
    // Both grids: a card per built-in theme in each.
    EXPECT_EQ(count("img", "One Light"), 2u);
    EXPECT_EQ(count("img", "Catppuccin Mocha"), 2u);
    EXPECT_EQ(switch_in("Separate dark theme"), ui::Toggled::True);
    EXPECT_EQ(switch_in("Ligatures"), ui::Toggled::False);
    EXPECT_EQ(switch_in("Blink"), ui::Toggled::False);
    EXPECT_EQ(switch_in("Background blur"), ui::Toggled::True);
    EXPECT_EQ(selected_in("Style"), std::vector<std::string>{"Bar"});
    const ui::Accessible* opacity = in_row("Background opacity", "slider");
    ASSERT_NE(opacity, nullptr);
    ASSERT_TRUE(opacity->range);
    // The slider works in whole percent, so the record's 0.88 is 88 here. The ends 30 and 100 give
    // the span of 70 that the drag test uses to turn pixels into percent.
    EXPECT_EQ(opacity->range->value, 88);
    EXPECT_EQ(opacity->range->min, 30);
    EXPECT_EQ(opacity->range->max, 100);
    const ui::Accessible* fallbacks = d.find(*window, "group", "Fallbacks");
    ASSERT_NE(fallbacks, nullptr);
    EXPECT_EQ(fallbacks->description, "Tried in order for characters the family lacks");
    EXPECT_NE(in_row("Fallbacks", "button", "Add fallback"), nullptr);
    for (std::string_view row :
         {"Family", "Size", "Line height", "Preview", "Horizontal padding", "Vertical padding"}) {
        EXPECT_NE(d.find(*window, "group", row), nullptr) << row;
    }
}

TEST_F(SettingsPages, SwitchingTheSeparateDarkThemeOffDropsTheDarkGrid) {
    // The capture has to exist before the click, or the line logged by the click would be missed.
    test_support::LogCapture log("nuvoterminal=info");
    ASSERT_TRUE(d.click(*window, "switch", "", "Separate dark theme"));
    EXPECT_TRUE(log.has(Level::Info, "settings: separate dark theme is false"));
    // Off means that the record holds no dark theme at all, not that a stored one is hidden. With
    // the dark grid gone, the card left to count is the one in the light grid.
    EXPECT_FALSE(settings::store::SettingsStore::get(d.app()).settings().dark_theme);
    EXPECT_EQ(count("img", "One Light"), 1u);
}

TEST_F(SettingsPages, TerminalShowsTheRecord) {
    ASSERT_TRUE(d.click(*window, "listitem", "Terminal"));
    EXPECT_EQ(selected_in("Start in"), std::vector<std::string>{"Session's folder"});
    EXPECT_EQ(selected_in("Option as Alt"), std::vector<std::string>{"Both"});
    EXPECT_EQ(switch_in("Copy on select"), ui::Toggled::True);
    EXPECT_EQ(switch_in("Nuvo"), ui::Toggled::False);
    EXPECT_EQ(switch_in("Check for updates automatically"), ui::Toggled::False);
    const ui::Accessible* updates = d.find(*window, "group", "Updates");
    ASSERT_NE(updates, nullptr);
    EXPECT_EQ(updates->description, "NUVOTerminal 0.1.7");
    EXPECT_NE(in_row("Updates", "button", "Check now"), nullptr);
    // Download belongs to the state where a newer release is known; the version text above is the
    // one shown before any check has run.
    EXPECT_EQ(in_row("Updates", "button", "Download"), nullptr);
    EXPECT_NE(d.find(*window, "group", "Scrollback lines"), nullptr);
    EXPECT_NE(d.find(*window, "group", "Shell"), nullptr);
}

// Each page keeps its own place in the scroll: one opens at its top the first
// time, and where it was left after that.
TEST_F(SettingsPages, EachPageOpensAtItsTopOrWhereItWasLeft) {
    // ASSERT cannot be used in a lambda that returns a value, so a missing row is reported by
    // EXPECT and measured as 0.
    auto top_of = [&](std::string_view row) {
        const ui::Accessible* a = d.find(*window, "group", row);
        EXPECT_NE(a, nullptr) << row;
        return a ? a->bounds.origin.y : 0.0f;
    };
    // The section list does not scroll with the page: its rows are clicked where they are.
    auto open = [&](std::string_view section) {
        const ui::Accessible* a = d.find(*window, "listitem", section);
        // This ASSERT leaves the lambda and not the test; the failure is recorded and the steps
        // after it still run.
        ASSERT_NE(a, nullptr) << section;
        d.click(*window, a->bounds);
    };
    open("Terminal");
    // Both baselines are taken before any scrolling, so the later comparisons measure against true
    // page tops.
    const float shell_at_top = top_of("Shell");
    open("Appearance");
    const float family_at_top = top_of("Family");

    // Appearance down to its Font section, then the Terminal page.
    d.scroll(*window, {600, 320}, family_at_top - 120);
    const float family_left = top_of("Family");
    // Without this check a wheel event that did nothing would let the comparisons for Appearance
    // below pass without proving anything.
    ASSERT_LT(family_left, family_at_top) << "the wheel did not scroll the page";
    open("Terminal");
    EXPECT_EQ(top_of("Shell"), shell_at_top) << "the Terminal page opened scrolled";

    // Terminal is now moved as well, by a different amount, so a single offset shared by both
    // pages could not satisfy both of the last checks.
    d.scroll(*window, {600, 320}, 40);
    const float shell_left = top_of("Shell");
    open("Appearance");
    EXPECT_EQ(top_of("Family"), family_left) << "Appearance is not where it was left";
    open("Terminal");
    EXPECT_EQ(top_of("Shell"), shell_left) << "Terminal is not where it was left";
}

TEST_F(SettingsPages, PickingASegmentWritesItsValue) {
    ASSERT_TRUE(d.click(*window, "listitem", "Terminal"));
    test_support::LogCapture log("nuvoterminal=info");
    ASSERT_TRUE(d.click(*window, "radio", "Home", "Start in"));
    // The log names the segment by its label, as the page shows it, not by the word kept in the
    // record.
    EXPECT_TRUE(log.has(Level::Info, "settings: new sessions start in Home"));
    EXPECT_EQ(selected_in("Start in"), std::vector<std::string>{"Home"});
    ASSERT_TRUE(d.click(*window, "radio", "Left", "Option as Alt"));
    EXPECT_TRUE(log.has(Level::Info, "settings: option_as_alt is Left"));
}

TEST_F(SettingsPages, OptionAsAltSaysAltAlwaysActsAsAltOnLinux) {
    ASSERT_TRUE(d.click(*window, "listitem", "Terminal"));
    // The record still says "both" and the segment stays selected; the platform's rule is told in
    // the row's description.
    const ui::Accessible* row = d.find(*window, "group", "Option as Alt");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->description, "Alt types no characters on Linux and always acts as Alt");
}

TEST_F(SettingsPages, TheUpdatesRowFollowsTheCheck) {
    struct Case {
        updates::Updates state;
        std::string text;
        bool download;
    };
    // One case for each kind of state, and a second for Failed. With one text the row shows that
    // text; with two it shows the second, so the raw curl line must not reach the page.
    const Case cases[] = {
        {{updates::Unchecked{}}, "NUVOTerminal 0.1.7", false},
        {{updates::Checking{}}, "Checking for a newer release\u2026", false},
        {{updates::Latest{}}, "NUVOTerminal 0.1.7 is the latest", false},
        {{updates::Newer{"0.2.0", "https://example.org/r/0.2.0"}}, "NUVOTerminal 0.2.0 is out; this is 0.1.7", true},
        {{updates::Failed{"no network"}}, "The check failed: no network", false},
        {{updates::Failed{"updates: curl failed: curl: (6) Could not resolve host: x",
                          "the release feed could not be reached (Could not resolve host: x)"}},
         "The check failed: the release feed could not be reached (Could not resolve host: x)",
         false},
    };
    ASSERT_TRUE(d.click(*window, "listitem", "Terminal"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The state is set directly, so no release check has to run. Settling lets the window take
        // up the new state before the row is looked up again.
        d.app().set_global(c.state);
        d.settle();
        const ui::Accessible* row = d.find(*window, "group", "Updates");
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->description, c.text);
        EXPECT_EQ(in_row("Updates", "button", "Download") != nullptr, c.download);
    }
}

TEST_F(SettingsPages, DownloadOpensOnlyAnHttpsPageAsOneArgument) {
    std::vector<std::string> opened;
    services::install(
        d.app(),
        services::Desktop{.open = [&](const std::string& uri, ui::desktop::OpenDone) { opened.push_back(uri); }},
        d.platform());
    test_support::LogCapture log("nuvoterminal=info");
    // In turn: a scheme without TLS, a local file, a user name ahead of the real host, terminal
    // control characters, a leading dash that a program could take for an option, and no host.
    for (std::string refused : {"http://example.org/r", "file:///bin/sh", "https://good@evil.example/",
                                "https://example.org/\x1b]0;x\x07", "-https://example.org/", "https://"}) {
        terminal::open_release(refused, window->id(), d.app());
    }
    EXPECT_EQ(opened, std::vector<std::string>{});
    const auto errors = log.messages(Level::Error);
    // One error for each of the six refused addresses; add an address above and this count must
    // grow with it.
    ASSERT_EQ(errors.size(), 6u);
    for (const std::string& e : errors) {
        EXPECT_TRUE(e.starts_with("updates: Settings opens no release page: ")) << e;
        // The refused address is part of the message, and its escape byte must not appear raw,
        // since a terminal showing the log would act on it.
        EXPECT_EQ(e.find('\x1b'), std::string::npos) << e;
    }

    // What the shell would read as commands reaches the opener as the one address.
    const std::string page = "https://example.org/r/0.2.0?x=1;$(reboot)";
    terminal::open_release(page, window->id(), d.app());
    EXPECT_EQ(opened, std::vector<std::string>{page});
    EXPECT_TRUE(log.has(Level::Info, "updates: Settings opens " + page));
    // Neither the refusals nor the accepted page raise a notice; the refusals are told in the log.
    EXPECT_TRUE(services::Notices::shown(d.app()).empty());
}

// Said where Download was pressed: in the settings window, which stands over
// the main window.
TEST_F(SettingsPages, AReleasePageTheDesktopCannotOpenIsSaidInTheSettingsWindow) {
    // This opener reports its failure at once, inside the call, so the notice already exists when
    // the click below returns.
    services::install(d.app(),
                      services::Desktop{.open =
                                            [](const std::string&, ui::desktop::OpenDone done) {
                                                done(std::unexpected(ui::desktop::OpenFailure{
                                                    .why = ui::desktop::OpenFailure::Why::NoApplication,
                                                    .error = ui::Error("open: no application for https")}));
                                            }},
                      d.platform());
    ASSERT_TRUE(d.click(*window, "listitem", "Terminal"));
    // The Download button exists only in the Newer state, so the state is set and the window
    // settled before the click.
    d.app().set_global(updates::Updates{updates::Newer{"0.2.0", "https://example.org/r/0.2.0"}});
    d.settle();
    ASSERT_TRUE(d.click(*window, "button", "Download", "Updates"));
    const auto shown = services::Notices::shown(d.app());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, services::kNotOpened);
    const std::string said = "Not opened: No application on this desktop opens “https://example.org/r/0.2.0”.";
    // The alert reads as title, colon and body joined, and the same string is used to find it in
    // the window.
    EXPECT_EQ(shown[0].title + ": " + shown[0].body, said);
    EXPECT_NE(d.find(*window, "alert", said), nullptr) << "not said in the settings window";
    // No label is given, so an alert with any text in the main window fails the test.
    EXPECT_EQ(d.find(d.main_window(), "alert"), nullptr) << "said under the settings window";
}

TEST_F(SettingsPages, AnOpacityDragSavesOnceAtTheRelease) {
    const ui::Accessible* thumb = d.reveal(*window, "slider");
    ASSERT_NE(thumb, nullptr);
    auto* pw = d.headless(*window);
    const float y = thumb->bounds.center().y, from = thumb->bounds.center().x;
    // The track is 9 rem wide and spans 70 percent.
    const float percent = 9 * window->rem_size() / 70;
    test_support::LogCapture log("nuvoterminal=info");
    pw->simulate_input(ui::MouseDownEvent{ui::MouseButton::Left, {from, y}, {}, 1});
    d.settle();
    // Flushing before the counter is read puts any save already pending into the baseline, so it
    // cannot be mistaken for one made by the drag.
    settings::store::SettingsStore::flush(d.app());
    const uint64_t saves = settings::store::saves_started();
    for (int i = 1; i <= 20; ++i) {
        pw->simulate_input(ui::MouseMoveEvent{{from - percent * float(i), y}, ui::MouseButton::Left, {}});
        // Settling after each move makes the window handle it separately; a slider that saved on
        // every move would show up as extra saves.
        d.settle();
    }
    // The thumb follows the pointer; the file and the record wait.
    const ui::Accessible* dragged = d.find(*window, "slider");
    ASSERT_NE(dragged, nullptr);
    ASSERT_TRUE(dragged->range);
    const double shown = dragged->range->value;
    // A band around the expected 68 leaves room for rounding and for where the thumb was caught.
    EXPECT_LT(shown, 75);
    EXPECT_GT(shown, 60);
    settings::store::SettingsStore::flush(d.app());
    EXPECT_EQ(settings::store::saves_started(), saves);
    EXPECT_EQ(settings::store::SettingsStore::get(d.app()).settings().background_opacity, 0.88f);

    // Released exactly where the last move ended, so the stored value must equal the one shown
    // during the drag.
    pw->simulate_input(ui::MouseUpEvent{ui::MouseButton::Left, {from - percent * 20, y}, {}, 1});
    d.settle();
    settings::store::SettingsStore::flush(d.app());
    EXPECT_EQ(settings::store::saves_started(), saves + 1);
    const float stored = settings::store::SettingsStore::get(d.app()).settings().background_opacity;
    // The comparison is exact: the shown percent is divided as a double and then narrowed to
    // float, the type the record holds.
    EXPECT_EQ(stored, static_cast<float>(shown / 100));
    // The whole drag leaves one log line, for the final value, and none for the values passed on
    // the way.
    EXPECT_EQ(log.count(fmt::format("settings: background_opacity is {}", settings::shown(stored))), 1u);

    // A click on the track away from a drag writes at once.
    pw->simulate_input(ui::MouseDownEvent{ui::MouseButton::Left, {from, y}, {}, 1});
    d.settle();
    settings::store::SettingsStore::flush(d.app());
    // The press lands where the thumb first stood, so the value goes from about 68 back to about
    // 88, a real change that is saved before the button is let go.
    EXPECT_EQ(settings::store::saves_started(), saves + 2);
    pw->simulate_input(ui::MouseUpEvent{ui::MouseButton::Left, {from, y}, {}, 1});
    d.settle();
    settings::store::SettingsStore::flush(d.app());
    // A release without a move has nothing new to store, so the count stays.
    EXPECT_EQ(settings::store::saves_started(), saves + 2);
}

// The rows for one label.
std::vector<Shortcut> rows_of(const std::vector<Shortcut>& all, std::string_view label) {
    // The order of the full list is kept, which lets the last test find a newly added binding with
    // back().
    std::vector<Shortcut> out;
    for (const Shortcut& s : all) {
        if (s.label == label) out.push_back(s);
    }
    return out;
}

// The shortcuts list draws the keys in word caps as Linux programs spell
// them, never the Mac's symbols; each group of caps reads as it is spelled.
TEST_F(SettingsPages, TheShortcutsShowTheKeysAsLinuxSpellsThem) {
    ASSERT_TRUE(d.click(*window, "listitem", "Terminal"));
    // The key map writes "cmd" where the caps say Super: the Settings key "cmd-," is expected as
    // "Super+,".
    for (std::string_view keys : {"Super+T", "Ctrl+Shift+Tab", "Ctrl+Shift+C", "Super+C", "Ctrl+Shift+V", "Super+,",
                                  "Alt+Super+B", "Super+Up"}) {
        EXPECT_NE(d.find(*window, "keys", keys), nullptr) << keys;
    }
    size_t caps = 0;
    for (const auto& a : window->accessibility()) {
        if (a.role != "keys") continue;
        ++caps;
        for (std::string_view mac : {"⌘", "⌥", "⇧", "⌃"}) EXPECT_EQ(a.label.find(mac), std::string::npos) << a.label;
    }
    // Guards the loop above, which would pass without checking anything if the page had no key
    // caps.
    EXPECT_GT(caps, 20u);
}

TEST_F(SettingsPages, TheShortcutsFollowTheKeyMap) {
    // Asks for the list directly, without going through the page, so whole rows of group, label
    // and key can be compared.
    auto rows = terminal::shortcuts(d.app());
    EXPECT_EQ(rows_of(rows, "Settings"), (std::vector<Shortcut>{{"App", "Settings", "cmd-,"}}));
    // The close key of the settings window is bound in their context only.
    EXPECT_EQ(rows_of(rows, "Close session"), (std::vector<Shortcut>{{"Sessions", "Close session", "cmd-w"}}));
    const auto third = rows_of(rows, "Session 3");
    ASSERT_EQ(third.size(), 1u);
    EXPECT_EQ(third[0].keys, "cmd-3");

    // A binding added for the main window shows; one of another context does not.
    d.app().bind_keys({ui::KeyBinding::make("cmd-shift-y", NewSession{}, "Workspace"),
                       ui::KeyBinding::make("cmd-shift-u", NewSession{}, "Settings")});
    rows = terminal::shortcuts(d.app());
    const auto added = rows_of(rows, "New session");
    // The built-in key and the one added for Workspace; if the Settings binding were listed too
    // there would be three.
    ASSERT_EQ(added.size(), 2u);
    // Bound as "cmd-shift-y" but listed with shift first: the list spells modifiers in its own
    // order, not in the order they were typed.
    EXPECT_EQ(added.back().keys, "shift-cmd-y");
}

}  // namespace
}  // namespace nuvoterminal::testing
