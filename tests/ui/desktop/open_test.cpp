// The desktop's opener on files a program's output or the Files panel can
// name: folders and documents go to the application for their kind, other
// text to the application for plain text, and every other kind to none.

#include "ui/desktop/open.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/hung_mount.h"
#include "support/log_capture.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "ui/base/loop_dispatcher.h"

namespace ui::desktop {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kPatience = 30s;

// How a file of one kind is opened.
enum class Opens : uint8_t {
    Itself,     // with the application for its own kind
    PlainText,  // with the application for plain text
    Not,        // by nothing, with a notice that names its kind
};

// A file the test makes, the kind shared-mime-info sees in it (by its name or
// by its bytes), and how it is opened. A name ending in "/" is a folder.
struct Kind {
    const char* name;
    std::string bytes;
    const char* kind;
    Opens opens;
    const char* why = "it is not a document";
    // Why the user is told it was not opened.
    OpenFailure::Why refused = OpenFailure::Why::NotDocument;
};

std::string zip_entry() { return "PK\x03\x04"; }

std::vector<Kind> kinds() {
    const std::string png("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x01\0\0\0\x01\x08\x06\0\0\0\x1f\x15\xc4\x89", 33);
    const std::string ole("\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1", 8);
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
    // An OVF appliance is a tar whose first member is the .ovf descriptor; a
    // plain tar's first member is anything else.
    const auto tar = [](std::string_view member) {
        std::string out(512, '\0');
        out.replace(0, member.size(), member);
        out.replace(257, 6, std::string("ustar\0", 6));
        return out;
    };
    return {
        // Documents, known by name or by content, go to their own application;
        // the name given is the file's own, even where it holds what a URI
        // would read as a query or a fragment.
        {"folder/", "", "inode/directory", Opens::Itself},
        {"notes?x=1#..txt", "text\n", "text/plain", Opens::Itself},
        {"notes", "Plain words, no extension.\n", "text/plain", Opens::Itself},
        {"run.bat", "@echo off\r\necho hi\r\n", "text/plain", Opens::Itself},
        {"page.html", "<!DOCTYPE html>\n<html><body><p>hi</p></body></html>\n", "text/html", Opens::Itself},
        {"page.xhtml", "<?xml version=\"1.0\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><body/></html>\n",
         "application/xhtml+xml", Opens::Itself},
        {"picture.png", png, "image/png", Opens::Itself},
        {"picture", png, "image/png", Opens::Itself},
        {"drawing.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"><script>alert(1)</script></svg>\n", "image/svg+xml",
         Opens::Itself},
        {"figure.eps", "%!PS-Adobe-3.0 EPSF-3.0\n", "image/x-eps", Opens::Itself},
        {"song.mp3", std::string("ID3\x03\0\0\0\0\0\0", 10), "audio/mpeg", Opens::Itself},
        {"clip.mp4",
         std::string("\0\0\0\x18"
                     "ftypmp42\0\0\0\0mp42isom",
                     24),
         "video/mp4", Opens::Itself},
        {"report.pdf", "%PDF-1.4\n1 0 obj << /Type /Catalog >> endobj\n%%EOF\n", "application/pdf", Opens::Itself},
        {"letter.odt", zip_entry(), "application/vnd.oasis.opendocument.text", Opens::Itself},
        {"sheet.ods", zip_entry(), "application/vnd.oasis.opendocument.spreadsheet", Opens::Itself},
        {"letter.docx", zip_entry(), "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
         Opens::Itself},
        {"sheet.xlsx", zip_entry(), "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", Opens::Itself},
        {"talk.pptx", zip_entry(), "application/vnd.openxmlformats-officedocument.presentationml.presentation",
         Opens::Itself},
        {"old.doc", ole, "application/msword", Opens::Itself},
        {"old.xls", ole, "application/vnd.ms-excel", Opens::Itself},
        {"old.ppt", ole, "application/vnd.ms-powerpoint", Opens::Itself},
        {"letter.rtf", "{\\rtf1 hi}\n", "application/rtf", Opens::Itself},
        {"book.epub", zip_entry(), "application/epub+zip", Opens::Itself},
        {"book.mobi", "BOOKMOBI", "application/x-mobipocket-ebook", Opens::Itself},
        {"book.djvu", std::string("AT&TFORM\0\0\0\0DJVU", 16), "image/vnd.djvu", Opens::Itself},
        {"book.fb2",
         "<?xml version=\"1.0\"?>\n<FictionBook xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\"><body/>"
         "</FictionBook>\n",
         "application/x-fictionbook+xml", Opens::Itself},

        // Other text, whose own application may run it, install it or start a
        // remote session with it, is shown as plain text.
        {"tool.py", "print('hi')\n", "text/x-python", Opens::PlainText},
        {"tool.sh", "echo hi\n", "application/x-shellscript", Opens::PlainText},
        {"tool.pl", "print \"hi\\n\";\n", "application/x-perl", Opens::PlainText},
        {"tool.js", "console.log(1);\n", "application/javascript", Opens::PlainText},
        {"macro.vbs", "MsgBox \"hi\"\n", "text/vbscript", Opens::PlainText},
        {"settings.reg",
         "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Example]\n\"Run\"=\"calc.exe\"\n",
         "text/x-ms-regedit", Opens::PlainText},
        {"session.ica", "[WFClient]\nVersion=2\n\n[Desktop]\nInitialProgram=cmd.exe\n", "application/x-ica",
         Opens::PlainText},
        {"site.url", "[InternetShortcut]\nURL=https://example.org/\n", "application/x-mswinurl", Opens::PlainText},
        {"app.jnlp", jnlp, "application/x-java-jnlp-file", Opens::PlainText},
        {"launch", jnlp, "application/x-java-jnlp-file", Opens::PlainText},
        {"app.flatpakref", "[Flatpak Ref]\nName=org.example.App\n", "application/vnd.flatpak.ref", Opens::PlainText},
        {"apps.flatpakrepo", "[Flatpak Repo]\nUrl=https://example.org/\n", "application/vnd.flatpak.repo",
         Opens::PlainText},
        {"print.ps", "%!PS-Adobe-3.0\n", "application/postscript", Opens::PlainText},
        {"data.xml", "<?xml version=\"1.0\"?>\n<note>hi</note>\n", "application/xml", Opens::PlainText},
        {"data.json", "{\"a\": 1}\n", "application/json", Opens::PlainText},
        {"notes.md", "# Notes\n", "text/markdown", Opens::PlainText},
        {"table.csv", "a,b\n1,2\n", "text/csv", Opens::PlainText},

        // A launcher names a program to run.
        {"app.desktop", "[Desktop Entry]\nType=Application\nExec=id\n", "application/x-desktop", Opens::Not,
         "it can be run", OpenFailure::Why::Launcher},
        // Programs, and bytes of no known kind.
        {"Main.class", std::string("\xca\xfe\xba\xbe\0\0\0\x34", 8), "application/x-java", Opens::Not},
        {"python.pyc", std::string("\0\0", 2), "application/x-python-bytecode", Opens::Not},
        {"shortcut.lnk", std::string("L\0\0\0\x01\x14\x02\0", 8), "application/octet-stream", Opens::Not,
         "it is not a document", OpenFailure::Why::UnknownKind},
        {"unknown", std::string("\x01\x02\xff\xfe\0\x10", 6), "application/octet-stream", Opens::Not,
         "it is not a document", OpenFailure::Why::UnknownKind},
        {"setup.exe", "MZ\x90", "application/x-ms-dos-executable", Opens::Not},
        {"program", elf, "application/x-executable", Opens::Not},
        {"tool.jar", zip_entry(), "application/x-java-archive", Opens::Not},
        {"setup.msi", ole, "application/x-msi", Opens::Not},
        {"app.AppImage",
         std::string("\x7f"
                     "ELF\x02\x01\x01\0AI\x02",
                     11),
         "application/vnd.appimage", Opens::Not},
        // Office documents that carry macros, and an office database.
        {"letter.docm", zip_entry(), "application/vnd.ms-word.document.macroEnabled.12", Opens::Not},
        {"sheet.xlsm", zip_entry(), "application/vnd.ms-excel.sheet.macroEnabled.12", Opens::Not},
        {"talk.pptm", zip_entry(), "application/vnd.ms-powerpoint.presentation.macroEnabled.12", Opens::Not},
        {"base.odb", zip_entry(), "application/vnd.oasis.opendocument.database", Opens::Not},
        // Fonts, archives, packages and extensions, disk images, downloads.
        {"font.ttf", std::string("\0\x01\0\0\0", 5), "font/ttf", Opens::Not},
        {"font.woff", std::string("wOFF\0\x01\0\0", 8), "font/woff", Opens::Not},
        {"archive.zip", "PK\x05\x06" + std::string(18, '\0'), "application/zip", Opens::Not},
        {"backup.tar", tar("notes.txt"), "application/x-tar", Opens::Not},
        {"bundle.7z", "7z\xbc\xaf\x27\x1c", "application/x-7z-compressed", Opens::Not},
        {"pkg.deb", "!<arch>\ndebian-binary   ", "application/vnd.debian.binary-package", Opens::Not},
        {"tool.rpm", "\xed\xab\xee\xdb", "application/x-rpm", Opens::Not},
        {"tool.src.rpm", "\xed\xab\xee\xdb", "application/x-source-rpm", Opens::Not},
        {"app.flatpak", "xdg-app", "application/vnd.flatpak", Opens::Not},
        {"app.snap", "hsqs", "application/vnd.snap", Opens::Not},
        {"app.apk", zip_entry(), "application/vnd.android.package-archive", Opens::Not},
        {"addon.xpi", zip_entry(), "application/x-xpinstall", Opens::Not},
        {"tools.oxt", zip_entry(), "application/vnd.openofficeorg.extension", Opens::Not},
        {"image.iso", std::string(64, '\0'), "application/x-cd-image", Opens::Not},
        {"disk.img", std::string(64, '\0'), "application/x-raw-disk-image", Opens::Not},
        {"disk.img.xz",
         "\xfd"
         "7zXZ",
         "application/x-raw-disk-image-xz-compressed", Opens::Not},
        {"mac.dmg", "koly", "application/x-apple-diskimage", Opens::Not},
        {"vm.qcow2", "QFI\xfb", "application/x-qemu-disk", Opens::Not},
        {"vm.qed", std::string("QED\0", 4), "application/x-qed-disk", Opens::Not},
        {"appliance.ova", tar("vm.ovf"), "application/ovf", Opens::Not},
        {"game.cso", "CISO", "application/x-compressed-iso", Opens::Not},
        {"disc.cdi", std::string(64, '\0'), "application/x-discjuggler-cd-image", Opens::Not},
        {"root.sqsh", squashfs, "application/vnd.squashfs", Opens::Not},
        {"rootfs", squashfs, "application/vnd.squashfs", Opens::Not},
        {"release.torrent", torrent, "application/x-bittorrent", Opens::Not},
        {"release", torrent, "application/x-bittorrent", Opens::Not},
    };
}

// The desktop's application database, made here: for every kind above and for
// plain text, one application, the default for that kind, that writes down the
// kind and each file it is given. GLib reads the folders that hold the
// database once in a process, so the database is made once and kept.
class Desktop {
public:
    static Desktop& get() {
        static Desktop desktop;
        return desktop;
    }

