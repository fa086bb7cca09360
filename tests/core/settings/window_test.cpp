// The settings window's state as the program opens it: writes that the store
// accepts, refuses or finds unchanged, the shell field's own write, the
// fallback rows and their typing fields, the font family's reset after a
// refusal, and the one window that the settings key opens or brings forward.
// The store is the real one on a temporary file; its font check is a fake
// that loads every family but one.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "common/escape.h"
#include "core/settings/settings_desk.h"
#include "src/settings/store.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "ui/element/window_focus.h"

namespace nuvoterminal::testing {
namespace {

using settings::Settings;
using settings::store::SettingsStore;
using settings::window::Outcome;
using ui::log::Level;
using Field = nuvo_component::forms::text::TextInput;

constexpr std::string_view kMissing = "Missing Sans";

// The first line at `level` that begins with `prefix`, or "".
std::string line_starting(const test_support::LogCapture& log, Level level, std::string_view prefix) {
    for (const std::string& m : log.messages(level)) {
        if (m.starts_with(prefix)) return m;
    }
    return {};
}

class SettingsModel : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(d.launched());
        const SettingsStore& current = SettingsStore::get(d.app());
        d.app().set_global(SettingsStore(
            d.app(), current.settings(), current.path(),
            [](std::string_view family, settings::store::FontRole, settings::store::FontCheck) -> ui::Result<void> {
                if (family == kMissing) {
                    return ui::fail("the terminal cannot load {}", common::quoted(family));
                }
                return {};
            }));
        before_open = test_support::read_text(path());
        d.press(d.main_window(), "cmd-,");
        window = d.settings_window();
        ASSERT_NE(window, nullptr);
    }

    std::filesystem::path path() { return SettingsStore::get(d.app()).path(); }
    Settings stored() { return SettingsStore::get(d.app()).settings(); }
    // The record the settings file holds now.
    Settings on_disk() {
        SettingsStore::flush(d.app());
        auto loaded = settings::store::load(path());
        EXPECT_TRUE(loaded) << loaded.error().alternate();
        return loaded ? *loaded : Settings{};
    }

    template <class F>
    decltype(auto) with(F&& f) {
        return d.root(*window).update(d.app(), std::forward<F>(f));
    }
    const SettingsWindow& view() { return d.root(*window).read(d.app()); }

    Outcome write(const std::string& description, std::function<void(Settings&)> change) {
        return with([&](SettingsWindow& w, ui::Context<SettingsWindow>& c) { return w.write(description, change, c); });
    }
    void pick_fallback(std::size_t row, const std::string& family) {
        with([&](SettingsWindow& w, ui::Context<SettingsWindow>& c) { w.pick_fallback(row, family, *window, c); });
        d.settle();
    }
    void remove_fallback(std::size_t row) {
        with([&](SettingsWindow& w, ui::Context<SettingsWindow>& c) { w.remove_fallback(row, *window, c); });
        d.settle();
    }
    void add_fallback() {
        with([&](SettingsWindow& w, ui::Context<SettingsWindow>& c) { w.add_fallback(*window, c); });
        d.settle();
    }
    std::string text_of(const ui::Entity<Field>& field) { return field.read(d.app()).text(); }
    // The entity ids of the fallback rows' fields, in row order.
    std::vector<uint64_t> field_ids() {
        std::vector<uint64_t> ids;
        for (const auto& input : view().fallbacks().inputs()) ids.push_back(input.id().value);
        return ids;
    }

    SettingsDesk d;
    std::shared_ptr<ui::Window> window;
    std::string before_open;
};

TEST_F(SettingsModel, OpeningShowsAppearanceAndWritesNothing) {
    EXPECT_EQ(view().page(), "appearance");
    EXPECT_EQ(test_support::read_text(path()), before_open);
    EXPECT_FALSE(view().writer().refusal());
    EXPECT_EQ(view().writer().refusals(), 0u);
    const ui::Accessible* item = d.find(*window, "listitem", "Appearance");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->selected, std::optional<bool>(true));
}

