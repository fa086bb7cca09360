// Session notices as the desktop sees them: the program's services wired to a
// private session bus, where a small notification server records what is
// shown, replaced and closed, and presses notifications as a desktop would.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "core/app/desktop.h"
#include "src/main/desktop.h"
#include "src/term/view/view.h"
#include "ui/desktop/notification_server.h"

namespace nuvoterminal::testing {
namespace {

using namespace std::chrono_literals;

class NoticesOnTheBus : public ::testing::Test {
protected:
    NoticesOnTheBus() : d(std::string(R"({"shell": "/bin/sh"})")) {}

    void SetUp() override {
        if (bus.address().empty()) GTEST_SKIP() << "dbus-daemon is not available";
        server = std::make_unique<ui::desktop::testing::NotificationServer>(capabilities);
        ASSERT_TRUE(server->owned()) << server->bus_error();
        gio = std::make_shared<ui::desktop::GioThread>();
        d.options.start.services = main::desktop_services(gio, d.test_app().platform().dispatcher());
        ASSERT_TRUE(main::launch(d.app(), d.platform(), d.options));
        window = d.main_window();
        // A program that writes back what the test feeds it, so the test speaks through its output.
        feed = std::make_unique<Feed>(d.home() / "feed");
        view = d.add_session("/bin/sh", {"-c", "echo ready; exec cat " + feed->path().string()});
        ASSERT_TRUE(d.run_until([&] { return d.screen(view).find("ready") != std::string::npos; }));
        pid = view.read(d.app()).pid();
        hide();
    }
    void hide() {
        view.update(d.app(), [](term::TerminalView& v, ui::Context<term::TerminalView>& c) { v.set_shown(false, c); });
    }
    void say(std::string_view bytes) { feed->write(bytes); }
    bool server_saw(const std::string& call) {
        return d.run_until([&] {
            auto calls = server->calls();
            return std::find(calls.begin(), calls.end(), call) != calls.end();
        });
    }
    std::size_t shown_place() { return d.workspace(*window).read(d.app()).shown(); }

    std::vector<std::string> capabilities{"actions", "body"};
    ui::desktop::testing::PrivateBus bus;
    std::unique_ptr<ui::desktop::testing::NotificationServer> server;
    std::shared_ptr<ui::desktop::GioThread> gio;
    Desktop d;
    std::unique_ptr<Feed> feed;
    std::shared_ptr<ui::Window> window;
    ui::Entity<term::TerminalView> view;
    uint32_t pid = 0;
};

TEST_F(NoticesOnTheBus, PostedPressedReplacedAndExpired) {
    // Posted: the program asks for a notice.
    say("\x1b]9;build finished\x07");
    ASSERT_TRUE(server_saw("notify NUVOTerminal|build finished replaces 0 -> 10"))
        << fmt::format("{}", server->calls());

    // Pressed: the desktop's press brings the session to the front.
    ASSERT_NE(shown_place(), 1u);
    server->press(10);
    ASSERT_TRUE(d.run_until([&] { return shown_place() == 1u; }));

    // Replaced: the status notices of one session share one notification.
    hide();
    d.test_app().advance_clock(3s);
    say("\x1b]7501;state=done:app=agent\x07");
    ASSERT_TRUE(server_saw("notify NUVOTerminal|Done: agent replaces 0 -> 11")) << fmt::format("{}", server->calls());
    d.test_app().advance_clock(3s);
    say("\x1b]7501;state=error:app=agent\x07");
    ASSERT_TRUE(server_saw("notify NUVOTerminal|Error: agent replaces 11 -> 11")) << fmt::format("{}", server->calls());

    // Expired: a notice with an expiry time is closed when it runs out.
    d.test_app().advance_clock(3s);
    say("\x1b]99;i=t:w=1000;short-lived\x1b\\");
    ASSERT_TRUE(server_saw("notify NUVOTerminal|short-lived replaces 0 -> 12")) << fmt::format("{}", server->calls());
    d.test_app().advance_clock(1s);
    ASSERT_TRUE(server_saw("close 12")) << fmt::format("{}", server->calls());
}

class NoticesOnAMarkupDesktop : public NoticesOnTheBus {
protected:
    NoticesOnAMarkupDesktop() { capabilities = {"actions", "body", "body-hyperlinks", "body-markup"}; }
};

// Whatever the program asks for in its notices shows as the text it wrote:
// a link in it is no link on a desktop that reads markup.
TEST_F(NoticesOnAMarkupDesktop, AProgramsMarkupShowsAsText) {
    say("\x1b]9;<a href=\"file:///usr/bin/xterm\">click</a>\x07");
    ASSERT_TRUE(
        server_saw("notify NUVOTerminal|&lt;a href=\"file:///usr/bin/xterm\"&gt;click&lt;/a&gt; replaces 0 -> 10"))
        << fmt::format("{}", server->calls());
    d.test_app().advance_clock(3s);
    say("\x1b]777;notify;t;<img src=\"file:///etc/passwd\"/> & more\x07");
    ASSERT_TRUE(
        server_saw("notify NUVOTerminal|t\n&lt;img src=\"file:///etc/passwd\"/&gt; &amp; more replaces 0 -> 11"))
        << fmt::format("{}", server->calls());
    d.test_app().advance_clock(3s);
    say("\x1b]99;;<b>bold</b>\x1b\\");
    ASSERT_TRUE(server_saw("notify NUVOTerminal|&lt;b&gt;bold&lt;/b&gt; replaces 0 -> 12"))
        << fmt::format("{}", server->calls());
    EXPECT_EQ(server->capability_asks(), 1);
}

}  // namespace
}  // namespace nuvoterminal::testing