    // "kind path" for each file an application was given.
    std::set<std::string> given() const {
        std::set<std::string> out;
        std::ifstream in(given_);
        for (std::string line; std::getline(in, line);) out.insert(line);
        return out;
    }

    // Whether GLib reads this database: it does unless GIO was used in the
    // process before the database was made.
    bool read() const { return fs::path(g_get_user_data_dir()) == home_ / "data"; }

private:
    Desktop() : given_(home_ / "given") {
        std::set<std::string> handled{"text/plain"};
        for (const auto& k : kinds()) handled.insert(k.kind);
        fs::create_directories(home_ / "data" / "applications");
        fs::create_directories(home_ / "config");
        std::ofstream defaults(home_ / "config" / "mimeapps.list");
        defaults << "[Default Applications]\n";
        int n = 0;
        for (const auto& kind : handled) {
            const std::string id = fmt::format("nuvo-test-{}.desktop", n++);
            std::ofstream(home_ / "data" / "applications" / id)
                << "[Desktop Entry]\nType=Application\nName=Reader\nMimeType=" << kind
                << ";\nExec=sh -c 'echo \"$0 $1\" >> " << given_.string() << "' " << kind << " %f\n";
            defaults << kind << "=" << id << "\n";
        }
    }

    test_support::TempDir home_{"nuvo-open-desktop"};
    fs::path given_;
    test_support::ScopedEnv data_{"XDG_DATA_HOME", (home_ / "data").string()};
    test_support::ScopedEnv config_{"XDG_CONFIG_HOME", (home_ / "config").string()};
};

class Opener : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(desktop_.read()) << "GIO read the desktop's folders before the test's own were named";
    }

    // The result the opener reports, or none when it never does.
    template <class Start>
    std::optional<Opened> result(Start start) {
        std::optional<Opened> got;
        start([&](Opened r) { got = std::move(r); });
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (!got && std::chrono::steady_clock::now() < deadline) {
            pollfd p{ui_->wake_fd(), POLLIN, 0};
            poll(&p, 1, 50);
            ui_->run_ready();
        }
        return got;
    }
    std::optional<Opened> open(const fs::path& path) {
        return result([&](OpenDone done) { open_path(gio_, ui_, path.string(), std::move(done)); });
    }
    // What the applications were given of the files in `dir`, once `count` of
    // them have been given or the test's patience has run out.
    std::set<std::string> given_of(const fs::path& dir, std::size_t count) {
        const auto given = [&] {
            std::set<std::string> out;
            for (const auto& line : desktop_.given()) {
                if (line.find(dir.string()) != std::string::npos) out.insert(line);
            }
            return out;
        };
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (given().size() < count && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(20ms);
        }
        return given();
    }

    // Made before any use of GIO in the test.
    Desktop& desktop_ = Desktop::get();
    std::shared_ptr<LoopDispatcher> ui_ = std::make_shared<LoopDispatcher>();
    std::shared_ptr<GioThread> gio_ = std::make_shared<GioThread>();
};

