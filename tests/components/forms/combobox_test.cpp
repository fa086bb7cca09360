// The option popup, the combobox over it and the font picker, driven through
// a real field: filtering, the keys, picking, and leaving the field.

#include <gtest/gtest.h>

#include "components/forms/catalogs.h"
#include "components/forms/combobox.h"
#include "components/forms/options.h"
#include "components/forms/text/actions.h"
#include "components/kit/kit_fixture.h"
#include "components/kit/scene_probe.h"
#include "ui/element/div.h"
#include "ui/element/window_focus.h"

#include <set>

namespace nuvo_component::forms {
namespace {

using combobox::Combobox;
using options::Choice;
using test_support::LogCapture;
using testing::KitFixture;

// Keeps the order of the choices, so comparing the result also checks that filtering does not
// reorder them.
std::vector<std::string> labels(const std::vector<Choice>& cs) {
    std::vector<std::string> out;
    for (const auto& c : cs) out.push_back(c.label.str());
    return out;
}

TEST(Combobox, MatchingTable) {
    std::vector<Choice> choices{Choice("mono", "JetBrains Mono"), Choice("sans", "IBM Plex Sans"),
                                Choice("serif", "Noto Serif")};
    // "Book" occurs in no label or value, so the "book" query can match through the detail alone.
    choices[2].detail = SharedString("Book");
    struct Case {
        const char* query;
        std::vector<std::string> want;
    };
    // The query is trimmed and its case ignored, so "  PLEX\t" finds IBM Plex Sans. An empty query
    // keeps the whole list, and "o" may match anywhere in a label.
    const Case cases[] = {
        {"", {"JetBrains Mono", "IBM Plex Sans", "Noto Serif"}},
        {"  PLEX\t", {"IBM Plex Sans"}},
        {"book", {"Noto Serif"}},  // the detail is searched too
        {"o", {"JetBrains Mono", "Noto Serif"}},
        {"zzz", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(labels(combobox::matching(choices, c.query)), c.want);
    }
}

TEST(OptionPopup, PlacementTable) {
    const ui::Size window{400, 400};
    struct Case {
        const char* name;
        ui::Bounds anchor;
        float height;
        bool above;
    };
    // Room below is the window height less the anchor's bottom, and room above is the anchor's
    // top. In the first row the bottom is 128, which leaves 272 for a height of 200. In the last
    // the bottom is 258, so there are 142 below and 230 above; neither holds 300, and the larger
    // side wins.
    const Case cases[] = {
        {"fits below", {{10, 100}, {200, 28}}, 200, false},
        {"more room above", {{10, 300}, {200, 28}}, 200, true},
        {"fits nowhere, more room below", {{10, 150}, {200, 28}}, 300, false},
        {"fits nowhere, more room above", {{10, 230}, {200, 28}}, 300, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto at = options::place(c.anchor, c.height, window);
        EXPECT_EQ(at.above, c.above);
        // A popup above is tied to the anchor's top left corner and one below to its bottom left,
        // so the corner does not depend on the popup's height.
        const ui::Point corner = c.above ? c.anchor.origin : ui::Point{c.anchor.left(), c.anchor.bottom()};
        EXPECT_EQ(at.corner, corner);
    }
    EXPECT_EQ(options::estimate_row_height(1, 16), 28);
}

// An owner of a combobox that keeps the picked value.
struct Owner {
    // Declared first, so that it is built before the members that need its app and window and
    // destroyed after them.
    KitFixture f{{400, 400}};
    ui::Entity<text::TextInput> field;
    std::vector<Choice> choices;
    std::optional<std::string> selected;
    bool free_text = false;
    // Gathers each reported value in order, so a pick reported twice would show as two entries.
    std::vector<std::string> picked;
    // A focus target outside the combobox; moving the focus here is how a test leaves the field.
    ui::FocusHandle elsewhere;

    // The render closure captures this and reads choices, selected and free_text afresh at each
    // render. A test can therefore change those members directly and call redraw(), but the Owner
    // must stay at the same address for as long as the fixture draws.
    Owner() {
        text::actions::bind_keys(f.app());
        // The keyboard case starts from this element and moves one stop on to reach the field, so
        // it has to be a stop itself.
        elsewhere.tab_stop(true);
        for (const char* name : {"Apple", "Apricot", "Banana", "Cherry", "Date"}) {
            std::string value = name;
            // Value and label differ in their first letter, "apple" against "Apple", so a test can
            // tell which of the two was reported or shown.
            for (auto& ch : value) ch = static_cast<char>(std::tolower(ch));
            choices.emplace_back(value, name);
        }
        field = f.app().new_entity<text::TextInput>(
            [&](ui::Context<text::TextInput>& cx) { return text::TextInput::create(f.window(), cx); });
        f.render([this](ui::Window&, ui::App&) -> ui::AnyElement {
            return ui::div()
                .p(ui::px(20))
                .child(ui::div().track_focus(elsewhere).size(ui::px(10)))
                .child(ui::div()
                           .w(ui::px(240))
                           .child(Combobox("fruit", field, choices)
                                      .selected(selected)
                                      .free_text(free_text)
                                      .on_change([this](SharedString v, ui::Window&, ui::App&) {
                                          // The pick is both recorded and fed back as the
                                          // selection, which the combobox sees at the next render.
                                          picked.push_back(v.str());
                                          selected = v.str();
                                      })));
        });
    }
    // The first draw shows the changed state and may queue work; the second shows what that work
    // changed. Without the refresh a change to a plain member of Owner would give the window no
    // reason to render again.
    void redraw() {
        f.window().refresh();
        f.draw();
        f.test_app().run_until_parked();
        f.draw();
    }
    void focus() {
        field.read(f.app()).focus_handle().focus(f.window());
        redraw();
    }
    void leave() {
        elsewhere.focus(f.window());
        redraw();
    }
    // The text enters through the platform window, as real typing does, so the field needs the
    // focus first. Use focus() or a click before calling this.
    void type(const std::string& s) {
        f.platform_window().simulate_text_input(s);
        f.test_app().run_until_parked();
        redraw();
    }
    void key(std::string_view k) {
        f.key(k);
        redraw();
    }
    std::string text() { return field.read(f.app()).text(); }
    // The rows of the open list: label, with * for the marked row and ✓ for a checked one.
    std::vector<std::string> rows() {
        // The marked row is recognised by its background colour, which the fade would still be
        // altering.
        f.test_app().advance_clock(std::chrono::milliseconds(200));  // past the list's fade-in
        f.draw();
        std::vector<std::string> out;
        const auto& p = theme::ActiveTheme::theme(f.app()).palette;
        for (const auto& a : f.window().accessibility()) {
            if (a.role != "option") continue;
            std::string s = a.label;
            // Asking for a quad of the row's own size at its centre passes over larger
            // backgrounds, such as the list's, that also cover that point.
            auto q = testing::quad_at(f.window(), a.bounds.center(), a.bounds.size);
            if (q && testing::same_colour(q->background, p.hover)) s += "*";
            if (a.selected == true) s += "✓";
            out.push_back(s);
        }
        // An empty result stands for a closed list, which is how the tests check that it is shut.
        return out;
    }
};

TEST(Combobox, TheSelectionShowsAndTheWholeListOpensWithItMarked) {
    Owner o;
    o.selected = "banana";
    o.redraw();
    EXPECT_EQ(o.text(), "Banana");
    EXPECT_TRUE(o.rows().empty());  // closed without the focus
    o.focus();
    // The field holds "Banana" at this point, yet all five rows show: the label of the selection
    // does not count as a query.
    EXPECT_EQ(o.rows(), (std::vector<std::string>{"Apple", "Apricot", "Banana*✓", "Cherry", "Date"}));
}

TEST(Combobox, TypingFiltersAndANonMatchCloses) {
    Owner o;
    LogCapture log{"nuvo_component=info"};
    o.selected = "banana";
    o.redraw();
    o.focus();
    // Selects the shown label, so that the typed "ap" replaces it instead of being added to it.
    o.key("ctrl-a");
    o.type("ap");
    EXPECT_EQ(o.rows(), (std::vector<std::string>{"Apple*", "Apricot"}));
    o.type("x");
    EXPECT_TRUE(o.rows().empty());
    // With no row to pick, Enter reports nothing and leaves the typed text alone. The selection's
    // label comes back when the focus leaves, and that is logged once.
    o.key("enter");
    EXPECT_TRUE(o.picked.empty());
    EXPECT_EQ(o.text(), "apx");
    o.leave();
    EXPECT_EQ(o.text(), "Banana");
    EXPECT_EQ(log.count("combobox: kept \"Banana\""), 1u);
}

// However the field is reached, typing replaces the selection it shows.
TEST(Combobox, TypingIntoTheFreshlyFocusedFieldReplacesTheSelection) {
    struct Case {
        const char* name;
        std::function<void(Owner&)> reach;
    };
    const Case cases[] = {
        {"a click in the field",
         [](Owner& o) {
             const ui::Accessible* box = testing::accessible(o.f.window(), "text input", "");
             // A failed assertion here returns from this lambda alone, so the focus check after
             // c.reach is what ends the test if the click never happened.
             ASSERT_TRUE(box);
             o.f.click(box->bounds.center());
             o.redraw();
         }},
        {"the keyboard's next stop",
         [](Owner& o) {
             // Puts the focus on the element before the field, so that a single step forward lands
             // in the field.
             o.leave();
             o.f.window().focus_order().focus_next();
             o.redraw();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh owner for each case, so the text typed in one does not carry over to the next.
        Owner o;
        o.selected = "banana";
        o.redraw();
        ASSERT_EQ(o.text(), "Banana");
        c.reach(o);
        ASSERT_TRUE(o.field.read(o.f.app()).focus_handle().is_focused(o.f.window()));
        o.type("ap");
        // No ctrl-a was sent, so "ap" alone proves that reaching the field had selected the whole
        // label; otherwise "Banana" would still be part of the text.
        EXPECT_EQ(o.text(), "ap");
        EXPECT_EQ(o.rows(), (std::vector<std::string>{"Apple*", "Apricot"}));
    }
}

TEST(Combobox, LeavingWithoutASelectionClearsTheFieldUnlessFreeText) {
    for (bool free_text : {false, true}) {
        SCOPED_TRACE(free_text);
        Owner o;
        o.free_text = free_text;
        o.redraw();
        o.focus();
        // "Kiwi" matches none of the choices and nothing is selected, so free_text alone decides
        // whether it survives the loss of focus.
        o.type("Kiwi");
        o.leave();
        EXPECT_EQ(o.text(), free_text ? "Kiwi" : "");
    }
}

TEST(Combobox, EscapeClosesDownReopensAndTypingReopens) {
    Owner o;
    o.focus();
    EXPECT_EQ(o.rows().size(), 5u);
    o.key("escape");
    EXPECT_TRUE(o.rows().empty());
    o.key("down");
    EXPECT_EQ(o.rows().size(), 5u);
    o.key("escape");
    o.type("c");
    // The query matches inside a label as well as at its start, which is why "c" keeps Apricot,
    // and the mark goes to the first row left.
    EXPECT_EQ(o.rows(), (std::vector<std::string>{"Apricot*", "Cherry"}));
}

TEST(Combobox, UpAndDownWrapAndSkipDisabledRows) {
    Owner o;
    // Disabling the first and last rows puts a disabled row at each end, so a wrap in either
    // direction has to step over them.
    o.choices[0].disabled = true;  // Apple
    o.choices[4].disabled = true;  // Date
    o.redraw();
    o.focus();
    EXPECT_EQ(o.rows()[1], "Apricot*");  // the first enabled row, never a disabled one
    // From row 1, up passes the disabled row 0, wraps to the disabled row 4 and stops at row 3.
    // Down then takes the same path backwards.
    o.key("up");
    EXPECT_EQ(o.rows()[3], "Cherry*");  // wrapped to the last enabled row
    o.key("down");
    EXPECT_EQ(o.rows()[1], "Apricot*");
}

TEST(Combobox, APickReportsTheValueOnceAndTheListStaysClosed) {
    Owner o;
    LogCapture log{"nuvo_component=info"};
    o.focus();
    // Opening the list marks Apple, so one step down reaches Apricot. The owner gets the value
    // "apricot" while the field shows the label.
    o.key("down");
    o.key("enter");
    EXPECT_EQ(o.picked, std::vector<std::string>{"apricot"});
    EXPECT_EQ(o.text(), "Apricot");
    EXPECT_TRUE(o.rows().empty());
    // The field still has the focus, so the list is closed because of the pick and not because the
    // field was left.
    EXPECT_TRUE(o.field.read(o.f.app()).focus_handle().is_focused(o.f.window()));
    EXPECT_EQ(log.count("combobox fruit: \"apricot\""), 1u);
}

TEST(Combobox, APressOnARowPicksItAndKeepsTheFocusInTheField) {
    Owner o;
    o.focus();
    const ui::Accessible* cherry = testing::accessible(o.f.window(), "option", "Cherry");
    ASSERT_TRUE(cherry);
    o.f.click(cherry->bounds.center());
    o.redraw();
    EXPECT_EQ(o.picked, std::vector<std::string>{"cherry"});
    // A press on a row could take the focus from the field, which would count as leaving it; the
    // field must keep the focus throughout.
    EXPECT_TRUE(o.field.read(o.f.app()).focus_handle().is_focused(o.f.window()));
}

TEST(Combobox, ThePopupHangsUnderTheFieldAtItsWidth) {
    Owner o;
    o.focus();
    const ui::Accessible* box = testing::accessible(o.f.window(), "listbox");
    const ui::Accessible* input = testing::accessible(o.f.window(), "text input");
    ASSERT_TRUE(box && input);
    // 240 is the width of the div wrapped around the combobox. The list has to start below the
    // input, with a gap of less than 24.
    EXPECT_EQ(box->bounds.size.width, 240);
    EXPECT_GT(box->bounds.top(), input->bounds.bottom());
    EXPECT_LT(box->bounds.top(), input->bounds.bottom() + 24);
}

TEST(OptionRow, ADisabledRowShowsNoHoverEvenMarked) {
    KitFixture f;
    const auto& p = theme::ActiveTheme::theme(f.app()).palette;
    Choice c("x", "Off");
    c.disabled = true;
    f.render([&](ui::Window&, ui::App& app) -> ui::AnyElement {
        // The row is drawn as marked and the pointer is then moved over it, so both causes of a
        // hover background are present and the disabled state must override them.
        return ui::div()
            .w(ui::px(200))
            .child(options::marked_row("row", c, ui::AnyElement(), true, options::CheckColumn::None, app));
    });
    const ui::Accessible* row = testing::accessible(f.window(), "option", "Off");
    ASSERT_TRUE(row);
    f.move(row->bounds.center());
    auto q = testing::quad_at(f.window(), row->bounds.center(), row->bounds.size);
    // A row with no quad of its own passes as well as one in another colour.
    EXPECT_FALSE(q && testing::same_colour(q->background, p.hover));
}

TEST(FontPicker, FamiliesWithoutHiddenOnes) {
    // A family whose name starts with a dot is left out, and the rest keep their order.
    EXPECT_EQ(labels(catalogs::family_choices({".SF NS", "Inter", "JetBrains Mono"})),
              (std::vector<std::string>{"Inter", "JetBrains Mono"}));
}

TEST(FontPicker, ListsTheFamiliesOffTheUiThreadAndPreviewsTheSelection) {
    KitFixture f;
    text::actions::bind_keys(f.app());
    LogCapture log{"nuvo_component=info"};
    auto field = f.app().new_entity<text::TextInput>(
        [&](ui::Context<text::TextInput>& cx) { return text::TextInput::create(f.window(), cx); });
    std::optional<std::string> family;
    std::vector<std::string> picked;
    // The closure reads family by reference at each render, so the test can select a family later
    // by setting it and refreshing.
    f.render([&](ui::Window&, ui::App&) -> ui::AnyElement {
        catalogs::FontPicker p("font_family", field);
        if (family) p.selected(*family);
        p.on_change([&](SharedString name, ui::Window&, ui::App&) { picked.push_back(name.str()); });
        return ui::div().w(ui::px(320)).child(std::move(p));
    });
    // Runs the background listing and its delivery to the picker, and the draw then shows the
    // result. The log is read after this because the first message comes from that listing.
    f.test_app().run_until_parked();
    f.draw();
    ASSERT_FALSE(log.messages().empty());
    EXPECT_TRUE(log.messages().front().starts_with("font picker: ")) << log.messages().front();
    // The kit's own families are among them.
    field.read(f.app()).focus_handle().focus(f.window());
    f.draw();
    f.platform_window().simulate_text_input("JetBrains");
    f.test_app().run_until_parked();
    f.draw();
    const ui::Accessible* mono = testing::accessible(f.window(), "option", "JetBrains Mono");
    ASSERT_TRUE(mono);
    f.click(mono->bounds.center());
    // The handler records the name but leaves family unset, so the picker still has no selection
    // after this pick.
    EXPECT_EQ(picked, std::vector<std::string>{"JetBrains Mono"});
    // The preview follows the owner's selection, not the pick.
    auto glyph_fonts = [&] {
        // Counts the distinct fonts among the glyphs in the scene. A preview in the chosen family
        // adds a font id that the surrounding interface text does not use.
        std::set<uint32_t> fonts;
        for (const auto& e : f.window().scene().entries())
            if (const auto* g = std::get_if<ui::GlyphSprite>(&e.primitive)) fonts.insert(g->font_id.value);
        return fonts;
    };
    // Taken before the owner selects anything, as the baseline for the count after the selection.
    const size_t without = glyph_fonts().size();
    family = "JetBrains Mono";
    f.window().refresh();
    f.draw();
    EXPECT_GT(glyph_fonts().size(), without);
}

TEST(FontPicker, TheSelectedFamilyShowsBeforeTheListArrives) {
    KitFixture f;
    LogCapture log{"nuvo_component=info"};
    auto field = f.app().new_entity<text::TextInput>(
        [&](ui::Context<text::TextInput>& cx) { return text::TextInput::create(f.window(), cx); });
    f.render([&](ui::Window&, ui::App&) -> ui::AnyElement {
        return ui::div().w(ui::px(320)).child(catalogs::FontPicker("font_family", field).selected("JetBrains Mono"));
    });
    // The first frame, before the background listing has been heard.
    f.draw();
    // Since the list has not been delivered yet, the text has to come from the name passed to
    // selected(). The second check makes sure that the list's arrival does not replace it.
    EXPECT_EQ(field.read(f.app()).text(), "JetBrains Mono");
    f.test_app().run_until_parked();
    f.draw();
    EXPECT_EQ(field.read(f.app()).text(), "JetBrains Mono");
    (void)log.messages();
}

}  // namespace
}  // namespace nuvo_component::forms
