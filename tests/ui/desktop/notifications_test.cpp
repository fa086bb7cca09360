// Notifications against a real D-Bus: a private session bus (dbus-daemon) and
// a stand-in notification server owning org.freedesktop.Notifications.

#include "ui/desktop/notifications.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <gio/gio.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>

#include <fmt/format.h>

#include "common/unique_fd.h"
#include "ui/app/loop_dispatcher.h"

extern char** environ;

namespace ui::desktop {
namespace {

// A dbus-daemon of our own, ended by its process id when the test ends.
class PrivateBus {
public:
    PrivateBus() {
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0) return;
        common::UniqueFd from_bus(out[0]);
        common::UniqueFd to_bus(out[1]);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<std::string> args{"dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&pid_, "dbus-daemon", &actions, nullptr, argv.data(), environ) != 0) pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
        to_bus.reset();
        std::string line;
        char c;
        pollfd p{out[0], POLLIN, 0};
        while (pid_ && poll(&p, 1, 5000) == 1 && read(out[0], &c, 1) == 1 && c != '\n') line += c;
        address_ = line;
    }
    ~PrivateBus() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& address() const { return address_; }

private:
    pid_t pid_ = 0;
    std::string address_;
};

constexpr const char* kIntrospection = R"(
<node><interface name="org.freedesktop.Notifications">
  <method name="Notify">
    <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
    <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
    <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
  </method>
  <method name="CloseNotification"><arg type="u" direction="in"/></method>
  <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
  <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
</interface></node>)";

// The stand-in server: numbers notifications from 10, keeps the id when asked
// to replace, and records every call as text.
struct Server {
    std::mutex mutex;
    std::vector<std::string> calls;
    uint32_t next_id = 10;
    GDBusConnection* bus = nullptr;
    bool owned = false;

    static void method(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name, GVariant* params,
                       GDBusMethodInvocation* invocation, gpointer p) {
        auto* s = static_cast<Server*>(p);
        std::lock_guard lock(s->mutex);
        if (std::string_view(name) == "Notify") {
            const gchar *app, *icon, *title, *body;
            guint32 replaces;
            g_variant_get_child(params, 0, "&s", &app);
            g_variant_get_child(params, 1, "u", &replaces);
            g_variant_get_child(params, 2, "&s", &icon);
            g_variant_get_child(params, 3, "&s", &title);
            g_variant_get_child(params, 4, "&s", &body);
            uint32_t id = replaces ? replaces : s->next_id++;
            s->calls.push_back(fmt::format("notify {} replaces {} -> {}", title, replaces, id));
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", id));
        } else {
            guint32 id;
            g_variant_get(params, "(u)", &id);
            s->calls.push_back(fmt::format("close {}", id));
            g_dbus_method_invocation_return_value(invocation, nullptr);
        }
    }
};

class NotificationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (bus_.address().empty()) GTEST_SKIP() << "dbus-daemon is not available";
        setenv("DBUS_SESSION_BUS_ADDRESS", bus_.address().c_str(), 1);
        server_gio_ = std::make_shared<GioThread>();
        std::mutex m;
        std::condition_variable cv;
        bool ready = false;
        server_gio_->invoke([&] {
            GDBusConnection* bus = server_gio_->session_bus();
            server_.bus = bus;
            if (bus) {
                GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
                static const GDBusInterfaceVTable vtable{&Server::method, nullptr, nullptr, {}};
                g_dbus_connection_register_object(bus, "/org/freedesktop/Notifications", info->interfaces[0], &vtable,
                                                  &server_, nullptr, nullptr);
                g_dbus_node_info_unref(info);
                GVariant* r = g_dbus_connection_call_sync(
                    bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
                    g_variant_new("(su)", "org.freedesktop.Notifications", 4u), G_VARIANT_TYPE("(u)"),
                    G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
                if (r) {
                    guint32 result = 0;
                    g_variant_get(r, "(u)", &result);
                    server_.owned = result == 1;
                    g_variant_unref(r);
                }
            }
            std::lock_guard lock(m);
            ready = true;
            cv.notify_one();
        });
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return ready; });
        ASSERT_TRUE(server_.owned) << server_gio_->bus_error();
        client_gio_ = std::make_shared<GioThread>();
        notes_ = std::make_unique<Notifications>(client_gio_, ui_);
    }

    void TearDown() override {
        notes_.reset();
        client_gio_.reset();
        server_gio_.reset();
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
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
    size_t call_count() {
        std::lock_guard lock(server_.mutex);
        return server_.calls.size();
    }
    std::vector<std::string> calls() {
        std::lock_guard lock(server_.mutex);
        return server_.calls;
    }
    void emit_action(uint32_t id) {
        server_gio_->invoke([this, id] {
            g_dbus_connection_emit_signal(server_.bus, nullptr, "/org/freedesktop/Notifications",
                                          "org.freedesktop.Notifications", "ActionInvoked",
                                          g_variant_new("(us)", id, "default"), nullptr);
        });
    }

    PrivateBus bus_;
    Server server_;
    std::shared_ptr<LoopDispatcher> ui_ = std::make_shared<LoopDispatcher>();
    std::shared_ptr<GioThread> server_gio_;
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
    EXPECT_EQ(c[0], "notify first replaces 0 -> 10");
    EXPECT_NE(std::ranges::find(c, "notify second replaces 10 -> 10"), c.end());
    EXPECT_NE(std::ranges::find(c, "notify bell replaces 0 -> 11"), c.end());

    emit_action(10);
    emit_action(99);  // not ours
    ASSERT_TRUE(wait_for([&] { return !pressed.empty(); }));
    EXPECT_EQ(pressed, std::vector<std::string>{"update"});

    notes_->close("bell");
    notes_->close("never-shown");
    ASSERT_TRUE(wait_for([&] { return call_count() == 4; }));
    EXPECT_EQ(calls().back(), "close 11");
}

}  // namespace
}  // namespace ui::desktop