// Each kind of the table, in a file of its own: a document reaches the
// application for its kind as its own path, other text the application for
// plain text, and anything else none, with a notice that names its kind.
TEST_F(Opener, DocumentsOpenOtherTextOpensAsPlainTextAndOtherKindsAreRefused) {
    test_support::LogCapture log("ui=info");
    test_support::TempDir dir("nuvo-open");
    std::set<std::string> expected;
    std::size_t refused = 0;
    for (const auto& k : kinds()) {
        SCOPED_TRACE(k.name);
        std::string name = k.name;
        fs::path file;
        if (name.ends_with('/')) {
            file = dir / name.substr(0, name.size() - 1);
            fs::create_directory(file);
        } else {
            file = dir / name;
            std::ofstream(file, std::ios::binary) << k.bytes;
        }
        const auto got = open(file);
        ASSERT_TRUE(got.has_value());
        switch (k.opens) {
            case Opens::Itself:
                EXPECT_TRUE(got->has_value()) << got->error().error.message();
                expected.insert(fmt::format("{} {}", k.kind, file.string()));
                break;
            case Opens::PlainText:
                EXPECT_TRUE(got->has_value()) << got->error().error.message();
                expected.insert(fmt::format("text/plain {}", file.string()));
                EXPECT_EQ(log.count(fmt::format("open: \"{}\" opens as text/plain ({})", file.string(), k.kind)), 1u);
                break;
            case Opens::Not:
                if (got->has_value()) {
                    ADD_FAILURE() << "opened";
                    break;
                }
                ++refused;
                EXPECT_EQ(got->error().error.message(),
                          fmt::format("open: \"{}\" is not opened: {} ({})", file.string(), k.why, k.kind));
                // The user is told the kind in the desktop's words.
                EXPECT_EQ(got->error().why, k.refused);
                EXPECT_EQ(got->error().kind, k.kind);
                EXPECT_FALSE(got->error().described.empty());
                break;
        }
    }
    EXPECT_EQ(given_of(dir.path(), expected.size()), expected);
    EXPECT_EQ(log.messages(log::Level::Warn).size(), refused);
}

