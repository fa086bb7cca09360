// Focus reports and the caret blink of a session's view.
#include <gtest/gtest.h>

#include <cmath>

#include "core/app/desktop.h"
#include "core/term/view/view_fixture.h"
#include "src/settings/store.h"
#include "src/term/view/view.h"
#include "src/themes/active.h"
#include "src/themes/chrome.h"

namespace nuvoterminal::testing {
namespace {

// Checks what a session's view tells its program about focus, and how it paints the caret. The
// program turns focus reports on and the tty echoes what the view writes, so a gain reads "^[[I"
// on the screen and a loss "^[[O", and the tests count those. The caret is read from the painted
// scene instead, and its blink is driven by advancing the test clock. The window's active state is
// left to each test, since the moment it changes is what is being tested.
class Focus : public ::testing::Test {
protected:
    Focus() : d(std::string(R"({"shell": "/bin/sh", "cursor_blink": true})")) {}
    void SetUp() override {
        ASSERT_TRUE(main::launch(d.app(), d.platform(), d.options));
        window = d.main_window();
        ASSERT_NE(window, nullptr);
        pw = d.headless(*window);
    }
    // Selects the last session of the workspace, which is the one just added.
    ui::Entity<term::TerminalView> shown(const std::string& script) {
        auto view = d.add_session("/bin/sh", {"-c", script});
        d.workspace(*window).update(d.app(), [&](workspace::Workspace& w, ui::Context<workspace::Workspace>& cx) {
            w.select(w.sessions().size() - 1, *window, cx);
        });
        d.settle();
        return view;
    }
    // How this frame draws the cursor: a filled block, a hollow outline, or not at all.
    enum class Caret { Block, Hollow, None };
    Caret caret() {
        // A fresh frame is drawn first, so the scene holds the caret as it is now and not as an
        // earlier frame left it.
        window->refresh();
        window->draw();
        const auto& settings = settings::store::SettingsStore::get(d.app()).settings();
        // The caret is known only by its colour, so the colour is taken from the theme in use.
        const ui::Rgba cursor =
            themes::active(settings, themes::chrome::window_appearance(d.app()), d.app()).cursor.to_rgba();
        auto same = [](ui::Rgba a, ui::Rgba b) {
            return std::abs(a.r - b.r) < 1e-3 && std::abs(a.g - b.g) < 1e-3 && std::abs(a.b - b.b) < 1e-3 &&
                   std::abs(a.a - b.a) < 1e-3;
        };
        for (const auto& entry : window->scene().entries()) {
            const auto* quad = std::get_if<ui::Quad>(&entry.primitive);
            if (!quad) continue;
            if (same(quad->background, cursor)) return Caret::Block;
            // The border must have a width, as a quad can carry a border colour without drawing
            // one.
            if (quad->border_widths.left > 0 && same(quad->border_color, cursor)) return Caret::Hollow;
        }
        return Caret::None;
    }
    std::size_t count(const std::string& haystack, const std::string& needle) {
        std::size_t n = 0;
        for (auto at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++n;
        return n;
    }

    // Declared first, so it is destroyed last, after the window handle below.
    Desktop d;
    std::shared_ptr<ui::Window> window;
    ui::headless::HeadlessWindow* pw = nullptr;
};

TEST_F(Focus, AFocusedViewReportsOnceWhenItsWindowBecomesActive) {
    pw->simulate_active(false);
    // Without -icanon the tty would hold a report back from cat until a newline. The word "ready"
    // comes after both settings, so seeing it means they are made. What cat writes back is a raw
    // escape sequence, not text, so each report counts once.
    auto view = shown("printf '\\033[?1004h'; stty -icanon; echo ready; exec cat");
    ASSERT_TRUE(d.run_until([&] { return d.screen(view).find("ready") != std::string::npos; }));
    d.settle();
    EXPECT_EQ(count(d.screen(view), "^[["), 0u);  // focused in an inactive window: nothing
    pw->simulate_active(true);
    ASSERT_TRUE(d.run_until([&] { return count(d.screen(view), "^[[I") == 1; })) << d.screen(view);
    pw->simulate_active(false);
    ASSERT_TRUE(d.run_until([&] { return count(d.screen(view), "^[[O") == 1; })) << d.screen(view);
    // Losing focus must not add a second gain.
    EXPECT_EQ(count(d.screen(view), "^[[I"), 1u);
}

TEST_F(Focus, FocusMovingIntoTheFindBoxIsReportedAsLeaving) {
    // The window turns active only once the program has asked for reports: a
    // view focused before that has nothing to report, so the gain is certain.
    pw->simulate_active(false);
    auto view = shown("printf '\\033[?1004h'; stty -icanon; echo ready; exec cat");
    ASSERT_TRUE(d.run_until([&] { return d.screen(view).find("ready") != std::string::npos; }));
    pw->simulate_active(true);
    ASSERT_TRUE(d.run_until([&] { return count(d.screen(view), "^[[I") == 1; })) << d.screen(view);
    // The window stays active here, so the loss can only come from focus moving inside it.
    pw->simulate_input(key("f", "f", cmd()));
    EXPECT_TRUE(d.run_until([&] { return count(d.screen(view), "^[[O") == 1; })) << d.screen(view);
}

TEST_F(Focus, TheCaretBlinksOnlyWhileFocusedInAnActiveWindowAndShowsOnOutput) {
    pw->simulate_active(true);
    auto view = shown("exec cat");
    d.settle();
    EXPECT_EQ(caret(), Caret::Block);
    // Long enough for the blink to hide the block seen just before.
    d.test_app().advance_clock(std::chrono::milliseconds(600));
    EXPECT_EQ(caret(), Caret::None);
    pw->simulate_text_input("x");  // the echo is new output
    ASSERT_TRUE(d.run_until([&] { return d.screen(view).find('x') != std::string::npos; }));
    // The grid holds the echo before the pump has brought it to a frame.
    EXPECT_TRUE(d.run_until([&] { return caret() == Caret::Block; }));

    pw->simulate_active(false);
    d.settle();
    EXPECT_EQ(caret(), Caret::Hollow);
    // The same wait that hid the focused caret leaves the outline in place.
    d.test_app().advance_clock(std::chrono::milliseconds(600));
    EXPECT_EQ(caret(), Caret::Hollow);
}

}  // namespace
}  // namespace nuvoterminal::testing
