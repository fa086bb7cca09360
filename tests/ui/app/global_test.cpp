/*
 * Exercises values an app keeps by type: setting, reading, changing and removing them, and telling
 * observers of changes. Each test makes its own TestApp, so no global carries over. Observers run
 * once the outermost update has ended and last as long as their subscription, whether a test or an
 * entity holds it. Reading an absent global through global() ends the process, which the death
 * tests match by message.
 */
#include "ui/app/app.h"
#include "ui/app/test_app.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ui::Context;
using ui::headless::TestApp;

struct Theme {
    std::string name;
};

struct View {
    std::vector<std::string> seen;
    // Held in the entity's own state, so dropping the entity ends the observer too.
    ui::Subscription theme_changes;
};

TEST(Global, SetReadUpdateRemove) {
    TestApp t;
    EXPECT_FALSE(t.app().has_global<Theme>());
    EXPECT_EQ(t.app().try_global<Theme>(), nullptr);
    t.app().set_global(Theme{"dark"});
    EXPECT_EQ(t.app().global<Theme>().name, "dark");
    auto len = t.app().update_global<Theme>([](Theme& th, ui::App&) {
        th.name = "light";
        return th.name.size();
    });
    EXPECT_EQ(len, 5u);
    EXPECT_EQ(t.app().global<Theme>().name, "light");
    auto removed = t.app().remove_global<Theme>();
    ASSERT_TRUE(removed.has_value());
    EXPECT_EQ(removed->name, "light");
    EXPECT_FALSE(t.app().has_global<Theme>());
}

TEST(Global, ObserversAreToldAfterEachChangeAndStopWithTheirSubscription) {
    TestApp t;
    t.app().set_global(Theme{"a"});
    std::vector<std::string> seen;
    auto sub = t.app().observe_global<Theme>([&](ui::App& app) { seen.push_back(app.global<Theme>().name); });
    t.app().update([&](ui::App& app) {
        // The outer update is still open when this one ends, so "b" is recorded only after the
        // outer one returns.
        app.update_global<Theme>([](Theme& th, ui::App&) { th.name = "b"; });
        EXPECT_TRUE(seen.empty());  // not inside the update
    });
    t.app().set_global(Theme{"c"});
    EXPECT_EQ(seen, (std::vector<std::string>{"b", "c"}));
    sub = {};
    t.app().set_global(Theme{"d"});
    EXPECT_EQ(seen.size(), 2u);
}

TEST(Global, EntityObserverEndsWithTheEntity) {
    TestApp t;
    t.app().set_global(Theme{"a"});
    auto view = t.app().new_entity<View>([](Context<View>& cx) {
        View v;
        v.theme_changes = cx.observe_global<Theme>(
            [](View& self, Context<View>& cx) { self.seen.push_back(cx.app().global<Theme>().name); });
        return v;
    });
    t.app().set_global(Theme{"b"});
    EXPECT_EQ(view.read(t.app()).seen, (std::vector<std::string>{"b"}));
    view = {};
    t.app().set_global(Theme{"c"});  // the observer is gone with its entity
}

TEST(GlobalDeathTest, MissingGlobalStops) {
    TestApp t;
    EXPECT_DEATH((void)t.app().global<Theme>(), "is not set");
}

TEST(GlobalDeathTest, NestedUpdateOfTheSameGlobalStops) {
    TestApp t;
    t.app().set_global(Theme{"a"});
    // During the callback the value is reachable only through the reference passed in, so this
    // read stops as if none were set.
    EXPECT_DEATH(t.app().update_global<Theme>([](Theme&, ui::App& app) { (void)app.global<Theme>(); }), "is not set");
}

}  // namespace