// A run bit keeps a file from opening only where its kind is no document:
// on a disk without modes every file has one, and its documents still open.
// A file that is not a plain file is not opened.
TEST_F(Opener, ARunBitRefusesOnlyWhatIsNoDocumentAndOtherThanFilesAreNotOpened) {
    test_support::LogCapture log("ui=info");
    test_support::TempDir dir("nuvo-open");
    const std::string png("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x01\0\0\0\x01\x08\x06\0\0\0\x1f\x15\xc4\x89", 33);
    const std::string elf(
        "\x7f"
        "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x02\0\x3e\0",
        20);
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<std::string> given;  // the kind whose application is given it; none: refused
        std::string why;                   // why it is refused
        OpenFailure::Why refused = OpenFailure::Why::CanRun;
    };
    const Case cases[] = {
        {"notes.txt", "Plain words.\n", "text/plain", ""},
        {"picture.png", png, "image/png", ""},
        {"report.pdf", "%PDF-1.4\n%%EOF\n", "application/pdf", ""},
        {"tool.sh", "#!/bin/sh\necho hi\n", std::nullopt, "it can be run (application/x-shellscript)"},
        {"tool.py", "print('hi')\n", std::nullopt, "it can be run (text/x-python)"},
        {"program", elf, std::nullopt, "it is not a document (application/x-executable)",
         OpenFailure::Why::NotDocument},
        {"app.desktop", "[Desktop Entry]\nType=Application\nExec=id\n", std::nullopt,
         "it can be run (application/x-desktop)", OpenFailure::Why::Launcher},
    };
    std::set<std::string> expected;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir / c.name;
        std::ofstream(file, std::ios::binary) << c.bytes;
        fs::permissions(file, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                        fs::perm_options::add);
        const auto got = open(file);
        ASSERT_TRUE(got.has_value());
        if (c.given) {
            EXPECT_TRUE(got->has_value()) << got->error().error.message();
            expected.insert(fmt::format("{} {}", *c.given, file.string()));
            continue;
        }
        ASSERT_FALSE(got->has_value());
        EXPECT_EQ(got->error().error.message(), fmt::format("open: \"{}\" is not opened: {}", file.string(), c.why));
        EXPECT_EQ(got->error().why, c.refused);
    }
    const fs::path fifo = dir / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0700), 0);
    const auto got = open(fifo);
    ASSERT_TRUE(got.has_value());
    ASSERT_FALSE(got->has_value());
    EXPECT_EQ(got->error().error.message(),
              fmt::format("open: \"{}\" is not opened: it is neither a file nor a folder", fifo.string()));
    EXPECT_EQ(got->error().why, OpenFailure::Why::NotFile);
    // Each refusal is warned of once: the four kinds that are no documents and the pipe.
    EXPECT_EQ(log.messages(log::Level::Warn).size(), 5u);

    EXPECT_EQ(given_of(dir.path(), expected.size()), expected);
}

