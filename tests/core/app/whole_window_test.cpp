// The main window as start-up builds it, around a real shell, seen from
// outside: what the shell prints is in the grid AND in the rendered pixels of
// the cells where the grid holds it, with its colours and wide characters, and
// a resized window or a zoomed font tells each shell its new size.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/app/desktop.h"
#include "src/settings/store.h"
#include "src/term/view/view.h"
#include "src/themes/active.h"
#include "src/themes/chrome.h"
#include "src/workspace/workspace.h"
#include "support/rgb8.h"
#include "vt/point.h"

namespace nuvoterminal::testing {
namespace {

namespace fs = std::filesystem;
using Image = ui::headless::RgbaImage;

// The shell's path on PATH, or empty when it is not installed here.
std::string find_on_path(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        fs::path p = fs::path(dir) / name;
        if (::access(p.c_str(), X_OK) == 0) return p.string();
    }
    return {};
}

using test_support::distance;
using test_support::near;
using test_support::Rgb8;
using test_support::rgb8;
using test_support::straight;

// Where the grid lies in the frame, as the last paint placed it.
struct Geometry {
    float x = 0, y = 0;  // the top-left cell's corner
    float cell_width = 0, line_height = 0;
};

// Pixels that differ from the background inside a box of cells.
struct Ink {
    int pixels = 0;
    int left = 1 << 30, right = -1;  // the inked columns' extent, in pixels
    double sum_x = 0;
    Rgb8 strongest{};  // the pixel farthest from the background
    float middle() const { return pixels ? float(sum_x / pixels) : -1.0f; }
};

// One drawn frame with the grid state it shows.
struct Shot {
    Image image;
    Geometry at;
    std::vector<std::string> lines;  // the screen's text, one entry per line
    std::size_t columns = 0;

    // Pixel box of cells [first, last] on `row`; `inset` pixels off each side.
    struct Box {
        int x0, y0, x1, y1;  // half-open
    };
    Box box(std::size_t row, std::size_t first, std::size_t last, int inset = 0) const {
        auto cx = [&](std::size_t c) { return at.x + at.cell_width * float(c); };
        float top = at.y + at.line_height * float(row);
        return {int(std::ceil(cx(first))) + inset, int(std::ceil(top)) + inset, int(std::floor(cx(last + 1))) - inset,
                int(std::floor(top + at.line_height)) - inset};
    }
    Image::Pixel centre(std::size_t row, std::size_t column) const {
        auto b = box(row, column, column);
        return image.at(uint32_t((b.x0 + b.x1) / 2), uint32_t((b.y0 + b.y1) / 2));
    }
    // The background of `row`: the middle of its last cell but one, which no test writes.
    Rgb8 background(std::size_t row) const { return straight(centre(row, columns - 2)); }
    Ink ink(std::size_t row, std::size_t first, std::size_t last, int inset = 0) const {
        Rgb8 bg = background(row);
        auto b = box(row, first, last, inset);
        Ink out;
        int far = 0;
        for (int y = std::max(b.y0, 0); y < std::min(b.y1, int(image.height)); ++y) {
            for (int x = std::max(b.x0, 0); x < std::min(b.x1, int(image.width)); ++x) {
                Rgb8 p = straight(image.at(uint32_t(x), uint32_t(y)));
                int d = distance(p, bg);
                if (d <= 60) continue;
                ++out.pixels;
                out.left = std::min(out.left, x);
                out.right = std::max(out.right, x);
                out.sum_x += x + 0.5;
                if (d > far) far = d, out.strongest = p;
            }
        }
        return out;
    }
    // The screen line whose text begins with `prefix`, searched from the bottom.
    std::optional<std::size_t> line_starting(std::string_view prefix) const {
        for (std::size_t i = lines.size(); i-- > 0;) {
            if (lines[i].starts_with(prefix)) return i;
        }
        return std::nullopt;
    }
};

class ShellWindow : public ::testing::Test {
protected:
    void start(const std::string& shell) {
        path_ = find_on_path(shell);
        if (path_.empty()) GTEST_SKIP() << shell << " is not installed here";
        d_.emplace(std::string(R"({"shell": ")") + path_ + "\"}");
        // A user of zsh has start files; without any, zsh asks to make them.
        std::ofstream(d_->home() / ".zshrc") << "";
        ASSERT_TRUE(main::launch(d_->app(), d_->platform(), d_->options));
        window_ = d_->main_window();
        ASSERT_NE(window_, nullptr);
        pw_ = d_->headless(*window_);
        ASSERT_NE(pw_, nullptr);
        pw_->simulate_active(true);
        view_ = d_->only_shell();
        // The grid is fitted at the first frame; the prompt ends with the cursor past column 0.
        ASSERT_TRUE(d_->run_until([&] { return columns() != 80; }));
        ASSERT_TRUE(d_->run_until([&] {
            auto term = d_->term(*view_)->lock();
            return term->cursor().column.value > 0;
        })) << d_->screen(*view_);
    }

