// The terminal's font family from the settings, listed by fontconfig but its
// file damaged: at start, or while a session draws with it. The default
// family stands in, the terminal keeps drawing, and the program says so in one
// log line and one notice, however many frames follow.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "core/app/desktop.h"
#include "core/term/view/view_fixture.h"
#include "src/term/view/stand_in.h"
#include "support/damaged_font.h"
#include "support/log_capture.h"
#include "ui/gpu/scene.h"
#include "ui/text/text_system.h"

namespace nuvoterminal::testing {
namespace {

using test_support::DamagedFont;
using ui::log::Level;

constexpr const char* kSettings =
    R"({"shell": "/bin/sh", "check_updates": false, "font_family": "Nuvo Broken Mono", "font_size": 20})";

class DamagedFamily : public ViewTest {
protected:
    // `before_start`: the file is damaged before the program starts, else
    // only once a session draws with it.
    explicit DamagedFamily(bool before_start) : ViewTest(kSettings), before_start_(before_start) {
        d.options.start.services.notify = [this](ui::desktop::Notification n) {
            notices.push_back(n.id + " | " + n.title + " | " + n.body);
        };
    }
    void SetUp() override {
        if (!font.ready()) GTEST_SKIP() << "DejaVu Sans Mono is not installed";
        ASSERT_TRUE(font.list());
        if (before_start_) font.damage();
        ViewTest::SetUp();
    }

    // Draws and shows a frame of the main window anew: its glyphs are
    // rasterised (read from their fonts' files) only when a frame is shown.
    void frame() {
        window->refresh();
        settle();
        pw->simulate_frame();
        settle();
    }
    void draw(int frames) {
        for (int i = 0; i < frames; ++i) frame();
    }
    // The families of the glyphs the main window's last frame drew.
    std::set<std::string> drawn_families() {
        std::set<std::string> out;
        auto& text = *window->text_system();
        for (const auto& e : window->scene().entries()) {
            if (const auto* g = std::get_if<ui::GlyphSprite>(&e.primitive)) {
                if (auto f = text.font(g->font_id)) out.insert(f->family);
            }
        }
        return out;
    }
    // Whether the log told once, and only that, of the family standing in.
    ::testing::AssertionResult told_once() const {
        return log.one_warning("fonts: the terminal cannot load \"Nuvo Broken Mono\": ",
                               test_support::LogCapture::Match::Prefix);
    }
    static constexpr const char* kNotice =
        "nuvoterminal-font | NUVOTerminal | The font \"Nuvo Broken Mono\" cannot be loaded, so the terminal uses "
        "\"JetBrains Mono\". Settings can pick another.";

    DamagedFont font;
    std::vector<std::string> notices;
    // Told from the start: the log capture sees the start's lines.
    test_support::LogCapture log{"nuvoterminal=info"};

private:
    bool before_start_;
};

class DamagedBeforeStart : public DamagedFamily {
protected:
    DamagedBeforeStart() : DamagedFamily(true) {}
};

class DamagedWhileDrawing : public DamagedFamily {
protected:
    DamagedWhileDrawing() : DamagedFamily(false) {}
};

TEST_F(DamagedBeforeStart, TheDefaultFamilyStandsInAndItIsToldOnce) {
    auto view = session("printf 'MMMM'; exec cat");
    ASSERT_TRUE(shows(view, "MMMM"));
    draw(10);
    // Cells measured in JetBrains Mono at 20 points: 12 by 24 pixels.
    const vt::WindowSize grid = view.read(d.app()).grid_size();
    EXPECT_EQ(grid.cell_width, 12);
    EXPECT_EQ(grid.cell_height, 24);
    const auto families = drawn_families();
    EXPECT_TRUE(families.contains("JetBrains Mono"));
    EXPECT_FALSE(families.contains(DamagedFont::kFamily));
    EXPECT_TRUE(told_once());
    EXPECT_EQ(notices, std::vector<std::string>{kNotice});
    // The settings keep the family: a repaired file draws again at the next start.
    EXPECT_EQ(settings::store::SettingsStore::get(d.app()).settings().font_family, DamagedFont::kFamily);
}

TEST_F(DamagedWhileDrawing, TheDefaultFamilyTakesOverAndItIsToldOnce) {
    auto first = session("printf 'abc'; exec cat");
    ASSERT_TRUE(shows(first, "abc"));
    ASSERT_TRUE(d.run_until([&] {
        frame();
        return drawn_families().contains(DamagedFont::kFamily);
    })) << "the session does not draw with the family while its file is whole";
    EXPECT_TRUE(log.no_warning());

    font.damage();
    // Glyphs not drawn yet are read from the file: the first such read finds
    // it cut short.
    auto second = session("printf 'QWERTY'; exec cat");
    ASSERT_TRUE(shows(second, "QWERTY"));
    ASSERT_TRUE(d.run_until([&] {
        frame();
        const auto families = drawn_families();
        return families.contains("JetBrains Mono") && !families.contains(DamagedFont::kFamily);
    })) << "the terminal still draws with the damaged family";
    draw(10);
    EXPECT_TRUE(told_once());
    EXPECT_EQ(notices, std::vector<std::string>{kNotice});
    // The glyphs of the frame that found the damage were not drawn: the
    // renderer says so once, for all of them.
    EXPECT_EQ(log.messages(Level::Error),
              std::vector<std::string>{"gpu: a glyph failed to draw: text: \"" + font.file().string() +
                                       "\" changed after it was opened; \"Nuvo Broken Mono\" no longer reads from it"});
}

}  // namespace
}  // namespace nuvoterminal::testing
