/*
 * These tests cover badges, tags and avatars on two levels. The pure functions that choose tones,
 * colours, series and initials are checked against tables, and the rendered elements are checked
 * by their quads, sprites and accessible boxes. The tables fix the order in which rules apply,
 * such as a leading "v" before a "/". The rendered tests look at what gives way when parts
 * compete: a picture against an icon, or a long label against a remove button.
 */
#include <gtest/gtest.h>

#include "components/data_display/avatar.h"
#include "components/data_display/badge.h"
#include "components/kit/kit_fixture.h"
#include "ui/element/div.h"

namespace nuvo_component::data_display {
namespace {

using badge::BadgeTone;
using testing::KitFixture;

TEST(BadgeTones, TakeTheirColoursFromThePalette) {
    // The colours are pointers to palette members, not values, so one table can be checked against
    // both the light and the dark palette.
    struct Case {
        BadgeTone tone;
        ui::Hsla theme::palette::Palette::*background;
        ui::Hsla theme::palette::Palette::*tag_text;
        ui::Hsla theme::palette::Palette::*badge_text;
        ui::Hsla theme::palette::Palette::*dot;
    };
    using P = theme::palette::Palette;
    // Neutral is the one tone whose tag and badge differ in text colour. The last row uses a value
    // that no listed tone has in this table and expects the Danger colours, so an unknown tone
    // still gets a defined look.
    const Case cases[] = {
        {BadgeTone::Neutral, &P::hover, &P::text, &P::text_muted, &P::text_subtle},
        {BadgeTone::Strong, &P::inverse, &P::on_accent, &P::on_accent, &P::on_accent},
        {BadgeTone::Info, &P::info_soft, &P::info, &P::info, &P::info},
        {BadgeTone::Success, &P::success_soft, &P::success, &P::success, &P::success},
        {BadgeTone::Warning, &P::warning_soft, &P::warning, &P::warning, &P::warning},
        {BadgeTone::Danger, &P::danger_soft, &P::danger, &P::danger, &P::danger},
        {static_cast<BadgeTone>(9), &P::danger_soft, &P::danger, &P::danger, &P::danger},
    };
    for (const P& p : {P::light(false), P::dark(false)}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(int(c.tone));
            const badge::ToneColors got = badge::tone_colors(c.tone, p);
            EXPECT_EQ(got.background, p.*c.background);
            EXPECT_EQ(got.tag_text, p.*c.tag_text);
            EXPECT_EQ(got.badge_text, p.*c.badge_text);
            EXPECT_EQ(got.dot, p.*c.dot);
        }
    }
}

TEST(RefTags, AreColouredByTheKindOfReference) {
    struct Case {
        const char* name;
        BadgeTone tone;
    };
    // The rows separate the rules: a lower-case "v" at the start gives Warning, even for "volta",
    // which is no version; otherwise a "/" gives Neutral, and anything else Info.
    const Case cases[] = {
        {"main", BadgeTone::Info},      {"origin/main", BadgeTone::Neutral},  {"volta", BadgeTone::Warning},
        {"v1.2.0", BadgeTone::Warning}, {"vendor/topic", BadgeTone::Warning},  // begins with v although it has a "/"
        {"Vista", BadgeTone::Info},                                            // only a lower-case v marks a version
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(badge::ref_tone(c.name), c.tone);
    }
}

TEST(Avatars, ColourAndInitialsComeFromTheName) {
    struct Case {
        const char* name;
        size_t series;
        const char* initials;
    };
    // The series here all agree with a running h = h * 31 + byte, taken modulo 8 over the
    // untrimmed UTF-8 bytes: "abc" goes 1, 1, 2. Spaces therefore count towards the series
    // although the initials ignore them. A single word gives one initial, and one initial may be
    // two letters long, as with "SS".
    const Case cases[] = {
        {"Zorbo Quink", 4, "ZQ"},
        {"zorbo quink", 4, "ZQ"},  // ASCII case moves every byte by 32, a multiple of 8
        {"ZORBO QUINK", 4, "ZQ"},
        {"abc", 2, "A"},
        {"ABC", 2, "A"},
        {"a", 1, "A"},
        {"", 0, ""},
        {"   ", 0, ""},
        {"  mira  tal   vesk ", 5, "MV"},  // first and last words; runs of spaces anywhere
        {"ßeta", 6, "SS"},                 // full upper-casing
        {"émile", 3, "É"},
        {"mira\u2003vesk", 1, "MV"},  // an em space is white space too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(avatar::series_index(c.name), c.series);
        EXPECT_EQ(avatar::initials(c.name), c.initials);
    }
}

// The quads of the last frame with this fill.
std::vector<ui::Bounds> fills(ui::Window& w, ui::Hsla colour) {
    // Keeps all matches rather than the first, so a test can assert that there is exactly one
    // before it uses index 0.
    std::vector<ui::Bounds> out;
    for (const auto& e : w.scene().entries()) {
        if (auto* q = std::get_if<ui::Quad>(&e.primitive); q && q->background == colour.to_rgba()) {
            out.push_back(q->bounds);
        }
    }
    return out;
}

TEST(Badge, ItsDotIsASixPixelCircleBeforeTheText) {
    KitFixture f;
    f.render([](ui::Window&, ui::App&) -> ui::AnyElement {
        return ui::div().flex_row().p(ui::px(10)).child(badge::Badge("3 new", BadgeTone::Success).dot());
    });
    const auto& p = theme::ActiveTheme::theme(f.app()).palette;
    // In this tone the box and the dot have different fills, which is what lets each be found by
    // colour alone.
    const auto box = fills(f.window(), p.success_soft);
    const auto dot = fills(f.window(), p.success);
    ASSERT_EQ(box.size(), 1u);
    ASSERT_EQ(dot.size(), 1u);
    EXPECT_FLOAT_EQ(box[0].size.height, 18);  // size step 1
    EXPECT_FLOAT_EQ(dot[0].size.width, 6);
    EXPECT_FLOAT_EQ(dot[0].size.height, 6);
    EXPECT_FLOAT_EQ(dot[0].origin.x, box[0].origin.x + 6);  // the badge's padding
    // (18 - 6) / 2 = 6 leaves the same space above and below the dot.
    EXPECT_FLOAT_EQ(dot[0].origin.y, box[0].origin.y + 6);  // centred in 18
}

TEST(Tag, ItsRemoveButtonCallsOnlyOnRemove) {
    KitFixture f;
    int removed = 0, row_clicks = 0;
    // Captured by reference and read in each frame, so the test can take the remove button away
    // later without a new render() call.
    bool removable = true;
    f.render([&](ui::Window&, ui::App&) -> ui::AnyElement {
        badge::Tag tag("tag", "feature");
        tag.tone(BadgeTone::Info);
        if (removable) tag.on_remove([&](ui::Window&, ui::App&) { ++removed; });
        return ui::div()
            .id("row")
            .flex_row()
            .on_click([&](const ui::ClickEvent&, ui::Window&, ui::App&) { ++row_clicks; })
            .child(std::move(tag))
            .child(ui::div().role("marker").aria_label("after").size(ui::px(4)));
    });
    // Searches the current list on each call, which lets the last check see that the button is
    // gone after the redraw.
    auto find = [&](std::string_view role) -> const ui::Accessible* {
        for (const auto& a : f.window().accessibility())
            if (a.role == role) return &a;
        return nullptr;
    };
    const ui::Accessible* remove = find("button");
    const ui::Accessible* after = find("marker");
    ASSERT_TRUE(remove && after);
    EXPECT_EQ(remove->label, "Remove");
    // 4 px of padding after the remove button, against 8 px without one.
    EXPECT_FLOAT_EQ(after->bounds.origin.x - (remove->bounds.origin.x + remove->bounds.size.width), 4);
    // Both counters matter: the button has to run its own handler and also keep the click from the
    // row around it.
    f.click(remove->bounds.center());
    EXPECT_EQ(removed, 1);
    EXPECT_EQ(row_clicks, 0);

    removable = false;
    f.window().refresh();
    f.draw();
    EXPECT_EQ(find("button"), nullptr);
}

}  // namespace
}  // namespace nuvo_component::data_display

