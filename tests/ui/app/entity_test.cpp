/*
 * Checks entities, which are values kept by an app and reached through strong, weak and
 * type-erased handles, and the subscriptions that watch them. Each test builds its own TestApp, so
 * nothing carries over between tests. They create an entity from a callback, change it inside
 * update, and then check which callbacks ran and in what order. Notices and events raised in an
 * update are expected only after the outermost update returns, so several tests compare a whole
 * log. Callbacks capture locals by reference, so those locals must still exist whenever a callback
 * can run.
 */
#include "ui/app/app.h"
#include "ui/app/test_app.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ui::Context;
using ui::Entity;
using ui::headless::TestApp;

struct Counter {
    int value = 0;
};

struct Changed {
    int to;
};
// An event type that is subscribed to but not emitted, to show that events are delivered by type.
struct Other {};

// Records what it hears about a Counter it observes.
struct Listener {
    std::vector<std::string> heard;
    // Kept inside the entity's own value, so that releasing the listener also destroys its
    // subscriptions.
    std::vector<ui::Subscription> subscriptions;
};

TEST(Entity, UpdateChangesValueAndReturnsResult) {
    TestApp t;
    auto counter = t.app().new_entity<Counter>([](Context<Counter>&) { return Counter{1}; });
    // The callback's result comes back through update: 1 + 2 gives 3, both as the result and as
    // the stored value.
    const int r = counter.update(t.app(), [](Counter& c, Context<Counter>&) { return c.value += 2; });
    EXPECT_EQ(r, 3);
    EXPECT_EQ(counter.read(t.app()).value, 3);
}

TEST(Entity, ValueIsDestroyedWithTheLastStrongHandle) {
    TestApp t;
    struct Flag {
        bool* destroyed;
        explicit Flag(bool* d) : destroyed(d) {}
        // Moving clears the source's pointer, so a moved-from Flag that dies on the way into the
        // entity does not report the destruction early.
        Flag(Flag&& o) noexcept : destroyed(std::exchange(o.destroyed, nullptr)) {}
        ~Flag() {
            if (destroyed) *destroyed = true;
        }
    };
    bool destroyed = false;
    auto strong = t.app().new_entity<Flag>([&](Context<Flag>&) { return Flag(&destroyed); });
    auto weak = strong.downgrade();
    auto copy = strong;
    strong = {};
    // `copy` is still a strong handle, so dropping the first one must not destroy the value.
    EXPECT_FALSE(destroyed);
    EXPECT_TRUE(weak.upgrade().has_value());
    copy = {};
    EXPECT_TRUE(destroyed);
    EXPECT_FALSE(weak.upgrade().has_value());
    // On a released entity a weak update yields an error instead of running its callback, so the 1
    // is not returned.
    auto r = weak.update(t.app(), [](Flag&, Context<Flag>&) { return 1; });
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message(), "entity released");
}

TEST(Entity, NotificationsAndEventsArriveAfterTheOutermostUpdate) {
    TestApp t;
    auto counter = t.app().new_entity<Counter>([](Context<Counter>&) { return Counter{}; });
    std::vector<std::string> log;
    auto obs = t.app().observe(counter, [&](Entity<Counter> c, ui::App& app) {
        log.push_back("notified " + std::to_string(c.read(app).value));
    });
    auto sub = t.app().subscribe<Changed>(counter, [&](Entity<Counter>, const Changed& e, ui::App&) {
        log.push_back("changed " + std::to_string(e.to));
    });
    // Subscribed to the same counter as `sub`; "other" must stay out of the log, since only
    // Changed is emitted.
    auto other =
        t.app().subscribe<Other>(counter, [&](Entity<Counter>, const Other&, ui::App&) { log.push_back("other"); });

    // The outer update keeps delivery back even after the counter's own update has returned, which
    // is why "outer update done" comes before "notified 5". The notice precedes the event because
    // notify is called before emit.
    t.app().update([&](ui::App& app) {
        counter.update(app, [&](Counter& c, Context<Counter>& cx) {
            c.value = 5;
            cx.notify();
            cx.emit(Changed{5});
            log.push_back("inner update done");
        });
        log.push_back("outer update done");
    });
    EXPECT_EQ(log, (std::vector<std::string>{"inner update done", "outer update done", "notified 5", "changed 5"}));
}

