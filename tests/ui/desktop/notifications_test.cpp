// Notifications against a real D-Bus: a private session bus (dbus-daemon) and
// a stand-in notification server owning org.freedesktop.Notifications.

#include "ui/desktop/notifications.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <algorithm>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "support/log_capture.h"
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

// A bus of its own with a server that announces `capabilities` (none: it
// answers GetCapabilities with an error), and a client on it.
struct Desk {
    explicit Desk(std::optional<std::vector<std::string>> capabilities) {
        if (bus.address().empty()) return;
        server = std::make_unique<testing::NotificationServer>(std::move(capabilities));
        gio = std::make_shared<GioThread>();
        notes = std::make_unique<Notifications>(gio, ui, "Sender");
    }
    ~Desk() {
        notes.reset();
        gio.reset();
        server.reset();
    }
    bool wait_for_calls(std::size_t n) {
        for (int i = 0; i < 100 && server->calls().size() < n; ++i) {
            pollfd p{ui->wake_fd(), POLLIN, 0};
            poll(&p, 1, 50);
            ui->run_ready();
        }
        return server->calls().size() == n;
    }

    testing::PrivateBus bus;
    std::unique_ptr<testing::NotificationServer> server;
    std::shared_ptr<LoopDispatcher> ui = std::make_shared<LoopDispatcher>();
    std::shared_ptr<GioThread> gio;
    std::unique_ptr<Notifications> notes;
};

// A body is program text. A server that reads bodies as markup gets it
// escaped, so a link or an image in it shows as text; one that reads plain
// text gets it as written; one that does not say is taken to read markup.
// The server is asked once, and what comes meanwhile waits, in order.
TEST(NotificationMarkup, BodiesAreEscapedWhereTheServerReadsMarkup) {
    const std::string body = R"(<a href="file:///usr/bin/xterm">click</a> & <img src="x"/>)";
    const std::string escaped = R"(&lt;a href="file:///usr/bin/xterm"&gt;click&lt;/a&gt; &amp; &lt;img src="x"/&gt;)";
    struct Case {
        const char* name;
        std::optional<std::vector<std::string>> capabilities;
        bool escapes;
        const char* warning;
    };
    const Case cases[] = {
        {"markup", std::vector<std::string>{"actions", "body", "body-hyperlinks", "body-markup"}, true, nullptr},
        {"plain", std::vector<std::string>{"actions", "body", "body-hyperlinks"}, false, nullptr},
        {"silent", std::nullopt, true,
         "notifications: the server did not tell its capabilities (no such method); bodies go escaped"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test_support::LogCapture log("warn");
        Desk desk(c.capabilities);
        if (!desk.server) GTEST_SKIP() << "dbus-daemon is not available";
        ASSERT_TRUE(desk.server->owned()) << desk.server->bus_error();
        desk.notes->show({.id = "a", .title = "<b>title</b>", .body = body});
        desk.notes->show({.id = "b", .title = "t", .body = "a < b"});
        desk.notes->close("a");
        ASSERT_TRUE(desk.wait_for_calls(3)) << fmt::format("{}", desk.server->calls());
        // The title is plain text for every server.
        EXPECT_EQ(
            desk.server->calls(),
            (std::vector<std::string>{
                "notify <b>title</b>|" + (c.escapes ? escaped : body) + " replaces 0 -> 10",
                c.escapes ? "notify t|a &lt; b replaces 0 -> 11" : "notify t|a < b replaces 0 -> 11", "close 10"}));
        EXPECT_EQ(desk.server->capability_asks(), 1);
        if (c.warning) {
            EXPECT_TRUE(log.has(ui::log::Level::Warn, c.warning));
        }
    }
}

}  // namespace
}  // namespace ui::desktop
