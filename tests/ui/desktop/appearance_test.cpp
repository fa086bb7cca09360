// The light or dark preference against a real D-Bus: a private session bus
// (dbus-daemon) and a stand-in settings portal owning
// org.freedesktop.portal.Desktop.

#include "ui/desktop/appearance.h"

#include <gtest/gtest.h>

#include <gio/gio.h>
#include <poll.h>

#include <atomic>
#include <chrono>
#include <vector>

#include "private_bus.h"
#include "support/dbus_peer.h"
#include "ui/base/loop_dispatcher.h"

namespace ui::desktop {
namespace {

constexpr const char* kPortalIntrospection = R"(
<node><interface name="org.freedesktop.portal.Settings">
  <method name="Read">
    <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/>
  </method>
  <signal name="SettingChanged"><arg type="s"/><arg type="s"/><arg type="v"/></signal>
</interface></node>)";

// A settings portal holding one color-scheme value. Read answers it the way
// the portal does (a variant in a variant); with `answers` false it never
// answers, as a portal stuck while it starts.
class Portal {
public:
    Portal(uint32_t scheme, bool answers = true)
        : scheme_(scheme),
          answers_(answers),
          peer_(kPortalIntrospection, "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Desktop",
                &Portal::method, this) {}
    ~Portal() {
        // An unanswered call is answered with an error, so GIO frees it.
        peer_.gio().invoke([this] {
            for (GDBusMethodInvocation* inv : held_)
                g_dbus_method_invocation_return_dbus_error(inv, "org.example.Gone", "gone");
        });
    }
    bool owned() const { return peer_.owned(); }
    int reads() const { return reads_; }

    // Sends SettingChanged(namespace, key, value) as the portal does on a change.
    void change(const char* ns, const char* key, GVariant* value) {
        GVariant* params = g_variant_ref_sink(g_variant_new("(ssv)", ns, key, value));
        peer_.gio().invoke([this, params] {
            g_dbus_connection_emit_signal(peer_.bus(), nullptr, "/org/freedesktop/portal/desktop",
                                          "org.freedesktop.portal.Settings", "SettingChanged", params, nullptr);
            g_variant_unref(params);
        });
    }

private:
    static void method(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* params,
                       GDBusMethodInvocation* invocation, gpointer p) {
        auto* self = static_cast<Portal*>(p);
        ++self->reads_;
        const gchar* ns = nullptr;
        const gchar* key = nullptr;
        g_variant_get(params, "(&s&s)", &ns, &key);
        if (!self->answers_) {
            self->held_.push_back(invocation);
        } else if (std::string_view(ns) != "org.freedesktop.appearance" || std::string_view(key) != "color-scheme") {
            g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.portal.Error.NotFound", "no");
        } else {
            g_dbus_method_invocation_return_value(
                invocation, g_variant_new("(v)", g_variant_new_variant(g_variant_new_uint32(self->scheme_))));
        }
    }

    uint32_t scheme_;
    bool answers_;
    std::atomic<int> reads_{0};
    std::vector<GDBusMethodInvocation*> held_;  // GLib thread only
    test_support::DbusPeer peer_;
};

// A watcher on the current session bus and the answers it gave, in order.
struct Watch {
    std::shared_ptr<LoopDispatcher> ui = std::make_shared<LoopDispatcher>();
    std::vector<WindowAppearance> seen;
    std::unique_ptr<AppearanceWatcher> watcher =
        std::make_unique<AppearanceWatcher>(ui, [this](WindowAppearance a) { seen.push_back(a); });

    // Runs UI-thread jobs until `n` answers came; bounded so a broken bus fails, not hangs.
    bool wait_for(std::size_t n) {
        for (int i = 0; i < 100 && seen.size() < n; ++i) {
            pollfd p{ui->wake_fd(), POLLIN, 0};
            poll(&p, 1, 50);
            ui->run_ready();
        }
        return seen.size() == n;
    }
    // Gives the watcher a moment to report what it should not.
    void settle() {
        for (int i = 0; i < 4; ++i) {
            pollfd p{ui->wake_fd(), POLLIN, 0};
            poll(&p, 1, 50);
            ui->run_ready();
        }
    }
};

using enum WindowAppearance;

TEST(AppearanceWatcher, ReadsThePreferenceAndFollowsItsChanges) {
    testing::PrivateBus bus;
    if (bus.address().empty()) GTEST_SKIP() << "dbus-daemon is not available";
    Portal portal(1);
    ASSERT_TRUE(portal.owned());
    Watch w;
    ASSERT_TRUE(w.wait_for(1));
    EXPECT_EQ(w.seen[0], Dark);

    portal.change("org.freedesktop.appearance", "color-scheme", g_variant_new_uint32(2));
    ASSERT_TRUE(w.wait_for(2));
    EXPECT_EQ(w.seen[1], Light);
    // Other settings, and a value of another type, change nothing.
    portal.change("org.freedesktop.appearance", "accent-color", g_variant_new_uint32(1));
    portal.change("org.gnome.desktop.interface", "color-scheme", g_variant_new_uint32(1));
    portal.change("org.freedesktop.appearance", "color-scheme", g_variant_new_string("dark"));
    // A value wrapped once more, as Read answers it, is still read.
    portal.change("org.freedesktop.appearance", "color-scheme", g_variant_new_variant(g_variant_new_uint32(1)));
    ASSERT_TRUE(w.wait_for(3));
    EXPECT_EQ(w.seen[2], Dark);
    w.settle();
    EXPECT_EQ(w.seen.size(), 3u);
    EXPECT_EQ(portal.reads(), 1);
}

// Without an answer to be had the preference is light, reported once.
TEST(AppearanceWatcher, LightWithoutAPortalOrABus) {
    {
        testing::PrivateBus bus;  // a bus on which nobody owns the portal's name
        if (bus.address().empty()) GTEST_SKIP() << "dbus-daemon is not available";
        Watch w;
        ASSERT_TRUE(w.wait_for(1));
        EXPECT_EQ(w.seen[0], Light);
        w.settle();
        EXPECT_EQ(w.seen.size(), 1u);
    }
    Watch w;  // the test's address leads nowhere
    ASSERT_TRUE(w.wait_for(1));
    EXPECT_EQ(w.seen[0], Light);
}

// A portal that does not answer holds nobody up: the watcher ends at once.
TEST(AppearanceWatcher, EndsWhileThePortalKeepsItWaiting) {
    testing::PrivateBus bus;
    if (bus.address().empty()) GTEST_SKIP() << "dbus-daemon is not available";
    Portal portal(1, /*answers=*/false);
    ASSERT_TRUE(portal.owned());
    Watch w;
    for (int i = 0; i < 100 && portal.reads() == 0; ++i) w.settle();
    ASSERT_EQ(portal.reads(), 1);
    const auto start = std::chrono::steady_clock::now();
    w.watcher.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    w.settle();
    EXPECT_TRUE(w.seen.empty());
}

}  // namespace
}  // namespace ui::desktop
