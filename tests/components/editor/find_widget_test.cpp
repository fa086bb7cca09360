/*
 * Checks a find bar both as a plain value and as a drawn control. The value tests build a widget
 * and read its counter text, stepping state, status and toggled options without a window. The
 * window tests render the bar inside a root element, draw it, send key or mouse events, and look
 * at what the owner's handlers recorded. The bar reports requests and leaves the state to its
 * owner, so a test that wants a different bar changes its own variables, refreshes and draws
 * again.
 */
#include "components/editor/find_widget.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/buttons/button.h"
#include "components/forms/text/actions.h"
#include "components/theme/theme.h"
#include "support/log_capture.h"
#include "ui/app/test_app.h"
#include "ui/base/log.h"
#include "ui/element/div.h"
#include "ui/element/window.h"

namespace nuvo_component::editor::find {
namespace {

using forms::text::TextInput;

struct FindBar : ::testing::Test {
    ui::headless::TestApp t;
    ui::Entity<TextInput> query;
    // The theme is initialised before the input entity is created. This input is made without a
    // window; the Escape tests replace it with one created for theirs, because they need to focus
    // it.
    void SetUp() override {
        theme::Theme::init(t.app());
        query = t.app().new_entity<TextInput>([](ui::Context<TextInput>& cx) { return TextInput::create(cx); });
    }
    // Reads the query member at call time, so a test that assigns a new input before its first
    // draw gets a bar built around that input.
    FindWidget widget(std::optional<size_t> current, size_t total) {
        return FindWidget::make("find", query, current, total);
    }
};

TEST_F(FindBar, CounterShowsPositionTotalOrNone) {
    struct Case {
        std::optional<size_t> current;
        size_t total;
        const char* text;
        bool danger;
        bool stepping;
    };
    // The index counts from zero and the text from one, so 0 of 3 reads "1 of 3" and 1233 reads
    // "1234", without digit grouping. A total of zero gives the danger look and no stepping, with
    // or without an index.
    const Case cases[] = {
        {0, 3, "1 of 3", false, true},
        {std::nullopt, 3, "3 found", false, true},
        {7, 7, "7 found", false, true},  // the index is dropped: not below the total
        {0, 0, "No results", true, false},
        {std::nullopt, 0, "No results", true, false},
        {1233, 12345, "1234 of 12345", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        FindWidget w = widget(c.current, c.total);
        auto counter = w.counter(t.app());
        EXPECT_EQ(counter.text, c.text);
        EXPECT_EQ(counter.danger, c.danger);
        EXPECT_EQ(w.stepping(), c.stepping);
    }
}

TEST_F(FindBar, ACurrentIndexOutOfRangeIsLoggedAndDropped) {
    // The capture has to exist before the widget is built, because the message is written while
    // the widget is being made. An index of 7 with a total of 7 is the smallest one out of range.
    test_support::LogCapture log("nuvo_component::editor::find=info");
    FindWidget w = widget(7, 7);
    EXPECT_EQ(log.messages(), std::vector<std::string>{"find: match Some(7) of 7; none current"});
    // std::get throws if the status holds another alternative, so this line also shows that
    // dropping the index leaves the counts in place.
    EXPECT_FALSE(std::get<FindCounts>(w.status()).current);
}

TEST_F(FindBar, NoteReplacesTheCountsAndStopsStepping) {
    // Without the note these counts would read "1 of 3" and allow stepping, so both results below
    // come from the note.
    FindWidget w = widget(0, 3).note(std::make_shared<const std::string>("Too many matches"));
    auto counter = w.counter(t.app());
    EXPECT_EQ(counter.text, "Too many matches");
    EXPECT_TRUE(counter.danger);
    EXPECT_FALSE(w.stepping());
}

TEST_F(FindBar, ToggleChangesOneFlagOfTheRenderedOptions) {
    FindWidget w = widget(std::nullopt, 0).options({.case_ = false, .word = true, .regex = false});
    EXPECT_EQ(w.toggled(FindWidget::Toggle::Case, true), (FindOptions{.case_ = true, .word = true, .regex = false}));
    // Turning word off leaves all three flags false. This also shows that the call before it
    // returned a changed copy: had it altered the widget, case would still be on here.
    EXPECT_EQ(w.toggled(FindWidget::Toggle::Word, false), (FindOptions{}));
    EXPECT_EQ(debug_text(w.toggled(FindWidget::Toggle::Regex, true)),
              "FindOptions { case: false, word: true, regex: true }");
}

TEST_F(FindBar, EscapeInTheQueryClosesOnceAndGoesNoFurther) {
    // Registers the text actions' key bindings, so Escape is sent to an input that has them in
    // place and must still reach the bar's close handler.
    forms::text::actions::bind_keys(t.app());
    auto window = std::make_shared<ui::Window>(t.app(), ui::WindowConfig{.size = {600, 200}});
    // Replaces the fixture's input before the first draw, since the root below calls widget(),
    // which picks up whatever query holds at that moment.
    query = t.app().new_entity<TextInput>([&](ui::Context<TextInput>& cx) { return TextInput::create(*window, cx); });
    int closed = 0, outer = 0;
    window->set_root([&](ui::Window& w, ui::App& app) -> ui::AnyElement {
        return ui::AnyElement(ui::Div()
                                  .on_key_down([&](const ui::KeyDownEvent&, ui::Window&, ui::App&) { ++outer; })
                                  .child(widget(0, 2)
                                             .on_close([&](ui::Window&, ui::App&) { ++closed; })
                                             .on_step([](bool, ui::Window&, ui::App&) {})
                                             .render(w, app)));
    });
    // The first draw builds the bar, then the input takes the focus, and the second draw gives a
    // frame built with that focus before any key is sent.
    window->draw();
    query.read(t.app()).focus_handle().focus(*window);
    t.run_until_parked();
    window->draw();
    window->dispatch_input(ui::KeyDownEvent{ui::Keystroke::parse_builtin("escape")});
    t.run_until_parked();
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(outer, 0);
    // A control for the zero above: it proves that the outer listener can be reached from the
    // input, so Escape was stopped and not merely unheard.
    window->dispatch_input(ui::KeyDownEvent{ui::Keystroke::parse_builtin("x")});
    t.run_until_parked();
    EXPECT_EQ(outer, 1);  // other keys still bubble out
}

TEST_F(FindBar, WithoutCloseEscapeIsNotTaken) {
    auto window = std::make_shared<ui::Window>(t.app(), ui::WindowConfig{.size = {600, 200}});
    query = t.app().new_entity<TextInput>([&](ui::Context<TextInput>& cx) { return TextInput::create(*window, cx); });
    int outer = 0;
    window->set_root([&](ui::Window& w, ui::App& app) -> ui::AnyElement {
        // With no close handler the bar lets Escape bubble, and the parent's listener counts it
        // once.
        return ui::AnyElement(ui::Div()
                                  .on_key_down([&](const ui::KeyDownEvent&, ui::Window&, ui::App&) { ++outer; })
                                  .child(widget(std::nullopt, 0).render(w, app)));
    });
    window->draw();
    query.read(t.app()).focus_handle().focus(*window);
    t.run_until_parked();
    window->draw();
    window->dispatch_input(ui::KeyDownEvent{ui::Keystroke::parse_builtin("escape")});
    EXPECT_EQ(outer, 1);
}

TEST_F(FindBar, FoldAndReplaceRowCallTheOwner) {
    auto window = std::make_shared<ui::Window>(t.app(), ui::WindowConfig{.size = {600, 200}});
    auto replacement = t.app().new_entity<TextInput>([](ui::Context<TextInput>& cx) { return TextInput::create(cx); });
    std::vector<std::string> log;
    bool open = true;
    size_t total = 3;
    // The root reads total and open again on each build, so changing either takes effect after
    // refresh() and a draw. The replace row exists only while open is true.
    window->set_root([&](ui::Window& w, ui::App& app) -> ui::AnyElement {
        FindWidget bar = widget(0, total)
                             .on_fold([&](bool show, ui::Window&, ui::App&) { log.push_back(show ? "show" : "hide"); })
                             .on_replace([&](bool all, ui::Window&, ui::App&) { log.push_back(all ? "all" : "one"); });
        if (open) bar = std::move(bar).replace(replacement);
        return std::move(bar).render(w, app);
    });
    auto draw = [&] {
        window->draw();
        t.run_until_parked();
    };
    // Returns a copy of the first element whose label matches exactly, so "Replace" does not find
    // "Replace all" and the result outlives a later draw.
    auto labelled = [&](std::string_view label) -> std::optional<ui::Accessible> {
        for (const ui::Accessible& a : window->accessibility()) {
            if (a.label == label) return a;
        }
        return std::nullopt;
    };
    // Clicks the centre of the bounds from the last draw, so draw after changing the layout. The
    // assertion leaves this lambda alone; the test itself carries on.
    auto click = [&](std::string_view label) {
        auto a = labelled(label);
        ASSERT_TRUE(a) << label;
        const ui::Point p = a->bounds.center();
        window->dispatch_input(ui::MouseMoveEvent{p, std::nullopt, {}});
        window->dispatch_input(ui::MouseDownEvent{ui::MouseButton::Left, p, {}, 1});
        window->dispatch_input(ui::MouseUpEvent{ui::MouseButton::Left, p, {}, 1});
        t.run_until_parked();
    };
    draw();
    click("Replace");
    click("Replace all");
    click("Toggle replace");
    // False means one match or hide, true means all matches or show. The fold click asks to hide
    // because the row is showing; the row stays until open changes.
    EXPECT_EQ(log, (std::vector<std::string>{"one", "all", "hide"}));
    // The replace row's left edge lines up with the query after the fold button.
    const float fold = labelled("Toggle replace")->bounds.size.width;
    EXPECT_GT(labelled("Replace")->bounds.origin.x, fold);

    // Without matches both replace buttons are unavailable; without the row the fold asks to show it.
    log.clear();
    // The index passed is still 0, which is not below a total of 0, so the bar has no current
    // match either.
    total = 0;
    window->refresh();
    draw();
    // The click helper asserts that the label exists, so the empty log means the buttons are still
    // listed but do not act.
    click("Replace");
    click("Replace all");
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(labelled("Replace")->description, "Unavailable");
    open = false;
    window->refresh();
    draw();
    EXPECT_FALSE(labelled("Replace"));
    click("Toggle replace");
    EXPECT_EQ(log, (std::vector<std::string>{"show"}));
}

// Clicks on the bar's buttons, found from the row's layout: the bar is 440 px
// wide with a 1 px border and 4 px padding, and the row ends with toggles (when
// options are wanted), the 80 px counter, previous, next and close, 4 px apart.
struct FindBarClicks : FindBar {
    std::shared_ptr<ui::Window> window;
    std::vector<std::string> log;
    float side = 0;
    float row_height = 0;

    // Call this before the position helpers or click(), which use the side, row height and window
    // set here. The counts are captured by value because the root runs again after this function
    // returns.
    void open(std::optional<size_t> current, size_t total) {
        window = std::make_shared<ui::Window>(t.app(), ui::WindowConfig{.size = {600, 200}});
        side = buttons::button::icon_button_side(buttons::button::Size::Small, 1);
        row_height = std::max(side, 24.0f);
        window->set_root([this, current, total](ui::Window& w, ui::App& app) -> ui::AnyElement {
            // The options are the same on each render, so a toggle press is reported but never
            // sticks: word is on again for the next click.
            return widget(current, total)
                .options({.word = true})
                .on_options([this](FindOptions o, ui::Window&, ui::App&) { log.push_back(debug_text(o)); })
                .on_step([this](bool forward, ui::Window&, ui::App&) { log.push_back(forward ? "next" : "previous"); })
                .on_close([this](ui::Window&, ui::App&) { log.push_back("close"); })
                .render(w, app);
        });
        window->draw();
    }
    // The centre of the n-th control from the right end of the row (0: close).
    ui::Point from_right(int n) const {
        // The inner right edge, 435. With a side of 24, close is centred at 435 - 12 = 423 and
        // next at 423 - 28 = 395.
        float right = 440 - 1 - 4;
        return {right - side / 2 - n * (side + 4), 1 + 4 + row_height / 2};
    }
    ui::Point toggle(int n) const {  // 0 case, 1 word, 2 regex
        // Takes off three buttons, the gap before each, and the counter. With a side of 24: 435 -
        // 72 - 12 - 80 = 271, which puts regex at 255, word at 227 and case at 199.
        float counter_left = 440 - 1 - 4 - 3 * side - 3 * 4 - 80;
        return {counter_left - 4 - 24 / 2.0f - (2 - n) * (24 + 4), 1 + 4 + row_height / 2};
    }
    void click(ui::Point p) {
        window->dispatch_input(ui::MouseMoveEvent{p, std::nullopt, {}});
        window->dispatch_input(ui::MouseDownEvent{ui::MouseButton::Left, p, {}, 1});
        window->dispatch_input(ui::MouseUpEvent{ui::MouseButton::Left, p, {}, 1});
        t.run_until_parked();
        // Redraws when the click asked for it, so the next click meets an up-to-date frame.
        if (window->needs_draw()) window->draw();
    }
};

TEST_F(FindBarClicks, ButtonsCallTheOwner) {
    open(0, 3);
    click(from_right(1));
    click(from_right(2));
    click(toggle(0));
    click(from_right(0));
    EXPECT_EQ(log, (std::vector<std::string>{"next", "previous", "FindOptions { case: true, word: true, regex: false }",
                                             "close"}));
}

TEST_F(FindBarClicks, SteppingIsOffWithoutMatches) {
    open(std::nullopt, 0);
    click(from_right(1));
    click(from_right(2));
    EXPECT_TRUE(log.empty());
    // Shows that clicks do reach the row and that the options still work without matches, so the
    // empty log above is due to the stepping buttons being off.
    click(toggle(1));
    EXPECT_EQ(log, (std::vector<std::string>{"FindOptions { case: false, word: false, regex: false }"}));
}

TEST_F(FindBarClicks, ATogglePressLogsItsValueThenTheNewOptions) {
    // The filter covers the whole component library, because the first line of each pair comes
    // from the toggle and the second from the find bar.
    test_support::LogCapture log{"nuvo_component=info"};
    open(0, 3);
    click(toggle(1));  // word was on
    click(toggle(2));  // regex was off; the owner has not changed the options
    EXPECT_EQ(log.messages(), (std::vector<std::string>{
                                  "toggle word: false", "find: FindOptions { case: false, word: false, regex: false }",
                                  "toggle regex: true", "find: FindOptions { case: false, word: true, regex: true }"}));
}

TEST_F(FindBarClicks, ControlsAreLabelledByTheirTooltipsAndDisabledOnesSaySo) {
    open(std::nullopt, 0);
    std::vector<std::string> labels;
    std::vector<std::string> unavailable;
    // Disabled buttons stay in this list and are told apart by their description. The order
    // expected below is that of the row, left to right.
    for (const ui::Accessible& a : window->accessibility()) {
        if (a.role != "button") continue;
        labels.push_back(a.label);
        if (a.description == "Unavailable") unavailable.push_back(a.label);
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"Match case", "Whole word", "Regular expression", "Previous match",
                                                "Next match", "Close"}));
    EXPECT_EQ(unavailable, (std::vector<std::string>{"Previous match", "Next match"}));
}

}  // namespace
}  // namespace nuvo_component::editor::find