    // Draws frames until one shows a grid that did not change while it was drawn.
    std::optional<Shot> shot() {
        for (int attempt = 0; attempt < 200; ++attempt) {
            d_->test_app().run_until_parked();
            auto before = state();
            window_->refresh();
            if (!pw_->simulate_frame()) continue;
            d_->test_app().run_until_parked();
            auto after = state();
            const auto& frame = pw_->last_frame();
            if (!frame) return std::nullopt;
            if (before.first == after.first && before.second == after.second) {
                Shot s;
                s.image = *frame;
                // The caret's cell, as the input method is told it.
                auto caret = pw_->input_handler()->caret_bounds().value_or(ui::Bounds{});
                s.at.cell_width = caret.size.width;
                s.at.line_height = caret.size.height;
                s.at.x = caret.origin.x - s.at.cell_width * float(after.second.column.value);
                s.at.y = caret.origin.y - s.at.line_height * float(after.second.line.value);
                s.lines = after.first;
                s.columns = columns();
                if (const char* dir = std::getenv("NUVO_PNG_DIR")) {
                    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
                    std::string name = fmt::format("{}.{}", test->test_suite_name(), test->name());
                    std::replace(name.begin(), name.end(), '/', '_');
                    EXPECT_TRUE(s.image.write_png(fmt::format("{}/{}.png", dir, name)));
                }
                return s;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ADD_FAILURE() << "the screen never held still for a frame";
        return std::nullopt;
    }

    // Waits for a screen line that begins with `prefix` and has the prompt after it.
    bool printed(std::string_view prefix) {
        return d_->run_until([&] {
            auto [lines, cursor] = state();
            for (std::size_t i = lines.size(); i-- > 0;) {
                if (lines[i].starts_with(prefix)) return cursor.line.value > int32_t(i) && cursor.column.value > 0;
            }
            return false;
        });
    }

    ui::Hsla theme_colour(std::size_t ansi) {
        const auto& settings = settings::store::SettingsStore::get(d_->app()).settings();
        auto scheme = themes::active(settings, themes::chrome::window_appearance(d_->app()), d_->app());
        return scheme.palette[ansi];
    }
    ui::Hsla theme_foreground() {
        const auto& settings = settings::store::SettingsStore::get(d_->app()).settings();
        return themes::active(settings, themes::chrome::window_appearance(d_->app()), d_->app()).foreground;
    }

    std::string path_;
    std::optional<Desktop> d_;
    std::shared_ptr<ui::Window> window_;
    ui::headless::HeadlessWindow* pw_ = nullptr;
    std::optional<ui::Entity<term::TerminalView>> view_;

    std::size_t columns() { return d_->term(*view_)->lock()->columns(); }
    std::size_t rows() { return d_->term(*view_)->lock()->screen_lines(); }

    // Each screen line's text on its own (a wrapped line stays two), and the cursor.
    std::pair<std::vector<std::string>, vt::Point> state() {
        auto term = d_->term(*view_)->lock();
        std::vector<std::string> lines;
        for (uint32_t l = 0; l < term->screen_lines(); ++l) {
            vt::Point start{vt::Line{int32_t(l)}, vt::Column{0}},
                end{vt::Line{int32_t(l)}, vt::Column{term->columns() - 1}};
            lines.push_back(term->text_between(start, end, false));
        }
        return {lines, term->cursor()};
    }
};

class WholeWindow : public ShellWindow, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override { start(GetParam()); }
};

TEST_P(WholeWindow, TypedEchoPrintsHelloIntoTheGridAndThePixels) {
    type_keys(*pw_, "echo hello\n");
    ASSERT_TRUE(printed("hello")) << d_->screen(*view_);
    auto s = shot();
    if (!s) GTEST_SKIP() << "no offscreen rendering here";
    auto row = s->line_starting("hello");
    ASSERT_TRUE(row);
    // Each of the five letters inks its own cell, centred in it; the cells after them stay background.
    for (std::size_t c = 0; c < 5; ++c) {
        SCOPED_TRACE(fmt::format("column {}", c));
        Ink ink = s->ink(*row, c, c);
        EXPECT_GT(ink.pixels, 0);
        EXPECT_NEAR(ink.middle(), s->at.x + s->at.cell_width * (float(c) + 0.5f), 0.3f * s->at.cell_width);
    }
    EXPECT_EQ(s->ink(*row, 5, 20).pixels, 0);
    // The letters are drawn in the theme's foreground: their strongest pixels lie nearer it than the background.
    Rgb8 strongest = s->ink(*row, 0, 4).strongest;
    EXPECT_LT(distance(strongest, rgb8(theme_foreground())), distance(strongest, s->background(*row)));
    // The echoed command line above is inked too.
    EXPECT_GT(s->ink(*row - 1, 0, s->columns - 3).pixels, 0);
}

TEST_P(WholeWindow, AResizedWindowTellsTheShellItsSize) {
    const ui::Size sizes[] = {{640, 420}, {1100, 700}};
    for (auto size : sizes) {
        SCOPED_TRACE(fmt::format("{} by {}", size.width, size.height));
        std::size_t before = columns();
        pw_->simulate_resize(size);
        ASSERT_TRUE(d_->run_until([&] { return columns() != before; }));
        type_keys(*pw_, "stty size\n");
        std::string want = fmt::format("{} {}", rows(), columns());
        ASSERT_TRUE(printed(want)) << d_->screen(*view_);
        auto s = shot();
        if (!s) continue;
        // The frame is the new size and the whole grid lies inside it.
        EXPECT_EQ(s->image.width, uint32_t(size.width));
        EXPECT_EQ(s->image.height, uint32_t(size.height));
        EXPECT_LE(s->at.x + s->at.cell_width * float(s->columns), size.width);
        auto row = s->line_starting(want);
        ASSERT_TRUE(row);
        EXPECT_GT(s->ink(*row, 0, want.size() - 1).pixels, 0);
        EXPECT_EQ(s->ink(*row, want.size(), want.size() + 8).pixels, 0);
    }
}

TEST_P(WholeWindow, ZoomKeysTellTheShellItsSizeAndBringItBack) {
    // What `stty size` prints, the line above a numbered marker so that an
    // earlier answer of the same size is not taken for this one. One command
    // line: typed ahead of a running `stty`, the marker's command would be
    // echoed among its output.
    int asked = 0;
    auto stty = [&]() -> std::string {
        const std::string marker = fmt::format("asked {}", ++asked);
        type_keys(*pw_, "stty size; echo asked " + std::to_string(asked) + "\n");
        if (!printed(marker)) return "no answer:\n" + d_->screen(*view_);
        auto [lines, cursor] = state();
        for (std::size_t i = lines.size(); i-- > 1;) {
            if (lines[i].starts_with(marker)) {
                // The answer stands above the echo's command line.
                for (std::size_t j = i; j-- > 0;) {
                    std::string line = lines[j];
                    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
                    if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))) return line;
                }
            }
        }
        return "no answer:\n" + d_->screen(*view_);
    };
    auto press = [&](std::string_view keystroke) {
        const ui::Keystroke k = ui::Keystroke::parse_builtin(keystroke);
        pw_->simulate_input(ui::KeyDownEvent{.keystroke = k});
        pw_->simulate_input(ui::KeyUpEvent{.keystroke = k});
    };
    auto size = [&] { return fmt::format("{} {}", rows(), columns()); };

    const std::string start = size();
    const std::size_t start_columns = columns();
    EXPECT_EQ(stty(), start);
    for (const char* keystroke : {"cmd-=", "cmd-+"}) {
        SCOPED_TRACE(keystroke);
        const std::string before = size();
        press(keystroke);
        // A point more may keep the cell's width in whole pixels, but not its height.
        ASSERT_TRUE(d_->run_until([&] { return size() != before; }));
        EXPECT_EQ(stty(), size()) << d_->screen(*view_);
    }
    EXPECT_LT(columns(), start_columns);
    press("cmd--");
    press("cmd--");
    ASSERT_TRUE(d_->run_until([&] { return size() == start; })) << size();
    EXPECT_EQ(stty(), start);
}

