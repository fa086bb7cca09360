/*
 * Drives a headless app to check how windows close and how app-wide actions, globals and key
 * bindings behave. Each test builds its own TestApp and reads the outcome from the app's window
 * list, a log filled by callbacks, or the platform's quit flag. The window tests open their
 * windows through two helpers: one installs a root view, the other a hook with a fixed answer to
 * close requests.
 */
#include "ui/app/app.h"
#include "ui/app/test_app.h"
#include "ui/app/windows.h"
#include "ui/element/div.h"
#include "ui/element/window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ui::Context;
using ui::headless::TestApp;

struct Workspace {
    ui::Div render(ui::Window&, Context<Workspace>&) { return ui::div(); }
};
struct SettingsView {
    ui::Div render(ui::Window&, Context<SettingsView>&) { return ui::div(); }
};

template <class V>
ui::WindowId open_with_root(ui::App& app, const ui::Entity<V>& root) {
    // Hands back the id, not the window pointer, so a test can still ask about the window once it
    // is gone.
    return ui::open_window(app, {}, [&](ui::Window& w) { ui::set_root_view(w, root); })->id();
}

ui::WindowId open_closable(ui::App& app, bool closable) {
    // The hook outlives this call, so it captures the flag by value.
    return ui::open_window(
               app, {},
               [&](ui::Window& w) { w.on_should_close([closable](ui::Window&, ui::App&) { return closable; }); })
        ->id();
}

TEST(Windows, ClosingTheLastWorkspaceWindowIsObservedAfterItIsGone) {
    TestApp t;
    auto& app = t.app();
    auto workspace = app.new_entity<Workspace>([](Context<Workspace>&) { return Workspace{}; });
    auto settings = app.new_entity<SettingsView>([](Context<SettingsView>&) { return SettingsView{}; });
    // A weak handle does not keep the view alive, so it can show later that closing the window
    // released it.
    auto weak_workspace = workspace.downgrade();
    const auto main = open_with_root(app, workspace);
    const auto prefs = open_with_root(app, settings);
    workspace = {};  // the window holds its root view
    EXPECT_EQ(app.window_ids().size(), 2u);
    EXPECT_EQ(app.windows_with_root<Workspace>(), (std::vector<ui::WindowId>{main}));

    std::vector<std::string> log;
    auto on_closed = app.on_window_closed([&](ui::App& cx) {
        // Asked inside the callback: were the closing window still registered, this would log
        // "workspace left" and quit would not be called.
        log.push_back(cx.windows_with_root<Workspace>().empty() ? "no workspace left" : "workspace left");
        if (cx.windows_with_root<Workspace>().empty()) cx.quit();
    });
    app.update([&](ui::App& cx) {
        cx.remove_window(main);
        EXPECT_EQ(cx.window_ids().size(), 2u);  // removal is an effect of this update
    });
    EXPECT_EQ(log, (std::vector<std::string>{"no workspace left"}));
    EXPECT_FALSE(weak_workspace.alive());  // the window's views went with it
    EXPECT_TRUE(t.platform().quit_requested());
    EXPECT_EQ(app.window(main), nullptr);
    ASSERT_NE(app.window(prefs), nullptr);

    app.remove_window(ui::WindowId{999});  // unknown: nothing happens
    EXPECT_EQ(log.size(), 1u);
}

TEST(Windows, ShouldCloseHookCanKeepAWindowOpen) {
    TestApp t;
    auto& app = t.app();
    auto keep = open_closable(app, false);
    auto go = open_closable(app, true);
    EXPECT_FALSE(app.request_close_window(keep));
    EXPECT_TRUE(app.request_close_window(go));
    // The refused request leaves its window registered; the accepted one has already removed its
    // own.
    EXPECT_EQ(app.window_ids(), (std::vector<ui::WindowId>{keep}));
}

struct Quit : ui::ActionBase<Quit> {
    static constexpr std::string_view kName = "test_app::Quit";
};

TEST(App, RunCallsTheLaunchInsideAnUpdateAndAppActionsDispatch) {
    TestApp t;
    std::vector<std::string> log;
    // Set before the observer exists, so this first value leaves no log entry.
    t.app().set_global(0);
    auto sub = t.app().observe_global<int>([&](ui::App&) { log.push_back("global changed"); });
    auto quit = t.app().on_action<Quit>([&](const Quit&, ui::App& cx) {
        log.push_back("quit");
        cx.quit();
    });
    t.app().run([&](ui::App& cx) {
        // Set before "launched" is logged, yet its observer logs second, because notifications
        // wait until the launch callback has finished.
        cx.set_global(1);
        log.push_back("launched");
    });
    EXPECT_EQ(log, (std::vector<std::string>{"launched", "global changed"}));
    EXPECT_TRUE(t.app().has_app_action_handler(std::type_index(typeid(Quit))));
    EXPECT_TRUE(t.app().dispatch_app_action(Quit{}));
    EXPECT_TRUE(t.platform().quit_requested());
    EXPECT_FALSE(t.app().dispatch_app_action(ui::NoAction{}));
}

TEST(App, BindKeysFillsTheKeymap) {
    TestApp t;
    t.app().bind_keys({ui::KeyBinding::make("cmd-q", Quit{}), ui::KeyBinding::make("ctrl-q", Quit{}, "Workspace")});
    auto bindings = t.app().keymap().bindings_for_action(Quit{});
    // The lookup goes by action alone, so the binding limited to a context is found as well, in
    // the order bound.
    ASSERT_EQ(bindings.size(), 2u);
    EXPECT_EQ(bindings[0].keystrokes_text(), "cmd-q");
    EXPECT_EQ(bindings[1].predicate()->to_string(), "Workspace");
}

}  // namespace
