// The decorated input and in-place editing, driven through real fields.

#include <gtest/gtest.h>

#include "components/forms/inline_edit.h"
#include "components/forms/input.h"
#include "components/forms/text/actions.h"
#include "components/kit/kit_fixture.h"
#include "components/kit/scene_probe.h"

namespace nuvo_component::forms {
namespace {

using input::Input;
using test_support::LogCapture;
using testing::KitFixture;
using text::TextInput;

ui::Entity<TextInput> make_field(KitFixture& f, std::string text = "") {
    // The closure moves the text out, so it is good for one call. The field already holds its text
    // when the caller first sees it.
    return f.app().new_entity<TextInput>([&](ui::Context<TextInput>& cx) {
        TextInput t = TextInput::create(f.window(), cx);
        t.set_text(std::move(text), cx);
        return t;
    });
}

// Replaces the current selection directly in the field, without the platform window, so the field
// need not have the focus. That lets a test type into a field that is no longer on screen.
void type(KitFixture& f, const ui::Entity<TextInput>& field, std::string_view s) {
    field.update(f.app(), [&](TextInput& t, ui::Context<TextInput>& cx) { t.replace(t.selection(), s, false, cx); });
    f.test_app().run_until_parked();
    f.draw();
}

// The box's outline: the quad of the box's height spanning the window's width.
std::optional<ui::Quad> frame(KitFixture& f, float height) {
    // The probe point lies 2 in from the left edge at half the height, and the size must match as
    // well. A box of another height, or one that does not span the window, is not found, so the
    // height passed in has to follow the size and step in use.
    return testing::quad_at(f.window(), {2, height / 2}, ui::Size{f.window().viewport_size().width, height});
}

TEST(InputMeasures, BySizeAndStep) {
    struct Case {
        input::Size size;
        uint8_t step;
        input::Measures want;
    };
    // At medium size, going from step 1 to step 0 takes the height from 28 to 24 and the padding
    // from 12 to 10 while the text stays at 13.
    const Case cases[] = {
        {input::Size::Medium, 1, {13, 12, 28}},
        {input::Size::Medium, 0, {13, 10, 24}},
        {input::Size::Small, 1, {12, 8, 24}},
        {input::Size::Large, 2, {14, 18, 36}},
    };
    for (const Case& c : cases) {
        // Packs the size and step into one number for the failure message. Steps stay below ten,
        // so no two rows share a number.
        SCOPED_TRACE(static_cast<int>(c.size) * 10 + c.step);
        auto m = input::measures(c.size, c.step);
        EXPECT_EQ(m.text_size, c.want.text_size);
        EXPECT_EQ(m.padding_x, c.want.padding_x);
        EXPECT_EQ(m.height, c.want.height);
    }
}

TEST(Input, BorderColourByInvalidAndFocus) {
    KitFixture f;
    const auto& p = theme::ActiveTheme::theme(f.app()).palette;
    auto field = make_field(f);
    // The render closure reads this by reference, so the last part of the test changes it and
    // refreshes instead of rendering a new tree.
    bool invalid = false;
    f.render([&](ui::Window&, ui::App&) -> ui::AnyElement { return ui::div().child(Input(field).invalid(invalid)); });
    EXPECT_TRUE(testing::same_colour(frame(f, 28)->border_color, p.border_strong));
    f.click({100, 14});  // a press anywhere in the box focuses the field
    EXPECT_TRUE(field.read(f.app()).focus_handle().is_focused(f.window()));
    EXPECT_TRUE(testing::same_colour(frame(f, 28)->border_color, p.accent));
    // The field keeps its focus from the click, so both states hold at once and the danger colour
    // has to win.
    invalid = true;  // invalid wins over the focus
    f.window().refresh();
    f.draw();
    EXPECT_TRUE(testing::same_colour(frame(f, 28)->border_color, p.danger));
}

TEST(Input, TheClearButtonShowsWithTextAndEmptiesTheFieldKeepingFocus) {
    KitFixture f;
    auto field = make_field(f);
    std::vector<text::InputEvent> events;
    auto sub = f.app().subscribe<text::InputEvent>(
        field, [&](ui::Entity<TextInput>, text::InputEvent e, ui::App&) { events.push_back(e); });
    f.render([&](ui::Window&, ui::App&) -> ui::AnyElement { return ui::div().child(Input(field).clearable()); });
    EXPECT_FALSE(testing::accessible(f.window(), "button", "Clear"));
    type(f, field, "x");
    const ui::Accessible* clear = testing::accessible(f.window(), "button", "Clear");
    ASSERT_TRUE(clear);
    // Typing the "x" raised events of its own; dropping them makes sure that the Changed found
    // below came from the button.
    events.clear();
    f.click(clear->bounds.center());
    EXPECT_EQ(field.read(f.app()).text(), "");
    EXPECT_NE(std::find(events.begin(), events.end(), text::InputEvent::Changed), events.end());
    // The press lands on the button, yet the field must end up with the focus so that typing can
    // go on.
    EXPECT_TRUE(field.read(f.app()).focus_handle().is_focused(f.window()));
    EXPECT_FALSE(testing::accessible(f.window(), "button", "Clear"));
}

TEST(Input, HeightAndPaddingFollowTheSizeStep) {
    KitFixture f;
    auto field = make_field(f, "abc");
    for (uint8_t step : {0, 1}) {
        SCOPED_TRACE(step);
        // The step lives in the global theme and is set before the render, which measures the
        // input with it.
        f.app().update_global<theme::Theme>([&](theme::Theme& t, ui::App&) { t.size_step = step; });
        f.render([&](ui::Window&, ui::App&) -> ui::AnyElement { return ui::div().child(Input(field)); });
        const float h = step == 0 ? 24 : 28;
        ASSERT_TRUE(frame(f, h));
        const ui::Accessible* text = testing::accessible(f.window(), "text input");
        ASSERT_TRUE(text);
        // The left edge is 11 at step 0 and 13 at step 1.
        EXPECT_EQ(text->bounds.left(), 1 + (step == 0 ? 10 : 12));  // border, then the side padding
    }
}

TEST(Input, ALeastTextKeepsTheFieldAreaWide) {
    KitFixture f;
    auto field = make_field(f);
    // The flex row lets the input take the width of its content; in a plain block it would stretch
    // to the window, and both measurements would come out alike.
    auto width = [&](std::optional<std::string> least) {
        f.render([&](ui::Window&, ui::App&) -> ui::AnyElement {
            Input in(field);
            if (least) in.least(*least);
            return ui::div().flex().flex_row().child(ui::div().child(std::move(in)));
        });
        return testing::accessible(f.window(), "text input")->bounds.size.width;
    };
    const float plain = width(std::nullopt);
    const float sized = width(std::string("100,000.00"));
    // The field is empty both times, so the extra width can come only from the least text. The 40
    // is a loose margin that leaves room for differences between fonts.
    EXPECT_GT(sized, plain + 40);
}

// While the field's limit has left text out, the frame says how much under
// the field, in the warning colour; the next edit that fits takes it away.
TEST(Input, AWarningSaysWhatTheLimitLeftOut) {
    KitFixture f({600, 200});
    auto field = f.app().new_entity<TextInput>(
        [&](ui::Context<TextInput>& cx) { return TextInput::create(f.window(), cx).max_chars(1000); });
    f.render([&](ui::Window&, ui::App&) -> ui::AnyElement { return ui::div().child(Input(field)); });
    const auto& p = theme::ActiveTheme::theme(f.app()).palette;
    // Scans strips one unit high from 30 to 59, just under the 28-high box, and returns the first
    // text found. The exact line of the notice can therefore shift a little without breaking the
    // test.
    auto notice = [&]() -> std::optional<std::string> {
        for (float y = 30; y < 60; y += 1) {
            std::string line = testing::painted_text(f.window(), {{0, y}, {600, 1}});
            if (!line.empty()) return line;
        }
        return std::nullopt;
    };
    struct Case {
        std::string typed;
        std::optional<std::string> said;
    };
    // The rows share one field and build on each other. After 999 characters one place is left, so
    // "bcd" puts in "b" and loses two; the field is then full and "e" is lost whole, which gives
    // the singular wording.
    const Case cases[] = {
        {std::string(999, 'a'), std::nullopt},
        {"bcd", "Cut to 1,000 characters: the last 2 characters put in were left out"},
        {"e", "Cut to 1,000 characters: the last character put in was left out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.size());
        type(f, field, c.typed);
        EXPECT_EQ(notice(), c.said);
        if (c.said) {
            // The cut is dereferenced, so this runs only for rows where text was left out.
            EXPECT_EQ(input::cut_notice(*field.read(f.app()).cut(), f.app()), *c.said);
            EXPECT_EQ(testing::icons_at(f.window(), {6, 40}).size(), 1u);
        }
    }
    bool warned = false;
    for (const auto& e : f.window().scene().entries()) {
        const auto* g = std::get_if<ui::GlyphSprite>(&e.primitive);
        // Glyphs above 30 belong to the field itself, so the warning colour has to be found in the
        // notice.
        if (g && g->origin.y > 30) warned = warned || testing::same_colour(g->color, p.warning);
    }
    EXPECT_TRUE(warned);
    // Selecting three characters makes room: 1000 less 3 plus the "z" gives 998. As this edit
    // fits, the notice has to go.
    field.update(f.app(), [](TextInput& t, ui::Context<TextInput>& cx) { t.select(0, 3, cx); });
    type(f, field, "z");
    EXPECT_EQ(notice(), std::nullopt);
    EXPECT_EQ(field.read(f.app()).text().size(), 998u);
}

// In a line that does not grow, the warning floats over what follows: the
// next element stays where it was, and the warning is drawn above it.
TEST(Input, AFloatingWarningTakesNoRoom) {
    KitFixture f({600, 200});
    auto field = f.app().new_entity<TextInput>(
        [&](ui::Context<TextInput>& cx) { return TextInput::create(f.window(), cx).max_chars(3); });
    const auto& p = theme::ActiveTheme::theme(f.app()).palette;
    // The element below is given a colour of its own so that its quad can be told from the card's
    // in the scene.
    f.render([&](ui::Window&, ui::App&) -> ui::AnyElement {
        return ui::div()
            .flex()
            .flex_col()
            .child(Input(field).floating_notice())
            .child(ui::div().h(ui::px(100)).bg(p.danger_soft).role("group").aria_label("next"));
    });
    // Returns the bounds by value, so the copy taken before typing stays valid after the next draw
    // and can be compared with the new position.
    auto next = [&] { return testing::accessible(f.window(), "group", "next")->bounds; };
    const ui::Bounds before = next();
    type(f, field, "abcdef");
    EXPECT_EQ(next(), before);
    std::string said;
    // Searches the area of the element below, so finding the message there already shows that it
    // overlaps that element.
    for (float y = before.top(); y < before.bottom() && said.empty(); y += 1) {
        said = testing::painted_text(f.window(), {{0, y}, {600, 1}});
    }
    EXPECT_EQ(said, "Cut to 3 characters: the last 3 characters put in were left out");
    // The card is painted after the element below, so it shows over it.
    size_t card = 0, under = 0;
    const auto& entries = f.window().scene().entries();
    // Later entries are painted over earlier ones. The loop keeps the last matching index for each
    // colour at one point inside the next element; if the card were not there, its index would
    // stay 0 and the comparison would fail.
    for (size_t i = 0; i < entries.size(); ++i) {
        const auto* q = std::get_if<ui::Quad>(&entries[i].primitive);
        if (!q || !q->bounds.contains({20, before.top() + 10})) continue;
        if (testing::same_colour(q->background, p.danger_soft)) under = i;
        if (testing::same_colour(q->background, p.surface_raised)) card = i;
    }
    EXPECT_GT(card, under);
}

// Joins the test class with the kit fixture and hosts one Editing entity whose input is on screen
// while an edit is active. Tests call begin(), end the edit by a key, a focus move or finish(),
// and then read done and the log. As a base, the fixture is built before the members, so their
// initialisers can already use app().
struct Edit : ::testing::Test, KitFixture {
    ui::Entity<inline_edit::Editing> editing = app().new_entity<inline_edit::Editing>(
        [](ui::Context<inline_edit::Editing>&) { return inline_edit::Editing{}; });
    // One entry for each report, so an edit that ended twice would show up as a second entry.
    std::vector<std::string> done;
    LogCapture log{"nuvo_component=info"};

    Edit() {
        text::actions::bind_keys(app());
        // The callback is set once and serves each edit that follows, since begin() takes only a
        // label. It captures the fixture, which has to outlive the entity's use of it.
        editing.update(app(), [&](inline_edit::Editing& e, ui::Context<inline_edit::Editing>&) {
            e.on_done = std::make_shared<inline_edit::DoneFn>(
                [this](std::shared_ptr<const std::string> text, ui::Window&, ui::App&) { done.push_back(*text); });
        });
        ui::FocusHandle elsewhere;
        elsewhere_ = elsewhere;
        // The input is in the tree only while an edit is active, so ending an edit takes the field
        // off the screen at the next render.
        render([this](ui::Window&, ui::App& app) -> ui::AnyElement {
            ui::Div d;
            d.child(ui::div().track_focus(elsewhere_).size(ui::px(20)));
            if (const auto& a = editing.read(app).active) d.child(Input(a->input));
            return d;
        });
    }
    // Runs the queued work and draws before returning, so the new field is on screen when the test
    // goes on.
    void begin(std::string label) {
        inline_edit::Editing::begin(editing, std::move(label), window(), app());
        test_app().run_until_parked();
        draw();
    }
    // Needs an active edit, since it reads the optional without a check; test idle() first where
    // that is in doubt. It returns a handle by value, so a caller can keep hold of a field after
    // its edit has been replaced.
    ui::Entity<TextInput> input() { return editing.read(app()).active->input; }
    // True drops the edit and false keeps its text. Calling this with no edit active is allowed
    // and has no effect.
    void finish(bool cancelled) {
        editing.update(app(), [&](inline_edit::Editing& e, ui::Context<inline_edit::Editing>& cx) {
            e.finish(cancelled, window(), cx);
        });
        test_app().run_until_parked();
        draw();
    }
    bool idle() { return !editing.read(app()).active.has_value(); }
    ui::FocusHandle elsewhere_;
};

TEST_F(Edit, BeginsWithTheLabelSelectedAndFocused) {
    begin("notes.md");
    const TextInput& t = input().read(app());
    EXPECT_EQ(t.text(), "notes.md");
    // "notes.md" is eight bytes long, so the range 0 to 8 covers the whole label and the first
    // typed text replaces it.
    EXPECT_EQ(t.selection(), (text::ByteRange{0, 8}));
    EXPECT_TRUE(t.focus_handle().is_focused(window()));
}

TEST_F(Edit, EndingsTable) {
    struct Case {
        const char* name;
        std::function<void(Edit&)> end;
        std::vector<std::string> done;
        const char* line;
    };
    // An edit that is kept reports its text even if nothing changed or the field is empty; a
    // cancelled one reports nothing and only logs.
    const Case cases[] = {
        {"Enter without a change keeps the label", [](Edit& e) { e.key("enter"); }, {"notes.md"}, "inline edit: kept"},
        {"an emptied field keeps the empty text",
         [](Edit& e) {
             type(e, e.input(), "");  // replaces the selected label
             e.key("enter");
         },
         {""},
         "inline edit: kept"},
        {"losing the focus keeps the edit",
         [](Edit& e) {
             type(e, e.input(), "todo.md");
             // Nothing calls finish() in this case: the loss of focus has to end the edit, once
             // the window has drawn and the queued work has run.
             e.elsewhere_.focus(e.window());
             e.draw();
             e.test_app().run_until_parked();
             e.draw();
         },
         {"todo.md"},
         "inline edit: kept"},
        {"a cancel reports nothing", [](Edit& e) { e.finish(true); }, {}, "inline edit: cancelled"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one fixture, so the reports and log lines of the row before are dropped
        // first, and each row must end idle for the next begin().
        done.clear();
        log.clear();
        begin("notes.md");
        c.end(*this);
        EXPECT_EQ(done, c.done);
        EXPECT_EQ(log.count(c.line), 1u);
        EXPECT_TRUE(idle());
    }
}

TEST_F(Edit, ASecondBeginDropsTheFirstSilentlyAndAFinishWhenIdleDoesNothing) {
    begin("one");
    // The handle has to be taken before the second begin(), because input() gives the field of the
    // current edit.
    auto first = input();
    begin("two");
    type(*this, first, "ignored");  // the first field reports to nobody now
    key("enter");
    // Neither "one" nor "ignored" may appear: the replaced edit is neither kept nor reported.
    EXPECT_EQ(done, std::vector<std::string>{"two"});
    log.clear();
    int notified = 0;
    // Attached after the Enter has been dealt with, so it counts only what the idle finish()
    // causes. That has to be nothing, neither a log line nor a notification.
    auto sub = app().observe(editing, [&](auto, ui::App&) { ++notified; });
    finish(false);
    EXPECT_TRUE(log.messages().empty());
    EXPECT_EQ(notified, 0);
}

TEST_F(Edit, EnterThenLosingTheFocusReportsOnce) {
    begin("a");
    key("enter");
    // Enter has already ended the edit, so the loss of focus that follows finds none active and
    // must not report "a" again.
    elsewhere_.focus(window());
    draw();
    test_app().run_until_parked();
    EXPECT_EQ(done, std::vector<std::string>{"a"});
}

}  // namespace
}  // namespace nuvo_component::forms
