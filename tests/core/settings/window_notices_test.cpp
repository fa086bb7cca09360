// What the settings window says when it cannot do what was asked, as a person
// meets it: a font family that fontconfig lists but whose file is damaged,
// typed and picked in the Family picker, is refused with a notice under the
// field and changes nothing; one installed while the program runs is taken; Browse… on a desktop with no file chooser
// (no portal on the bus, neither zenity nor kdialog) says what is missing and that the path can be typed.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "core/settings/settings_desk.h"
#include "src/settings/store.h"
#include "support/damaged_font.h"
#include "support/font_folder.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "ui/desktop/file_chooser.h"
#include "ui/desktop/gio_thread.h"
#include "ui/desktop/private_bus.h"
#include "ui/text/text_system.h"

namespace nuvoterminal::testing {
namespace {

using settings::store::SettingsStore;
using test_support::DamagedFont;
using ui::log::Level;

// Runs the window's work until `done`, within a generous deadline: lists of
// font families and answers of file choosers come from other threads.
template <class F>
bool settle_until(SettingsDesk& d, F done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        d.settle();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// The label of the first notice (an alert) in `window` that begins with `text`.
std::string notice(ui::Window& window, std::string_view text) {
    for (const auto& a : window.accessibility()) {
        if (a.role == "alert" && a.label.starts_with(text)) return a.label;
    }
    return {};
}

class DamagedFamilyPicked : public ::testing::Test {
protected:
    void SetUp() override {
        if (!font.ready()) GTEST_SKIP() << "DejaVu Sans Mono is not installed";
        ASSERT_TRUE(font.list());
        font.damage();
        d = std::make_unique<SettingsDesk>();
        ASSERT_TRUE(d->launched());
        d->press(d->main_window(), "cmd-,");
        window = d->settings_window();
        ASSERT_NE(window, nullptr);
    }

    // Made before the desk and gone after it: the desk's fonts come from its listing.
    DamagedFont font;
    std::unique_ptr<SettingsDesk> d;
    std::shared_ptr<ui::Window> window;
};

TEST_F(DamagedFamilyPicked, IsRefusedWithANoticeAndChangesNothing) {
    const auto path = SettingsStore::get(d->app()).path();
    const std::string file_before = test_support::read_text(path);
    test_support::LogCapture log("nuvoterminal=info");

    // Typed into the Family picker, the family shows in its list; Enter picks it.
    ASSERT_TRUE(d->click(*window, "text input", "", "Family"));
    type_keys(*d->headless(*window), "broken");
    ASSERT_TRUE(settle_until(*d, [&] { return d->find(*window, "option", DamagedFont::kFamily) != nullptr; }))
        << "the picker does not list " << DamagedFont::kFamily;
    d->press(*window, "enter");

    // Said by the field, in words a user can act on; the log keeps the reason.
    EXPECT_NE(d->find(*window, "alert",
                      "\u201cNuvo Broken Mono\u201d cannot be loaded or drawn with. The terminal keeps "
                      "\u201cJetBrains Mono\u201d.",
                      "Family"),
              nullptr)
        << "no notice of the refusal under the Family field";
    EXPECT_EQ(notice(*window, "font_family"), "") << "the store's words above the page";
    const std::string said = "font_family: the terminal cannot load \"Nuvo Broken Mono\": text: face 0 of \"" +
                             font.file().string() + "\" is no font FreeType reads (error ";
    bool logged = false;
    for (const std::string& m : log.messages(Level::Error)) {
        logged = logged || m.starts_with("settings: refused font_family is \"Nuvo Broken Mono\": " + said);
    }
    EXPECT_TRUE(logged);
    EXPECT_EQ(SettingsStore::get(d->app()).settings().font_family, "JetBrains Mono");
    EXPECT_EQ(test_support::read_text(path), file_before);
    EXPECT_EQ(d->find(*window, "option", DamagedFont::kFamily), nullptr) << "the list stays open";
}

// Once another family is taken the note about the refused one goes: the
// terminal no longer keeps what it says.
TEST_F(DamagedFamilyPicked, TheNoticeGoesOnceAnotherFamilyIsTaken) {
    const auto pick = [&](std::string_view typed, const std::string& family) {
        ASSERT_TRUE(d->click(*window, "text input", "", "Family"));
        type_keys(*d->headless(*window), typed);
        ASSERT_TRUE(settle_until(*d, [&] { return d->find(*window, "option", family) != nullptr; }))
            << "the picker does not list " << family;
        d->press(*window, "enter");
    };
    pick("broken", DamagedFont::kFamily);
    ASSERT_NE(d->find(*window, "alert", {}, "Family"), nullptr) << "no notice of the refusal";

    pick("inter", "Inter");
    EXPECT_EQ(SettingsStore::get(d->app()).settings().font_family, "Inter");
    EXPECT_EQ(d->find(*window, "alert", {}, "Family"), nullptr) << "the refusal is still said";
}

// A family installed while the program runs, after its text system read the
// system's fonts: the picker lists it, and picking it takes it, with no
// restart between.
TEST(InstalledFamilyPicked, IsListedAndTaken) {
    constexpr const char* kFamily = "Nuvo Latest Mono";
    const std::optional<std::string> bytes = test_support::renamed_font(kFamily);
    if (!bytes) GTEST_SKIP() << "DejaVu Sans Mono is not installed";
    test_support::FontFolder folder;
    ASSERT_TRUE(folder.ready());
    SettingsDesk d;
    ASSERT_TRUE(d.launched());
    // As a terminal that drew a character its own fonts lack: the system's fonts are read.
    const auto text = d.main_window().text_system();
    ASSERT_TRUE(text);
    ASSERT_EQ(std::ranges::count(text->all_font_names(), std::string(kFamily)), 0);

    // fontconfig tells a folder changed by its time in whole seconds, newer
    // than when it read it: the install comes in a later second.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::time(nullptr) <= folder.read_at() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    folder.install("NuvoLatestMono.ttf", *bytes);

    test_support::LogCapture log("nuvoterminal=info");
    d.press(d.main_window(), "cmd-,");
    auto window = d.settings_window();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(d.click(*window, "text input", "", "Family"));
    type_keys(*d.headless(*window), "latest");
    ASSERT_TRUE(settle_until(d, [&] { return d.find(*window, "option", kFamily) != nullptr; }))
        << "the picker does not list " << kFamily;
    d.press(*window, "enter");
    EXPECT_EQ(SettingsStore::get(d.app()).settings().font_family, kFamily);
    EXPECT_TRUE(log.has(Level::Info, "settings: font_family is \"Nuvo Latest Mono\""));
    EXPECT_EQ(d.find(*window, "alert", {}, "Family"), nullptr);
}

// A family installed while the settings window is open, after its picker
// listed the families: using the Family field lists it, whether the field
// already had the keyboard (typing) or takes it afterwards, with no reopening.
TEST(InstalledFamilyPicked, WhileTheWindowIsOpenIsListedOnceTheFieldIsUsed) {
    constexpr const char* kTyped = "Nuvo Latest Mono";
    constexpr const char* kFocused = "Nuvo Second Mono";
    const std::optional<std::string> typed_bytes = test_support::renamed_font(kTyped);
    const std::optional<std::string> focused_bytes = test_support::renamed_font(kFocused);
    if (!typed_bytes || !focused_bytes) GTEST_SKIP() << "DejaVu Sans Mono is not installed";
    test_support::FontFolder folder;
    ASSERT_TRUE(folder.ready());
    SettingsDesk d;
    ASSERT_TRUE(d.launched());
    d.press(d.main_window(), "cmd-,");
    auto window = d.settings_window();
    ASSERT_NE(window, nullptr);
    // The picker lists the families it finds: the program's own among them.
    ASSERT_TRUE(d.click(*window, "text input", "", "Family"));
    ASSERT_TRUE(settle_until(d, [&] { return d.find(*window, "option", "Inter") != nullptr; }));
    ASSERT_EQ(d.find(*window, "option", kTyped), nullptr);

    // fontconfig tells a folder changed by its time in whole seconds, newer
    // than when it last looked: each install comes in a second after the
    // listings that ran so far (on this thread, while the window settles).
    const auto install = [&](const std::string& name, const std::string& bytes) {
        d.settle();
        const std::time_t looked = std::time(nullptr);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::time(nullptr) <= looked && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        folder.install(name, bytes);
    };
    install("NuvoLatestMono.ttf", *typed_bytes);
    // Typed into the field that kept the keyboard.
    type_keys(*d.headless(*window), "latest");
    ASSERT_TRUE(settle_until(d, [&] { return d.find(*window, "option", kTyped) != nullptr; }))
        << "the picker does not list " << kTyped;
    d.press(*window, "enter");
    EXPECT_EQ(SettingsStore::get(d.app()).settings().font_family, kTyped);

    // Installed while the field does not have the keyboard, then it is clicked.
    d.press(*window, "tab");
    install("NuvoSecondMono.ttf", *focused_bytes);
    ASSERT_TRUE(d.click(*window, "text input", "", "Family"));
    ASSERT_TRUE(settle_until(d, [&] { return d.find(*window, "option", kFocused) != nullptr; }))
        << "the picker does not list " << kFocused;
}

class BrowseWithoutChooser : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(d.launched());
        // The real open panel: its bus has no portal, and its PATH has no zenity and no kdialog.
        d.app().set_global(
            ui::desktop::OpenPanels{std::make_shared<ui::desktop::DesktopOpenPanel>(gio, empty_path.path().string())});
        d.press(d.main_window(), "cmd-,");
        window = d.settings_window();
        ASSERT_NE(window, nullptr);
        const ui::Accessible* terminal = d.find(*window, "listitem", "Terminal");
        ASSERT_NE(terminal, nullptr);
        d.click(*window, terminal->bounds);
    }

