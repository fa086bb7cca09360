// The settings window in the program as start-up builds it: the settings key
// opens it, a click on a light theme's card changes the terminal's colours in
// the main window's pixels and the theme in the settings file, and the close
// key closes it; the shortcuts search shows each key as it is typed; Tab and
// Shift+Tab walk every control of both pages, Space or Enter presses the
// button they reach, and the focus follows the fallback rows as they come and go.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "components/theme/theme.h"
#include "core/settings/settings_desk.h"
#include "src/settings/store.h"
#include "src/themes/builtin/themes.h"
#include "support/log_capture.h"
#include "support/rgb8.h"
#include "support/scoped_env.h"
#include "ui/base/channel.h"
#include "ui/desktop/file_chooser.h"
#include "ui/gpu/scene.h"

namespace nuvoterminal::testing {
namespace {

using ui::log::Level;

using test_support::Rgb8;
using test_support::rgb8;
using test_support::straight;

const themes::Scheme& scheme(std::string_view id) {
    for (const themes::Scheme& s : themes::all()) {
        if (s.id == id) return s;
    }
    ADD_FAILURE() << "no theme " << id;
    return themes::all().front();
}

class WholeSettingsWindow : public ::testing::Test {
protected:
    WholeSettingsWindow() = default;
    // `settings`: the settings file's text.
    explicit WholeSettingsWindow(std::string settings) : d(std::move(settings)) {}

    // A pixel of the terminal's empty grid in the main window's next frame:
    // below the prompt, away from the columns beside the grid.
    Rgb8 terminal_pixel() {
        ui::Window& main = d.main_window();
        auto* pw = d.headless(main);
        main.refresh();
        d.settle();
        EXPECT_TRUE(pw->simulate_frame());
        const auto& frame = pw->last_frame();
        if (!frame) {
            ADD_FAILURE() << "the main window drew no frame";
            return {};
        }
        if (const char* dir = std::getenv("NUVO_SHOTS_DIR")) {
            EXPECT_TRUE(frame->write_png(std::string(dir) + "/main-" + std::to_string(++shots) + ".png"));
        }
        return straight(frame->at(frame->width * 6 / 10, frame->height * 8 / 10));
    }