TEST_F(SettingsModel, WritesAreAcceptedRefusedOrFoundUnchanged) {
    test_support::LogCapture log("nuvoterminal=info");
    EXPECT_EQ(write("font_size is 14", [](Settings& s) { s.font_size = 14; }), Outcome::Accepted);
    EXPECT_TRUE(log.has(Level::Info, "settings: font_size is 14"));
    EXPECT_EQ(on_disk().font_size, 14.0f);

    // Refused: the record and the file stay, the message shows and counts.
    EXPECT_EQ(write("font_size is 500", [](Settings& s) { s.font_size = 500; }), Outcome::Refused);
    const std::string refused = line_starting(log, Level::Error, "settings: refused font_size is 500: ");
    EXPECT_FALSE(refused.empty());
    EXPECT_EQ(stored().font_size, 14.0f);
    EXPECT_EQ(on_disk().font_size, 14.0f);
    ASSERT_TRUE(view().writer().refusal());
    EXPECT_EQ("settings: refused font_size is 500: " + *view().writer().refusal(), refused);
    EXPECT_EQ(view().writer().refusals(), 1u);

    // A value the record already holds writes nothing and keeps the message.
    log.clear();
    EXPECT_EQ(write("font_size is 14", [](Settings& s) { s.font_size = 14; }), Outcome::Unchanged);
    EXPECT_TRUE(log.messages().empty());
    EXPECT_TRUE(view().writer().refusal());

    // A later accepted write clears it; the count stays.
    EXPECT_EQ(write("ligatures is false", [](Settings& s) { s.ligatures = false; }), Outcome::Accepted);
    EXPECT_FALSE(view().writer().refusal());
    EXPECT_EQ(view().writer().refusals(), 1u);
    EXPECT_FALSE(on_disk().ligatures);
}

TEST_F(SettingsModel, ARefusedFamilyPutsTheStoredOneBackAndDropsTheFocus) {
    test_support::LogCapture log("nuvoterminal=info");
    const std::string family = stored().font_family;
    // The window opens with its root scope focused; Tab gives a control the keyboard.
    const auto root = window->focus_order().focused_id();
    ASSERT_TRUE(root);
    d.press(*window, "tab");
    ASSERT_NE(window->focus_order().focused_id(), root);
    with([&](SettingsWindow& w, ui::Context<SettingsWindow>& c) { w.pick_family(std::string(kMissing), *window, c); });
    d.settle();
    EXPECT_FALSE(line_starting(log, Level::Error, "settings: refused font_family is \"Missing Sans\": ").empty());
    EXPECT_EQ(stored().font_family, family);
    EXPECT_EQ(view().writer().refusals(), 1u);
    // No control keeps the keyboard, and Tab still moves it (from the root, as at the start).
    EXPECT_EQ(window->focus_order().focused_id(), root);
}

TEST_F(SettingsModel, TheShellIsWrittenAsTypedAndARefusalIsOnlyANote) {
    test_support::LogCapture log("nuvoterminal=debug");
    with([&](SettingsWindow& w, ui::Context<SettingsWindow>& c) { w.save_shell("/bin/s", c); });
    EXPECT_TRUE(view().writer().shell_note());
    EXPECT_FALSE(view().writer().refusal());
    EXPECT_EQ(view().writer().refusals(), 0u);
    EXPECT_FALSE(line_starting(log, Level::Debug, "settings: the shell stays: ").empty());
    EXPECT_EQ(stored().shell, "/bin/sh");

    with([&](SettingsWindow& w, ui::Context<SettingsWindow>& c) { w.save_shell("", c); });
    EXPECT_FALSE(view().writer().shell_note());
    EXPECT_TRUE(log.has(Level::Info, "settings: new sessions run \"\""));
    EXPECT_EQ(on_disk().shell, "");
}

