// What a frame of the grid puts into the scene and onto the screen: one
// background rectangle per run of equal style, the cursor in each of its shapes,
// the underline kinds, and the terminal's own fill when a program sets the
// default background.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "core/app/desktop.h"
#include "core/term/view/view_fixture.h"
#include "src/settings/store.h"
#include "src/term/paint/fonts.h"
#include "src/term/paint/paint.h"
#include "src/term/view/view.h"
#include "src/themes/active.h"
#include "src/themes/chrome.h"
#include "support/temp_dir.h"
#include "ui/text/text_system.h"

namespace nuvoterminal::testing {
namespace {

bool same(ui::Rgba a, ui::Rgba b) {
    return std::abs(a.r - b.r) < 1e-3 && std::abs(a.g - b.g) < 1e-3 && std::abs(a.b - b.b) < 1e-3 &&
           std::abs(a.a - b.a) < 1e-3;
}

TEST(Paint, ARunOfCellsWithOneBackgroundIsOneRectangle) {
    Desktop d(std::string(R"({"shell": "/bin/sh"})"));
    ASSERT_TRUE(main::launch(d.app(), d.platform(), d.options));
    auto window = d.main_window();
    ASSERT_NE(window, nullptr);
    auto view = d.add_session("/bin/sh", {"-c", "printf '\\033[41m     \\033[42m   \\033[0m done\\n'; exec cat"});
    d.workspace(*window).update(
        d.app(), [&](workspace::Workspace& w, ui::Context<workspace::Workspace>& cx) { w.select(1, *window, cx); });
    ASSERT_TRUE(d.run_until([&] { return d.screen(view).find("done") != std::string::npos; }));
    window->refresh();
    window->draw();

    const auto& settings = settings::store::SettingsStore::get(d.app()).settings();
    auto scheme = themes::active(settings, themes::chrome::window_appearance(d.app()), d.app());
    std::vector<float> red, green;
    for (const auto& entry : window->scene().entries()) {
        const auto* quad = std::get_if<ui::Quad>(&entry.primitive);
        if (!quad) continue;
        if (same(quad->background, scheme.palette[1].to_rgba())) red.push_back(quad->bounds.size.width);
        if (same(quad->background, scheme.palette[2].to_rgba())) green.push_back(quad->bounds.size.width);
    }
    ASSERT_EQ(red.size(), 1u);
    ASSERT_EQ(green.size(), 1u);
    EXPECT_NEAR(red[0] / green[0], 5.0f / 3.0f, 1e-4);
}

// The grid is fitted to the room that layout left while its frame is drawn,
// and that frame paints it at the new size: a resize asks for no second frame.
TEST_F(ViewTest, AResizeIsPaintedInTheFrameThatLaysItOut) {
    // Only the terminal is watched here: the right column's tab control, which
    // a resize moves, measures its new place a frame later.
    set([](settings::Settings& s) { s.show_panel = false; });
    auto view = session("exec cat");
    settle();
    const auto size = [&] {
        auto term = d.term(view)->lock();
        return std::pair(term->columns(), term->screen_lines());
    };
    const auto before = size();
    pw->simulate_resize({520, 330});
    ASSERT_TRUE(window->needs_draw());
    window->draw();
    EXPECT_NE(size(), before);
    EXPECT_FALSE(window->needs_draw());
}

using Image = ui::headless::RgbaImage;

class Pixels : public ViewTest {
protected:
    Pixels() : ViewTest(R"({"shell": "/bin/sh", "background_opacity": 1})") {}