    SettingsDesk d;
    int shots = 0;
};

TEST_F(WholeSettingsWindow, ALightThemePickedInTheWindowColoursTheTerminalAndTheFile) {
    ASSERT_TRUE(d.launched());
    EXPECT_TRUE(test_support::near(terminal_pixel(), rgb8(scheme("catppuccin-mocha").background), 8));

    test_support::LogCapture log("nuvoterminal=info");
    d.press(d.main_window(), "cmd-,");
    auto window = d.settings_window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(log.has(Level::Info, "settings: the window opens"));
    EXPECT_EQ(d.headless(*window)->title(), "Settings");
    EXPECT_EQ(d.headless(*window)->options().size, (ui::Size{900, 640}));

    ASSERT_TRUE(d.click(*window, "img", "One Light"));
    EXPECT_TRUE(log.has(Level::Info, "settings: theme is one-light"));

    settings::store::SettingsStore::flush(d.app());
    auto loaded = settings::store::load(settings::store::SettingsStore::get(d.app()).path());
    ASSERT_TRUE(loaded) << loaded.error().alternate();
    EXPECT_EQ(loaded->theme, "one-light");
    EXPECT_TRUE(test_support::near(terminal_pixel(), rgb8(scheme("one-light").background), 8));

    d.press(*window, "cmd-w");
    EXPECT_TRUE(log.has(Level::Info, "settings: the window closes"));
    EXPECT_TRUE(d.settings_ids().empty());
    EXPECT_NE(d.desk().main_window(), nullptr);
}

// The glyphs a frame drew whose pen origin lies inside `area`.
std::size_t glyphs_in(ui::Window& window, ui::Bounds area) {
    std::size_t n = 0;
    for (const auto& e : window.scene().entries()) {
        if (const auto* g = std::get_if<ui::GlyphSprite>(&e.primitive); g && area.contains(g->origin)) ++n;
    }
    return n;
}

TEST_F(WholeSettingsWindow, TheShortcutsSearchShowsEachKeyAsItIsTyped) {
    ASSERT_TRUE(d.launched());
    d.press(d.main_window(), "cmd-,");
    auto window = d.settings_window();
    ASSERT_NE(window, nullptr);
    auto* pw = d.headless(*window);
    // Tall enough for the whole Terminal page, the list of shortcuts under the box included.
    pw->simulate_resize({900, 1600});
    ASSERT_TRUE(d.click(*window, "listitem", "Terminal"));
    ASSERT_TRUE(d.click(*window, "text input", "Search shortcuts"));
    const ui::Accessible* box = d.find(*window, "text input", "Search shortcuts");
    ASSERT_NE(box, nullptr);
    const ui::Bounds field = box->bounds;
    const ui::Bounds list{{field.left(), field.bottom()},
                          {field.size.width, window->viewport_size().height - field.bottom()}};
    // The controls' animations over (the test's clock only moves when told), the window is still.
    d.desk().test_app().advance_clock(std::chrono::seconds(2));
    d.settle();
    ASSERT_FALSE(window->needs_draw());
    const std::size_t rows_before = glyphs_in(*window, list);
    ASSERT_GT(rows_before, 0u);

    std::string typed;
    for (char c : std::string("session")) {
        typed += c;
        SCOPED_TRACE(typed);
        type_keys(*pw, std::string(1, c));
        d.desk().test_app().run_until_parked();
        EXPECT_TRUE(window->needs_draw()) << "the key asked for no frame";
        d.settle();
        EXPECT_EQ(glyphs_in(*window, field), typed.size()) << "the field does not show the text typed";
        // What the frame after the key shows of the list is what a frame painted anew shows.
        const std::size_t in_list = glyphs_in(*window, list);
        window->refresh();
        d.settle();
        EXPECT_EQ(glyphs_in(*window, list), in_list) << "the list had not followed the search";
    }
    EXPECT_LT(glyphs_in(*window, list), rows_before) << "the search kept every row";
}

// What the focus ring stands on in the window's frame, as "row: role label":
// the innermost row around the ring, and the control whose box the ring is
// (a field's ring is its box around the typing field). "no ring" or "2 rings"
// when the frame has none or more than one.
std::string ringed(ui::Window& window, ui::Rgba accent) {
    std::vector<ui::Bounds> rings;
    for (const auto& e : window.scene().entries()) {
        if (const auto* q = std::get_if<ui::Quad>(&e.primitive); q && q->border_color == accent) {
            rings.push_back(q->bounds);
        }
    }
    if (rings.size() != 1) return rings.empty() ? "no ring" : fmt::format("{} rings", rings.size());
    const ui::Bounds ring = rings.front();
    const ui::Accessible* row = nullptr;
    const ui::Accessible* control = nullptr;
    for (const auto& a : window.accessibility()) {
        if (!ring.contains(a.bounds.center()) && !a.bounds.contains(ring.center())) continue;
        if (a.role == "group") {
            if (a.bounds.contains(ring.center()) && (!row || row->bounds.size.height > a.bounds.size.height)) row = &a;
        } else if (a.bounds == ring) {
            control = &a;
        } else if (!control && ring.contains(a.bounds.center()) && (a.role == "text input" || a.role == "img")) {
            control = &a;
        }
    }
    if (!control) return "a ring on nothing known";
    return fmt::format("{}: {} {}", row ? row->label : "", control->role, control->label);
}

// The window over settings with one fallback font (one the kit brings, so
// that every machine has it), so the fallback list shows a saved row.
class SettingsKeys : public WholeSettingsWindow {
protected:
    SettingsKeys()
        : WholeSettingsWindow(R"({"shell": "/bin/sh", "check_updates": false, "font_fallbacks": ["Inter"]})") {}

    void SetUp() override {
        ASSERT_TRUE(d.launched());
        d.press(d.main_window(), "cmd-,");
        window = d.settings_window();
        ASSERT_NE(window, nullptr);
        accent = nuvo_component::theme::ActiveTheme::theme(d.app()).palette.accent.to_rgba();
    }
    void open(std::string_view section) {
        const ui::Accessible* row = d.find(*window, "listitem", section);
        ASSERT_NE(row, nullptr) << section;
        d.click(*window, row->bounds);
    }
    std::string key(std::string_view keystroke) {
        d.press(*window, keystroke);
        return ringed(*window, accent);
    }
    // Presses Tab until the ring stands on `stop`; false when it never does.
    bool tab_to(std::string_view stop) {
        for (int i = 0; i < 40; ++i) {
            if (key("tab") == stop) return true;
        }
        return false;
    }
    // Presses `keystroke` until the ring comes back to the section list; what
    // held it after each press, the section list's row last.
    std::vector<std::string> walk(std::string_view keystroke) {
        std::vector<std::string> seen;
        for (int i = 0; i < 60; ++i) {
            seen.push_back(key(keystroke));
            if (seen.back().find(": listitem ") != std::string::npos) break;
        }
        return seen;
    }

