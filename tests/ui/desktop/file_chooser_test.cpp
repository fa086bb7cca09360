// The open panel against a private session bus: the portal's FileChooser
// played by a stand-in, and without a portal the fallback programs, played by
// a script that records its arguments.

#include "ui/desktop/file_chooser.h"

#include <gtest/gtest.h>

#include <gio/gio.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "private_bus.h"
#include "support/dbus_peer.h"
#include "support/temp_dir.h"

namespace ui::desktop {
namespace {

using Paths = std::optional<std::vector<std::string>>;

// Each URI is percent-decoded byte by byte, so %20 becomes a space and %C3%A9 the two UTF-8 bytes
// of é. The https entry has no local path and is dropped, while the file entries keep their order.
TEST(FileChooser, KeepsLocalPathsOfTheAnswer) {
    EXPECT_EQ(paths_from_uris({"file:///tmp/a%20b.txt", "https://x/y", "file:///home/ada/%C3%A9"}),
              (std::vector<std::string>{"/tmp/a b.txt", "/home/ada/é"}));
}

TEST(FileChooser, FallbackArguments) {
    OpenPanelOptions file;
    OpenPanelOptions folder{.files = false, .directories = true};
    OpenPanelOptions several{.multiple = true};
    EXPECT_EQ(fallback_arguments("zenity", file),
              (std::vector<std::string>{"--file-selection", "--title=Choose a file"}));
    EXPECT_EQ(fallback_arguments("zenity", folder),
              (std::vector<std::string>{"--file-selection", "--title=Choose a folder", "--directory"}));
    // The separator is a real newline byte inside the argument, so several chosen paths come back
    // one per line; for kdialog --separate-output asks for the same.
    EXPECT_EQ(fallback_arguments("zenity", several),
              (std::vector<std::string>{"--file-selection", "--title=Choose a file", "--multiple", "--separator=\n"}));
    EXPECT_EQ(fallback_arguments("kdialog", folder),
              (std::vector<std::string>{"--title", "Choose a folder", "--getexistingdirectory"}));
    EXPECT_EQ(
        fallback_arguments("kdialog", several),
        (std::vector<std::string>{"--title", "Choose a file", "--getopenfilename", "--multiple", "--separate-output"}));
}

TEST(FileChooser, FallbackAnswers) {
    struct Case {
        const char* name;
        int status;
        std::string out;
        // Two optionals are nested here: an empty outer one expects an error, while Paths() is a
        // present outer value with an empty inner one and expects a cancel.
        std::optional<Paths> want;  // none: an error
    };
    // The exit status decides before the output does: 0 gives the printed lines as paths, even
    // when that is an empty list, and 1 is a cancel. 255 and -1 are errors.
    const Case cases[] = {
        {"one path", 0, "/home/a/b c.txt\n", Paths(std::vector<std::string>{"/home/a/b c.txt"})},
        {"two paths", 0, "/a\n/b\n", Paths(std::vector<std::string>{"/a", "/b"})},
        {"nothing printed", 0, "", Paths(std::vector<std::string>{})},
        {"cancelled", 1, "", Paths()},
        {"failed", 255, "", std::nullopt},
        {"killed", -1, "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenPanelAnswer a = fallback_answer("zenity", c.status, c.out);
        // This must be fatal, since the comparison below dereferences both sides once the answer
        // has a value.
        ASSERT_EQ(a.has_value(), c.want.has_value());
        if (a) {
            EXPECT_EQ(*a, *c.want);
        }
    }
    EXPECT_EQ(fallback_answer("kdialog", 255, "").error().error.alternate(),
              "file chooser: kdialog ended with status 255");
}

// The declared arguments, two strings and a dictionary, must agree with the format string that
// method() unpacks them with.
constexpr const char* kPortalXml = R"(
<node><interface name="org.freedesktop.portal.FileChooser">
  <method name="OpenFile">
    <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="a{sv}" direction="in"/>
    <arg type="o" direction="out"/>
  </method>
</interface></node>)";

// The stand-in portal answers every request with `response` and `uris`, and
// records the title and options it was asked with.
struct ChooserPortal {
    GDBusConnection* bus = nullptr;
    // Set by the test before each request: 0 goes with chosen files, 1 with a cancel, and 2 is
    // expected to reach the caller as an error.
    uint32_t response = 0;
    std::vector<std::string> uris;
    std::mutex mutex;
    std::vector<std::string> asked;

