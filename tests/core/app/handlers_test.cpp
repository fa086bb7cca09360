// What start-up installs for the life of the application: the handler of
// pressed system notifications, the chrome's settings observer and the
// application's identity.
#include <gtest/gtest.h>

#include "core/app/desktop.h"
#include "src/app.h"
#include "src/settings/store.h"
#include "src/term/stream/notices.h"
#include "src/updates/updates.h"
#include "support/log_capture.h"

namespace nuvoterminal::testing {
namespace {

using ui::log::Level;

// These tests launch the application on a test desktop whose services are replaced by recorders,
// then check what start-up left installed. The constructor fills the options before SetUp hands
// them to launch, and queued work is run until nothing is left, so each test body starts with an
// application that has settled. A test then acts as the desktop or the user would, by pressing a
// notification, changing a setting or showing a notice, and compares the recorded calls or
// captured log lines with what it expects.
class Installed : public ::testing::Test {
protected:
    Installed() : d(std::string(R"({"shell": "/bin/sh"})")) {
        // Only the address is recorded. The completion callback is dropped, so nothing here
        // reports back whether the opening succeeded.
        d.options.start.services.open = [this](const std::string& uri, ui::desktop::OpenDone) {
            opened.push_back(uri);
        };
        d.options.start.services.notify = [this](ui::desktop::Notification n) {
            posted.push_back(n.id + "|" + n.title + "|" + n.body);
        };
        d.options.start.services.withdraw = [this](const std::string& id) { withdrawn.push_back(id); };
        // Keeps the handler that start-up registers, so a test can press a notification by calling
        // it with an identifier.
        d.options.start.services.on_pressed = [this](std::function<void(const std::string&)> handler) {
            pressed = std::move(handler);
        };
    }
    void SetUp() override {
        // A failed launch is fatal here, and GoogleTest then skips the test body.
        ASSERT_TRUE(main::launch(d.app(), d.platform(), d.options));
        d.test_app().run_until_parked();
    }
    std::size_t count_starting(const std::vector<std::string>& lines, std::string_view prefix) {
        return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.starts_with(prefix); });
    }

    Desktop d;
    std::vector<std::string> opened;
    std::vector<std::string> posted;
    std::vector<std::string> withdrawn;
    std::function<void(const std::string&)> pressed;
};

TEST_F(Installed, APressedNotificationGoesToTheUpdateCheckFirst) {
    struct Case {
        const char* name;
        updates::Updates state;
        std::string id;
        std::vector<std::string> opened;
        // Compared as the whole list of info messages, so a second info line fails the case as
        // surely as a missing one.
        std::string line;  // the one info line
    };
    const Case cases[] = {
        {"the update notice with a newer release",
         {updates::Newer{"0.2.0", "https://releases.example/0.2.0"}},
         "nuvoterminal-update",
         {"https://releases.example/0.2.0"},
         "updates: the notification opens https://releases.example/0.2.0"},
        {"the update notice after a failed check",
         {updates::Failed{"updates: curl failed: \"timed out\""}},
         "nuvoterminal-update",
         {},
         R"(updates: the notification was pressed, the last check finding Failed("updates: curl failed: \"timed out\""))"},
        {"the update notice before any check",
         {updates::Unchecked{}},
         "nuvoterminal-update",
         {},
         "updates: the notification was pressed, the last check finding Unchecked"},
        {"an identifier nobody holds",
         {updates::Newer{"0.2.0", "https://releases.example/0.2.0"}},
         "session-42",
         {},
         "app: notification session-42 pressed, but no session holds it"},
    };
    // Calling an empty std::function would throw, so the test stops here if nothing was
    // registered.
    ASSERT_TRUE(pressed) << "start-up installs no handler of pressed notifications";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        opened.clear();
        // Replaces whatever state the check made at start-up left, so each case decides what the
        // handler finds.
        d.app().set_global(c.state);
        test_support::LogCapture log("nuvoterminal=info");
        pressed(c.id);
        d.test_app().run_until_parked();
        EXPECT_EQ(opened, c.opened);
        EXPECT_EQ(log.messages(Level::Info), std::vector<std::string>{c.line});
    }
}

TEST_F(Installed, TheChromeFollowsOnlyTheSettingsThatShapeIt) {
    struct Case {
        const char* name;
        std::function<void(settings::Settings&)> change;
        std::size_t applied;
    };
    // The cases share one application, so each starts from the settings the one before left.
    // Clearing the dark theme counts as a change only because an earlier case set it to "dracula".
    const Case cases[] = {
        {"font size", [](settings::Settings& s) { s.font_size = 15; }, 0},
        {"theme", [](settings::Settings& s) { s.theme = "nord"; }, 1},
        {"dark theme", [](settings::Settings& s) { s.dark_theme = "dracula"; }, 1},
        {"scrollback and opacity",
         [](settings::Settings& s) {
             // Two settings change in a single update, and one "theme: " line is expected, not
             // two.
             s.scrollback = 500;
             s.background_opacity = 0.7f;
         },
         1},
        {"dark theme cleared", [](settings::Settings& s) { s.dark_theme.reset(); }, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test_support::LogCapture log("nuvoterminal=info");
        ASSERT_TRUE(settings::store::SettingsStore::update(d.app(), c.change));
        d.test_app().run_until_parked();
        EXPECT_EQ(count_starting(log.messages(Level::Info), "theme: "), c.applied);
    }
}

TEST_F(Installed, SessionNoticesGoThroughTheDesktopsService) {
    // No queued work is run between these calls and the checks, so both must reach the recorders
    // before they return.
    term::notices::show(d.app(), "42:build", "make", "done");
    term::notices::dismiss(d.app(), "42:build");
    EXPECT_EQ(posted, std::vector<std::string>{"42:build|make|done"});
    EXPECT_EQ(withdrawn, std::vector<std::string>{"42:build"});
}

TEST_F(Installed, TheDesktopKnowsTheApplication) {
    EXPECT_EQ(d.platform().app_identity(),
              (ui::AppIdentity{.id = "com.brindlewick.nuvoterminal", .name = "NUVOTerminal"}));
    // The daily loop's first check ran at once, against the offline curl every test finds first on PATH.
    EXPECT_TRUE(std::holds_alternative<updates::Latest>(d.app().global<updates::Updates>().state));
}

}  // namespace
}  // namespace nuvoterminal::testing
