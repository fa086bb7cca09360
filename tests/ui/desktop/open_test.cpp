// The desktop's opener on files a program's output can name: whatever the
// file's name says, one that the desktop would run is never handed to it.

#include "ui/desktop/open.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "support/log_capture.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "ui/base/loop_dispatcher.h"

namespace ui::desktop {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class Opener : public ::testing::Test {
protected:
    // The result the opener reports, or none when it never does.
    template <class Start>
    std::optional<Result<void>> result(Start start) {
        std::optional<Result<void>> got;
        start([&](Result<void> r) { got = std::move(r); });
        for (int i = 0; i < 100 && !got; ++i) {
            pollfd p{ui_->wake_fd(), POLLIN, 0};
            poll(&p, 1, 50);
            ui_->run_ready();
        }
        return got;
    }
    std::optional<Result<void>> open(const fs::path& path) {
        return result([&](OpenDone done) { open_path(*gio_, ui_, path.string(), std::move(done)); });
    }

    std::shared_ptr<LoopDispatcher> ui_ = std::make_shared<LoopDispatcher>();
    std::shared_ptr<GioThread> gio_ = std::make_shared<GioThread>();
};

TEST_F(Opener, FilesThatWouldRunAreNotOpened) {
    test_support::LogCapture log("ui=info");
    test_support::TempDir dir("nuvo-open");
    const auto write = [&](const char* name, std::string_view bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return dir / name;
    };
    const fs::path script = write("tool.txt", "#!/bin/sh\necho hi\n");
    fs::permissions(script, fs::perms::owner_exec, fs::perm_options::add);
    // A program's bytes under a name without an extension: its kind comes from its content.
    const std::string elf(
        "\x7f"
        "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x02\0\x3e\0",
        20);
    const std::string jnlp =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<jnlp spec=\"1.0+\" codebase=\"https://example.org/app\">\n"
        "  <resources><jar href=\"app.jar\"/></resources>\n"
        "  <application-desc main-class=\"App\"/>\n"
        "</jnlp>\n";
    const std::string torrent =
        "d8:announce32:https://tracker.example/announce4:infod6:lengthi4e4:name8:file.bin12:piece "
        "lengthi16384e6:pieces20:aaaaaaaaaaaaaaaaaaaaee";
    // A squashfs superblock begins with its magic, little-endian.
    std::string squashfs = "hsqs";
    squashfs.resize(96, '\0');
    // An OVF appliance is a tar whose first member is the .ovf descriptor.
    std::string ova(512, '\0');
    ova.replace(0, 9, "vm.ovf\0\0\0");
    ova.replace(257, 6, std::string("ustar\0", 6));
    const fs::path fifo = dir / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        fs::path path;
        std::string why;
    };
    const Case cases[] = {
        {script, "it can be run"},
        {write("setup.exe", "MZ\x90"), "it can be run (application/x-ms-dos-executable)"},
        {write("program", elf), "it can be run (application/x-"},
        {write("app.desktop", "[Desktop Entry]\nType=Application\nExec=id\n"), "it can be run (application/x-desktop)"},
        {write("tool.jar", "PK\x03\x04"), "it can be run (application/x-java-archive)"},
        {fifo, "it is neither a file nor a folder"},
        // Files whose handlers install software or mount an image, known by name or by content.
        {write("pkg.deb", "!<arch>\ndebian-binary   "), "it installs software (application/vnd.debian.binary-package)"},
        {write("tool.rpm", "\xed\xab\xee\xdb"), "it installs software (application/x-rpm)"},
        {write("tool.src.rpm", "\xed\xab\xee\xdb"), "it installs software (application/x-source-rpm)"},
        {write("app.flatpakref", "[Flatpak Ref]\nName=org.example.App\n"),
         "it installs software (application/vnd.flatpak.ref)"},
        {write("apps.flatpakrepo", "[Flatpak Repo]\nUrl=https://example.org/\n"),
         "it installs software (application/vnd.flatpak.repo)"},
        {write("app.flatpak", "xdg-app"), "it installs software (application/vnd.flatpak)"},
        {write("app.snap", "hsqs"), "it installs software (application/vnd.snap)"},
        {write("image.iso", std::string(64, '\0')), "it is a disk image (application/x-cd-image)"},
        {write("disk.img", std::string(64, '\0')), "it is a disk image (application/x-raw-disk-image)"},
        {write("disk.img.xz",
               "\xfd"
               "7zXZ"),
         "it is a disk image (application/x-raw-disk-image-xz-compressed)"},
        {write("mac.dmg", "koly"), "it is a disk image (application/x-apple-diskimage)"},
        {write("vm.qcow2", "QFI\xfb"), "it is a disk image (application/x-qemu-disk)"},
        {write("vm.qed", std::string("QED\0", 4)), "it is a disk image (application/x-qed-disk)"},
        {write("appliance.ova", ova), "it is a disk image (application/ovf)"},
        {write("game.cso", "CISO"), "it is a disk image (application/x-compressed-iso)"},
        {write("disc.cdi", std::string(64, '\0')), "it is a disk image (application/x-discjuggler-cd-image)"},
        {write("root.sqsh", squashfs), "it is a disk image (application/vnd.squashfs)"},
        {write("rootfs", squashfs), "it is a disk image (application/vnd.squashfs)"},
        // Java Web Start fetches the program the file names and runs it.
        {write("app.jnlp", jnlp), "it can be run (application/x-java-jnlp-file)"},
        {write("launch", jnlp), "it can be run (application/x-java-jnlp-file)"},
        // A browser's or an office suite's extension is installed into it.
        {write("addon.xpi", "PK\x03\x04"), "it installs software (application/x-xpinstall)"},
        {write("tools.oxt", "PK\x03\x04"), "it installs software (application/vnd.openofficeorg.extension)"},
        {write("release.torrent", torrent), "it starts a download (application/x-bittorrent)"},
        {write("release", torrent), "it starts a download (application/x-bittorrent)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.string());
        const auto got = open(c.path);
        ASSERT_TRUE(got.has_value());
        ASSERT_FALSE(got->has_value());
        EXPECT_NE(got->error().message().find(fmt::format("open: \"{}\" is not opened: {}", c.path.string(), c.why)),
                  std::string::npos)
            << got->error().message();
    }
    EXPECT_EQ(log.messages(log::Level::Warn).size(), std::size(cases));
}

// Documents go to the application for their kind, known by name or by
// content, among them the kinds the refused ones are made of (an XML file, a
// Zip or a tar archive). The application gets the file's own path, even where
// the name holds what a URI would read as a query or a fragment.
TEST_F(Opener, DocumentsGoToTheirApplicationAsTheirPaths) {
    test_support::TempDir home("nuvo-open-home");
    const std::string png("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x01\0\0\0\x01\x08\x06\0\0\0\x1f\x15\xc4\x89", 33);
    std::string tar(512, '\0');
    tar.replace(0, 9, "notes.txt");
    tar.replace(257, 6, std::string("ustar\0", 6));
    struct Case {
        const char* name;
        std::string bytes;
        const char* kind;
    };
    const Case cases[] = {
        {"notes?x=1#..txt", "text\n", "text/plain"},
        {"notes", "Plain words, no extension.\n", "text/plain"},
        {"report.pdf", "%PDF-1.4\n1 0 obj << /Type /Catalog >> endobj\n%%EOF\n", "application/pdf"},
        {"picture.png", png, "image/png"},
        {"page.html", "<!DOCTYPE html>\n<html><body><p>hi</p></body></html>\n", "text/html"},
        {"data.xml", "<?xml version=\"1.0\"?>\n<note>hi</note>\n", "application/xml"},
        {"archive.zip", "PK\x05\x06" + std::string(18, '\0'), "application/zip"},
        {"backup.tar", tar, "application/x-tar"},
    };
    // The desktop's application database, made here: one application, the
    // default for each of those kinds, that writes down each file it is given.
    const fs::path out = home / "given";
    std::string kinds, defaults;
    for (const auto& c : cases) {
        kinds += fmt::format("{};", c.kind);
        defaults += fmt::format("{}=nuvo-test-reader.desktop\n", c.kind);
    }
    fs::create_directories(home / "data" / "applications");
    std::ofstream(home / "data" / "applications" / "nuvo-test-reader.desktop")
        << "[Desktop Entry]\nType=Application\nName=Reader\nMimeType=" << kinds << "\nExec=sh -c 'echo \"$1\" >> "
        << out.string() << "' sh %f\n";
    fs::create_directories(home / "config");
    std::ofstream(home / "config" / "mimeapps.list") << "[Default Applications]\n" << defaults;
    test_support::ScopedEnv data("XDG_DATA_HOME", (home / "data").string());
    test_support::ScopedEnv config("XDG_CONFIG_HOME", (home / "config").string());

    std::set<std::string> documents;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path document = home / c.name;
        std::ofstream(document, std::ios::binary) << c.bytes;
        const auto got = open(document);
        ASSERT_TRUE(got.has_value());
        ASSERT_TRUE(got->has_value()) << got->error().message();
        documents.insert(document.string());
    }
    std::set<std::string> given;
    for (int i = 0; i < 200 && given.size() < documents.size(); ++i) {
        ::poll(nullptr, 0, 50);
        given.clear();
        std::ifstream in(out);
        for (std::string line; std::getline(in, line);) given.insert(line);
    }
    EXPECT_EQ(given, documents);
}