// A look at a file whose folder stopped answering waits on a thread of its
// own: a file elsewhere opens meanwhile, and the GLib thread ends when its
// owner lets it go, as the program's end does, without waiting for the look,
// which the end counts as work left behind. Once the folder fails, the open
// fails and says why.
TEST_F(Opener, AFileWhoseFolderHangsHoldsNeitherAnotherOpenNorTheEnd) {
    test_support::LogCapture log("ui=info");
    test_support::TempDir dir("nuvo-open-hung");
    const fs::path far = dir / "far";
    fs::create_directory(far);
    test_support::HungMount hung(far, 2 * kPatience);
    if (!hung.refused().empty()) GTEST_SKIP() << hung.refused();
    std::ofstream(dir / "near.txt") << "near\n";

    std::optional<Opened> waiting;
    const auto hangs = result([&](OpenDone done) {
        open_path(gio_, ui_, (far / "notes.txt").string(), [&](Opened r) { waiting = std::move(r); });
        open_path(gio_, ui_, (dir / "near.txt").string(), std::move(done));
    });
    ASSERT_TRUE(hangs.has_value()) << "the file elsewhere waited behind the one that hangs";
    EXPECT_TRUE(hangs->has_value());
    EXPECT_FALSE(waiting.has_value());
    gio_.reset();
    EXPECT_FALSE(hung.guard_released()) << "the GLib thread's end waited for the look";
    EXPECT_GE(ui_->end_background(std::chrono::steady_clock::now()), 1u) << "the look that waits is not counted";

    hung.release();
    // Its outcome comes through the UI thread like any other.
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!waiting && std::chrono::steady_clock::now() < deadline) {
        pollfd p{ui_->wake_fd(), POLLIN, 0};
        poll(&p, 1, 50);
        ui_->run_ready();
    }
    ASSERT_TRUE(waiting.has_value());
    ASSERT_FALSE(waiting->has_value());
    EXPECT_EQ(waiting->error().why, OpenFailure::Why::Failed);
    EXPECT_FALSE(log.messages(log::Level::Warn).empty());
    EXPECT_EQ(ui_->end_background(std::chrono::steady_clock::now() + kPatience), 0u);
}

TEST_F(Opener, FileUrisAndPathsWithControlsAreLoggedEscaped) {
    test_support::LogCapture log("ui=info");
    const auto uri = result([&](OpenDone done) { open_uri(*gio_, ui_, "file:///etc/passwd", std::move(done)); });
    ASSERT_TRUE(uri.has_value());
    ASSERT_FALSE(uri->has_value());
    EXPECT_EQ(uri->error().error.message(), "open: \"file:///etc/passwd\" is a file URI; files open by their path");

    const auto missing = open("/nonexistent/\x1b]0;title\x07");
    ASSERT_TRUE(missing.has_value());
    ASSERT_FALSE(missing->has_value());
    EXPECT_TRUE(
        missing->error().error.message().starts_with("open: \"/nonexistent/\\u{1b}]0;title\\u{7}\" cannot be opened"))
        << missing->error().error.message();
    EXPECT_EQ(missing->error().why, OpenFailure::Why::Failed);
    EXPECT_FALSE(missing->error().reason.empty());
    EXPECT_EQ(log.messages(log::Level::Warn).size(), 2u);
}

TEST_F(Opener, AFailureIsWarnedWithTheAddressEscaped) {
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
        open_uri(*gio_, ui_, c.uri);
        std::vector<std::string> warnings;
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (warnings.empty() && std::chrono::steady_clock::now() < deadline) {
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