INSTANTIATE_TEST_SUITE_P(Shells, WholeWindow, ::testing::Values("bash", "zsh"),
                         [](const auto& info) { return std::string(info.param); });

class Painted : public ShellWindow {
protected:
    void SetUp() override { start("bash"); }
    // Types a command as an input method commits it, and waits for its output line.
    std::optional<Shot> run(const std::string& command, std::string_view output_begins) {
        pw_->simulate_text_input(command + "\n");
        if (!printed(output_begins)) {
            ADD_FAILURE() << "no line begins with " << output_begins << ":\n" << d_->screen(*view_);
            return std::nullopt;
        }
        return shot();
    }
};

TEST_F(Painted, SgrColoursFillTheCellsTheGridGivesThem) {
    // █ is drawn as a filled cell, so its pixels are exactly its colour; M is a glyph.
    auto s =
        run("printf 'S\\033[31m\\342\\226\\210M\\033[32m\\342\\226\\210M\\033[0m\\033[44m  \\033[0m"
            "\\033[38;2;250;160;0m\\342\\226\\210M\\033[0m\\033[7m \\033[0mE\\n'",
            "S\u2588M");
    if (!s) GTEST_SKIP() << "no offscreen rendering here";
    auto row = s->line_starting("S\u2588M");
    ASSERT_TRUE(row);
    const Rgb8 red = rgb8(theme_colour(1)), green = rgb8(theme_colour(2)), blue = rgb8(theme_colour(4));
    const Rgb8 orange{250, 160, 0}, foreground = rgb8(theme_foreground());
    {
        // The grid holds what the program wrote.
        auto term = d_->term(*view_)->lock();
        auto cell = [&](uint32_t c) { return term->cell(vt::Point{vt::Line{int32_t(*row)}, vt::Column{c}}); };
        EXPECT_EQ(cell(1).fg, vt::Color(vt::NamedColor::Red));
        EXPECT_EQ(cell(4).fg, vt::Color(vt::NamedColor::Green));
        EXPECT_EQ(cell(5).bg, vt::Color(vt::NamedColor::Blue));
        EXPECT_EQ(cell(7).fg, vt::Color::rgb({250, 160, 0}));
        EXPECT_TRUE(cell(9).has(vt::flags::Inverse));
        EXPECT_EQ(cell(10).ch, U'E');
    }
    struct Case {
        const char* name;
        std::size_t column;
        Rgb8 want;
        bool glyph;  // an anti-aliased glyph: its strongest pixel is nearest the colour
    };
    const Case cases[] = {
        {"red block", 1, red, false},     {"red letter", 2, red, true},        {"green block", 3, green, false},
        {"green letter", 4, green, true}, {"blue background", 5, blue, false}, {"blue background", 6, blue, false},
        {"rgb block", 7, orange, false},  {"rgb letter", 8, orange, true},     {"inverse blank", 9, foreground, false},
    };
    const Rgb8 candidates[] = {red, green, orange, foreground};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.glyph) {
            EXPECT_TRUE(near(straight(s->centre(*row, c.column)), c.want));
            continue;
        }
        Ink ink = s->ink(*row, c.column, c.column);
        ASSERT_GT(ink.pixels, 0);
        for (const auto& other : candidates) {
            if (distance(other, c.want) < 30) continue;
            EXPECT_LT(distance(ink.strongest, c.want), distance(ink.strongest, other));
        }
    }
    // After the SGR reset the rest of the line is the default background again.
    EXPECT_EQ(s->ink(*row, 11, 30).pixels, 0);
}

