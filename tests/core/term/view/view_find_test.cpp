// The find box of a terminal view driven as a user drives it: Cmd-F opens it
// over the grid with the kit's find widget, typing searches the scrollback,
// Enter, Shift-Enter and the box's buttons step with wrap-around, and closing
// returns the keyboard to the terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "components/i18n/i18n.h"
#include "components/theme/theme.h"
#include "core/term/view/view_fixture.h"
#include "support/log_capture.h"

namespace nuvoterminal::testing {
namespace {

class Find : public ViewTest {
protected:
    // Five lines with "foo", the last one lowest on the screen.
    ui::Entity<term::TerminalView> five() {
        auto view = session("printf 'foo 1\\nfoo 2\\nbar\\nfoo 3\\nfoo 4\\nfoo 5\\n'; exec cat");
        EXPECT_TRUE(shows(view, "foo 5"));
        return view;
    }
    void open() {
        pw->simulate_input(key("f", "f", cmd()));
        settle();
    }
    // The matches this frame highlights, top to bottom, and which one is the
    // current (drawn stronger).
    struct Highlighted {
        std::size_t count = 0;
        std::optional<std::size_t> current;
    };
    Highlighted highlighted() {
        window->refresh();
        window->draw();
        const ui::Hsla warning = nuvo_component::theme::ActiveTheme::theme(d.app()).palette.warning;
        auto is = [&](ui::Rgba b, float alpha) {
            ui::Hsla c = warning;
            c.a *= alpha;
            ui::Rgba want = c.to_rgba();
            return std::abs(b.r - want.r) < 1e-3 && std::abs(b.g - want.g) < 1e-3 && std::abs(b.b - want.b) < 1e-3 &&
                   std::abs(b.a - want.a) < 1e-3;
        };
        std::vector<std::pair<float, bool>> found;  // y, current
        for (const auto& entry : window->scene().entries()) {
            const auto* quad = std::get_if<ui::Quad>(&entry.primitive);
            if (!quad) continue;
            if (is(quad->background, 0.55f)) found.emplace_back(quad->bounds.origin.y, true);
            if (is(quad->background, 0.25f)) found.emplace_back(quad->bounds.origin.y, false);
        }
        std::sort(found.begin(), found.end());
        Highlighted out{.count = found.size(), .current = std::nullopt};
        for (std::size_t i = 0; i < found.size(); ++i) {
            if (found[i].second) out.current = i;
        }
        return out;
    }
    bool open_box() { return button("find.next").has_value(); }
    // Cmd-F from the terminal again while the box is open.
    void reopen(const ui::Entity<term::TerminalView>& view) {
        view.read(d.app()).focus().focus(*window);
        settle();
        open();
    }
    // The find box's button with this text's label, as the window recorded it.
    std::optional<ui::Bounds> button(std::string_view text_key) {
        const std::string label = *nuvo_component::i18n::text(d.app(), text_key);
        for (const auto& a : window->accessibility()) {
            if (a.label == label) return a.bounds;
        }
        return std::nullopt;
    }
    void click(ui::Bounds b) {
        ui::Point p{b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2};
        pw->simulate_input(ui::MouseMoveEvent{.position = p});
        pw->simulate_input(ui::MouseDownEvent{ui::MouseButton::Left, p, {}, 1});
        pw->simulate_input(ui::MouseUpEvent{ui::MouseButton::Left, p, {}, 1});
        settle();
    }
    void type(const std::string& text) {
        pw->simulate_text_input(text);
        settle();
    }
};

TEST_F(Find, TypingSearchesAndTheKeysAndButtonsStepWithWrapAround) {
    auto view = five();
    open();
    ASSERT_TRUE(open_box());
    // The kit's find widget is drawn over the grid's top right corner, and the pattern field has the keyboard.
    EXPECT_GT(button("find.next")->origin.x, window->viewport_size().width / 2);
    EXPECT_FALSE(view.read(d.app()).focus().is_focused(*window));

    type("foo");
    auto shown = highlighted();
    ASSERT_EQ(shown.count, 5u);
    EXPECT_EQ(shown.current, std::optional<std::size_t>(4));  // the newest, lowest on the screen

    struct Step {
        const char* name;
        std::function<void()> act;
        std::size_t expected;
    };
    const Step steps[] = {
        {"enter goes to the older match", [&] { pw->simulate_input(key("enter")); }, 3},
        {"shift-enter goes to the newer match",
         [&] { pw->simulate_input(key("enter", std::nullopt, {.shift = true})); }, 4},
        {"shift-enter wraps to the oldest", [&] { pw->simulate_input(key("enter", std::nullopt, {.shift = true})); },
         0},
        {"enter wraps to the newest", [&] { pw->simulate_input(key("enter")); }, 4},
        {"the next button wraps too", [&] { click(*button("find.next")); }, 0},
        {"the previous button", [&] { click(*button("find.previous")); }, 4},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        s.act();
        settle();
        shown = highlighted();
        EXPECT_EQ(shown.count, 5u);
        EXPECT_EQ(shown.current, std::optional<std::size_t>(s.expected));
    }
}

TEST_F(Find, MatchesInViewAreHighlightedTheCurrentStronger) {
    five();
    open();
    type("foo");
    window->refresh();
    window->draw();
    ui::Hsla warning = nuvo_component::theme::ActiveTheme::theme(d.app()).palette.warning;
    auto quads = [&](float alpha) {
        int n = 0;
        ui::Hsla c = warning;
        c.a *= alpha;
        ui::Rgba want = c.to_rgba();
        for (const auto& entry : window->scene().entries()) {
            const auto* quad = std::get_if<ui::Quad>(&entry.primitive);
            if (!quad) continue;
            const auto& b = quad->background;
            if (std::abs(b.r - want.r) < 1e-3 && std::abs(b.g - want.g) < 1e-3 && std::abs(b.b - want.b) < 1e-3 &&
                std::abs(b.a - want.a) < 1e-3)
                ++n;
        }
        return n;
    };
    EXPECT_EQ(quads(0.55f), 1);
    EXPECT_EQ(quads(0.25f), 4);
}

TEST_F(Find, ABadRegularExpressionShowsItsMessage) {
    auto view = five();
    open();
    test_support::LogCapture log("nuvoterminal=debug");
    auto regex = button("find.regex");
    ASSERT_TRUE(regex);
    click(*regex);
    type("(foo");
    EXPECT_EQ(highlighted().count, 0u);
    bool logged = false;
    for (const auto& m : log.messages(ui::log::Level::Debug)) {
        EXPECT_EQ(m.find("(foo"), std::string::npos) << m;
        if (m.find("a pattern of 4 bytes is no pattern: ") != std::string::npos) logged = true;
    }
    EXPECT_TRUE(logged);
    // The option holds: a good expression finds what a plain text would not.
    reopen(view);  // selects the pattern, so typing replaces it
    type("fo+ [35]");
    EXPECT_EQ(highlighted().count, 2u);
    // Clearing the pattern empties the matches.
    reopen(view);
    pw->simulate_input(key("backspace"));
    settle();
    EXPECT_EQ(highlighted().count, 0u);
}

TEST_F(Find, ReopeningKeepsThePatternAndClosingForgetsIt) {
    auto view = five();
    open();
    type("foo");
    // The terminal takes the keyboard back, then Cmd-F again: the matches stay
    // and the pattern is selected, so typing replaces it.
    reopen(view);
    EXPECT_EQ(highlighted().count, 5u);
    EXPECT_FALSE(view.read(d.app()).focus().is_focused(*window));
    type("bar");
    EXPECT_EQ(highlighted().count, 1u);

    auto close = button("dialog.close");
    ASSERT_TRUE(close);
    click(*close);
    EXPECT_FALSE(open_box());
    EXPECT_TRUE(view.read(d.app()).focus().is_focused(*window));
    EXPECT_EQ(highlighted().count, 0u);

    // Opened again, the box is empty.
    open();
    ASSERT_TRUE(open_box());
    EXPECT_EQ(highlighted().count, 0u);
    type("foo");
    EXPECT_EQ(highlighted().count, 5u);
}

TEST_F(Find, OutputKeepsTheCurrentMatchOnItsLine) {
    auto view = session("printf 'foo 1\\nfoo 2\\n'; exec cat");
    ASSERT_TRUE(shows(view, "foo 2"));
    open();
    type("foo");
    pw->simulate_input(key("enter"));
    settle();
    ASSERT_EQ(highlighted().current, std::optional<std::size_t>(0));
    // New output adds a match; the matches follow the grid, the current one
    // staying where it was instead of jumping to the newest.
    view.read(d.app()).focus().focus(*window);
    settle();
    pw->simulate_text_input("foo 3");
    ASSERT_TRUE(shows(view, "foo 3"));
    ASSERT_TRUE(d.run_until([&] { return highlighted().count == 3; }));
    EXPECT_EQ(highlighted().current, std::optional<std::size_t>(0));
}

}  // namespace
}  // namespace nuvoterminal::testing
