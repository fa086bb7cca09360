// The Files panel on real folders and real git repositories: listing and its
// order, keys, labels, the Git marks on the tree's nodes, reading and showing
// on the headless dispatcher (background jobs run when the test parks it),
// and what loading and opening a node do.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <string>
#include <vector>

#include "components/kit/kit_fixture.h"
#include "components/kit/scene_probe.h"
#include "core/git/git_fixture.h"
#include "src/files/files.h"
#include "src/git/status.h"
#include "src/services/notices.h"
#include "src/services/services.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "ui/app/test_app.h"
#include "ui/app/view.h"
#include "ui/backend/headless/headless_window.h"

namespace nuvoterminal::files {
namespace {

namespace fs = std::filesystem;
using nuvo_component::lists::tree::model::Tone;
using test_support::LogCapture;
using test_support::TempDir;

// The session whose folder the panel shows.
constexpr ui::log::Session kSession{4242};

void touch(const fs::path& path, std::string_view text = "") {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::string> names(const Listing& listing) {
    std::vector<std::string> out;
    if (listing) {
        for (const Entry& e : *listing) out.push_back(e.name.native() + (e.is_dir ? "/" : ""));
    }
    return out;
}

// "label badge", one line per node in tree order, children indented.
void describe(const TreeNode& node, std::string indent, std::vector<std::string>& out) {
    std::string line = indent + node.label.str();
    if (node.badge) line += " " + node.badge->str();
    if (node.is_pending()) line += " …";
    out.push_back(line);
    for (const TreeNode& child : node.loaded()) describe(child, indent + "  ", out);
}

std::vector<std::string> describe(const TreeNode& node) {
    std::vector<std::string> out;
    describe(node, "", out);
    return out;
}

TEST(FilesList, FoldersFirstThenByLowerCasedNameThenByBytes) {
    struct Case {
        const char* what;
        std::vector<std::string> folders;
        std::vector<std::string> files;
        std::vector<std::string> listed;
    };
    const Case cases[] = {
        {"folders first, case-blind", {"src", "Lib"}, {"b.txt", "A.txt"}, {"Lib/", "src/", "A.txt", "b.txt"}},
        {"equal once lower-cased: by bytes", {}, {"b.txt", "B.txt"}, {"B.txt", "b.txt"}},
        // Lower-cased "éa" comes before "éb", though the bytes of "É" come before "é".
        {"lower-cased beyond ASCII", {}, {"\u00c9b", "\u00e9a"}, {"\u00e9a", "\u00c9b"}},
        {"code point order", {}, {"\u00e4", "z", "a"}, {"a", "z", "\u00e4"}},
        // "\u0130" lower-cases to "i" and a combining dot, longer than itself.
        {"a key longer than its name", {}, {"\u0130a", "ib", "Ia"}, {"Ia", "ib", "\u0130a"}},
        {"a name that is not UTF-8", {}, {"b", "\xff", "a"}, {"a", "b", "\xff"}},
        {"one entry", {"only"}, {}, {"only/"}},
        {"empty", {}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir("nuvo-files");
        for (const auto& f : c.folders) fs::create_directory(dir / f);
        for (const auto& f : c.files) touch(dir / f);
        const Listing listing = list(dir.path());
        ASSERT_TRUE(listing) << listing.error();
        EXPECT_EQ(names(listing), c.listed);
    }
}

TEST(FilesList, LinksCountAsWhatTheyPointTo) {
    TempDir dir("nuvo-files");
    fs::create_directory(dir / "real");
    touch(dir / "file");
    fs::create_directory_symlink(dir / "real", dir / "to-folder");
    fs::create_symlink(dir / "file", dir / "to-file");
    fs::create_symlink(dir / "nowhere", dir / "dangling");
    fs::create_symlink(dir / "loop", dir / "loop");
    EXPECT_EQ(names(list(dir.path())),
              (std::vector<std::string>{"real/", "to-folder/", "dangling", "file", "loop", "to-file"}));
}

TEST(FilesList, AFolderThatCannotBeListedGivesTheErrorsText) {
    TempDir dir("nuvo-files");
    touch(dir / "file");
    const Listing missing = list(dir / "missing");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), std::make_error_code(std::errc::no_such_file_or_directory).message());
    const Listing file = list(dir / "file");
    ASSERT_FALSE(file);
    EXPECT_EQ(file.error(), std::make_error_code(std::errc::not_a_directory).message());
}

TEST(FilesKeys, UTF8PathsAreTheirTextOthersHexNulAndLossyText) {
    EXPECT_EQ(key("/home/ada/\u00e9t\u00e9").view(), "/home/ada/\u00e9t\u00e9");
    EXPECT_EQ(key("/a\xff").view(), std::string("2f61ff") + '\0' + "/a\uFFFD");
    // Two invalid paths whose lossy texts agree keep apart.
    EXPECT_NE(key("/a\xff"), key("/a\xfe"));
}

TEST(FilesKeys, MarkKeysAreComposedAndCompareByComponents) {
    const fs::path decomposed = "/r/e\u0301t\u0065\u0301.txt";
    EXPECT_EQ(mark_key(decomposed).native(), "/r/\u00e9t\u00e9.txt");
    EXPECT_EQ(mark_key("/r/\u00e9t\u00e9.txt").native(), "/r/\u00e9t\u00e9.txt");
    EXPECT_EQ(mark_key("/r/untracked/").native(), "/r/untracked");
    EXPECT_EQ(mark_key("/").native(), "/");
    // Not UTF-8: the bytes as they are.
    EXPECT_EQ(mark_key("/r/e\xcc\x81\xff").native(), "/r/e\xcc\x81\xff");
}

TEST(FilesLabels, ControlsShowAsPicturesAndBadBytesAsReplacement) {
    EXPECT_EQ(label("a\nb"), "a\u240ab");
    EXPECT_EQ(label("tab\there\x7f"), "tab\u2409here\u2421");
    EXPECT_EQ(label("bad\xff"), "bad\uFFFD");
    EXPECT_EQ(label("\u00e9"), "\u00e9");
}

TEST(FilesBadges, EachStateHasItsLetterAndTone) {
    struct Case {
        std::optional<GitStatus> status;
        bool dot;
        std::optional<std::string> badge;
        std::optional<Tone> tone;
    };
    const Case cases[] = {
        {GitStatus::Modified, false, "M", Tone::Warning},  {GitStatus::Added, false, "A", Tone::Success},
        {GitStatus::Deleted, false, "D", Tone::Danger},    {GitStatus::Untracked, false, "U", Tone::Success},
        {GitStatus::Renamed, false, "R", Tone::Info},      {GitStatus::Conflicted, false, "!", Tone::Danger},
        {GitStatus::Modified, true, "M", Tone::Warning},   {std::nullopt, true, "\u2022", Tone::Warning},
        {std::nullopt, false, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const TreeNode node = badge(TreeNode("id", "x"), c.status, c.dot);
        EXPECT_EQ(node.badge ? std::optional<std::string>(node.badge->str()) : std::nullopt, c.badge);
        EXPECT_EQ(node.tone, c.tone);
    }
}

// A Files entity on the headless dispatcher, with the opener recorded.
class Panel {
public:
    explicit Panel(const fs::path& root) {
        services::install(t.app(),
                          services::Desktop{.open_path =
                                                [this](const std::string& p, ui::desktop::OpenDone done) {
                                                    opened.push_back(p);
                                                    // Answered as the desktop's opener would.
                                                    const auto refused = refusals.find(p);
                                                    if (refused == refusals.end()) {
                                                        done({});
                                                    } else {
                                                        done(std::unexpected(refused->second));
                                                    }
                                                }},
                          platform);
        files = t.app().new_entity<Files>([&](ui::Context<Files>&) { return Files(root); });
    }
    void show(const fs::path& folder, ui::log::Session session = kSession) {
        files.update(t.app(), [&](Files& f, ui::Context<Files>& cx) { f.show(folder, session, cx); });
        t.run_until_idle();
    }
    void load(std::string_view key) {
        files.update(t.app(), [&](Files& f, ui::Context<Files>& cx) { f.load(key, cx); });
        t.run_until_idle();
    }
    void activate(std::string_view key) {
        files.update(t.app(), [&](Files& f, ui::Context<Files>& cx) { f.activate(key, cx); });
        t.run_until_idle();
    }
    const Files& get() { return files.read(t.app()); }
    TreeNode tree() { return get().folder(get().root(), "root", false); }
    std::vector<std::string> shown() { return describe(tree()); }

    ui::headless::HeadlessWindowPlatform platform;
    ui::headless::TestApp t;
    ui::Entity<Files> files;
    std::vector<std::string> opened;
    // The opener's answer for a path, where it refuses it.
    std::map<std::string, ui::desktop::OpenFailure> refusals;
};

// The panel as the window draws it: the kit's tree with the root open, a
// linked folder that opens (and is read) like any folder, and a file that a
// double click hands to the opener.
TEST(FilesTree, TheWindowShowsTheTreeAndItsGesturesReachThePanel) {
    LogCapture log("nuvoterminal::files=info");
    TempDir dir("nuvo-files");
    touch(dir / "real/inside.txt");
    touch(dir / "b.txt");
    fs::create_directory_symlink(dir / "real", dir / "linked");
    nuvo_component::testing::KitFixture f({320, 400});
    std::vector<std::string> opened;
    services::install(
        f.app(),
        services::Desktop{.open_path = [&](const std::string& p, ui::desktop::OpenDone) { opened.push_back(p); }},
        f.window_platform());
    auto files = f.app().new_entity<Files>([&](ui::Context<Files>&) { return Files(dir.path()); });
    f.render([&](ui::Window&, ui::App&) -> ui::AnyElement { return ui::AnyElement(ui::view(files)); });
    files.update(f.app(), [&](Files& p, ui::Context<Files>& cx) { p.show(dir.path(), kSession, cx); });
    f.draw();

    auto items = [&] {
        std::vector<ui::Accessible> out;
        for (const auto& a : f.window().accessibility()) {
            if (a.role == "treeitem") out.push_back(a);
        }
        return out;
    };
    auto labels = [&] {
        std::vector<std::string> out;
        for (const auto& a : items()) out.push_back(a.label);
        return out;
    };
    auto row = [&](std::string_view label) {
        for (const auto& a : items()) {
            if (a.label == label) return a.bounds.center();
        }
        ADD_FAILURE() << "no row " << label;
        return ui::Point{};
    };
    const std::string root = dir.path().filename().string();
    ASSERT_EQ(labels(), (std::vector<std::string>{root, "linked", "real", "b.txt"}));

    f.click(row("linked"), 2);
    f.draw();
    EXPECT_EQ(labels(), (std::vector<std::string>{root, "linked", "inside.txt", "real", "b.txt"}));

    f.click(row("b.txt"), 2);
    EXPECT_EQ(opened, std::vector<std::string>{(dir / "b.txt").string()});
    EXPECT_EQ(log.count("files: opening " + (dir / "b.txt").string()), 1u);
}

// The right column hidden and shown again (the Files view out of the window
// for a while): the folders the user opened and closed stay so while the
// panel shows the same folder; another folder starts with its root alone open.
TEST(FilesTree, OpenFoldersOutlastTheColumnBeingHiddenWhileTheFolderStays) {
    TempDir dir("nuvo-files");
    touch(dir / "a/inside.txt");
    touch(dir / "b/other.txt");
    touch(dir / "c.txt");
    TempDir elsewhere("nuvo-files");
    touch(elsewhere / "d/deep.txt");
    nuvo_component::testing::KitFixture f({320, 400});
    services::install(f.app(), services::Desktop{.open_path = [](const std::string&, ui::desktop::OpenDone) {}},
                      f.window_platform());
    auto files = f.app().new_entity<Files>([&](ui::Context<Files>&) { return Files(dir.path()); });
    bool column = true;
    f.render([&](ui::Window&, ui::App&) -> ui::AnyElement {
        if (!column) return ui::AnyElement(ui::div().size_full());
        return ui::AnyElement(ui::view(files));
    });
    files.update(f.app(), [&](Files& p, ui::Context<Files>& cx) { p.show(dir.path(), kSession, cx); });
    f.draw();
    auto labels = [&] {
        f.draw();
        std::vector<std::string> out;
        for (const auto& a : f.window().accessibility()) {
            if (a.role == "treeitem") out.push_back(a.label);
        }
        return out;
    };
    auto open = [&](std::string_view label) {
        for (const auto& a : f.window().accessibility()) {
            if (a.role == "treeitem" && a.label == label) {
                f.click(a.bounds.center(), 2);
                return;
            }
        }
        ADD_FAILURE() << "no row " << label;
    };
    auto toggle_column = [&] {
        column = !column;
        f.window().refresh();
        f.draw();
    };
    const std::string root = dir.path().filename().string();
    ASSERT_EQ(labels(), (std::vector<std::string>{root, "a", "b", "c.txt"}));
    open("a");
    ASSERT_EQ(labels(), (std::vector<std::string>{root, "a", "inside.txt", "b", "c.txt"}));
    open("b");
    ASSERT_EQ(labels(), (std::vector<std::string>{root, "a", "inside.txt", "b", "other.txt", "c.txt"}));
    open("a");
    const std::vector<std::string> left{root, "a", "b", "other.txt", "c.txt"};
    ASSERT_EQ(labels(), left);

    toggle_column();
    ASSERT_TRUE(labels().empty());
    toggle_column();
    EXPECT_EQ(labels(), left) << "the open folders did not outlast the hidden column";
    toggle_column();
    toggle_column();
    EXPECT_EQ(labels(), left);

    // The session moves to another folder while the column is hidden.
    toggle_column();
    files.update(f.app(), [&](Files& p, ui::Context<Files>& cx) { p.show(elsewhere.path(), kSession, cx); });
    toggle_column();
    EXPECT_EQ(labels(), (std::vector<std::string>{elsewhere.path().filename().string(), "d"}));
}

// A folder far longer than the window: its last files scroll into view and
// open on a double click, and a read that brings one more shows it at once.
TEST(FilesTree, ALongFolderScrollsToItsLastFilesAndFollowsItsReads) {
    TempDir dir("nuvo-files");
    auto name = [](int i) {
        return std::string(i < 10 ? "file-00" : i < 100 ? "file-0" : "file-") + std::to_string(i);
    };
    for (int i = 0; i < 300; ++i) touch(dir / name(i));
    touch(dir / "sub/inside.txt");
    nuvo_component::testing::KitFixture f({320, 400});
    std::vector<std::string> opened;
    services::install(
        f.app(),
        services::Desktop{.open_path = [&](const std::string& p, ui::desktop::OpenDone) { opened.push_back(p); }},
        f.window_platform());
    auto files = f.app().new_entity<Files>([&](ui::Context<Files>&) { return Files(dir.path()); });
    f.render([&](ui::Window&, ui::App&) -> ui::AnyElement { return ui::AnyElement(ui::view(files)); });
    files.update(f.app(), [&](Files& p, ui::Context<Files>& cx) { p.show(dir.path(), kSession, cx); });
    f.draw();
    auto labels = [&] {
        std::vector<std::string> out;
        for (const auto& a : f.window().accessibility()) {
            if (a.role == "treeitem") out.push_back(a.label);
        }
        return out;
    };
    auto to_the_end = [&] { f.send(ui::ScrollWheelEvent{{160, 200}, {0, -1e6f}, false, {}}); };
    ASSERT_GT(labels().size(), 3u);
    EXPECT_EQ(labels()[1], "sub");
    EXPECT_EQ(labels()[2], "file-000");

    to_the_end();
    ASSERT_EQ(labels().back(), "file-299");
    const ui::Accessible* last = nuvo_component::testing::accessible(f.window(), "treeitem", "file-299");
    ASSERT_TRUE(last);
    f.click(last->bounds.center(), 2);
    EXPECT_EQ(opened, std::vector<std::string>{(dir / "file-299").string()});

    touch(dir / "file-300");
    files.update(f.app(), [&](Files& p, ui::Context<Files>& cx) { p.show(dir.path(), kSession, cx); });
    f.draw();
    to_the_end();
    EXPECT_EQ(labels().back(), "file-300");
}

class FilesPanel : public git::testing::GitFixture {};

TEST_F(FilesPanel, MarksFollowGitAndOpenFoldersAreListedOnEveryRead) {
    LogCapture log("nuvoterminal::files=debug");
    commit_file("src/lib/code.c", "int x;\n");
    commit_file("src/other.c", "1\n");
    commit_file("README", "read me\n");
    write(repo() / "src/lib/code.c", "int y;\n");
    write(repo() / "new/deep/a.txt", "a");
    write(repo() / "new/b.txt", "b");
    write(repo() / "added.txt", "");
    sh("git add added.txt");

    Panel p(repo());
    p.show(repo());
    // The root is open from the start; its subfolders wait until the tree opens them.
    EXPECT_EQ(p.shown(), (std::vector<std::string>{"root \u2022", "  .git …", "  new U …", "  src \u2022 …",
                                                   "  added.txt A", "  README"}));
    EXPECT_TRUE(log.has(ui::log::Level::Debug, "files: " + repo().string() + " holds 5"));
    EXPECT_TRUE(log.has(ui::log::Level::Debug, "files: 3 Git marks in " + repo().string()));

    p.load(key(repo() / "src").view());
    p.load(key(repo() / "new").view());
    p.load(key(repo() / "src/lib").view());
    p.load(key(repo() / "new/deep").view());
    EXPECT_EQ(p.shown(), (std::vector<std::string>{
                             "root \u2022",
                             "  .git …",
                             "  new U",
                             "    deep U",
                             "      a.txt U",
                             "    b.txt U",
                             "  src \u2022",
                             "    lib \u2022",
                             "      code.c M",
                             "    other.c",
                             "  added.txt A",
                             "  README",
                         }));

    // A change on disk shows at the next show of the same folder, which keeps the open folders.
    log.clear();
    write(repo() / "src/lib/more.c", "");
    write(repo() / "src/other.c", "2\n");
    p.show(repo());
    EXPECT_EQ(p.get().generation(), 0u);
    EXPECT_EQ(p.shown()[8], "      code.c M");
    EXPECT_EQ(p.shown()[9], "      more.c U");
    EXPECT_EQ(p.shown()[10], "    other.c M");
    EXPECT_EQ(log.count("files: " + (repo() / "src/lib").string() + " holds 2"), 1u);
    // Listings that did not change are not logged again.
    EXPECT_EQ(log.count("files: " + repo().string() + " holds 5"), 0u);
    EXPECT_TRUE(log.no_warning());
}

// The listing and the Git query are separate tasks, each in a line of its
// own: the rows show as soon as the listing is in, while the query still
// waits, and the marks' arrival renders the panel again.
TEST_F(FilesPanel, TheRowsShowBeforeTheMarksAndTheMarksRenderAgainWhenTheyCome) {
    commit_file("a", "a");
    write(repo() / "a", "b");
    Panel p(repo());
    int notified = 0;
    ui::Subscription watch = p.t.app().observe(p.files, [&](ui::Entity<Files>, ui::App&) { ++notified; });
    const ui::BackgroundExecutor& background = p.t.app().background_executor();
    std::promise<void> query;
    auto held = background.spawn_in_line(repo().native(), "files marks", [go = query.get_future()] { go.wait(); });
    p.files.update(p.t.app(), [&](Files& f, ui::Context<Files>& cx) { f.show(repo(), kSession, cx); });
    // The tasks' first steps queue the listing and the query.
    p.t.run_until_parked();
    // A job queued after the listing in its line begins once the listing has ended.
    std::promise<void> listed;
    auto after = background.spawn_in_line(repo().native(), "files list", [&] { listed.set_value(); });
    ASSERT_EQ(listed.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);
    p.t.run_until_parked();
    ASSERT_EQ(notified, 1);
    EXPECT_EQ(p.shown(), (std::vector<std::string>{"root", "  .git …", "  a"}));

    query.set_value();
    p.t.run_until_idle();
    EXPECT_EQ(notified, 2);
    EXPECT_EQ(p.shown(), (std::vector<std::string>{"root \u2022", "  .git …", "  a M"}));
}

// Folders holding marks carry the dot up to the root and no further, by whole
// names: a sibling whose name starts like the root's is no part of it.
TEST_F(FilesPanel, DotsClimbToTheRootByWholeNames) {
    struct Case {
        const char* what;
        fs::path root;
        fs::path marked;
        std::vector<std::string> dotted;  // the badges of the root, "r/x" and "r/x/y"
    };
    const fs::path r = repo() / "r";
    const Case cases[] = {
        {"below the root", r, r / "x/y/file", {"\u2022", "\u2022", "\u2022"}},
        {"the root spelled with a trailing slash", r.string() + "/", r / "x/file", {"\u2022", "\u2022", ""}},
        {"a sibling sharing the root's first letters", r, repo() / "rx/file", {"", "", ""}},
        {"above the root", r, repo() / "file", {"", "", ""}},
        {"the top folder as root", "/", r / "x/file", {"\u2022", "\u2022", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Panel p(c.root);
        std::vector<git::Marked> marks{{c.marked, GitStatus::Modified}};
        p.files.update(p.t.app(), [&](Files& f, ui::Context<Files>& cx) { f.apply_marks(marks, cx); });
        std::vector<std::string> dotted;
        for (const fs::path& folder : {c.root, r / "x", r / "x/y"}) {
            const TreeNode node = p.get().folder(folder, "f", false);
            dotted.push_back(node.badge ? node.badge->str() : "");
        }
        EXPECT_EQ(dotted, c.dotted);
    }
}

// Keys are looked up in what the panel holds now: an entry a later read
// brought leads back to its path, one it took away leads nowhere.
TEST_F(FilesPanel, KeysFollowEachReadsListing) {
    touch(repo() / "old");
    Panel p(repo());
    p.show(repo());
    EXPECT_EQ(p.get().path(key(repo() / "old").view()), repo() / "old");
    fs::remove(repo() / "old");
    touch(repo() / "new");
    p.show(repo());
    EXPECT_EQ(p.get().path(key(repo() / "new").view()), repo() / "new");
    EXPECT_EQ(p.get().path(key(repo() / "old").view()), std::nullopt);
}

TEST_F(FilesPanel, AnotherFolderStartsAFreshTreeUnderTheNextGeneration) {
    LogCapture log("nuvoterminal::files=debug");
    commit_file("sub/a", "a");
    Panel p(repo());
    p.show(repo());
    p.load(key(repo() / "sub").view());
    ASSERT_EQ(p.shown().size(), 4u);

    p.show(repo() / "sub");
    EXPECT_EQ(p.get().generation(), 1u);
    EXPECT_EQ(p.get().root(), repo() / "sub");
    EXPECT_EQ(log.count("files: the tree shows " + (repo() / "sub").string()), 1u);
    // The same folder spelled with a trailing slash is the same folder.
    p.show(repo().string() + "/sub/");
    EXPECT_EQ(p.get().generation(), 1u);

    p.show(repo());
    EXPECT_EQ(p.get().generation(), 2u);
    // The old open folders are forgotten: "sub" waits to be opened again.
    EXPECT_EQ(p.shown(), (std::vector<std::string>{"root", "  .git …", "  sub …"}));
}

TEST_F(FilesPanel, OutsideAWorkTreeNothingIsMarkedAndNothingIsSaidOfGit) {
    LogCapture log("trace");
    TempDir plain("nuvo-files");
    touch(plain / "a.txt");
    fs::create_directory(plain / "folder");
    Panel p(plain.path());
    p.show(plain.path());
    EXPECT_EQ(p.shown(), (std::vector<std::string>{"root", "  folder …", "  a.txt"}));
    for (const auto& m : log.messages()) EXPECT_EQ(m.find("Git"), std::string::npos) << m;
}

TEST_F(FilesPanel, AFailingGitQueryIsLoggedAndLeavesNoBadges) {
    LogCapture log("nuvoterminal::files=info");
    commit_file("a", "a");
    write(repo() / "a", "b");
    // A corrupt index makes git status fail.
    write(repo() / ".git/index", "garbage");
    Panel p(repo());
    p.show(repo());
    const auto errors = log.messages(ui::log::Level::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].starts_with("files: no Git marks in " + repo().string() + ": ")) << errors[0];
    EXPECT_EQ(p.shown(), (std::vector<std::string>{"root", "  .git …", "  a"}));
}

TEST_F(FilesPanel, AComposedNameFromGitMarksTheDecomposedNameOnDisk) {
    const std::string composed = "\u00e9t\u00e9.txt";
    const std::string decomposed = "e\u0301te\u0301.txt";
    touch(repo() / decomposed);
    Panel p(repo());
    p.show(repo());
    std::vector<git::Marked> marks{{repo() / composed, GitStatus::Modified}};
    p.files.update(p.t.app(), [&](Files& f, ui::Context<Files>& cx) { f.apply_marks(marks, cx); });
    EXPECT_EQ(p.shown(), (std::vector<std::string>{"root \u2022", "  .git …", "  " + decomposed + " M"}));
}

TEST_F(FilesPanel, OddNamesShowCleanAndTheirKeysLeadBackToThem) {
    LogCapture log("nuvoterminal::files=info");
    touch(repo() / "line\nfeed");
    touch(repo() / "bad\xff");
    Panel p(repo());
    p.show(repo());
    EXPECT_EQ(p.shown(), (std::vector<std::string>{"root \u2022", "  .git …", "  bad\uFFFD U", "  line\u240afeed U"}));

    const fs::path bad = repo() / "bad\xff";
    EXPECT_EQ(p.get().path(key(bad).view()), bad);
    EXPECT_EQ(p.get().path(key(repo()).view()), repo());
    EXPECT_EQ(p.get().path(key(repo() / "nothing").view()), std::nullopt);
    p.activate(key(bad).view());
    EXPECT_EQ(p.opened, std::vector<std::string>{bad.native()});
    EXPECT_EQ(log.count("files: opening " + repo().string() + "/bad\\x{ff}"), 1u);
}

// A file that the desktop's opener refuses says why in the window, in words
// that name its kind; one it opens says nothing.
TEST_F(FilesPanel, AFileNotOpenedSaysWhyInTheWindow) {
    touch(repo() / "notes.txt");
    touch(repo() / "tool.sh");
    Panel p(repo());
    p.refusals.emplace((repo() / "tool.sh").string(),
                       ui::desktop::OpenFailure{.why = ui::desktop::OpenFailure::Why::CanRun,
                                                .error = ui::Error("open: it can be run"),
                                                .kind = "application/x-shellscript",
                                                .described = "shell script"});
    p.show(repo());
    p.activate(key(repo() / "notes.txt").view());
    EXPECT_TRUE(services::Notices::shown(p.t.app()).empty());

    p.activate(key(repo() / "tool.sh").view());
    EXPECT_EQ(p.opened, (std::vector<std::string>{(repo() / "notes.txt").string(), (repo() / "tool.sh").string()}));
    const auto shown = services::Notices::shown(p.t.app());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Not opened");
    EXPECT_EQ(shown[0].body, "“tool.sh” is a shell script that can be run, which NUVOTerminal does not open.");
}

TEST_F(FilesPanel, AnUnreadableFolderIsMarkedOnceAndKeysThatVanishedDoNothing) {
    LogCapture log("nuvoterminal::files=info");
    touch(repo() / "sub/a");
    touch(repo() / "sub/b");
    Panel p(repo());
    p.show(repo());
    p.load(key(repo() / "sub").view());
    const std::string gone_key = key(repo() / "sub/a").str();

    // The folder turns into a file: its listing fails, and its last entries are gone.
    fs::remove_all(repo() / "sub");
    touch(repo() / "sub");
    p.show(repo());
    const TreeNode sub = p.get().folder(repo() / "sub", "sub", false);
    EXPECT_EQ(describe(sub), std::vector<std::string>{"sub unreadable"});
    EXPECT_EQ(sub.tone, Tone::Danger);
    EXPECT_TRUE(sub.loaded().empty() && !sub.is_pending());
    const std::string unreadable = "files: " + (repo() / "sub").string() +
                                   " is unreadable: " + std::make_error_code(std::errc::not_a_directory).message();
    EXPECT_TRUE(log.one_warning(unreadable));
    log.clear();
    p.show(repo());
    EXPECT_TRUE(log.no_warning());

    p.activate(gone_key);
    p.load(gone_key);
    EXPECT_TRUE(p.opened.empty());
    const auto warnings = log.messages(ui::log::Level::Warn);
    EXPECT_EQ(warnings, (std::vector<std::string>{"files: " + gone_key + " to open is gone",
                                                  "files: " + gone_key + " to read is gone"}));
}

// A program that reports folders that cannot be read uses up its own count of
// those lines; another session's first such folder, and a folder the user
// opens in the tree, are told all the same.
TEST_F(FilesPanel, AFloodOfReportsLeavesOtherSessionsAndTheUsersOwnFailuresTold) {
    LogCapture log("nuvoterminal::files=info", {.lines = 3, .window = std::chrono::hours(1)});
    const ui::log::Session flooding{100};
    const ui::log::Session other{200};
    const std::string gone = std::make_error_code(std::errc::no_such_file_or_directory).message();
    auto unreadable = [&] {
        std::vector<std::string> out;
        for (auto& m : log.messages(ui::log::Level::Warn)) {
            if (m.find(" is unreadable: ") != std::string::npos) out.push_back(std::move(m));
        }
        return out;
    };
    auto unmarked = [&] { return log.messages(ui::log::Level::Error).size(); };
    touch(repo() / "sub/a");
    Panel p(repo());
    for (int i = 0; i < 6; ++i) p.show(base() / fmt::format("gone{}", i), flooding);
    EXPECT_EQ(unreadable().size(), 3u);
    EXPECT_EQ(unmarked(), 3u);

    p.show(base() / "elsewhere", other);
    ASSERT_EQ(unreadable().size(), 4u);
    EXPECT_EQ(unreadable().back(), "files: " + (base() / "elsewhere").string() + " is unreadable: " + gone);
    EXPECT_EQ(unmarked(), 4u);

    // The flooding session's folder again; the user opens a folder in it that
    // turned into a file since its listing.
    p.show(repo(), flooding);
    fs::remove_all(repo() / "sub");
    touch(repo() / "sub");
    p.load(key(repo() / "sub").view());
    ASSERT_EQ(unreadable().size(), 5u);
    EXPECT_EQ(unreadable().back(), "files: " + (repo() / "sub").string() +
                                       " is unreadable: " + std::make_error_code(std::errc::not_a_directory).message());
}

TEST_F(FilesPanel, AReadInFlightIsDroppedByTheNextShowAndByThePanelsEnd) {
    LogCapture log("nuvoterminal::files=debug");
    touch(repo() / "a");
    Panel p(repo());
    // A folder that cannot be read, then the repository, before anything runs: the
    // first folder's read and Git query go with its state, unheard.
    p.files.update(p.t.app(), [&](Files& f, ui::Context<Files>& cx) {
        f.show(repo() / "missing", kSession, cx);
        f.show(repo(), kSession, cx);
    });
    p.t.run_until_idle();
    EXPECT_EQ(log.count("files: " + repo().string() + " holds 2"), 1u);
    EXPECT_EQ(log.count("files: 1 Git marks in " + repo().string()), 1u);
    EXPECT_TRUE(log.messages(ui::log::Level::Error).empty());

    // A panel that goes away before its read ends drops the results silently.
    p.files.update(p.t.app(), [&](Files& f, ui::Context<Files>& cx) { f.show(repo() / "elsewhere", kSession, cx); });
    p.files = {};
    p.t.run_until_idle();
    EXPECT_TRUE(log.no_warning());
}

// The Git marks of a folder whose read fails are logged once, escaped, while
// a program moves its shell between it and a folder that reads well.
TEST_F(FilesPanel, AFolderWithoutMarksIsLoggedOnceWhileAProgramAlternatesFolders) {
    LogCapture log("nuvoterminal::files=debug");
    commit_file("a", "1\n");
    const auto bad = base() / "evil\u202e\nfdp";
    fs::create_directories(bad);
    sh("git init -q && printf '[core\\n\\tbroken' > .git/config", bad);
    touch(bad / "kept.txt");
    Panel p(repo());
    for (int i = 0; i < 5; ++i) {
        p.show(bad);
        p.show(repo());
    }
    p.show(bad);
    EXPECT_EQ(p.shown(), (std::vector<std::string>{"root", "  .git \u2026", "  kept.txt"})) << "listed, without marks";
    std::vector<std::string> told;
    for (auto& m : log.messages(ui::log::Level::Error)) told.push_back(std::move(m));
    ASSERT_EQ(told.size(), 1u) << told.back();
    EXPECT_TRUE(told.front().starts_with("files: no Git marks in " + base().string() + "/evil\\u{202e}\\nfdp: git: "))
        << told.front();
    EXPECT_EQ(told.front().find('\n'), std::string::npos);
    EXPECT_EQ(told.front().find("\u202e"), std::string::npos);
}

}  // namespace
}  // namespace nuvoterminal::files