TEST_F(SettingsModel, FallbackRowsKeepTheirFieldsThroughAppendReplaceAndRemove) {
    test_support::LogCapture log("nuvoterminal=info");
    add_fallback();
    EXPECT_TRUE(view().fallbacks().adding());
    pick_fallback(0, "Fallback A");
    EXPECT_TRUE(log.has(Level::Info, "settings: font_fallbacks[0] is \"Fallback A\""));
    EXPECT_FALSE(view().fallbacks().adding());
    add_fallback();
    pick_fallback(1, "Fallback B");
    add_fallback();
    pick_fallback(2, "Fallback C");
    EXPECT_EQ(on_disk().font_fallbacks, (std::vector<std::string>{"Fallback A", "Fallback B", "Fallback C"}));

    // Replacing a row keeps every field where it was.
    const std::vector<uint64_t> ids = field_ids();
    ASSERT_EQ(ids.size(), 4u);
    pick_fallback(1, "Fallback D");
    EXPECT_TRUE(log.has(Level::Info, "settings: font_fallbacks[1] is \"Fallback D\""));
    EXPECT_EQ(field_ids(), ids);

    // Removing the first row takes its field; the others move up with theirs.
    // (The last added row's field still has the keyboard, and a field that
    // loses it shows its saved family again: let it go first.)
    window->focus_order().blur();
    d.settle();
    const auto& inputs = view().fallbacks().inputs();
    inputs[2].update(d.app(), [](Field& f, ui::Context<Field>& c) { f.set_text("typed in C's row", c); });
    remove_fallback(0);
    EXPECT_TRUE(log.has(Level::Info, "settings: font_fallbacks drops \"Fallback A\""));
    EXPECT_EQ(on_disk().font_fallbacks, (std::vector<std::string>{"Fallback D", "Fallback C"}));
    EXPECT_EQ(field_ids(), (std::vector<uint64_t>{ids[1], ids[2], ids[3]}));
    EXPECT_EQ(text_of(view().fallbacks().inputs()[1]), "typed in C's row");

    // A refused pick in the adding row empties it and keeps it open.
    add_fallback();
    const auto adding = view().fallbacks().inputs()[2];
    adding.update(d.app(), [](Field& f, ui::Context<Field>& c) { f.set_text(std::string(kMissing), c); });
    pick_fallback(2, std::string(kMissing));
    EXPECT_FALSE(line_starting(log, Level::Error, "settings: refused font_fallbacks[2] is \"Missing Sans\": ").empty());
    EXPECT_TRUE(view().fallbacks().adding());
    EXPECT_EQ(text_of(adding), "");
    EXPECT_EQ(stored().font_fallbacks.size(), 2u);

    // A refused replacement shows the saved entry again.
    const auto row0 = view().fallbacks().inputs()[0];
    row0.update(d.app(), [](Field& f, ui::Context<Field>& c) { f.set_text(std::string(kMissing), c); });
    pick_fallback(0, std::string(kMissing));
    EXPECT_FALSE(line_starting(log, Level::Error, "settings: refused font_fallbacks[0] is ").empty());
    EXPECT_EQ(text_of(row0), "Fallback D");

    // An accepted write clears the refusal left by the picks.
    remove_fallback(1);
    EXPECT_FALSE(view().writer().refusal());
    EXPECT_EQ(on_disk().font_fallbacks, (std::vector<std::string>{"Fallback D"}));
}

TEST_F(SettingsModel, TheSettingsKeyOpensOneWindowAndBringsItForward) {
    test_support::LogCapture log("nuvoterminal=info");
    with([](SettingsWindow& w, ui::Context<SettingsWindow>& c) { w.open_section("terminal", c); });
    EXPECT_TRUE(log.has(Level::Info, "settings: open terminal"));
    d.press(d.main_window(), "cmd-,");
    d.press(*window, "cmd-,");
    EXPECT_EQ(log.count("settings: the window comes forward"), 2u);
    EXPECT_EQ(d.settings_ids().size(), 1u);
    EXPECT_EQ(d.settings_window(), window);
    EXPECT_EQ(view().page(), "terminal");

    d.press(*window, "cmd-w");
    EXPECT_TRUE(log.has(Level::Info, "settings: the window closes"));
    EXPECT_TRUE(d.settings_ids().empty());
    window.reset();

    // The next one opens afresh on the Appearance page.
    d.press(d.main_window(), "cmd-,");
    window = d.settings_window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(view().page(), "appearance");
    EXPECT_TRUE(log.has(Level::Info, "settings: the window opens"));
}

}  // namespace
}  // namespace nuvoterminal::testing