    static void method(GDBusConnection* bus, const gchar* sender, const gchar*, const gchar*, const gchar*,
                       GVariant* params, GDBusMethodInvocation* invocation, gpointer p) {
        auto* self = static_cast<ChooserPortal*>(p);
        const gchar* title = nullptr;
        GVariant* options = nullptr;
        // The first string is skipped by the null pointer. "&s" borrows the title from params, but
        // "@a{sv}" hands over a reference to the options, which the last line of this method gives
        // back.
        g_variant_get(params, "(&s&s@a{sv})", nullptr, &title, &options);
        // A lookup leaves its variable untouched when the key is absent, so these initial values
        // are the defaults.
        const gchar* token = "";
        gboolean directory = FALSE;
        const gchar* accept = "";
        g_variant_lookup(options, "handle_token", "&s", &token);
        g_variant_lookup(options, "directory", "b", &directory);
        g_variant_lookup(options, "accept_label", "&s", &accept);
        {
            std::lock_guard lock(self->mutex);
            self->asked.push_back(std::string(title) + (directory ? " directory " : " file ") + accept);
        }
        // The request path is built from the caller's unique bus name without its colon and with
        // dots made underscores: ":1.42" with token "t" gives ".../request/1_42/t". The Response
        // signal must carry the same path the reply returns.
        std::string name = sender + 1;
        for (auto& c : name)
            if (c == '.') c = '_';
        const std::string path = std::string("/org/freedesktop/portal/desktop/request/") + name + "/" + token;
        // The reply with the request path is sent before the signal on the same connection, so the
        // caller receives them in that order.
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", path.c_str()));
        GVariantBuilder results;
        g_variant_builder_init(&results, G_VARIANT_TYPE("a{sv}"));
        // With no URIs the key is left out altogether, as for a cancel, rather than sent as an
        // empty list.
        if (!self->uris.empty()) {
            GVariantBuilder list;
            g_variant_builder_init(&list, G_VARIANT_TYPE("as"));
            for (const auto& u : self->uris) g_variant_builder_add(&list, "s", u.c_str());
            g_variant_builder_add(&results, "{sv}", "uris", g_variant_builder_end(&list));
        }
        // The signal goes to the caller alone. g_variant_new consumes the results builder, so it
        // needs no clearing afterwards.
        g_dbus_connection_emit_signal(bus, sender, path.c_str(), "org.freedesktop.portal.Request", "Response",
                                      g_variant_new("(ua{sv})", self->response, &results), nullptr);
        g_variant_unref(options);
    }
};

class OpenPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (bus_.address().empty()) GTEST_SKIP() << "dbus-daemon is not available";
        ASSERT_FALSE(folder_.empty());
        client_gio_ = std::make_shared<GioThread>();
    }
    // The client's thread is let go before the portal peer, and both before bus_ is destroyed with
    // the fixture. Clearing the variables returns the next test's script to an empty answer and
    // status 0.
    void TearDown() override {
        client_gio_.reset();
        portal_peer_.reset();
        unsetenv("FAKE_ANSWER");
        unsetenv("FAKE_STATUS");
    }