TEST(Entity, TypeErasedObserverSeesNotifications) {
    TestApp t;
    auto counter = t.app().new_entity<Counter>([](Context<Counter>&) { return Counter{}; });
    int seen = 0;
    // This callback gets only the app, not a typed handle, because any() has dropped the entity's
    // type.
    auto obs = t.app().observe_any(counter.any(), [&](ui::App&) { ++seen; });
    counter.update(t.app(), [](Counter&, Context<Counter>& cx) { cx.notify(); });
    EXPECT_EQ(seen, 1);
}

TEST(Entity, NotifyIsCoalescedUntilDelivered) {
    TestApp t;
    auto counter = t.app().new_entity<Counter>([](Context<Counter>&) { return Counter{}; });
    int notified = 0;
    auto obs = t.app().observe(counter, [&](Entity<Counter>, ui::App&) { ++notified; });
    counter.update(t.app(), [](Counter&, Context<Counter>& cx) {
        cx.notify();
        cx.notify();
        cx.notify();
    });
    // Three notifies in one update make one delivery. The next update must bring a second one,
    // which shows that the pending mark is cleared on delivery.
    EXPECT_EQ(notified, 1);
    counter.update(t.app(), [](Counter&, Context<Counter>& cx) { cx.notify(); });
    EXPECT_EQ(notified, 2);
}

TEST(Entity, ObserverCallbacksDoNotRunInsideEachOther) {
    // A notify from inside an observer is delivered after that observer returns.
    TestApp t;
    auto a = t.app().new_entity<Counter>([](Context<Counter>&) { return Counter{}; });
    auto b = t.app().new_entity<Counter>([](Context<Counter>&) { return Counter{}; });
    std::vector<std::string> log;
    auto on_a = t.app().observe(a, [&](Entity<Counter>, ui::App& app) {
        log.push_back("a begins");
        // This update of `b` finishes while a's observer is still running. Were its notice
        // delivered right then, "b" would stand between "a begins" and "a ends".
        b.update(app, [](Counter&, Context<Counter>& cx) { cx.notify(); });
        log.push_back("a ends");
    });
    auto on_b = t.app().observe(b, [&](Entity<Counter>, ui::App&) { log.push_back("b"); });
    a.update(t.app(), [](Counter&, Context<Counter>& cx) { cx.notify(); });
    EXPECT_EQ(log, (std::vector<std::string>{"a begins", "a ends", "b"}));
}

TEST(Subscription, EndsWhenDroppedOrWhenItsOwnerIsReleased) {
    TestApp t;
    auto counter = t.app().new_entity<Counter>([](Context<Counter>&) { return Counter{}; });
    auto listener = t.app().new_entity<Listener>([&](Context<Listener>& cx) {
        Listener l;
        // Made through the listener's context, so the callback receives the Listener itself as
        // `self` and can change it without capturing a handle.
        l.subscriptions.push_back(cx.observe(counter, [](Listener& self, Entity<Counter> c, Context<Listener>& cx) {
            self.heard.push_back("notify " + std::to_string(c.read(cx).value));
        }));
        l.subscriptions.push_back(
            cx.subscribe<Changed>(counter, [](Listener& self, Entity<Counter>, const Changed& e, Context<Listener>&) {
                self.heard.push_back("event " + std::to_string(e.to));
            }));
        return l;
    });
    // Raises a notice and then an event with the same number, so each call shows which of the two
    // subscriptions still lives.
    auto bump = [&](int v) {
        counter.update(t.app(), [&](Counter& c, Context<Counter>& cx) {
            c.value = v;
            cx.notify();
            cx.emit(Changed{v});
        });
    };
    bump(1);
    EXPECT_EQ(listener.read(t.app()).heard, (std::vector<std::string>{"notify 1", "event 1"}));

    // Dropping one subscription ends only that one.
    listener.update(t.app(), [](Listener& l, Context<Listener>&) { l.subscriptions.erase(l.subscriptions.begin()); });
    // The observer was pushed first and is the one erased, so only "event 2" is added, without
    // "notify 2".
    bump(2);
    EXPECT_EQ(listener.read(t.app()).heard, (std::vector<std::string>{"notify 1", "event 1", "event 2"}));

    // Releasing the listener ends the rest; the counter no longer holds observers.
    auto weak = listener.downgrade();
    // This was the only strong handle, so the listener goes here. The weak handle had to be taken
    // beforehand to ask about it.
    listener = {};
    EXPECT_FALSE(weak.alive());
    bump(3);  // nothing to call, nothing crashes
}

