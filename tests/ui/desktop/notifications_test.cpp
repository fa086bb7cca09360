// Notifications against a real D-Bus: a private session bus (dbus-daemon) and
// a stand-in notification server owning org.freedesktop.Notifications.

#include "ui/desktop/notifications.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <algorithm>

#include "ui/base/loop_dispatcher.h"
#include "ui/desktop/notification_server.h"

namespace ui::desktop {
namespace {

class NotificationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (bus_.address().empty()) GTEST_SKIP() << "dbus-daemon is not available";
        server_ = std::make_unique<testing::NotificationServer>();
        ASSERT_TRUE(server_->owned()) << server_->bus_error();
        client_gio_ = std::make_shared<GioThread>();
        notes_ = std::make_unique<Notifications>(client_gio_, ui_, "Sender");
    }

    void TearDown() override {
        notes_.reset();
        client_gio_.reset();
        server_.reset();
    }

    // Runs UI-thread jobs until `done` holds; bounded so a broken bus fails, not hangs.
    template <class F>
    bool wait_for(F done) {
        for (int i = 0; i < 100 && !done(); ++i) {
            pollfd p{ui_->wake_fd(), POLLIN, 0};
            poll(&p, 1, 50);
            ui_->run_ready();
        }
        return done();
    }
    size_t call_count() { return server_->calls().size(); }
    std::vector<std::string> calls() { return server_->calls(); }

    testing::PrivateBus bus_;
    std::unique_ptr<testing::NotificationServer> server_;
    std::shared_ptr<LoopDispatcher> ui_ = std::make_shared<LoopDispatcher>();
    std::shared_ptr<GioThread> client_gio_;
    std::unique_ptr<Notifications> notes_;
};

TEST_F(NotificationsTest, ShowReplaceCloseAndPress) {
    std::vector<std::string> pressed;
    notes_->on_pressed([&](const std::string& id) { pressed.push_back(id); });

    notes_->show({.id = "update", .title = "first"});
    notes_->show({.id = "update", .title = "second"});  // waits for the first's id, then replaces it
    notes_->show({.id = "bell", .title = "bell"});
    ASSERT_TRUE(wait_for([&] { return call_count() == 3; }));
    auto c = calls();
    EXPECT_EQ(c[0], "notify first| replaces 0 -> 10");
    EXPECT_NE(std::ranges::find(c, "notify second| replaces 10 -> 10"), c.end());
    EXPECT_NE(std::ranges::find(c, "notify bell| replaces 0 -> 11"), c.end());
    EXPECT_EQ(server_->senders(), (std::vector<std::string>(3, "Sender")));

    server_->press_from_elsewhere(10);  // another peer on the bus cannot press ours
    server_->press(10);
    server_->press(99);  // not ours
    server_->press(11);
    ASSERT_TRUE(wait_for([&] { return pressed.size() >= 2; }));
    EXPECT_EQ(pressed, (std::vector<std::string>{"update", "bell"}));

    notes_->close("bell");
    notes_->close("never-shown");
    ASSERT_TRUE(wait_for([&] { return call_count() == 4; }));
    EXPECT_EQ(calls().back(), "close 11");
}

}  // namespace
}  // namespace ui::desktop