    // A frame of the window as the screen would show it; none where this machine cannot render offscreen.
    std::optional<Image> shot() {
        settle();
        window->refresh();
        pw->simulate_frame();
        d.test_app().run_until_parked();
        return pw->last_frame();
    }
    themes::Scheme scheme() {
        const auto& settings = settings::store::SettingsStore::get(d.app()).settings();
        return themes::active(settings, themes::chrome::window_appearance(d.app()), d.app());
    }
    // The cursor's cell in device pixels.
    struct Cell {
        uint32_t x, y, w, h;
    };
    Cell caret() {
        // Where the input method is told the caret is.
        ui::Bounds b = pw->input_handler()->caret_bounds().value_or(ui::Bounds{});
        float s = window->scale_factor();
        return {uint32_t(std::lround(b.origin.x * s)), uint32_t(std::lround(b.origin.y * s)),
                uint32_t(std::lround(b.size.width * s)), uint32_t(std::lround(b.size.height * s))};
    }
};

bool near(Image::Pixel p, ui::Hsla c) {
    ui::Rgba want = c.to_rgba();
    auto close = [](uint8_t got, float w) { return std::abs(int(got) - int(std::lround(w * 255))) <= 3; };
    return close(p.r, want.r) && close(p.g, want.g) && close(p.b, want.b);
}

bool red(Image::Pixel p) { return p.r > 200 && p.g < 60 && p.b < 60; }

TEST_F(Pixels, TheCursorInEachShape) {
    struct Case {
        const char* name;
        std::string printed;  // by the program before it waits
        vt::CursorShape shape;
        uint32_t column;  // where the cursor then stands
        bool active;
        // Points as fractions of one cell's size (past 1 in the next cell) that
        // show the cursor colour, and that do not.
        std::vector<std::pair<float, float>> cursor;
        std::vector<std::pair<float, float>> not_cursor;
    };
    const std::string wide = "\\344\\270\\226\\b\\b";  // U+4E16, then back onto it
    const Case cases[] = {
        {"steady block",
         "\\033[2 qready",
         vt::CursorShape::Block,
         5,
         true,
         {{0.5f, 0.5f}, {0.05f, 0.05f}, {0.95f, 0.95f}},
         {{1.5f, 0.5f}}},
        {"steady underline",
         "\\033[4 qready",
         vt::CursorShape::Underline,
         5,
         true,
         {{0.5f, 0.99f}},
         {{0.5f, 0.5f}, {0.5f, 0.05f}, {1.5f, 0.99f}}},
        {"steady bar", "\\033[6 qready", vt::CursorShape::Beam, 5, true, {{0.0f, 0.5f}}, {{0.5f, 0.5f}, {0.95f, 0.5f}}},
        {"a bar in an inactive window is a hollow block",
         "\\033[6 qready",
         vt::CursorShape::Beam,
         5,
         false,
         {{0.0f, 0.5f}, {0.5f, 0.0f}, {0.99f, 0.5f}, {0.5f, 0.99f}},
         {{0.5f, 0.5f}}},
        {"a block on a wide character covers two cells",
         "\\033[2 q" + wide,
         vt::CursorShape::Block,
         0,
         true,
         {{0.05f, 0.02f}, {1.5f, 0.02f}, {1.95f, 0.98f}},
         {{2.5f, 0.5f}}},
        {"an underline on a wide character is two cells long",
         "\\033[4 q" + wide,
         vt::CursorShape::Underline,
         0,
         true,
         {{0.5f, 0.99f}, {1.5f, 0.99f}},
         {{2.5f, 0.99f}}},
        {"a bar on a wide character stays one bar",
         "\\033[6 q" + wide,
         vt::CursorShape::Beam,
         0,
         true,
         {{0.0f, 0.5f}},
         {{1.5f, 0.02f}, {1.5f, 0.98f}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto view = session("printf '" + c.printed + "'; exec cat");
        ASSERT_TRUE(d.run_until([&] {
            auto term = d.term(view)->lock();
            return term->cursor_style().shape == c.shape && term->cursor().column.value == c.column &&
                   term->cell(vt::Point{vt::Line{0}, vt::Column{0}}).ch != U' ';
        }));
        pw->simulate_active(c.active);
        auto image = shot();
        if (!image) GTEST_SKIP() << "no offscreen rendering here";
        Cell cell = caret();
        const auto colour = scheme().cursor;
        auto at = [&](std::pair<float, float> f) {
            uint32_t x = cell.x + std::min(3 * cell.w - 1, uint32_t(f.first * float(cell.w)));
            uint32_t y = cell.y + std::min(cell.h - 1, uint32_t(f.second * float(cell.h)));
            return image->at(x, y);
        };
        for (auto f : c.cursor) EXPECT_TRUE(near(at(f), colour)) << f.first << "," << f.second;
        for (auto f : c.not_cursor) EXPECT_FALSE(near(at(f), colour)) << f.first << "," << f.second;
    }
}

TEST_F(Pixels, ABlockCursorDrawsItsCharacterInTheCursorTextColour) {
    auto view = session("printf '\\033[2 qM\\b'; exec cat");
    ASSERT_TRUE(shows(view, "M"));
    auto image = shot();
    if (!image) GTEST_SKIP() << "no offscreen rendering here";
    Cell cell = caret();
    auto s = scheme();
    int text = 0, fill = 0;
    for (uint32_t y = cell.y; y < cell.y + cell.h; ++y) {
        for (uint32_t x = cell.x; x < cell.x + cell.w; ++x) {
            if (near(image->at(x, y), s.cursor_text)) ++text;
            if (near(image->at(x, y), s.cursor)) ++fill;
        }
    }
    EXPECT_GT(text, 4);
    EXPECT_GT(fill, text);
}

// Four underlined blanks in red, then the cursor: each kind of underline is
// told apart by where red shows in the first cells.
TEST_F(Pixels, UnderlineKinds) {
    struct Case {
        const char* name;
        const char* sgr;
        int runs_down;     // separate red runs down the middle of a cell
        bool dots;         // red, gap, red along the line
        bool half_dashes;  // red for the first half of a cell only
    };
    const Case cases[] = {
        {"single", "4:1", 1, false, false},
        {"double", "4:2", 2, false, false},
        {"dotted", "4:4", 1, true, false},
        {"dashed", "4:5", 1, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto view = session(std::string("printf '\\033[") + c.sgr + "m\\033[58;2;255;0;0m    \\033[0m'; exec cat");
        ASSERT_TRUE(d.run_until([&] {
            auto term = d.term(view)->lock();
            return term->cursor().column.value == 4;
        }));
        auto image = shot();
        if (!image) GTEST_SKIP() << "no offscreen rendering here";
        Cell cell = caret();
        const uint32_t x0 = cell.x - 4 * cell.w;
        // Down the middle of the second cell.
        int runs = 0;
        std::optional<uint32_t> line;
        bool in_red = false;
        for (uint32_t y = cell.y; y < cell.y + cell.h; ++y) {
            bool r = red(image->at(x0 + cell.w + cell.w / 4, y));
            if (r && !in_red) {
                ++runs;
                if (!line) line = y;
            }
            in_red = r;
        }
        EXPECT_EQ(runs, c.runs_down);
        if (!line) continue;
        const uint32_t y = *line;
        if (c.dots) {
            EXPECT_TRUE(red(image->at(x0, y)));
            EXPECT_FALSE(red(image->at(x0 + 1, y)));
            EXPECT_TRUE(red(image->at(x0 + 2, y)));
        } else if (c.half_dashes) {
            EXPECT_TRUE(red(image->at(x0 + cell.w / 4, y)));
            EXPECT_FALSE(red(image->at(x0 + cell.w * 3 / 4, y)));
            EXPECT_TRUE(red(image->at(x0 + cell.w + 1, y)));
        } else {
            for (uint32_t x = x0; x < x0 + 4 * cell.w; ++x) EXPECT_TRUE(red(image->at(x, y))) << x;
        }
        // Nothing past the fourth cell.
        EXPECT_FALSE(red(image->at(x0 + 4 * cell.w + cell.w / 2, y)));
    }
}

// A program that sets its own default background gets the terminal element
// filled in it at the configured opacity; back at the scheme's, the fill goes.
TEST_F(Pixels, AProgramsDefaultBackgroundFillsTheTerminal) {
    set([](settings::Settings& s) { s.background_opacity = 0.5f; });
    auto fills = [&] {
        window->refresh();
        window->draw();
        int n = 0;
        for (const auto& entry : window->scene().entries()) {
            const auto* quad = std::get_if<ui::Quad>(&entry.primitive);
            if (!quad) continue;
            const auto& b = quad->background;
            if (std::abs(b.r - 0x12 / 255.0f) < 2e-3 && std::abs(b.g - 0x34 / 255.0f) < 2e-3 &&
                std::abs(b.b - 0x56 / 255.0f) < 2e-3 && std::abs(b.a - 0.5f) < 1e-3 && quad->bounds.size.width > 100)
                ++n;
        }
        return n;
    };
    auto view = session("printf '\\033]11;rgb:12/34/56\\007set'; read x; printf '\\033]111\\007reset'; exec cat");
    ASSERT_TRUE(shows(view, "set"));
    EXPECT_EQ(fills(), 1);
    pw->simulate_input(key("enter"));
    ASSERT_TRUE(shows(view, "reset"));
    EXPECT_EQ(fills(), 0);
}

TEST_F(Pixels, TheCaretBlinksOnlyWhenTheWindowIsActiveAndTheStyleBlinks) {
    struct Case {
        const char* name;
        const char* style;
        bool active;
        bool blinking;
    };
    const Case cases[] = {
        {"blinking bar, active", "5", true, true},
        {"steady bar, active", "6", true, false},
        {"blinking bar, inactive", "5", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto view = session(std::string("printf '\\033[") + c.style + " qready'; exec cat");
        ASSERT_TRUE(shows(view, "ready"));
        pw->simulate_active(c.active);
        settle();
        // A blinking caret is gone after one blink; a steady one stays drawn.
        d.test_app().advance_clock(std::chrono::milliseconds(600));
        settle();
        window->refresh();
        window->draw();
        const ui::Rgba colour = scheme().cursor.to_rgba();
        int drawn = 0;
        for (const auto& entry : window->scene().entries()) {
            const auto* quad = std::get_if<ui::Quad>(&entry.primitive);
            if (quad && (same(quad->background, colour) || same(quad->border_color, colour))) ++drawn;
        }
        EXPECT_EQ(drawn, c.blinking ? 0 : 1);
    }
}

// A flag is drawn as one glyph over its two cells, and after the window is
// narrowed and widened again it is drawn exactly as before: no lone second
// indicator over the character after it.
TEST_F(Pixels, AFlagLooksTheSameAfterAResizeAndBack) {
    auto view = session("printf 'a\\360\\237\\207\\253\\360\\237\\207\\267xy'; exec cat");
    ASSERT_TRUE(shows(view, "xy"));
    const Cell at = caret();  // after "y": column 5 of the first row
    ASSERT_GT(at.w, 0u);
    const auto before = shot();
    if (!before) GTEST_SKIP() << "no offscreen rendering here";
    const ui::Size size = pw->bounds().size;
    pw->simulate_resize({size.width * 0.5f, size.height});
    settle();
    pw->simulate_resize(size);
    settle();
    {
        auto term = d.term(view)->lock();
        EXPECT_EQ(term->zerowidth(vt::Point{vt::Line{0}, vt::Column{2}}), U"");
    }
    const auto after = shot();
    ASSERT_TRUE(after);
    ASSERT_EQ(after->width, before->width);
    // Every pixel of the row from the flag to the end of the text.
    const uint32_t cell = at.w;
    std::size_t differ = 0;
    for (uint32_t y = at.y; y < at.y + at.h; ++y)
        for (uint32_t x = at.x - 4 * cell; x < at.x; ++x) {
            const auto p = before->at(x, y), q = after->at(x, y);
            if (p.r != q.r || p.g != q.g || p.b != q.b) ++differ;
        }
    EXPECT_EQ(differ, 0u);
}

// Combining marks the terminal font lacks, and a skin tone the program put in
// cells of its own, are drawn from faces that have them: no box anywhere, and
// the cells after them look exactly as they do on a row without them.
TEST_F(Pixels, MarksAndTonesTheFontLacksDrawNoBoxAndLeaveTheNextCellAlone) {
    auto view = session(
        "printf '\\033[?25l"
        "xy xy xy a    b\\r\\n"
        "x\\314\\265y x\\314\\241y x\\314\\242y a\\360\\237\\221\\215\\360\\237\\217\\275b"
        "\\033[H'; exec cat");
    ASSERT_TRUE(d.run_until([&] {
        auto term = d.term(view)->lock();
        return term->cell(vt::Point{vt::Line{1}, vt::Column{14}}).ch == U'b' && term->cursor().line.value == 0;
    }));
    const auto image = shot();
    if (!image) GTEST_SKIP() << "no offscreen rendering here";
    for (const auto& entry : window->scene().entries()) {
        const auto* glyph = std::get_if<ui::GlyphSprite>(&entry.primitive);
        if (glyph) {
            EXPECT_NE(glyph->glyph_id.value, 0u) << "a box is drawn";
        }
    }
    const Cell home = caret();
    ASSERT_GT(home.w, 0u);
    auto differ = [&](uint32_t column, uint32_t columns) {
        std::size_t n = 0;
        for (uint32_t y = 0; y < home.h; ++y)
            for (uint32_t x = home.x + column * home.w; x < home.x + (column + columns) * home.w; ++x) {
                const auto p = image->at(x, home.y + y), q = image->at(x, home.y + home.h + y);
                if (p.r != q.r || p.g != q.g || p.b != q.b) ++n;
            }
        return n;
    };
    for (uint32_t column : {1u, 4u, 7u, 9u, 14u}) EXPECT_EQ(differ(column, 1), 0u) << "column " << column;
    for (uint32_t column : {0u, 3u, 6u}) EXPECT_GT(differ(column, 1), 0u) << "the mark on column " << column;
    // The tone is drawn in colour in its two cells.
    std::size_t coloured = 0;
    for (uint32_t y = home.y + home.h; y < home.y + 2 * home.h; ++y)
        for (uint32_t x = home.x + 12 * home.w; x < home.x + 14 * home.w; ++x) {
            const auto p = image->at(x, y);
            if (std::abs(int(p.r) - int(p.b)) > 60) ++coloured;
        }
    EXPECT_GT(coloured, std::size_t(home.w * home.h / 2));
}

// A row's text is put in the scene up to its last inked cell: the empty cells
// after it add no glyphs. When the row is erased, its old characters leave the
// screen all the same.
TEST_F(Pixels, EmptyCellsAddNoGlyphsAndAnErasedRowIsClearedOnScreen) {
    test_support::TempDir dir("nuvo-erase");
    const std::string go = (dir / "go").string();
    auto view = session("printf '\\033[?25labc\\033[H'; while [ ! -e '" + go +
                        "' ]; do sleep 0.02; done; printf '\\033[2K'; exec cat");
    ASSERT_TRUE(d.run_until([&] {
        return d.term(view)->lock()->cell(vt::Point{vt::Line{0}, vt::Column{2}}).ch == U'c';
    }));
    const auto before = shot();
    if (!before) GTEST_SKIP() << "no offscreen rendering here";
    const Cell home = caret();
    ASSERT_GT(home.w, 0u);
    const auto [columns, lines] = [&] {
        auto term = d.term(view)->lock();
        return std::pair(term->columns(), term->screen_lines());
    }();
    const float s = window->scale_factor();
    std::size_t in_grid = 0;
    for (const auto& entry : window->scene().entries()) {
        const auto* glyph = std::get_if<ui::GlyphSprite>(&entry.primitive);
        if (!glyph) continue;
        const float gx = glyph->origin.x * s, gy = glyph->origin.y * s;
        if (gx >= float(home.x) && gx < float(home.x + home.w * columns) && gy > float(home.y) &&
            gy <= float(home.y + home.h * lines))
            ++in_grid;
    }
    EXPECT_EQ(in_grid, 3u) << "one glyph for each of a, b and c";

    // Cells 0 to 2 of row 0 against the same, empty, cells of row 1.
    auto inked = [&](const Image& image) {
        std::size_t n = 0;
        for (uint32_t y = 0; y < home.h; ++y)
            for (uint32_t x = home.x; x < home.x + 3 * home.w; ++x) {
                const auto p = image.at(x, home.y + y), q = image.at(x, home.y + home.h + y);
                if (p.r != q.r || p.g != q.g || p.b != q.b) ++n;
            }
        return n;
    };
    EXPECT_GT(inked(*before), 0u);
    { std::ofstream{go}; }
    ASSERT_TRUE(d.run_until([&] {
        return d.term(view)->lock()->cell(vt::Point{vt::Line{0}, vt::Column{2}}).ch != U'c';
    }));
    const auto after = shot();
    ASSERT_TRUE(after);
    EXPECT_EQ(inked(*after), 0u) << "the erased characters are still on screen";
}

// Private-use symbols the terminal font lacks come from the symbols font, in a
// run of their own at its own weight; everything else stays in the main font.
TEST_F(Pixels, PrivateUseSymbolsTheFontLacksTakeTheSymbolsFont) {
    const auto& settings = settings::store::SettingsStore::get(d.app()).settings();
    auto text = window->text_system();
    ASSERT_TRUE(text);
    auto look = term::fonts::look(settings, term::ink::Ink{}, *text, 1, 13);
    ASSERT_TRUE(look) << look.error().alternate();
    ASSERT_FALSE(text->advance(look->font_id, 13, U'\uF115')) << "the terminal font has the symbol after all";
    struct Case {
        const char* name;
        bool bold;
    };
    for (const Case& c : {Case{"regular", false}, Case{"bold", true}}) {
        SCOPED_TRACE(c.name);
        term::frame::Style style;
        style.bold = c.bold;
        auto runs = term::paint::runs("ab\uF115c", style, look->foreground, *look, *window);
        ASSERT_EQ(runs.size(), 3u);
        EXPECT_EQ(runs[0].len, 2u);
        EXPECT_EQ(runs[1].len, 3u);
        EXPECT_EQ(runs[2].len, 1u);
        EXPECT_EQ(runs[0].font.family, settings.font_family);
        EXPECT_EQ(runs[1].font.family, "JetBrainsMono Nerd Font Mono");
        EXPECT_EQ(runs[0].font.weight, c.bold ? ui::FontWeight::bold() : ui::FontWeight::normal());
        EXPECT_EQ(runs[1].font.weight, ui::FontWeight::normal());
        EXPECT_EQ(runs[2].font, runs[0].font);
    }
}

}  // namespace
}  // namespace nuvoterminal::testing