TEST_F(Painted, WideCharactersSpanTheirTwoCells) {
    // A 中 B 文 C: each CJK character takes two columns.
    auto s = run("printf 'A\\344\\270\\255B\\346\\226\\207C\\n'", "A\u4E2D");
    if (!s) GTEST_SKIP() << "no offscreen rendering here";
    auto row = s->line_starting("A\u4E2D");
    ASSERT_TRUE(row);
    {
        auto term = d_->term(*view_)->lock();
        auto cell = [&](uint32_t c) { return term->cell(vt::Point{vt::Line{int32_t(*row)}, vt::Column{c}}); };
        EXPECT_EQ(cell(1).ch, U'\u4E2D');
        EXPECT_TRUE(cell(1).has(vt::flags::WideChar));
        EXPECT_TRUE(cell(2).has(vt::flags::WideCharSpacer));
        EXPECT_EQ(cell(3).ch, U'B');
        EXPECT_EQ(cell(4).ch, U'\u6587');
        EXPECT_EQ(cell(6).ch, U'C');
    }
    float cw = s->at.cell_width;
    // Each wide glyph inks both of its cells and is wider than one of them.
    for (std::size_t first : {std::size_t{1}, std::size_t{4}}) {
        SCOPED_TRACE(fmt::format("wide character at column {}", first));
        EXPECT_GT(s->ink(*row, first, first, 1).pixels, 0);
        EXPECT_GT(s->ink(*row, first + 1, first + 1, 1).pixels, 0);
        Ink ink = s->ink(*row, first, first + 1);
        EXPECT_GT(float(ink.right - ink.left + 1), 1.3f * cw);
    }
    // The narrow letters sit in their own cells, not shifted by the wide ones.
    for (std::size_t column : {std::size_t{0}, std::size_t{3}, std::size_t{6}}) {
        SCOPED_TRACE(fmt::format("letter at column {}", column));
        Ink ink = s->ink(*row, column, column);
        ASSERT_GT(ink.pixels, 0);
        float centre = s->at.x + cw * (float(column) + 0.5f);
        EXPECT_NEAR(ink.middle(), centre, 0.25f * cw);
    }
    EXPECT_EQ(s->ink(*row, 7, 30).pixels, 0);
}

}  // namespace
}  // namespace nuvoterminal::testing
