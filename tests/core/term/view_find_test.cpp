// The find box of a terminal view driven as a user drives it: Cmd-F opens it
// over the grid with the kit's find widget, typing searches the scrollback,
// Enter, Shift-Enter and the box's buttons step with wrap-around, and closing
// returns the keyboard to the terminal.
#include <gtest/gtest.h>

#include <cmath>

#include "components/i18n/i18n.h"
#include "components/theme/theme.h"
#include "core/term/log_capture.h"
#include "core/term/view_fixture.h"

namespace nuvoterminal::testing {
namespace {

using nuvo_component::forms::text::TextInput;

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
    const term::find::Finder* finder(const ui::Entity<term::TerminalView>& view) {
        const auto& f = view.read(d.app()).finder();
        return f ? &*f : nullptr;
    }
    std::optional<std::size_t> current(const ui::Entity<term::TerminalView>& view) {
        auto* f = finder(view);
        return f ? f->current : std::nullopt;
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
    ASSERT_NE(finder(view), nullptr);
    const auto& input = finder(view)->input;
    EXPECT_TRUE(input.read(d.app()).focus_handle().is_focused(*window));
    // The kit's find widget is drawn over the grid's top right corner.
    auto next = button("find.next");
    ASSERT_TRUE(next);
    EXPECT_GT(next->origin.x, window->viewport_size().width / 2);

    type("foo");
    ASSERT_EQ(finder(view)->found.size(), 5u);
    EXPECT_EQ(current(view), std::optional<std::size_t>(4));  // the newest, lowest on the screen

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
        EXPECT_EQ(current(view), std::optional<std::size_t>(s.expected));
    }
    // The pattern text was not changed by the keys.
    EXPECT_EQ(input.read(d.app()).text(), "foo");
}

TEST_F(Find, MatchesInViewAreHighlightedTheCurrentStronger) {
    auto view = five();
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
    term::testing::LogCapture log("nuvoterminal=debug");
    auto regex = button("find.regex");
    ASSERT_TRUE(regex);
    click(*regex);
    ASSERT_TRUE(finder(view)->options.regex);
    type("(foo");
    EXPECT_EQ(finder(view)->found.size(), 0u);
    EXPECT_EQ(current(view), std::nullopt);
    ASSERT_TRUE(finder(view)->error);
    bool logged = false;
    for (const auto& m : log.messages(ui::log::Level::Debug)) {
        EXPECT_EQ(m.find("(foo"), std::string::npos) << m;
        if (m.find("a pattern of 4 bytes is no pattern: ") != std::string::npos) logged = true;
    }
    EXPECT_TRUE(logged);
    // Clearing the pattern empties the matches and drops the message.
    finder(view)->input.update(d.app(), [](TextInput& t, ui::Context<TextInput>& cx) { t.set_text("", cx); });
    settle();
    EXPECT_EQ(finder(view)->found.size(), 0u);
    EXPECT_FALSE(finder(view)->error);
}

TEST_F(Find, ReopeningKeepsThePatternAndClosingForgetsIt) {
    auto view = five();
    open();
    type("foo");
    // The terminal takes the keyboard back, then Cmd-F again.
    view.read(d.app()).focus().focus(*window);
    settle();
    open();
    const auto& input = finder(view)->input;
    EXPECT_EQ(finder(view)->found.size(), 5u);
    EXPECT_EQ(input.read(d.app()).selection().start, 0u);
    EXPECT_EQ(input.read(d.app()).selection().end, 3u);
    EXPECT_TRUE(input.read(d.app()).focus_handle().is_focused(*window));

    auto close = button("dialog.close");
    ASSERT_TRUE(close);
    click(*close);
    EXPECT_EQ(finder(view), nullptr);
    EXPECT_TRUE(view.read(d.app()).focus().is_focused(*window));
    EXPECT_FALSE(button("find.next"));

    open();
    ASSERT_NE(finder(view), nullptr);
    EXPECT_EQ(finder(view)->input.read(d.app()).text(), "");
    EXPECT_EQ(finder(view)->found.size(), 0u);
}

TEST_F(Find, OutputKeepsTheCurrentMatchOnItsLine) {
    auto view = session("printf 'foo 1\\nfoo 2\\n'; exec cat");
    ASSERT_TRUE(shows(view, "foo 2"));
    open();
    type("foo");
    pw->simulate_input(key("enter"));
    settle();
    ASSERT_EQ(current(view), std::optional<std::size_t>(0));
    // New output adds a match; the grid asks for a refresh, which follows the
    // current match instead of jumping to the newest.
    view.read(d.app()).focus().focus(*window);
    settle();
    pw->simulate_text_input("foo 3");
    ASSERT_TRUE(shows(view, "foo 3"));
    view.update(d.app(), [](term::TerminalView& v, ui::Context<term::TerminalView>& cx) { v.search(false, cx); });
    EXPECT_EQ(finder(view)->found.size(), 3u);
    EXPECT_EQ(current(view), std::optional<std::size_t>(0));
}

}  // namespace
}  // namespace nuvoterminal::testing