TEST_F(Opener, FileUrisAndPathsWithControlsAreLoggedEscaped) {
    test_support::LogCapture log("ui=info");
    const auto uri = result([&](OpenDone done) { open_uri(*gio_, ui_, "file:///etc/passwd", std::move(done)); });
    ASSERT_TRUE(uri.has_value());
    ASSERT_FALSE(uri->has_value());
    EXPECT_EQ(uri->error().message(), "open: \"file:///etc/passwd\" is a file URI; files open by their path");

    const auto missing = open("/nonexistent/\x1b]0;title\x07");
    ASSERT_TRUE(missing.has_value());
    ASSERT_FALSE(missing->has_value());
    EXPECT_TRUE(missing->error().message().starts_with("open: \"/nonexistent/\\u{1b}]0;title\\u{7}\" cannot be opened"))
        << missing->error().message();
    EXPECT_EQ(log.messages(log::Level::Warn).size(), 2u);
}

TEST(Open, AFailureIsWarnedWithTheAddressEscaped) {
    GioThread gio;
    auto ui = std::make_shared<LoopDispatcher>();
    struct Case {
        const char* name;
        std::string uri;
        std::string begins;
    };
    const Case cases[] = {
        {"no scheme", "\x1b]0;forged\x07\nnext line", "open: \"\\u{1b}]0;forged\\u{7}\\nnext line\" is not a URL"},
        {"no handler", "nuvo-no-such-scheme:\x1b[2J\r",
         "open: \"nuvo-no-such-scheme:\\u{1b}[2J\\r\" cannot be opened: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test_support::LogCapture log("warn");
        open_uri(gio, ui, c.uri);
        std::vector<std::string> warnings;
        for (int i = 0; i < 400 && warnings.empty(); ++i) {
            warnings = log.messages(log::Level::Warn);
            if (warnings.empty()) std::this_thread::sleep_for(10ms);
        }
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_TRUE(warnings[0].starts_with(c.begins)) << warnings[0];
        EXPECT_EQ(warnings[0].find_first_of("\x1b\x07\r\n"), std::string::npos) << warnings[0];
    }
}

}  // namespace
}  // namespace ui::desktop
