/*
 * Runs the kit's init against asset sources that are complete, lack files or fail to load, and
 * then checks the key bindings it leaves behind. The source is handed to the app and init finds it
 * there. A refused start must return an error that names the trouble and must leave the app
 * without theme or bindings. The last test sends keys through a drawn window, because the same key
 * means different things depending on the focused element's contexts.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "components/kit/kit_fixture.h"
#include "components/lib/init.h"
#include "components/primitives/focus.h"
#include "components/terminal/input.h"
#include "ui/app/test_app.h"
#include "ui/element/div.h"

namespace nuvo_component {
namespace {

// The kit's files, minus some paths, or with one path failing.
class PartialAssets : public ui::AssetSource {
public:
    // Paths that load successfully but with no bytes, which init reports as "not found". The
    // transparent comparator lets contains() take a string_view.
    std::set<std::string, std::less<>> hidden;
    // The path whose load returns an error; it is tested before hidden, so it wins if a path is in
    // both.
    std::string failing;
    ui::Result<std::optional<ui::AssetBytes>> load(std::string_view path) const override {
        if (path == failing) return ui::fail("disk on fire");
        if (hidden.contains(path)) return std::optional<ui::AssetBytes>();
        return kit_.load(path);
    }
    // Not filtered: a hidden file is still listed, and only load() shows that it is missing.
    ui::Result<std::vector<std::string>> list(std::string_view prefix) const override { return kit_.list(prefix); }

private:
    assets::Assets kit_;
};

TEST(KitInit, PassesWithTheKitsOwnSourceAndLogsOnce) {
    // Capture starts before init, or the message would be missed.
    test_support::LogCapture log{"nuvo_component=info"};
    ui::headless::TestApp t(std::make_shared<assets::Assets>());
    ui::TextSystem text;
    auto r = init(t.app(), text);
    ASSERT_TRUE(r) << r.error().alternate();
    EXPECT_EQ(log.count("assets: the app's source loads all of Nuvo's files"), 1u);
    EXPECT_TRUE(t.app().has_global<theme::Theme>());
}

TEST(KitInit, ASourceMissingFilesFailsBeforeAnythingElse) {
    auto source = std::make_shared<PartialAssets>();
    // Two missing files, so that the message has to count both while naming just one.
    source->hidden = {"icons/zoom-out.svg", "fonts/Inter-Medium.ttf"};
    ui::headless::TestApp t(source);
    ui::TextSystem text;
    auto r = init(t.app(), text);
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().message().starts_with(
        "nuvo: the asset source lacks 2 of Nuvo's files, first fonts/Inter-Medium.ttf: not found; "))
        << r.error().message();
    // The asset check comes before init touches the app, so neither theme nor bindings exist after
    // a failure.
    EXPECT_FALSE(t.app().has_global<theme::Theme>());
    EXPECT_TRUE(t.app().keymap().bindings().empty());
}

TEST(KitInit, ALoadErrorNamesThePathAndTheError) {
    auto source = std::make_shared<PartialAssets>();
    source->failing = "icons/search.svg";
    ui::headless::TestApp t(source);
    ui::TextSystem text;
    auto r = init(t.app(), text);
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().message().find("lacks 1 of Nuvo's files, first icons/search.svg: disk on fire;"),
              std::string::npos)
        << r.error().message();
}

TEST(KitInit, TabSendsATabInATerminalAndMovesFocusElsewhere) {
    testing::KitFixture f;
    ASSERT_TRUE(init(f.app(), *testing::kit_text_system()));
    ui::FocusHandle scope, terminal, plain;
    terminal.tab_stop(true);
    plain.tab_stop(true);
    int tabs = 0, nexts = 0;
    f.render([&](ui::Window&, ui::App&) -> ui::AnyElement {
        // The terminal sits inside the focus context, so both contexts apply to it and its own Tab
        // binding must win; plain has the outer one alone.
        return ui::div()
            .key_context(primitives::focus::kContext)
            .track_focus(scope)
            .on_action<primitives::focus::FocusNext>(
                [&](const primitives::focus::FocusNext&, ui::Window&, ui::App&) { ++nexts; })
            .child(ui::div()
                       .key_context(terminal::input::kContext)
                       .track_focus(terminal)
                       .on_action<terminal::input::SendTab>(
                           [&](const terminal::input::SendTab&, ui::Window&, ui::App&) { ++tabs; }))
            .child(ui::div().track_focus(plain));
    });
    terminal.focus(f.window());
    f.draw();
    EXPECT_TRUE(f.key("tab"));
    EXPECT_EQ(tabs, 1);
    EXPECT_EQ(nexts, 0);
    plain.focus(f.window());
    f.draw();
    EXPECT_TRUE(f.key("tab"));
    EXPECT_EQ(tabs, 1);
    EXPECT_EQ(nexts, 1);
    // The FocusNext handler only counts and moves nothing, so plain still has the focus here.
    EXPECT_TRUE(f.key("f6"));
    EXPECT_EQ(nexts, 2);
}

}  // namespace
}  // namespace nuvo_component
