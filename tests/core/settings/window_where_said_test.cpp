// Where the settings window's failures are said: in the settings window while
// it is open, since it stands over the main window and would hide a notice
// there, and in the main window once it closes, so that what still stands is
// not lost. What the main window does while Settings is closed is said there.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "components/forms/text/clipboard.h"
#include "core/settings/settings_desk.h"
#include "src/services/notices.h"
#include "src/settings/store.h"
#include "support/log_capture.h"
#include "ui/base/clipboard.h"

namespace nuvoterminal::testing {
namespace {

namespace fs = std::filesystem;
using settings::store::SettingsStore;
using ui::log::Level;

constexpr std::string_view kNotSaved =
    "Settings could not be saved: A folder stands where settings.json should be. Changes are kept while "
    "NUVOTerminal runs and saved once the file can be written; quitting before then loses them.";

class SaidWhereTheUserIs : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(d.launched()); }

    // The labels of the notices `window` shows.
    static std::vector<std::string> notices(ui::Window& window) {
        std::vector<std::string> out;
        for (const auto& a : window.accessibility()) {
            if (a.role == "alert") out.push_back(a.label);
        }
        return out;
    }
    std::shared_ptr<ui::Window> open_settings() {
        d.press(d.main_window(), "cmd-,");
        return d.settings_window();
    }
    // A folder with something in it stands where the file is: its writes are
    // refused for every user, root too.
    void refuse_writes() {
        const fs::path path = SettingsStore::get(d.app()).path();
        fs::remove(path);
        fs::create_directories(path / "x");
    }
    // Waits until the writes handed over so far failed, and hears of them.
    void refused(test_support::LogCapture& log) {
        EXPECT_FALSE(SettingsStore::flush(d.app()));
        d.settle();
        EXPECT_EQ(log.messages(Level::Error).size(), 1u);
        EXPECT_EQ(log.messages(Level::Warn).size(), 1u);
    }

    SettingsDesk d;
};

TEST_F(SaidWhereTheUserIs, ARefusedSaveIsSaidInTheSettingsWindowAndInTheMainWindowOnceItCloses) {
    auto window = open_settings();
    ASSERT_NE(window, nullptr);
    test_support::LogCapture log("nuvoterminal=info");
    refuse_writes();
    ASSERT_TRUE(d.click(*window, "switch", "", "Ligatures"));
    refused(log);
    EXPECT_EQ(notices(*window), std::vector<std::string>{std::string(kNotSaved)});
    EXPECT_TRUE(notices(d.main_window()).empty()) << "said under the settings window";

    // It stands until a write succeeds: closed, the settings window leaves it
    // to the main window.
    d.press(*window, "cmd-w");
    ASSERT_EQ(d.settings_window(), nullptr);
    window.reset();
    EXPECT_EQ(notices(d.main_window()), std::vector<std::string>{std::string(kNotSaved)});
}

TEST_F(SaidWhereTheUserIs, ARefusedSaveOfTheMainWindowWhileSettingsIsClosedIsSaidThere) {
    test_support::LogCapture log("nuvoterminal=info");
    refuse_writes();
    ASSERT_TRUE(SettingsStore::update(d.app(), [](settings::Settings& s) { s.show_panel = !s.show_panel; }));
    refused(log);
    EXPECT_EQ(notices(d.main_window()), std::vector<std::string>{std::string(kNotSaved)});
}

// A field of the settings window tells of its paste (the kit's fields test
// that they tell, with their window): one that keeps coming in, then pastes
// nothing, is said in the settings window.
TEST_F(SaidWhereTheUserIs, APasteIntoASettingsFieldIsSaidInTheSettingsWindow) {
    auto window = open_settings();
    ASSERT_NE(window, nullptr);
    const auto& waits = d.app().global<nuvo_component::forms::text::PasteWaits>();
    const auto& failures = d.app().global<nuvo_component::forms::text::PasteFailures>();
    constexpr uint64_t kField = 1;
    waits.waits(kField, window->id(), d.app());
    d.settle();
    EXPECT_EQ(notices(*window),
              std::vector<std::string>{"Pasting: The clipboard's text is still coming in. Escape gives the paste up."});
    EXPECT_TRUE(notices(d.main_window()).empty()) << "said under the settings window";

    waits.ended(kField, d.app());
    failures.tell(ui::ClipboardRead::not_text("an image"), window->id(), d.app());
    d.settle();
    EXPECT_EQ(notices(*window),
              std::vector<std::string>{"Nothing pasted: The clipboard holds something other than text."});
    EXPECT_TRUE(notices(d.main_window()).empty()) << "said under the settings window";
}

// One limit per window, whoever said its notices: in the main window those
// said for no window (a link, a session's paste, "Not started") and those of
// its own fields (the Git panel's commit box) crowd each other out, and so do
// those that come to it from the settings window as that closes.
TEST_F(SaidWhereTheUserIs, TheMainWindowShowsTheMostAtOnceWhoeverSaidThem) {
    const auto& waits = d.app().global<nuvo_component::forms::text::PasteWaits>();
    const auto& failures = d.app().global<nuvo_component::forms::text::PasteFailures>();
    const ui::WindowId main = d.main_window().id();
    const auto shown = [&](ui::Window& window) {
        std::vector<std::string> labels = notices(window);
        std::ranges::sort(labels);
        return labels;
    };
    const std::string pasting = "Pasting: The clipboard's text is still coming in. Escape gives the paste up.";
    const std::string nothing = "Nothing pasted: The clipboard holds something other than text.";
    static_assert(services::Notices::kMost == 3);

    constexpr uint64_t kField = 1;
    waits.waits(kField, main, d.app());
    services::Notices::say(d.app(), "first", "First", "said for no window");
    services::Notices::say(d.app(), "second", "Second", "said for no window");
    failures.tell(ui::ClipboardRead::not_text("an image"), main, d.app());
    d.settle();
    // The newest show; the paste still coming in, said first, waits for room.
    EXPECT_EQ(shown(d.main_window()),
              (std::vector<std::string>{"First: said for no window", nothing, "Second: said for no window"}));

    auto window = open_settings();
    ASSERT_NE(window, nullptr);
    services::Notices::say(d.app(), "third", "Third", "still stands", services::Stands::UntilTakenAway,
                           services::Tone::Trouble, window->id());
    d.settle();
    EXPECT_EQ(shown(*window), std::vector<std::string>{"Third: still stands"});
    d.press(*window, "cmd-w");
    ASSERT_EQ(d.settings_window(), nullptr);
    window.reset();
    // A trouble that lasts shows over them all.
    EXPECT_EQ(shown(d.main_window()),
              (std::vector<std::string>{nothing, "Second: said for no window", "Third: still stands"}));
    d.desk().test_app().advance_clock(services::Notices::kStands);
    d.settle();
    EXPECT_EQ(shown(d.main_window()), (std::vector<std::string>{pasting, "Third: still stands"}));
}

}  // namespace
}  // namespace nuvoterminal::testing
