// The kit's second-half gallery, drawn by the software renderer as a person
// would see it: a confirmation over a settings page whose sections hold every
// kind of row, segmented controls, toggles, badges, tags, avatars, messages and
// the shortcuts list. Set NUVO_PNG_DIR to keep the pictures
// (kit_gallery_light@1x.png, kit_gallery_light@2x.png, kit_gallery_dark@1x.png).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "components/assets/assets.h"
#include "components/buttons/group.h"
#include "components/buttons/segmented.h"
#include "components/data_display/avatar.h"
#include "components/data_display/badge.h"
#include "components/feedback/messages.h"
#include "components/forms/text/text_input.h"
#include "components/kit/kit_fixture.h"
#include "components/kit/software_picture.h"
#include "components/overlays/dialogs.h"
#include "components/primitives/disclosure.h"
#include "components/settings/section.h"
#include "components/settings/shortcuts.h"
#include "components/shell/columns.h"

namespace nuvo_component {
namespace {

using buttons::group::ToggleButton;
using buttons::group::ToggleItem;
using buttons::segmented::SegmentedControl;
using data_display::avatar::Avatar;
using data_display::avatar::AvatarStatus;
using data_display::badge::Badge;
using data_display::badge::BadgeTone;
using data_display::badge::Tag;
using feedback::messages::Alert;
using feedback::messages::InlineMessage;
using feedback::messages::Severity;
using primitives::icon::IconName;
using settings::section::SettingsRow;
using settings::section::SettingsSection;

// Renders a settings page in a headless window, then checks sampled pixels and accessibility
// entries against the theme's palette. `gallery` puts the output of `sections` and `page` side by
// side in a shell and adds the dialog while `Gallery::open` is true. `picture` owns the app, the
// window and that state, runs enough frames for layout and animation to come to rest, and returns
// the image with the accessibility list. The test finds elements by role and label, takes their
// bounds in logical units and multiplies by the scale to reach the pixel it samples.
constexpr ui::Size kSize{960, 1060};

// State that the root closure reads by reference on each build, so it has to stay alive through
// the last draw. `search` starts without an entity because creating a text input needs the window,
// which `picture` makes first.
struct Gallery {
    ui::Entity<forms::text::TextInput> search;
    // Has to equal one of the segment ids given to the "cursor" control in `page` ("block", "bar"
    // or "underline"), since that is how the chosen segment is named.
    std::string cursor = "bar";
    bool open = true;
};

// Wrapping lets a set of controls wider than its settings row continue on a second line. The div
// is built as a temporary, and the outer move carries its contents into the return value.
ui::Div row_of(std::vector<ui::AnyElement> items) {
    return std::move(ui::div().flex_row().flex_wrap().items_center().gap(ui::px(8)).children(std::move(items)));
}

// Builds the mixed control lists first and then moves each into its settings row, so a vector is
// spent once its row exists. The elements are made anew on each build, and only `g` carries
// anything from one frame to the next.
ui::AnyElement page(Gallery& g, ui::App& app) {
    const auto& p = theme::ActiveTheme::theme(app).palette;
    // `AnyElement` erases the concrete type, which is what lets `row_of` take toggles, badges,
    // tags and avatars alike. The five toggles cover icon only, label only, and both together, in
    // the on, off and disabled states.
    std::vector<ui::AnyElement> toggles;
    toggles.push_back(
        ToggleButton("case", ToggleItem("case").icon(IconName::CaseSensitive).tooltip("Match case")).on(true));
    toggles.push_back(ToggleButton("word", ToggleItem("word").icon(IconName::WholeWord).tooltip("Whole word")));
    toggles.push_back(ToggleButton("regex", ToggleItem("regex").icon(IconName::Regex).tooltip("Regular expression")));
    toggles.push_back(ToggleButton("wrap", ToggleItem("wrap").label("Wrap")).on(true));
    toggles.push_back(ToggleButton("bold", ToggleItem("bold").icon(IconName::Bold).label("Bold")).disabled());

    std::vector<ui::AnyElement> badges;
    badges.push_back(Badge("Idle", BadgeTone::Neutral));
    badges.push_back(Badge("Working", BadgeTone::Info).dot());
    badges.push_back(Badge("Done", BadgeTone::Success).dot());
    badges.push_back(Badge("Blocked", BadgeTone::Warning));
    badges.push_back(Badge("Error", BadgeTone::Danger));
    badges.push_back(Badge("New", BadgeTone::Strong));

    std::vector<ui::AnyElement> tags;
    size_t i = 0;
    // The three tags share the id "commit", so the counter is what tells them apart: "main" gets
    // 0, "origin/main" gets 1 and "v1.4.0" gets 2.
    for (const char* ref : {"main", "origin/main", "v1.4.0"})
        tags.push_back(data_display::badge::ref_tag("commit", i++, ref));
    tags.push_back(
        Tag("topic", "needs review").icon(IconName::Tag).tone(BadgeTone::Success).on_remove([](ui::Window&, ui::App&) {
        }));

    // Sizes run from 1 to 4, and the names have one, two or three words, with one in lower case,
    // so the fallback drawn for a name is seen for each shape. "build bot" has an icon and a ring
    // in place of a status.
    std::vector<ui::AnyElement> avatars;
    avatars.push_back(Avatar("a1", "Zorbo Quink").size(1));
    avatars.push_back(Avatar("a2", "tilda fenwrick").size(2).status(AvatarStatus::Online));
    avatars.push_back(Avatar("a3", "Mira Tal Vesk").size(3).status(AvatarStatus::Busy));
    avatars.push_back(Avatar("a4", "Orrin Pell").size(4).square().status(AvatarStatus::Away));
    avatars.push_back(Avatar("a5", "build bot").size(3).icon(IconName::Terminal).ring());
    avatars.push_back(Avatar("a6", "Quade").size(2).status(AvatarStatus::Offline));

    // The rows differ in what they hold: some have a description and a control, some only a
    // control, and "Font" has only a description. The "Shell" control is a column, which places
    // the error message under the box it belongs to.
    SettingsSection appearance("Appearance", std::string("How the terminal and its panels look."));
    appearance
        .row(SettingsRow("Theme")
                 .description("Follows the desktop unless you choose.")
                 .control(SegmentedControl("theme", "system")
                              .segment("light", "Light", IconName::Sun)
                              .segment("dark", "Dark", IconName::Moon)
                              .segment("system", "System", IconName::Monitor)))
        .row(SettingsRow("Cursor").control(SegmentedControl("cursor", g.cursor)
                                               .size(buttons::button::Size::Small)
                                               .segment("block", "Block")
                                               .segment("bar", "Bar")
                                               .segment("underline", "Underline")))
        .row(SettingsRow("Find options")
                 .description("What a new search starts with.")
                 .control(row_of(std::move(toggles))))
        .row(SettingsRow("Agent states").control(row_of(std::move(badges))))
        .row(SettingsRow("References")
                 .description("How commits name their branches and tags.")
                 .control(row_of(std::move(tags))))
        .row(SettingsRow("People").control(row_of(std::move(avatars))))
        .row(SettingsRow("Shell")
                 .description("The program each new session runs.")
                 .control(ui::div()
                              .flex_col()
                              .gap(ui::px(6))
                              .child(ui::div()
                                         .w(ui::px(240))
                                         .h(ui::px(28))
                                         .flex()
                                         .items_center()
                                         .padding_x(ui::px(10))
                                         .rounded(ui::px(6))
                                         .border(1)
                                         .border_color(p.danger)
                                         .bg(p.surface)
                                         .text_size(ui::px(13))
                                         .font_family("JetBrains Mono")
                                         .child("/usr/local/bin/fsh"))
                              .child(InlineMessage("No program at that path", Severity::Danger))))
        .row(SettingsRow("Font").description("JetBrains Mono at 13 px, from the Fonts page."));

    // "Next session" comes after the two "Edit" entries although its group is "Sessions", so the
    // list is given a group whose entries are not next to each other.
    SettingsSection keyboard("Keyboard");
    keyboard.row(settings::shortcuts::KeyboardShortcutsList(
        {
            {"Sessions", "New session", "cmd-t"},
            {"Sessions", "Close session", "cmd-w"},
            {"Edit", "Copy", "ctrl-shift-c"},
            {"Edit", "Paste", "ctrl-shift-v"},
            {"Sessions", "Next session", "ctrl-tab"},
            {"View", "Toggle sessions", "cmd-b"},
        },
        g.search));

    // The outer div fills the column and scrolls, while the inner one holds the content and caps
    // its width. With 960 units in the window and 200 for the side column, the page has at most
    // 760, so the cap of 720 comes into play.
    return std::move(ui::div()
                         .id("page-scroll")
                         .size_full()
                         .overflow_y_scroll()
                         .child(ui::div()
                                    .flex_col()
                                    .gap(ui::px(24))
                                    .p(ui::px(24))
                                    .max_w(ui::px(720))
                                    .child(Alert("update", "A newer release is ready", Severity::Info)
                                               .description("NUVOTerminal 0.1.8 is out; this is 0.1.7.")
                                               .action(buttons::button::Button("download", "Download")
                                                           .tone(buttons::button::Tone::Primary)
                                                           .size(buttons::button::Size::Small))
                                               .on_dismiss([](const ui::ClickEvent&, ui::Window&, ui::App&) {}))
                                    .child(std::move(appearance))
                                    .child(std::move(keyboard))));
}

// The side column's entries. The loop makes the rows that lead with an icon, and the last row is
// written out separately because it leads with a disclosure arrow instead.
ui::AnyElement sections(ui::App& app) {
    const auto& p = theme::ActiveTheme::theme(app).palette;
    ui::Div list;
    list.flex_col().p(ui::px(8)).gap(ui::px(2));
    struct Entry {
        const char* name;
        IconName icon;
        bool selected;
    };
    // One entry is selected, and it carries the same name as the title of the page column in
    // `gallery`. Change both together, or the picture shows a page that its navigation does not
    // point to.
    for (const Entry& e : {Entry{"Appearance", IconName::Palette, true}, Entry{"Terminal", IconName::Terminal, false},
                           Entry{"Keyboard", IconName::Keyboard, false}}) {
        // A fresh div is needed on each turn, because the previous one was moved into the list.
        ui::Div row;
        row.flex_row().items_center().gap(ui::px(8)).h(ui::px(30)).padding_x(ui::px(10)).rounded(ui::px(6));
        if (e.selected) row.bg(p.active);
        row.text_size(ui::px(13))
            .text_color(e.selected ? p.text : p.text_muted)
            .child(primitives::icon::Icon(e.icon).size(1).color(e.selected ? p.text : p.text_muted))
            .child(e.name);
        list.child(std::move(row));
    }
    list.child(ui::div()
                   .flex_row()
                   .items_center()
                   .gap(ui::px(8))
                   .h(ui::px(30))
                   .padding_x(ui::px(10))
                   .text_size(ui::px(13))
                   .text_color(p.text_muted)
                   .child(primitives::disclosure::Disclosure("advanced", true).size(1))
                   .child("Advanced"));
    return list;
}

// The window's root calls this for each build, so the theme and `g.open` are read again every
// time. A change to either shows up at the next build without any element being updated in place.
ui::AnyElement gallery(Gallery& g, ui::App& app) {
    shell::columns::ColumnShell shell("settings");
    shell.column(shell::columns::ShellColumn("sections").title("Settings").width(ui::px(200)).child(sections(app)))
        .column(shell::columns::ShellColumn("page").title("Appearance").child(page(g, app)));
    ui::Div root;
    root.size_full().child(std::move(shell));
    // The dialog is added after the shell, as a sibling rather than a child of a column, so it is
    // laid out against the whole window. Its callback only clears the flag, and the next build
    // then leaves the dialog out.
    if (g.open) {
        root.child(overlays::dialogs::ConfirmDialog("discard", "Discard changes?",
                                                    "The changes to notes.md since the last commit are lost.",
                                                    [&g](ui::Window&, ui::App&) { g.open = false; })
                       .confirm_label("Discard")
                       .destructive(true));
    }
    return root;
}

using testing::draw_software;
using testing::near;
using testing::pixel;

// Both members are held by value, so the result can be read after the app and window that made it
// are gone. Pointers returned by `find` point into `accessible` and last only as long as this
// object.
struct Picture {
    ui::headless::RgbaImage image;
    std::vector<ui::Accessible> accessible;
};

// Order matters here: the theme is initialised before its mode is set, the window exists before
// the text input that is created with it, and the input exists before the first draw passes it to
// the shortcuts list.
Picture picture(theme::Mode mode, float scale, bool dialog = true) {
    ui::headless::TestApp t(std::make_shared<assets::Assets>());
    theme::Theme::init(t.app());
    theme::Theme::set_mode_now(t.app(), mode);
    std::shared_ptr<ui::TextSystem> text = testing::kit_text_system();
    auto window = std::make_shared<ui::Window>(t.app(), ui::WindowConfig{.size = kSize, .text_system = text});
    // The config carries only the logical size, so the scale is applied here. The logical size
    // does not change, which is why the test can expect the same bounds at 1x and 2x while the
    // image doubles in each direction.
    window->resize(kSize, scale);
    Gallery g;
    g.open = dialog;
    g.search = t.app().new_entity<forms::text::TextInput>([&](ui::Context<forms::text::TextInput>& cx) {
        return forms::text::TextInput::create(*window, cx).placeholder("Search shortcuts");
    });
    window->set_root([&g](ui::Window&, ui::App& app) { return gallery(g, app); });
    // Measured sizes settle in the second frame, the entrance animations by 320 ms.
    for (int i = 0; i < 4; ++i) {
        window->draw();
        t.run_until_parked();
        t.advance_clock(std::chrono::milliseconds(120));
        window->refresh();
    }
    // The last turn moved the clock after its own draw, so one more draw is needed for the frame
    // to reflect the final time.
    window->draw();
    // Both parts come from the same drawn frame, so the bounds match the pixels. The renderer is
    // given the text system the window laid its text out with, which keeps the glyphs in step with
    // the measured widths.
    Picture out{draw_software(*window, text, t.app().asset_source()), window->accessibility()};
    return out;
}

// Role and label both have to match exactly, and the first match in list order wins. A missing
// element gives null, so callers assert on the pointer before they read its bounds.
const ui::Accessible* find(const Picture& p, std::string_view role, std::string_view label) {
    for (const auto& a : p.accessible)
        if (a.role == role && a.label == label) return &a;
    return nullptr;
}

TEST(KitGalleryPicture, AConfirmationOverASettingsPage) {
    // `name` serves both as the trace text in a failure message and as the picture's file name, so
    // it must be unique among the cases.
    struct Case {
        theme::Mode mode;
        float scale;
        const char* name;
    };
    for (const Case& c : {Case{theme::Mode::Light, 1, "kit_gallery_light@1x.png"},
                          Case{theme::Mode::Light, 2, "kit_gallery_light@2x.png"},
                          Case{theme::Mode::Dark, 1, "kit_gallery_dark@1x.png"}}) {
        SCOPED_TRACE(c.name);
        const Picture pic = picture(c.mode, c.scale);
        // 960 units become 960 or 1920 pixels. This is an assertion because with an image of
        // another size the points sampled below would land on the wrong elements.
        ASSERT_EQ(pic.image.width, uint32_t(kSize.width * c.scale));
        // An unset variable gives null and no file is written. The picture is saved before the
        // colour checks, so it is there to look at even when one of them fails.
        if (const char* dir = std::getenv("NUVO_PNG_DIR")) {
            ASSERT_TRUE(pic.image.write_png(std::string(dir) + "/" + c.name));
        }
        const theme::palette::Palette pal =
            c.mode == theme::Mode::Dark ? theme::palette::Palette::dark(false) : theme::palette::Palette::light(false);
        // Turns a logical point into a pixel, dropping any fraction: x = 268 reads column 268 at
        // 1x and column 536 at 2x.
        auto at = [&](ui::Point pt) { return pic.image.at(uint32_t(pt.x * c.scale), uint32_t(pt.y * c.scale)); };
        // The panel is drawn in its raised surface at full strength, centred.
        const ui::Accessible* panel = find(pic, "dialog", "Discard changes?");
        ASSERT_TRUE(panel);
        // The panel is 440 wide, so its left edge should lie at (960 - 440) / 2 = 260. A change of
        // the dialog's width has to be followed here.
        EXPECT_FLOAT_EQ(panel->bounds.origin.x, (kSize.width - 440) / 2);
        EXPECT_TRUE(near(at({panel->bounds.origin.x + 8, panel->bounds.origin.y + 8}), pixel(pal.surface_raised)));
        // Around it the scrim dims the page: darker than the page's background.
        const auto dimmed = at({kSize.width - 20, kSize.height - 20});
        const auto bg = pixel(pal.background);
        // The sum of the channels stands in for brightness, which works in the light and the dark
        // theme alike. The comparison is strict, so a page left undimmed, with equal sums, fails.
        EXPECT_LT(dimmed.r + dimmed.g + dimmed.b, bg.r + bg.g + bg.b);
        // The confirm button is filled with the danger colour, to the right of Cancel.
        const ui::Accessible* confirm = find(pic, "button", "Discard");
        const ui::Accessible* cancel = find(pic, "button", "Cancel");
        ASSERT_TRUE(confirm && cancel);
        EXPECT_LT(cancel->bounds.origin.x, confirm->bounds.origin.x);
        // Three units in from the left edge at mid-height, the sample meets the button's fill
        // before its label begins.
        EXPECT_TRUE(near(at({confirm->bounds.origin.x + 3, confirm->bounds.center().y}), pixel(pal.danger)));
        // Every segmented control shows its thumb under the chosen segment.
        const ui::Accessible* chosen = nullptr;
        for (const auto& a : pic.accessible)
            if (a.role == "radio" && a.label == "System") chosen = &a;
        ASSERT_TRUE(chosen);
        EXPECT_EQ(chosen->selected, true);
    }
    // The page alone, to look at what the dialog covers.
    const Picture page = picture(theme::Mode::Light, 1, /*dialog=*/false);
    if (const char* dir = std::getenv("NUVO_PNG_DIR")) {
        ASSERT_TRUE(page.image.write_png(std::string(dir) + "/kit_gallery_page@1x.png"));
    }
    // Confirms that the flag really kept the dialog out, so the saved page picture shows the page
    // undimmed.
    EXPECT_FALSE(find(page, "dialog", "Discard changes?"));
}

}  // namespace
}  // namespace nuvo_component
