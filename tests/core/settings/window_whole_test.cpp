// The settings window in the program as start-up builds it: the settings key
// opens it, a click on a light theme's card changes the terminal's colours in
// the main window's pixels and the theme in the settings file, and the close
// key closes it; the shortcuts search shows each key as it is typed.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>

#include "core/settings/settings_desk.h"
#include "src/settings/store.h"
#include "src/themes/builtin/themes.h"
#include "support/log_capture.h"
#include "support/rgb8.h"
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

}  // namespace
}  // namespace nuvoterminal::testing
