// Plain lists, list items and the selectable list, through real frames and
// synthetic keys and clicks.

#include <gtest/gtest.h>

#include "components/kit/kit_fixture.h"
#include "components/kit/scene_probe.h"
#include "components/lists/item.h"
#include "components/lists/select.h"
#include "ui/element/window_focus.h"

namespace nuvo_component::lists {
namespace {

using item::List;
using item::ListItem;
using select::SelectableList;
using test_support::LogCapture;
using testing::KitFixture;

// Gives a reference into the fixture's active theme, so f has to outlive its use.
const theme::palette::Palette& palette(KitFixture& f) { return theme::ActiveTheme::theme(f.app()).palette; }

TEST(ListItem, MarkingOnlyRecoloursTheBorder) {
    KitFixture f;
    const auto& p = palette(f);
    bool marked = false;
    f.render([&](ui::Window&, ui::App&) -> ui::AnyElement {
        return List().child(ListItem("a", "Alpha").marked(marked)).child(ListItem("b", "Beta"));
    });
    // Copied out of the accessible node, so the redraw below cannot change what the new bounds are
    // compared with.
    const ui::Bounds plain = testing::accessible(f.window(), "listitem", "Alpha")->bounds;
    marked = true;
    // The builder reads marked by reference; the refresh and draw build the list again with the
    // new value.
    f.window().refresh();
    f.draw();
    const ui::Bounds with = testing::accessible(f.window(), "listitem", "Alpha")->bounds;
    EXPECT_EQ(plain, with);
    // The row's own box is looked up by the row's centre and size, which tells it from smaller
    // quads drawn at the same point.
    auto box = testing::quad_at(f.window(), with.center(), with.size);
    ASSERT_TRUE(box);
    EXPECT_TRUE(testing::same_colour(box->border_color, p.accent));
}

// A field shown in place of the title (renaming) is taller than the title's
// line; the row keeps its height and the field sits centred on that line.
TEST(ListItem, AnElementInTheTitlesPlaceKeepsTheRowsHeight) {
    KitFixture f;
    bool editing = false;
    f.render([&](ui::Window&, ui::App&) -> ui::AnyElement {
        ListItem row("a", "Alpha");
        row.subtitle("~/src");
        // The field is 24 px high against a title line of 13 × 1.4 = 18.2 px, so it would stretch
        // the row if it took part in the row's height.
        if (editing) row.title_element(ui::AnyElement(ui::div().role("field").w_full().h(ui::px(24))));
        return List().child(std::move(row)).child(ListItem("b", "Beta"));
    });
    const ui::Bounds plain = testing::accessible(f.window(), "listitem", "Alpha")->bounds;
    editing = true;
    f.window().refresh();
    f.draw();
    EXPECT_EQ(testing::accessible(f.window(), "listitem", "Alpha")->bounds, plain);
    const ui::Accessible* field = testing::accessible(f.window(), "field");
    ASSERT_TRUE(field);
    EXPECT_FLOAT_EQ(field->bounds.size.height, 24);
    // The title line is 13 px × 1.4 high, at the top of the text beside the subtitle's.
    const float title_top = plain.origin.y + (plain.size.height - (13 + 12) * 1.4f) / 2;
    // Both lines of text take 35 px and are centred in the row; the title's middle is 9.1 px below
    // their top. Half a pixel is allowed for rounding.
    EXPECT_NEAR(field->bounds.center().y, title_top + 13 * 1.4f / 2, 0.5f);
}

TEST(ListItem, HoverClicksAndDisabledRows) {
    KitFixture f;
    const auto& p = palette(f);
    std::vector<std::string> clicks;
    f.render([&](ui::Window&, ui::App&) -> ui::AnyElement {
        // The handler runs long after the builder has returned, so it copies the name and refers
        // only to clicks, which lives in the test.
        auto click = [&](std::string name) {
            return [&clicks, name](const ui::ClickEvent&, ui::Window&, ui::App&) { clicks.push_back(name); };
        };
        return ui::div()
            .w(ui::px(300))
            .child(List()
                       .child(ListItem("a", "Plain").on_click(click("plain")))
                       .child(ListItem("b", "Chosen").selected().on_click(click("chosen")))
                       .child(ListItem("c", "Off").disabled().on_click(click("off"))));
    });
    // Moves the pointer to the row's centre and returns the background of the quad that covers the
    // row, or nothing if the row draws none. Each call also takes the pointer off the row asked
    // about before.
    auto fill_under_pointer = [&](std::string_view label) -> std::optional<ui::Rgba> {
        const ui::Bounds b = testing::accessible(f.window(), "listitem", label)->bounds;
        f.move(b.center());
        auto q = testing::quad_at(f.window(), b.center(), b.size);
        if (!q) return std::nullopt;
        return q->background;
    };
    auto plain = fill_under_pointer("Plain");
    ASSERT_TRUE(plain);
    EXPECT_TRUE(testing::same_colour(*plain, p.hover));
    auto chosen = fill_under_pointer("Chosen");
    ASSERT_TRUE(chosen);
    EXPECT_TRUE(testing::same_colour(*chosen, p.active));  // the selection wins over the hover
    EXPECT_FALSE(fill_under_pointer("Off"));               // a disabled row shows no hover
    // The disabled row is clicked like the others, but its handler must add nothing to the list.
    for (const char* label : {"Plain", "Chosen", "Off"}) {
        f.click(testing::accessible(f.window(), "listitem", label)->bounds.center());
    }
    EXPECT_EQ(clicks, (std::vector<std::string>{"plain", "chosen"}));
}

TEST(List, ADividedListDrawsALineBetweenItems) {
    KitFixture f;
    const auto& p = palette(f);
    // One item has no neighbour and so no line; three items have two.
    for (size_t n : {1u, 3u}) {
        SCOPED_TRACE(n);
        f.render([&](ui::Window&, ui::App&) -> ui::AnyElement {
            List l;
            l.divided();
            for (size_t i = 0; i < n; ++i) l.child(ListItem(static_cast<int64_t>(i), "Row"));
            return ui::div().w(ui::px(200)).child(std::move(l));
        });
        size_t lines = 0;
        for (const auto& e : f.window().scene().entries()) {
            const auto* q = std::get_if<ui::Quad>(&e.primitive);
            // A divider is recognised as a quad with a top border and no bottom one in the border
            // colour. Boxes bordered on every side do not match and are not counted.
            if (q && q->border_widths.top == 1 && q->border_widths.bottom == 0 &&
                testing::same_colour(q->border_color, p.border))
                ++lines;
        }
        EXPECT_EQ(lines, n - 1);
    }
}

// An owner of a selectable list that takes every reported selection back.
struct Owner {
    KitFixture f{{300, 400}};
    std::vector<std::string> titles = {"Apple", "Banana", "Blueberry", "Cherry", "Date", "Tangerine", "Tomato"};
    // Parallel to titles: list() reads one flag for each title, so a test that adds a title must
    // add a flag too.
    std::vector<bool> disabled = std::vector<bool>(7, false);
    std::vector<SharedString> selected;
    // Each report in order, as text such as ["apple", "cherry"], so tests can check both the last
    // one and how many there were.
    std::vector<std::string> changes;
    std::vector<std::string> activated;
    bool multiple = false;
    bool echo = true;  // the owner passes reported selections back