TEST(Subscription, DetachedAppObserverOutlivesItsHandle) {
    TestApp t;
    auto counter = t.app().new_entity<Counter>([](Context<Counter>&) { return Counter{}; });
    int seen = 0;
    // Without detach() the returned subscription would be a temporary, gone at the end of this
    // statement, and `seen` would stay 0.
    t.app().observe(counter, [&](Entity<Counter>, ui::App&) { ++seen; }).detach();
    counter.update(t.app(), [](Counter&, Context<Counter>& cx) { cx.notify(); });
    EXPECT_EQ(seen, 1);
}

TEST(Subscription, ObserverThatEndsItselfWhileRunningIsSafe) {
    TestApp t;
    auto counter = t.app().new_entity<Counter>([](Context<Counter>&) { return Counter{}; });
    int seen = 0;
    // Declared ahead of the observer because the callback captures it by reference; the optional
    // lets the callback empty it from inside.
    std::optional<ui::Subscription> sub;
    sub = t.app().observe(counter, [&](Entity<Counter>, ui::App&) {
        ++seen;
        sub.reset();  // destroys this very callback's subscription
    });
    counter.update(t.app(), [](Counter&, Context<Counter>& cx) { cx.notify(); });
    counter.update(t.app(), [](Counter&, Context<Counter>& cx) { cx.notify(); });
    // The first notice counts to 1 and drops the subscription, so the second update finds no
    // observer.
    EXPECT_EQ(seen, 1);
}

TEST(Entity, DeferRunsAfterTheUpdateAndOnlyWhileTheEntityLives) {
    TestApp t;
    auto counter = t.app().new_entity<Counter>([](Context<Counter>&) { return Counter{}; });
    std::vector<int> log;
    counter.update(t.app(), [&](Counter& c, Context<Counter>& cx) {
        // Queued while the value is still 0, but it logs 7: deferred work sees the entity as the
        // update left it. The 0 logged below marks the update's own end.
        cx.defer([&](Counter& c2, Context<Counter>&) { log.push_back(c2.value); });
        c.value = 7;
        log.push_back(0);
    });
    EXPECT_EQ(log, (std::vector<int>{0, 7}));

    // The outer update holds the deferred work back long enough for the only strong handle to be
    // dropped first. The callback is then skipped, so 99 does not appear.
    t.app().update([&](ui::App& app) {
        counter.update(app, [&](Counter&, Context<Counter>& cx) {
            cx.defer([&](Counter&, Context<Counter>&) { log.push_back(99); });
        });
        counter = {};  // released before the deferred work runs
    });
    EXPECT_EQ(log, (std::vector<int>{0, 7}));
}

TEST(Entity, ContextGivesItsOwnHandle) {
    TestApp t;
    ui::EntityId inside;
    auto counter = t.app().new_entity<Counter>([&](Context<Counter>& cx) {
        // The id is already known while the value is being built, and must match the handle that
        // new_entity returns.
        inside = cx.entity_id();
        return Counter{};
    });
    EXPECT_EQ(inside, counter.id());
    counter.update(t.app(), [&](Counter&, Context<Counter>& cx) {
        EXPECT_TRUE(cx.entity() == counter);
        EXPECT_EQ(cx.weak_entity().id(), counter.id());
    });
    auto any = counter.any();
    EXPECT_TRUE(any.is<Counter>());
    EXPECT_FALSE(any.is<Listener>());
    // Turning the erased handle back into a typed one can fail, hence the optional and the ASSERT
    // before it is dereferenced.
    auto back = Entity<Counter>::from_any(any);
    ASSERT_TRUE(back.has_value());
    EXPECT_TRUE(*back == counter);
}

TEST(EntityDeathTest, UpdatingAnEntityInsideItsOwnUpdateStops) {
    TestApp t;
    auto counter = t.app().new_entity<Counter>([](Context<Counter>&) { return Counter{}; });
    // EXPECT_DEATH runs the statement in a child process, so the test itself goes on. It passes
    // only if that child dies and its error output matches the text. The inner update reaches the
    // same counter through `cx` while the outer callback still holds it.
    EXPECT_DEATH(
        counter.update(t.app(),
                       [&](Counter&, Context<Counter>& cx) { counter.update(cx, [](Counter&, Context<Counter>&) {}); }),
        "is updated while it is being updated");
}

}  // namespace