    std::shared_ptr<ui::Window> window;
    ui::Rgba accent;
};

std::vector<std::string> reversed_but_last(std::vector<std::string> order) {
    std::reverse(order.begin(), order.end() - 1);
    return order;
}

// Tab walks every control of each page in reading order, each showing the
// focus ring, and comes back to the section list; Shift+Tab walks the same
// stops backwards.
TEST_F(SettingsKeys, TabReachesEveryControlOfBothPagesInReadingOrder) {
    std::vector<std::string> appearance;
    for (const themes::Scheme& s : themes::all()) appearance.push_back(": img " + s.name);
    for (const char* stop : {
             "Separate dark theme: switch ",
             "Family: text input ",
             "Fallbacks: text input ",
             "Fallbacks: button Remove",
             "Fallbacks: button Add fallback",
             "Size: text input ",
             "Line height: text input ",
             "Ligatures: switch ",
             "Style: radio Block",
             "Style: radio Bar",
             "Style: radio Underline",
             "Style: radio Hollow",
             "Blink: switch ",
             "Background opacity: slider ",
             "Background blur: switch ",
             "Horizontal padding: text input ",
             "Vertical padding: text input ",
             ": listitem Appearance",
         }) {
        appearance.push_back(stop);
    }
    // The window opens with its root focused: the first Tab reaches the section list.
    EXPECT_EQ(key("tab"), ": listitem Appearance");
    EXPECT_EQ(walk("tab"), appearance);
    EXPECT_EQ(walk("shift-tab"), reversed_but_last(appearance));

    const std::vector<std::string> terminal = {
        "Shell: text input Login shell",
        "Shell: button Browse…",
        "Start in: radio Home",
        "Start in: radio Session's folder",
        "Scrollback lines: text input ",
        "Option as Alt: radio Off",
        "Option as Alt: radio Left",
        "Option as Alt: radio Right",
        "Option as Alt: radio Both",
        "Copy on select: switch ",
        "Nuvo: switch ",
        "Check for updates automatically: switch ",
        "Updates: button Check now",
        ": text input Search shortcuts",
        ": listitem Terminal",
    };
    open("Terminal");
    EXPECT_EQ(ringed(*window, accent), ": listitem Terminal");
    EXPECT_EQ(walk("tab"), terminal);
    EXPECT_EQ(walk("shift-tab"), reversed_but_last(terminal));
}

// Records what the path field's Browse button asks for, and never answers.
class AskedPanel final : public ui::desktop::OpenPanel {
public:
    ui::Receiver<ui::desktop::OpenPanelAnswer> prompt_for_paths(ui::desktop::OpenPanelOptions options) override {
        asked.push_back(options);
        auto [tx, rx] = ui::channel<ui::desktop::OpenPanelAnswer>();
        pending.push_back(std::move(tx));
        return std::move(rx);
    }
    std::vector<ui::desktop::OpenPanelOptions> asked;
    std::vector<ui::Sender<ui::desktop::OpenPanelAnswer>> pending;
};

// Space or Enter presses the button that Tab reached: "Check now" starts a
// check, "Browse…" asks the desktop for a program, "Add fallback" opens the
// adding row.
TEST_F(SettingsKeys, SpaceOrEnterPressesTheButtonTabReached) {
    // The release check finds this version the latest, without the network.
    test_support::ScopedEnv path("PATH", std::string(NUVO_SOURCE_DIR) + "/tests/fakes/offline:/usr/bin:/bin");
    auto panel = std::make_shared<AskedPanel>();
    d.app().set_global(ui::desktop::OpenPanels{panel});
    auto updates_said = [&] {
        const ui::Accessible* row = d.find(*window, "group", "Updates");
        return row ? row->description : std::string();
    };

    open("Terminal");
    test_support::LogCapture log("nuvoterminal=info,nuvo_component=info");
    ASSERT_TRUE(tab_to("Updates: button Check now"));
    EXPECT_EQ(key("space"), "Updates: button Check now");
    EXPECT_TRUE(log.has(Level::Info, "updates: checking for a release newer than 0.1.7"));
    for (int i = 0; i < 200 && updates_said() != "NUVOTerminal 0.1.7 is the latest"; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        d.settle();
    }
    EXPECT_EQ(updates_said(), "NUVOTerminal 0.1.7 is the latest");
    EXPECT_EQ(ringed(*window, accent), "Updates: button Check now") << "the button lost the focus to its check";

    ASSERT_TRUE(tab_to("Shell: button Browse…"));
    EXPECT_EQ(key("enter"), "Shell: button Browse…");
    ASSERT_EQ(panel->asked.size(), 1u);
    EXPECT_TRUE(panel->asked[0].files);
    EXPECT_FALSE(panel->asked[0].directories);
    EXPECT_TRUE(log.has(Level::Info, "path input: dialog opened"));

    open("Appearance");
    ASSERT_TRUE(tab_to("Fallbacks: button Add fallback"));
    key("space");
    EXPECT_NE(d.find(*window, "button", "Cancel", "Fallbacks"), nullptr) << "no row for a new fallback";
    EXPECT_EQ(d.find(*window, "button", "Add fallback", "Fallbacks"), nullptr);
}

// The keyboard stays in the fallback list while its rows come and go: "Add
// fallback" hands it to the new row's field, so the name can be typed at once;
// an added fallback, Escape or Cancel hand it back to "Add fallback"; a
// removed row's Remove hands it to the button that takes its place.
TEST_F(SettingsKeys, TheFallbackRowsButtonsActFromTheKeyboard) {
    auto fallbacks = [&] { return settings::store::SettingsStore::get(d.app()).settings().font_fallbacks; };
    // The text of row `row`'s field.
    auto field = [&](std::size_t row) {
        const auto& inputs = d.root(*window).read(d.app()).fallbacks().inputs();
        return row < inputs.size() ? inputs[row].read(d.app()).text() : "no field";
    };
    auto type = [&](std::string_view text) {
        type_keys(*d.headless(*window), text);
        d.settle();
    };
    auto count = [&](std::string_view label) {
        return std::count_if(window->accessibility().begin(), window->accessibility().end(),
                             [&](const ui::Accessible& a) { return a.role == "button" && a.label == label; });
    };

    ASSERT_TRUE(tab_to("Fallbacks: button Add fallback"));
    // Add: the adding row's field, below the saved row, takes what is typed.
    EXPECT_EQ(key("space"), "Fallbacks: text input ");
    type("Int");
    EXPECT_EQ(field(1), "Int");
    EXPECT_EQ(field(0), "Inter");

    // Cancel, reached by Tab from the field, ends the adding and lets go of the keyboard.
    EXPECT_EQ(key("tab"), "Fallbacks: button Cancel");
    EXPECT_EQ(key("space"), "no ring");
    EXPECT_EQ(count("Cancel"), 0);
    // Tab starts again from the first control, as when the window opened.
    EXPECT_EQ(key("tab"), ": listitem Appearance");
    EXPECT_EQ(field(1), "");

    // Enter picks the family the field lists, and the list has two rows.
    ASSERT_TRUE(tab_to("Fallbacks: button Add fallback"));
    key("space");
    test_support::LogCapture log("nuvoterminal=info,nuvo_component=info");
    type("Inter");
    key("enter");
    EXPECT_TRUE(log.has(Level::Info, "settings: font_fallbacks[1] is \"Inter\""));
    EXPECT_EQ(fallbacks(), (std::vector<std::string>{"Inter", "Inter"}));
    EXPECT_EQ(field(1), "Inter");
    EXPECT_EQ(count("Remove"), 2);

    // Remove, reached by Tab, takes its row away with the ring.
    ASSERT_TRUE(tab_to("Fallbacks: button Remove"));
    EXPECT_EQ(key("enter"), "no ring");
    EXPECT_EQ(fallbacks(), (std::vector<std::string>{"Inter"}));
    EXPECT_EQ(count("Remove"), 1);
    ASSERT_TRUE(tab_to("Fallbacks: button Remove"));
    EXPECT_EQ(key("space"), "no ring");
    EXPECT_TRUE(fallbacks().empty());
    EXPECT_EQ(count("Remove"), 0);
}

}  // namespace
}  // namespace nuvoterminal::testing