    // The builder keeps this, so an Owner must stay where it was made. A first frame has to exist
    // before focus_next() can find the list; from then on keys go to it.
    Owner() {
        f.render([this](ui::Window&, ui::App&) -> ui::AnyElement { return list(); });
        f.window().focus_order().focus_next();
        f.draw();
    }
    // Builds the list from the current fields on each frame. Tests therefore change a field and
    // call redraw() to have the list see it.
    ui::AnyElement list() {
        SelectableList l("fruit");
        l.multiple(multiple)
            .selected(selected)
            .on_change([this](std::vector<SharedString> ids, ui::Window&, ui::App&) {
                changes.push_back(debug_list(ids));
                // Moved only after the report has been written down, since ids is empty or
                // unspecified afterwards.
                if (echo) selected = std::move(ids);
            })
            .on_activate([this](SharedString id, ui::Window&, ui::App&) { activated.push_back(id.str()); });
        for (size_t i = 0; i < titles.size(); ++i) {
            std::string id = titles[i];
            // Row ids are the titles in lower case, so "Apple" is reported as "apple".
            for (auto& c : id) c = static_cast<char>(std::tolower(c));
            l.row(id, ListItem(ui::ElementId("row", static_cast<int64_t>(i)), titles[i]).disabled(disabled[i]));
        }
        return l;
    }
    void redraw() {
        f.window().refresh();
        f.draw();
    }
    // The redraw hands the reported selection back to the list before the next key arrives, as a
    // real owner would.
    void key(std::string_view k) {
        f.key(k);
        redraw();
    }
    // Sends s unchanged as both key and character, so a capital letter reaches the list as a
    // capital.
    void type(std::string_view s, ui::Modifiers m = {}) {
        ui::Keystroke ks;
        ks.modifiers = m;
        ks.key = std::string(s);
        ks.key_char = std::string(s);
        f.send(ui::KeyDownEvent{ks});
        redraw();
    }
    std::string last() const { return changes.empty() ? "" : changes.back(); }
    // The row must be in the current frame, because the lookup's result is used unchecked.
    ui::Point centre(std::string_view title) {
        return testing::accessible(f.window(), "listitem", title)->bounds.center();
    }
};

TEST(SelectableList, ArrowsHomeEndAndTheirEdges) {
    Owner o;
    o.selected = {"banana"};
    o.redraw();
    struct Step {
        const char* key;
        const char* want;
    };
    // Starts on banana. The last "up" cannot move, so last() still shows the report from "home";
    // the count of four after the loop proves that no fifth report was made.
    const Step steps[] = {
        {"down", "[\"blueberry\"]"}, {"up", "[\"banana\"]"}, {"end", "[\"tomato\"]"},
        {"home", "[\"apple\"]"},     {"up", "[\"apple\"]"},  // at the top: nothing more
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.key);
        o.key(s.key);
        EXPECT_EQ(o.last(), s.want);
    }
    EXPECT_EQ(o.changes.size(), 4u);
    // Keys of the table are consumed even when nothing moves; others go on.
    EXPECT_TRUE(o.f.send(ui::KeyDownEvent{ui::Keystroke::parse_builtin("up")}));
    EXPECT_FALSE(o.f.send(ui::KeyDownEvent{ui::Keystroke::parse_builtin("f5")}));
}

TEST(SelectableList, DisabledRowsAreSkippedAndNeverAdded) {
    Owner o;
    // Banana and Blueberry, which leaves Cherry as the next row below Apple.
    o.disabled[1] = o.disabled[2] = true;
    o.multiple = true;
    o.selected = {"apple"};
    o.redraw();
    o.key("down");
    EXPECT_EQ(o.last(), "[\"cherry\"]");
    o.key("shift-up");  // the range back to apple passes the disabled rows, which stay out
    EXPECT_EQ(o.last(), "[\"apple\", \"cherry\"]");
    // Selects the five enabled rows out of seven.
    o.key("ctrl-a");
    EXPECT_EQ(o.last(), "[\"apple\", \"cherry\", \"date\", \"tangerine\", \"tomato\"]");
}

TEST(SelectableList, MultipleSelectionWithShiftAndTheSecondaryModifier) {
    Owner o;
    o.multiple = true;
    o.selected = {"banana"};
    o.redraw();
    // Shift keeps banana as the anchor while the cursor moves on, so two presses select rows 1 to
    // 3.
    o.key("shift-down");
    o.key("shift-down");
    EXPECT_EQ(o.last(), "[\"banana\", \"blueberry\", \"cherry\"]");
    // The mouse events are written out to carry the control modifier. The click adds tomato to the
    // range instead of replacing it, and moves the cursor there.
    o.f.send(ui::MouseMoveEvent{o.centre("Tomato"), std::nullopt, {}});
    o.f.send(ui::MouseDownEvent{ui::MouseButton::Left, o.centre("Tomato"), {.control = true}, 1});
    o.f.send(ui::MouseUpEvent{ui::MouseButton::Left, o.centre("Tomato"), {.control = true}, 1});
    o.redraw();
    EXPECT_EQ(o.last(), "[\"banana\", \"blueberry\", \"cherry\", \"tomato\"]");
    o.key("space");  // toggles the cursor row (tomato) off again
    EXPECT_EQ(o.last(), "[\"banana\", \"blueberry\", \"cherry\"]");
}

TEST(SelectableList, SingleSelectionTreatsShiftAndCtrlAsPlain) {
    Owner o;
    o.selected = {"banana"};
    o.redraw();
    o.key("shift-down");
    EXPECT_EQ(o.last(), "[\"blueberry\"]");
    const size_t before = o.changes.size();
    EXPECT_TRUE(o.f.send(ui::KeyDownEvent{ui::Keystroke::parse_builtin("ctrl-a")}));  // consumed, no change
    EXPECT_EQ(o.changes.size(), before);
    o.f.send(ui::MouseMoveEvent{o.centre("Date"), std::nullopt, {}});
    o.f.send(ui::MouseDownEvent{ui::MouseButton::Left, o.centre("Date"), {.shift = true}, 1});
    o.f.send(ui::MouseUpEvent{ui::MouseButton::Left, o.centre("Date"), {.shift = true}, 1});
    // No redraw is needed first: on_change has already recorded the report.
    EXPECT_EQ(o.last(), "[\"date\"]");
}

TEST(SelectableList, TypeAhead) {
    Owner o;
    o.selected = {"apple"};
    o.redraw();
    o.type("t");  // one letter: the next row starting with it
    EXPECT_EQ(o.last(), "[\"tangerine\"]");
    // No title starts with "o", so only the joined "to" can reach Tomato.
    o.type("o");  // "to" within the pause
    EXPECT_EQ(o.last(), "[\"tomato\"]");
    // Moves the test's clock, without real waiting, far enough to end the typed prefix. Otherwise
    // the next letter would make "tot", which matches no title.
    o.f.test_app().advance_clock(std::chrono::seconds(1));
    o.type("t");  // after a pause: "t" again, from the next row on, wrapping
    EXPECT_EQ(o.last(), "[\"tangerine\"]");
    o.f.test_app().advance_clock(std::chrono::seconds(1));
    o.type("T", {.shift = true});  // shift may be held; the buffer is lower case
    EXPECT_EQ(o.last(), "[\"tomato\"]");
    // A count shows that nothing was reported; the text of the last report could not tell a repeat
    // from silence.
    const size_t before = o.changes.size();
    o.f.test_app().advance_clock(std::chrono::seconds(1));
    o.type("t", {.control = true});  // with a command modifier it is no type-ahead
    EXPECT_EQ(o.changes.size(), before);
}

TEST(SelectableList, TypedToTable) {
    const std::vector<SharedString> titles = {"Tea", "toast", "Tomato", "Egg"};
    const std::vector<bool> off = {false, false, false, false};
    // The second flag is for "toast", the first match after row 0 in the cases below.
    const std::vector<bool> toast_off = {false, true, false, false};
    struct Case {
        const char* name;
        size_t start;
        const char* typed;
        const std::vector<bool>* disabled;
        std::optional<size_t> want;
    };
    // A single letter searches from the row after start: "t" from Tea finds toast at 1, and from
    // Tomato it wraps past Egg to Tea at 0. A longer prefix tries the start row first, so "to"
    // stays on Tomato at 2. Case is ignored, as "t" finds "Tea".
    const Case cases[] = {
        {"one letter moves past the start", 0, "t", &off, 1},
        {"one letter wraps", 2, "t", &off, 0},
        {"a prefix keeps a matching start row", 2, "to", &off, 2},
        {"disabled rows are skipped", 0, "t", &toast_off, 2},
        {"no match", 0, "x", &off, std::nullopt},
        {"a multibyte letter counts as one", 3, "\xC3\xA9", &off, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(select::typed_to(titles, *c.disabled, c.start, c.typed), c.want);
    }
    // With no rows there is nothing to start from or wrap around to.
    EXPECT_EQ(select::typed_to({}, {}, 0, "a"), std::nullopt);
}

TEST(SelectableList, EnterActivatesOnReleaseOnlyWhenPressedHereWithoutModifiers) {
    Owner o;
    o.selected = {"cherry"};
    o.redraw();
    // Sends the press alone; the release is a separate event below.
    o.key("enter");
    EXPECT_TRUE(o.activated.empty());  // not before the release
    o.f.send(ui::KeyUpEvent{ui::Keystroke::parse_builtin("enter")});
    EXPECT_EQ(o.activated, std::vector<std::string>{"cherry"});
    // A press with shift does not prepare an activation, so neither of the two releases that
    // follow adds to the one already counted.
    o.key("shift-enter");
    o.f.send(ui::KeyUpEvent{ui::Keystroke::parse_builtin("enter")});
    o.f.send(ui::KeyUpEvent{ui::Keystroke::parse_builtin("enter")});  // released without a press here
    EXPECT_EQ(o.activated.size(), 1u);
}

TEST(SelectableList, ADoubleClickSelectsThenActivates) {
    Owner o;
    LogCapture log{"nuvo_component=info"};
    // The second argument is the click count: the first click selects, and the one with count 2
    // activates.
    o.f.click(o.centre("Date"), 1);
    o.f.click(o.centre("Date"), 2);
    EXPECT_EQ(o.activated, std::vector<std::string>{"date"});
    // Guards the size() - 2 below, which would wrap around on a shorter log. Reading from the end
    // also leaves room for earlier messages.
    ASSERT_GE(log.messages().size(), 2u);
    EXPECT_EQ(log.messages()[log.messages().size() - 2], "selectable list fruit: [\"date\"]");
    EXPECT_EQ(log.messages().back(), "selectable list fruit: activated \"date\"");
}

TEST(SelectableList, TheCursorFollowsOutsideChangesAndItsRowButNotItsOwnReports) {
    Owner o;
    o.multiple = true;
    o.selected = {"banana"};
    o.redraw();
    o.key("shift-down");  // reported [banana, blueberry]; the cursor stays on blueberry
    // Had the list's own report put the cursor back on the first selected row, banana, this would
    // give blueberry.
    o.key("down");
    EXPECT_EQ(o.last(), "[\"cherry\"]");

    o.selected = {"tangerine"};  // the owner picks another row: the cursor moves there
    o.redraw();
    // Date lies just above tangerine; from the old cursor on cherry the key would have given
    // blueberry.
    o.key("up");
    EXPECT_EQ(o.last(), "[\"date\"]");

    o.titles.insert(o.titles.begin(), "Apricot");  // a row above: the cursor stays on date
    // Keeps the flags as long as the titles. Adding at the end is enough, as every flag here is
    // false.
    o.disabled.push_back(false);
    o.redraw();
    // Date has moved from index 4 to 5. A cursor kept by index would now be on cherry and would
    // step to date instead.
    o.key("down");
    EXPECT_EQ(o.last(), "[\"tangerine\"]");
}

TEST(SelectableList, OnlyTheRowsInViewAreDrawn) {
    KitFixture f({300, 200});
    f.render([&](ui::Window&, ui::App&) -> ui::AnyElement {
        // Enough rows that drawing each one would show at once in the count below.
        SelectableList l("many");
        for (int i = 0; i < 100000; ++i) l.row(std::to_string(i), ListItem(static_cast<int64_t>(i), "Row"));
        return l.h(ui::px(200));
    });
    size_t drawn = 0;
    for (const auto& a : f.window().accessibility()) drawn += a.role == "listitem";
    // A loose range, so that a small change in row height or in extra rows at the edge does not
    // break the test.
    EXPECT_GT(drawn, 3u);
    EXPECT_LT(drawn, 12u);
    const ui::Accessible* first = testing::accessible(f.window(), "listitem");
    // Positions count from 1, and the total covers the whole list, not just the rows drawn.
    EXPECT_EQ(first->position, (std::pair<size_t, size_t>{1, 100000}));
}

}  // namespace
}  // namespace nuvo_component::lists