    // A stand-in `program` in the test's folder: records its arguments one per
    // line, prints $FAKE_ANSWER and exits with $FAKE_STATUS.
    void fake_program(const std::string& program) {
        const auto path = folder_ / program;
        // The temporary stream closes at the end of this statement, so the script is completely
        // written before anything starts it.
        std::ofstream(path) << "#!/bin/sh\n"
                               "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args\"\n"
                               "printf '%s' \"$FAKE_ANSWER\"\n"
                               "exit \"${FAKE_STATUS:-0}\"\n";
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    }
    // A program that was never started has no record, and the unreadable file then yields an empty
    // string.
    std::string recorded_arguments(const std::string& program) {
        std::ifstream in(folder_ / (program + ".args"));
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    void start_portal() {
        portal_peer_ = std::make_unique<test_support::DbusPeer>(kPortalXml, "/org/freedesktop/portal/desktop",
                                                                "org.freedesktop.portal.Desktop",
                                                                &ChooserPortal::method, &portal_);
        portal_.bus = portal_peer_->bus();
        // A fatal failure here leaves only start_portal(), not the test that called it.
        ASSERT_TRUE(portal_peer_->owned());
    }

    // The answer, waited for with a generous bound so a broken bus fails, not hangs.
    std::optional<OpenPanelAnswer> ask(OpenPanelOptions options) {
        DesktopOpenPanel panel(client_gio_, folder_.string());
        Receiver<OpenPanelAnswer> rx = panel.prompt_for_paths(std::move(options));
        for (int i = 0; i < 1000; ++i) {
            if (auto a = rx.try_recv()) return a;
            if (rx.is_closed()) return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ADD_FAILURE() << "no answer within 10 s";
        return std::nullopt;
    }

    // Members are destroyed in reverse order, so the bus outlives its users, portal_ outlives the
    // peer that holds a pointer to it, and folder_ refers to a temp_ that already exists.
    testing::PrivateBus bus_;
    ChooserPortal portal_;
    test_support::TempDir temp_{"nuvo-open-panel"};
    const std::filesystem::path& folder_ = temp_.path();
    std::shared_ptr<GioThread> client_gio_;
    std::unique_ptr<test_support::DbusPeer> portal_peer_;
};

TEST_F(OpenPanelTest, ThePortalsAnswers) {
    start_portal();
    struct Case {
        const char* name;
        uint32_t response;
        std::vector<std::string> uris;
        std::optional<Paths> want;  // none: an error
    };
    const Case cases[] = {
        {"chosen", 0, {"file:///srv/a%20b"}, Paths(std::vector<std::string>{"/srv/a b"})},
        {"cancelled", 1, {}, Paths()},
        {"ended another way", 2, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        portal_.response = c.response;
        portal_.uris = c.uris;
        auto answer = ask(OpenPanelOptions{.files = false, .directories = true});
        ASSERT_TRUE(answer);
        ASSERT_EQ(answer->has_value(), c.want.has_value());
        if (*answer) {
            EXPECT_EQ(**answer, *c.want);
        }
    }
    // The portal's callback appends to this list under the same mutex.
    std::lock_guard lock(portal_.mutex);
    EXPECT_EQ(portal_.asked.front(), "Choose a folder directory Choose");
}

TEST_F(OpenPanelTest, WithoutAPortalZenityIsStartedFromAnArgumentList) {
    fake_program("zenity");
    fake_program("kdialog");
    // Quotes and $(x) in a printed path must come back unchanged; only the line's newline is
    // removed.
    setenv("FAKE_ANSWER", "/home/a/it's \"quoted\" $(x).txt\n", 1);
    auto answer = ask(OpenPanelOptions{.title = "Pick; rm -rf ~"});
    ASSERT_TRUE(answer && *answer && **answer);
    EXPECT_EQ(***answer, std::vector<std::string>{"/home/a/it's \"quoted\" $(x).txt"});
    // zenity comes first, and a title with shell characters is one argument.
    EXPECT_EQ(recorded_arguments("zenity"), "--file-selection\n--title=Pick; rm -rf ~\n");
    // kdialog is present in the folder too, so an empty record shows that it was not started.
    EXPECT_EQ(recorded_arguments("kdialog"), "");
}

TEST_F(OpenPanelTest, KdialogWhenZenityIsMissingAndItsCancel) {
    fake_program("kdialog");
    setenv("FAKE_STATUS", "1", 1);
    auto answer = ask(OpenPanelOptions{.files = false, .directories = true});
    ASSERT_TRUE(answer && *answer);
    EXPECT_FALSE(**answer);  // cancelled
    EXPECT_EQ(recorded_arguments("kdialog"), "--title\nChoose a folder\n--getexistingdirectory\n");
}

TEST_F(OpenPanelTest, NeitherProgramIsAnError) {
    // No portal was started and the folder is empty, so there is nothing to ask.
    auto answer = ask(OpenPanelOptions{});
    ASSERT_TRUE(answer);
    ASSERT_FALSE(*answer);
    EXPECT_NE(answer->error().error.alternate().find("neither zenity nor kdialog is installed"), std::string::npos);
    EXPECT_EQ(answer->error().kind, OpenPanelError::Kind::Unavailable);
}

TEST_F(OpenPanelTest, AFallbackThatPrintsTooMuchIsStopped) {
    const auto path = folder_ / "zenity";
    std::ofstream(path) << "#!/bin/sh\nexec yes /a/path\n";
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    auto answer = ask(OpenPanelOptions{});
    ASSERT_TRUE(answer);
    ASSERT_FALSE(*answer);
    EXPECT_EQ(answer->error().error.alternate(), "file chooser: zenity printed more than 65536 bytes");
    EXPECT_EQ(answer->error().kind, OpenPanelError::Kind::Failed);
}

}  // namespace
}  // namespace ui::desktop