namespace nuvo_component::data_display {
namespace {

TEST(Avatar, APictureWinsOverTheIconAndTheInitials) {
    KitFixture f;
    // One opaque red pixel, handed over as a ready source, so the picture can be drawn without any
    // loading.
    auto red = std::make_shared<ui::Image>(1, 1, std::vector<uint8_t>{255, 0, 0, 255});
    for (bool picture : {true, false}) {
        SCOPED_TRACE(picture);
        f.render([&](ui::Window&, ui::App&) -> ui::AnyElement {
            avatar::Avatar a("who", "Zorbo Quink");
            // The icon is set in both rounds, so in the first one the picture has to displace it,
            // not merely fill an empty place.
            a.icon(primitives::icon::IconName::User);
            if (picture) a.image(ui::ImageSource::ready(red));
            return ui::div().child(std::move(a));
        });
        size_t images = 0, icons = 0, glyphs = 0;
        for (const auto& e : f.window().scene().entries()) {
            // Each test for a sprite kind yields 0 or 1, so adding it counts the entries of that
            // kind.
            images += std::holds_alternative<ui::ImageSprite>(e.primitive);
            icons += std::holds_alternative<ui::SvgSprite>(e.primitive);
            glyphs += std::holds_alternative<ui::GlyphSprite>(e.primitive);
        }
        EXPECT_EQ(images, picture ? 1u : 0u);
        EXPECT_EQ(icons, picture ? 0u : 1u);
        EXPECT_EQ(glyphs, 0u);  // no initials when there is a picture or an icon
    }
}

TEST(Tag, ANarrowTagCutsItsLabelAndKeepsItsIconAndRemoveButton) {
    KitFixture f;
    // The button's width in the first, wide round, kept as the reference for the narrow one; 0
    // means not measured yet. The 400 px round therefore has to come first.
    float wide_remove = 0;
    for (float width : {400.0f, 90.0f}) {
        SCOPED_TRACE(width);
        f.render([&](ui::Window&, ui::App&) -> ui::AnyElement {
            return ui::div()
                .flex_row()
                .w(ui::px(width))
                .child(badge::Tag("t", "a rather long topic name")
                           .icon(primitives::icon::IconName::Tag)
                           .on_remove([](ui::Window&, ui::App&) {}));
        });
        const ui::Accessible* remove = nullptr;
        for (const auto& a : f.window().accessibility())
            if (a.role == "button") remove = &a;
        ASSERT_TRUE(remove);
        // The button's right edge plus the tag's 4 px of end padding must still lie within the
        // row. At 90 px this holds only if the label gives up the space.
        EXPECT_LE(remove->bounds.origin.x + remove->bounds.size.width + 4, width);
        if (wide_remove == 0) wide_remove = remove->bounds.size.width;
        EXPECT_FLOAT_EQ(remove->bounds.size.width, wide_remove);
        for (const auto& e : f.window().scene().entries()) {
            if (auto* s = std::get_if<ui::SvgSprite>(&e.primitive)) {
                // Each SVG sprite in the frame keeps its 12 px in both rounds, so the icon is not
                // squeezed along with the label.
                EXPECT_FLOAT_EQ(s->bounds.size.width, 12);
            }
        }
    }
}

}  // namespace
}  // namespace nuvo_component::data_display
