// The kit's lists and form controls drawn by the software renderer as a
// person would see them: a Files-like tree with a folder still loading, a
// selectable list and a list of sessions with a selection, and a column of
// form controls with one combobox closed and one open. Set NUVO_PNG_DIR to keep
// the pictures (kit_lists_light@1x.png, kit_lists_light@2x.png,
// kit_lists_dark@1x.png).

#include <gtest/gtest.h>

#include <cstdlib>

#include "components/assets/assets.h"
#include "components/data_display/badge.h"
#include "components/forms/card.h"
#include "components/forms/check.h"
#include "components/forms/combobox.h"
#include "components/forms/input.h"
#include "components/forms/number.h"
#include "components/forms/path.h"
#include "components/forms/slider.h"
#include "components/forms/switch.h"
#include "components/forms/text/text_input.h"
#include "components/kit/kit_fixture.h"
#include "components/kit/software_picture.h"
#include "components/lists/item.h"
#include "components/lists/select.h"
#include "components/lists/tree/tree.h"
#include "components/shell/columns.h"

namespace nuvo_component {
namespace {

using forms::check::Checkbox;
using forms::check::CheckState;
using lists::item::List;
using lists::item::ListItem;
using lists::tree::Tree;
using lists::tree::TreeNode;
using primitives::icon::IconName;
using testing::near;
using testing::pixel;

// Draws a file tree, two kinds of list and a column of form controls in a headless window, then
// checks fills, positions and selected states. `files` supplies the tree, `gallery` lays out the
// three columns, and `lists_picture` creates the text inputs, gives one combobox the focus part of
// the way through its frames and returns the image with the accessibility entries. Selections are
// made by id or value, so the strings in `gallery` have to match those given to the nodes, rows
// and choices.
constexpr ui::Size kListsPictureSize{1100, 620};

// Handles to the inputs behind the form controls. They are made once and outlive the elements,
// which are rebuilt on each draw, so the text and the focus stay put from frame to frame.
struct ListsFields {
    ui::Entity<forms::text::TextInput> theme, font, shell, search, bad;
};

// Builds the tree from the inside out, because `children` takes its vector by move: a folder's
// content has to be complete before the folder is pushed into its parent. The ids are paths and
// the labels are bare names, and the `open` and `selected` sets in `gallery` refer to the ids.
std::vector<TreeNode> files() {
    // `mark` pairs a badge letter with its tone. Without one, the node keeps its default badge and
    // tone, as `window.h` does.
    auto file = [](std::string id, std::string label,
                   std::optional<std::pair<const char*, lists::tree::model::Tone>> mark = std::nullopt) {
        TreeNode n(std::move(id), std::move(label));
        n.icon = IconName::File;
        if (mark) {
            n.badge = SharedString(mark->first);
            n.tone = mark->second;
        }
        return n;
    };
    auto folder = [](std::string id, std::string label) {
        TreeNode n(std::move(id), std::move(label));
        n.icon = IconName::Folder;
        return n;
    };
    using lists::tree::model::Tone;
    std::vector<TreeNode> ui_files;
    ui_files.push_back(file("src/ui/window.cpp", "window.cpp", std::pair{"M", Tone::Warning}));
    ui_files.push_back(file("src/ui/window.h", "window.h"));
    std::vector<TreeNode> src;
    src.push_back(folder("src/ui", "ui").children(std::move(ui_files)));
    // This folder is pending and also listed as open in `gallery`, so it is drawn expanded while
    // its content is still to come. "docs" is pending too but stays closed.
    src.push_back(folder("src/term", "term").pending());
    src.push_back(file("src/app.cpp", "app.cpp", std::pair{"A", Tone::Success}));
    src.push_back(file("src/main.cpp", "main.cpp"));
    std::vector<TreeNode> root;
    root.push_back(folder("src", "src").children(std::move(src)));
    root.push_back(folder("docs", "docs").pending());
    root.push_back(file("notes.md", "notes.md", std::pair{"U", Tone::Success}));
    root.push_back(file("old.txt", "old.txt", std::pair{"D", Tone::Danger}));
    root.push_back(file("README.md", "README.md"));
    std::vector<TreeNode> out;
    // The single top node has the id "project" and the label "nuvo-project". The ids below it do
    // not repeat that prefix: the source folder is just "src".
    out.push_back(folder("project", "nuvo-project").children(std::move(root)));
    return out;
}

// The palette comes in as an argument, so the caption follows the theme of the build it is made
// in.
ui::Div caption(std::string text, const theme::palette::Palette& p) {
    return std::move(ui::div().text_size(ui::px(11)).text_color(p.text_subtle).pt(ui::px(6)).child(std::move(text)));
}

// The first two columns have fixed widths of 280 and 300, which leaves at most 1100 - 580 = 520
// for the form controls.
ui::AnyElement gallery(ListsFields& f, ui::App& app) {
    const auto& p = theme::ActiveTheme::theme(app).palette;
    shell::columns::ColumnShell shell("gallery");

    // A node shows only if each folder above it is open, so "project" and "src" must both be
    // listed for the selected "src/app.cpp" to appear and be found by the test.
    shell.column(shell::columns::ShellColumn("files")
                     .title("Files")
                     .width(ui::px(280))
                     .child(Tree("files", files())
                                .open({"project", "src", "src/ui", "src/term"})
                                .selected({"src/app.cpp"})
                                .size_full()
                                .p(ui::px(6))));

    // Here the selection belongs to the list and is given by row key. The key "terminal" has to
    // match the first argument of a `row` call, and the test then expects that row to be filled.
    lists::select::SelectableList pages("settings-section-list");
    pages.selected({"terminal"})
        .row("appearance", ListItem("appearance", "Appearance").leading(primitives::icon::Icon(IconName::Palette)))
        .row("terminal", ListItem("terminal", "Terminal").leading(primitives::icon::Icon(IconName::Terminal)))
        .row("keys", ListItem("keys", "Keyboard").leading(primitives::icon::Icon(IconName::Keyboard)));
    // In this plain list each item carries its own state, so selected, muted, struck and disabled
    // are set on the items and not on the list.
    List sessions;
    sessions.child(ListItem("s1", "zsh").subtitle("~/projects/nuvo").selected().emphasised())
        .child(ListItem("s2", "build")
                   .subtitle("cmake --build build/rel")
                   .trailing(data_display::badge::Badge("Working", data_display::badge::BadgeTone::Info).dot()))
        .child(ListItem("s3", "logs").subtitle("tail -f /var/log/syslog").muted())
        .child(ListItem("s4", "old session").subtitle("exited 1").struck().disabled());
    shell.column(shell::columns::ShellColumn("lists")
                     .title("Lists")
                     .width(ui::px(300))
                     .child(ui::div()
                                .flex_col()
                                .p(ui::px(8))
                                .gap(ui::px(4))
                                .child(caption("Settings pages", p))
                                .child(std::move(pages))
                                .child(caption("Sessions", p))
                                .child(std::move(sessions))));

    // A choice has a value and a visible name. For themes the value is the name in lower case, so
    // "Harbor" is picked with "harbor" below; for fonts the two are the same string, so the pick
    // is spelled "JetBrains Mono".
    std::vector<forms::options::Choice> themes;
    for (const char* name : {"Dusk", "Dawn", "Harbor", "Moss", "Paper"}) {
        std::string value = name;
        // `tolower` needs a value that fits an unsigned char. The names are plain ASCII letters,
        // so a `char` can be passed as it is; a name with other characters would need a cast
        // first.
        for (auto& c : value) c = static_cast<char>(std::tolower(c));
        themes.emplace_back(value, name);
    }
    std::vector<forms::options::Choice> fonts;
    for (const char* name : {"IBM Plex Sans", "Inter", "JetBrains Mono", "JetBrainsMono Nerd Font Mono"})
        fonts.emplace_back(name, name);
    // The fixed label width of 110 makes the controls in all rows start at the same x. The
    // control's cell takes the rest, and its minimum width of zero lets it shrink instead of
    // widening the form.
    auto control_row = [&](const char* label, ui::AnyElement control) {
        return std::move(
            ui::div()
                .flex_row()
                .items_center()
                .gap(ui::px(12))
                .child(ui::div().w(ui::px(110)).text_size(ui::px(13)).text_color(p.text_muted).child(label))
                .child(ui::div().flex_1().min_w(ui::px(0)).child(std::move(control))));
    };
    // Each checkbox sits in a cell of equal share, so the four are spaced evenly whatever the
    // length of their labels.
    ui::Div checks;
    checks.flex_row()
        .gap(ui::px(16))
        .child(ui::div().flex_1().child(Checkbox("c1", CheckState::Checked).label("Bold")))
        .child(ui::div().flex_1().child(Checkbox("c2", CheckState::Mixed).label("Some")))
        .child(ui::div().flex_1().child(Checkbox("c3", CheckState::Unchecked).label("Italic")))
        .child(ui::div().flex_1().child(Checkbox("c4", CheckState::Checked).label("Off").disabled()));
    // Equal shares again, and the test relies on them. Of at most 520 units, 32 go to padding, 110
    // to the label and 12 to its gap, which leaves about 366. Less the gap of 16, each switch gets
    // about 175, and the second starts about 191 after the first.
    ui::Div switches;
    switches.flex_row()
        .gap(ui::px(16))
        .child(ui::div().flex_1().child(forms::switches::Switch("copy_on_select", true).label("Copy on select")))
        .child(ui::div().flex_1().child(forms::switches::Switch("blur", false).label("Blur")));
    forms::input::Input search(f.search);
    search.clearable().prefix(primitives::icon::Icon(IconName::Search).size(1).color(p.text_subtle));
    // The error look is switched on by hand. It does not come from the field's text, so changing
    // that text would not clear it.
    forms::input::Input bad(f.bad);
    bad.invalid();
    ui::Div inputs;
    inputs.flex_row()
        .gap(ui::px(8))
        .child(ui::div().flex_1().child(std::move(search)))
        .child(ui::div().flex_1().child(std::move(bad)));
    ui::Div cards;
    cards.flex_row()
        .gap(ui::px(8))
        .child(ui::div().flex_1().child(forms::card::RadioCard("dusk", "Dusk", true).description("Dark, warm")))
        .child(ui::div().flex_1().child(forms::card::RadioCard("paper", "Paper", false).description("Light")));

    // Both comboboxes are built the same way; which one is open depends on the focus given in
    // `lists_picture`. The theme one is the last row, so its list opens from the bottom of the
    // form.
    ui::Div form;
    form.flex_col()
        .p(ui::px(16))
        .gap(ui::px(12))
        .child(control_row("Font family",
                           forms::combobox::Combobox("font", f.font, fonts).selected(std::string("JetBrains Mono"))))
        .child(control_row("Font size", forms::number::NumberInput("font_size", 13).range(6, 72).decimals(1)))
        .child(control_row("Opacity", forms::slider::Slider("opacity", 80).range(30, 100)))
        .child(control_row("Text", std::move(checks)))
        .child(control_row("Window", std::move(switches)))
        .child(control_row("Shell", forms::path::PathInput("shell", f.shell)))
        .child(control_row("Inputs", std::move(inputs)))
        .child(control_row("Colours", std::move(cards)))
        .child(
            control_row("Theme", forms::combobox::Combobox("theme", f.theme, themes).selected(std::string("harbor"))));
    shell.column(shell::columns::ShellColumn("forms").title("Form controls").child(std::move(form)));
    return ui::AnyElement(ui::div().size_full().child(std::move(shell)));
}

// Copies that remain valid after the app and window are gone; the test's pointers refer into
// `accessible`.
struct ListsPicture {
    ui::headless::RgbaImage image;
    std::vector<ui::Accessible> accessible;
};

// The window is registered with the app and given its id before anything is drawn. The fields are
// filled before the root is set, since the first build already hands them to the controls.
ListsPicture lists_picture(theme::Mode mode, float scale) {
    ui::headless::TestApp t(std::make_shared<assets::Assets>());
    theme::Theme::init(t.app());
    theme::Theme::set_mode_now(t.app(), mode);
    std::shared_ptr<ui::TextSystem> text = testing::kit_text_system();
    auto window =
        std::make_shared<ui::Window>(t.app(), ui::WindowConfig{.size = kListsPictureSize, .text_system = text});
    window->set_id(t.app().add_window(window));
    window->resize(kListsPictureSize, scale);
    ListsFields f;
    // Inside this lambda `text` is the field's content and hides the text system of the same name
    // outside, which the final draw still uses.
    auto field = [&](std::string text) {
        return t.app().new_entity<forms::text::TextInput>([&](ui::Context<forms::text::TextInput>& cx) {
            auto ti = forms::text::TextInput::create(*window, cx);
            ti.set_text(std::move(text), cx);
            return ti;
        });
    };
    // The two combobox inputs start empty, because the current choice is passed through `selected`
    // in `gallery` and not typed into the field.
    f.theme = field("");
    f.font = field("");
    f.shell = field("/usr/bin/fish");
    f.search = field("grep");
    f.bad = field("12,x");
    window->set_root([&f](ui::Window&, ui::App& app) { return gallery(f, app); });
    // The theme combobox has the focus: its list is open. Measured sizes and
    // the anchor settle over a few frames, the list's fade-in by 120 ms.
    for (int i = 0; i < 5; ++i) {
        window->draw();
        t.run_until_parked();
        // Done once, after two frames have been laid out. Moving it to a later turn leaves the
        // list fewer frames to find its place and finish its fade.
        if (i == 1) f.theme.read(t.app()).focus_handle().focus(*window);
        t.advance_clock(std::chrono::milliseconds(120));
        window->refresh();
    }
    // Shows the state after the last clock step; the image and the bounds returned below are both
    // taken from this frame.
    window->draw();
    return {testing::draw_software(*window, text, t.app().asset_source()), window->accessibility()};
}

TEST(KitListsPicture, ListsAndFormControls) {
    struct Case {
        theme::Mode mode;
        float scale;
        const char* name;
    };
    for (const Case& c :
         {Case{theme::Mode::Light, 1, "kit_lists_light@1x.png"}, Case{theme::Mode::Light, 2, "kit_lists_light@2x.png"},
          Case{theme::Mode::Dark, 1, "kit_lists_dark@1x.png"}}) {
        SCOPED_TRACE(c.name);
        const ListsPicture pic = lists_picture(c.mode, c.scale);
        // 1100 units become 1100 or 2200 pixels. The test stops here on a mismatch, because the
        // points sampled later assume this scale.
        ASSERT_EQ(pic.image.width, uint32_t(kListsPictureSize.width * c.scale));
        if (const char* dir = std::getenv("NUVO_PNG_DIR")) {
            // Saved ahead of the checks on colours and positions, so a failing run still leaves
            // its picture behind.
            ASSERT_TRUE(pic.image.write_png(std::string(dir) + "/" + c.name));
        }
        const auto pal =
            c.mode == theme::Mode::Dark ? theme::palette::Palette::dark(false) : theme::palette::Palette::light(false);
        // Bounds are logical, so they are multiplied by the case's scale before the pixel is read;
        // fractions are cut off.
        auto at = [&](ui::Point pt) { return pic.image.at(uint32_t(pt.x * c.scale), uint32_t(pt.y * c.scale)); };
        // Gives the first entry whose role and label both match exactly, or null. The pointer
        // refers into `pic`, so it lasts for this turn of the loop.
        auto find = [&](std::string_view role, std::string_view label) -> const ui::Accessible* {
            for (const auto& a : pic.accessible)
                if (a.role == role && a.label == label) return &a;
            return nullptr;
        };
        // The selected tree row and the selected settings page are filled with `active`.
        const ui::Accessible* app_row = find("treeitem", "app.cpp");
        ASSERT_TRUE(app_row);
        // The sample lies 30 units in from the right edge, since this row also carries an "A"
        // badge. The "Terminal" row has nothing trailing and is read at 10. Both are compared with
        // `active` itself, without a blend.
        EXPECT_TRUE(near(at({app_row->bounds.right() - 30, app_row->bounds.center().y}), pixel(pal.active)));
        const ui::Accessible* terminal = find("listitem", "Terminal");
        ASSERT_TRUE(terminal);
        EXPECT_TRUE(near(at({terminal->bounds.right() - 10, terminal->bounds.center().y}), pixel(pal.active)));
        // The open combobox's list shows every theme over the page, Harbor checked.
        const ui::Accessible* harbor = find("option", "Harbor");
        ASSERT_TRUE(harbor);
        EXPECT_EQ(harbor->selected, true);
        // Its rows span the list, so their labels and the marked row's fill show.
        const ui::Accessible* list = find("listbox", "");
        ASSERT_TRUE(list);
        // A row may be up to 12 units narrower than its list, which leaves room for padding at the
        // sides. Rows that shrank to fit their labels would fail.
        EXPECT_GE(harbor->bounds.size.width, list->bounds.size.width - 12);
        // "Paper" is the last theme, so finding it shows that the list runs to its end. "Inter"
        // occurs only among the fonts, which makes it a sign of the other list being open.
        EXPECT_TRUE(find("option", "Paper"));
        EXPECT_FALSE(find("option", "Inter"));  // the font list is closed
        // The switch that is on draws its track in the strong neutral colour.
        const ui::Accessible* copy = find("switch", "Copy on select");
        ASSERT_TRUE(copy);
        // Three units in from the left is on the track, away from the thumb, which sits at the
        // other end while the switch is on. The tolerance of 6 is wider than the default used for
        // the rows above.
        EXPECT_TRUE(near(at({copy->bounds.left() + 3, copy->bounds.center().y}), pixel(pal.inverse), 6));
        // Labelled controls side by side keep their labels clear of each other.
        const ui::Accessible* blur = find("switch", "Blur");
        ASSERT_TRUE(blur);
        // With equal shares the distance is about 191, so 100 leaves slack for changes in spacing
        // but still fails if the switches are packed one straight after the other.
        EXPECT_GE(blur->bounds.left(), copy->bounds.left() + 100);
    }
}

}  // namespace
}  // namespace nuvo_component