    ui::desktop::testing::PrivateBus bus;
    std::shared_ptr<ui::desktop::GioThread> gio = std::make_shared<ui::desktop::GioThread>();
    test_support::TempDir empty_path{"nuvo-no-choosers"};
    SettingsDesk d;
    std::shared_ptr<ui::Window> window;
};

TEST_F(BrowseWithoutChooser, SaysWhatIsMissingAndThatThePathCanBeTyped) {
    const std::string missing =
        "Browse\u2026 needs a file chooser (the file chooser portal, zenity or kdialog), and this desktop has none. "
        "Type the program's path in the field.";
    test_support::LogCapture log("nuvo_component=info");
    EXPECT_EQ(notice(*window, "Browse"), "");
    ASSERT_TRUE(d.click(*window, "button", "Browse\u2026", "Shell"));
    ASSERT_TRUE(settle_until(d, [&] { return notice(*window, "Browse") != ""; })) << "no notice after Browse…";
    EXPECT_EQ(notice(*window, "Browse"), missing);
    // The log keeps the details.
    const auto errors = log.messages(Level::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].starts_with("path input: dialog failed: file chooser: no desktop portal (")) << errors[0];
    EXPECT_TRUE(errors[0].ends_with("), and neither zenity nor kdialog is installed")) << errors[0];
    // Typing the path, as the notice says, ends it.
    ASSERT_TRUE(d.click(*window, "text input", "", "Shell"));
    type_keys(*d.headless(*window), "x");
    d.settle();
    EXPECT_EQ(notice(*window, "Browse"), "");
}

}  // namespace
}  // namespace nuvoterminal::testing
