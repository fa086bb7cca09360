/*
 * Runs the settings store against real files in a temporary folder: `load` reads, parses and then
 * checks values, `save` goes through a numbered temporary file that is renamed over the target,
 * and `sweep` clears temporary files of dead processes. Tests prepare the state of the file system
 * and compare error texts, the files left behind or the captured log. Two rules run through the
 * tests of failing saves: the old file stays as it was, and no temporary file remains. Some tests
 * change limits, mounts or environment variables, which outlive a test unless put back.
 */
#include "src/settings/file.h"
#include "src/settings/store.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "ui/base/log.h"

namespace nuvoterminal::settings::store {
namespace {

namespace fs = std::filesystem;

void spit(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// Each line as "LEVEL message".
class Logs {
public:
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        for (const auto& l : capture_.lines())
            out.push_back(std::string(ui::log::level_name(l.level)) + " " + l.message);
        return out;
    }

private:
    test_support::LogCapture capture_{"nuvoterminal=info"};
};

class SettingsFiles : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(root_.empty());
        // The NUVOTerminal folder is not made here, since some tests need it missing or put
        // something else in its place.
        path_ = root_ / "NUVOTerminal" / "settings.json";
    }

    // Names beside the settings file in its folder, by which a test sees temporary files that were
    // not removed. A missing folder counts as empty.
    std::vector<std::string> leftovers() const {
        std::vector<std::string> out;
        if (!fs::exists(path_.parent_path())) return out;
        for (const auto& e : fs::directory_iterator(path_.parent_path())) {
            if (e.path().filename() != "settings.json") out.push_back(e.path().filename().string());
        }
        return out;
    }

    test_support::TempDir temp_{"nuvo-settings"};
    const fs::path& root_ = temp_.path();
    fs::path path_;
};

TEST_F(SettingsFiles, MissingFileGivesDefaultsAndWritesNothing) {
    Logs logs;
    auto got = load(path_);
    ASSERT_TRUE(got) << got.error().alternate();
    EXPECT_EQ(*got, Settings{});
    EXPECT_FALSE(fs::exists(path_.parent_path()));
    ASSERT_EQ(logs.lines().size(), 1u);
    EXPECT_EQ(logs.lines()[0], "INFO settings: no file at " + path_.string() + ", defaults");
}

TEST_F(SettingsFiles, LoadErrors) {
    struct Case {
        const char* name;
        std::string text;
        std::string want;  // with "{}" standing for the path
    };
    // The rows show the order of checks. Bad UTF-8 is a read error, found before parsing; 1e39
    // parses to infinity and is then stopped by the range check. Rows with a NUL pass an explicit
    // length, because a string built from the bare literal would end there: `{}`, a line feed, the
    // NUL and `garbage` make 11 bytes. A NUL after the record counts as trailing text, so it
    // cannot hide what follows; one inside the record reads as the end of input.
    const Case cases[] = {
        {"not JSON", "settings",
         "settings: {} does not parse at `.`: syntax error while parsing value - invalid literal; last read: 's' at "
         "line 1 column 1"},
        {"unknown key", R"({"fontsize": 14})",
         "settings: {} does not parse at `fontsize`: unknown field `fontsize`, expected one of `shell`, `start_in`, "
         "`theme`, `dark_theme`, `font_family`, `font_fallbacks`, `font_size`, `line_height`, `ligatures`, "
         "`cursor_style`, `cursor_blink`, `background_opacity`, `background_blur`, `padding_x`, `padding_y`, "
         "`scrollback`, `option_as_alt`, `copy_on_select`, `nuvo`, `nuvo_left`, `check_updates`, `show_sessions`, "
         "`show_panel`, `panel`, `sessions_width`, `panel_width`, `window_width`, `window_height` at line 1 column 11"},
        {"repeated key", "{\"nuvo\": true,\n \"nuvo\": false}",
         "settings: {} does not parse at `.`: duplicate field `nuvo` at line 2 column 7"},
        {"wrong type", R"({"font_size": "14"})",
         "settings: {} does not parse at `font_size`: invalid type: string \"14\", expected f32 at line 1 column 18"},
        {"trailing", "{}\n}", "settings: {} does not parse: trailing characters at line 2 column 1"},
        {"NUL and more after the record", std::string("{}\n\0garbage", 11),
         "settings: {} does not parse: trailing characters at line 2 column 1"},
        {"NUL alone after the record", std::string("{\"nuvo\": false} \0", 17),
         "settings: {} does not parse: trailing characters at line 1 column 17"},
        {"NUL inside the record", std::string("{\"nuvo\": \0}", 11),
         "settings: {} does not parse at `nuvo`: syntax error while parsing value - unexpected end of input; "
         "expected '[', '{', or a literal at line 1 column 10"},
        {"out of range", R"({"font_size": 100})", "settings: {} holds a bad value: font_size is 100, outside 6 to 72"},
        {"overflowing float", R"({"font_size": 1e39})",
         "settings: {} holds a bad value: font_size is inf, outside 6 to 72"},
        {"unknown theme", R"({"theme": "x"})", "settings: {} holds a bad value: theme is \"x\", no built-in theme"},
        {"invalid UTF-8", "{\"shell\": \"\xc3\x28\"}", "settings: cannot read {}: stream did not contain valid UTF-8"},
        {"nesting", std::string(10 << 20, '['),
         "settings: {} does not parse at `[0]`: invalid type: sequence, expected a string at line 1 column 2"},
    };
    fs::create_directories(path_.parent_path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        spit(path_, c.text);
        auto got = load(path_);
        ASSERT_FALSE(got);
        std::string want = c.want;
        want.replace(want.find("{}"), 2, path_.string());
        // `alternate` gives the message with its causes after it, joined by a colon, where
        // `message` gives the first part alone.
        EXPECT_EQ(got.error().alternate(), want);
    }
}

TEST_F(SettingsFiles, UnreadableFileIsAReadError) {
    fs::create_directories(path_);  // a folder where the file should be
    auto got = load(path_);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().message(), "settings: cannot read " + path_.string());
    EXPECT_EQ(got.error().causes(), std::vector<std::string>{"Is a directory (os error 21)"});
}

TEST_F(SettingsFiles, FifoInPlaceOfTheFileDoesNotHang) {
    fs::create_directories(path_.parent_path());
    // A blocking open of a pipe for reading waits until some process opens it for writing, which
    // none does here. The load must come back anyway, and then fails as empty text does.
    ASSERT_EQ(::mkfifo(path_.c_str(), 0600), 0);
    auto got = load(path_);  // no writer: reads as empty text
    ASSERT_FALSE(got);
    EXPECT_TRUE(got.error().message().starts_with("settings: " + path_.string() + " does not parse at `.`: "));
}

TEST_F(SettingsFiles, OversizedFileIsRefusedUnread) {
    fs::create_directories(path_.parent_path());
    {
        std::ofstream out(path_, std::ios::binary);
        // Seeking to the limit and putting one byte makes the file one byte too large, without
        // writing the 64 MiB before it.
        out.seekp(static_cast<std::streamoff>(kMaxFileBytes));
        out.put(' ');
    }
    auto got = load(path_);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().alternate(), "settings: cannot read " + path_.string() + ": the file is larger than 64 MiB");
}

TEST_F(SettingsFiles, SaveCreatesTheFolderAndWritesThePrettyText) {
    Logs logs;
    Settings s;
    s.font_size = 14;
    ASSERT_TRUE(save(path_, s));
    EXPECT_EQ(test_support::read_text(path_), write(s) + "\n");
    EXPECT_TRUE(leftovers().empty());
    auto back = load(path_);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, s);
    EXPECT_EQ(logs.lines().front(), "INFO settings: saved " + path_.string());
}

TEST_F(SettingsFiles, TemporaryNamesCountUpPerProcessAlsoForFailedSaves) {
    fs::create_directories(path_.parent_path());
    // The count is also the number in the next temporary name. A failed save uses its number up
    // too: if n is 7, the first save takes 7 and fails, the second takes 8 and succeeds, and the
    // count ends at 9.
    const uint64_t n = saves_started();
    const std::string pid = std::to_string(::getpid());
    // Stale files with the next two names make both exclusive creations fail.
    spit(path_.parent_path() / ("settings.json." + pid + "-" + std::to_string(n) + ".tmp"), "stale");
    spit(path_, "{}\n");
    auto first = save(path_, Settings{});
    ASSERT_FALSE(first);
    const fs::path tmp = path_.parent_path() / ("settings.json." + pid + "-" + std::to_string(n) + ".tmp");
    EXPECT_EQ(first.error().message(), "settings: cannot write " + path_.string() + " through " + tmp.string());
    // Error 17 comes from exclusive creation: a file already under the temporary name is not
    // written into.
    EXPECT_EQ(first.error().causes(), std::vector<std::string>{"File exists (os error 17)"});
    EXPECT_EQ(test_support::read_text(path_), "{}\n");  // the old file is untouched
    EXPECT_TRUE(leftovers().empty());                   // the stale file was removed
    ASSERT_TRUE(save(path_, Settings{}));               // the next number is free
    EXPECT_EQ(saves_started(), n + 2);
}

TEST_F(SettingsFiles, HugeValuesAreCutInMessages) {
    fs::create_directories(path_.parent_path());
    // 63 MiB is 66060288 bytes, just under the 64 MiB file limit, so the text is read and parsed
    // and the shell lookup is what fails. The message must give the full length but just the start
    // of the value.
    const std::string shell(63u << 20, 'z');
    spit(path_, "{\"shell\": \"" + shell + "\"}");
    auto got = load(path_);
    ASSERT_FALSE(got);
    const std::string text = got.error().alternate();
    EXPECT_LT(text.size(), 2048u);
    EXPECT_TRUE(text.ends_with("\u2026 (66060288 bytes), which names no program")) << text.substr(text.size() - 80);

    // An unknown key turns up twice in the message, as the path and in the parser's text, beside
    // the list of known keys; hence the wider bound.
    spit(path_, "{\"" + std::string(1 << 20, 'k') + "\": 1}");
    got = load(path_);
    ASSERT_FALSE(got);
    EXPECT_LT(got.error().alternate().size(), 4096u);
}

TEST_F(SettingsFiles, SaveWritesThroughALinkAndKeepsTheMode) {
    struct Case {
        const char* name;
        bool link;
        bool relative;
        bool target_exists;
    };
    const Case cases[] = {
        {"plain file", false, false, true},
        {"absolute link", true, false, true},
        {"relative link", true, true, true},
        {"link to a file not made yet", true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root_);
        fs::create_directories(path_.parent_path());
        // With a link, the real file sits in another folder. A rename over the link's own path
        // would replace the link and leave this file unchanged.
        const fs::path target = c.link ? root_ / "dotfiles" / "nuvo.json" : path_;
        fs::create_directories(target.parent_path());
        if (c.target_exists) {
            spit(target, "{}\n");
            ::chmod(target.c_str(), 0600);
        }
        // A relative link is resolved from the folder that holds it: `../dotfiles` seen from
        // `NUVOTerminal` is `dotfiles` in the root, whatever the current folder is.
        if (c.link) fs::create_symlink(c.relative ? fs::path("../dotfiles/nuvo.json") : target, path_);

        Settings s;
        s.font_size = 15;
        auto saved = save(path_, s);
        ASSERT_TRUE(saved) << saved.error().alternate();

        EXPECT_EQ(fs::is_symlink(path_), c.link);
        EXPECT_EQ(test_support::read_text(target), write(s) + "\n");
        struct stat st {};
        ASSERT_EQ(::stat(target.c_str(), &st), 0);
        if (c.target_exists) {
            // The replacement is a new file, so the old mode has to be carried over to it. The
            // mask 07777 drops the file-type bits that `st_mode` also holds.
            EXPECT_EQ(st.st_mode & 07777, 0600u);
        }
        EXPECT_TRUE(leftovers().empty());
        for (const auto& e : fs::directory_iterator(target.parent_path())) {
            EXPECT_FALSE(e.path().extension() == ".tmp") << e.path();
        }
    }
}

TEST_F(SettingsFiles, LinkLoopFailsTheSaveAndLeavesTheLinks) {
    fs::create_directories(path_.parent_path());
    // The two links point at each other, so there is no file to resolve to. Unlike failures at the
    // temporary file, the message has no `through` part.
    fs::create_symlink("other.json", path_);
    fs::create_symlink("settings.json", path_.parent_path() / "other.json");
    auto got = save(path_, Settings{});
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().message(), "settings: cannot write " + path_.string());
    EXPECT_TRUE(fs::is_symlink(path_));
}

TEST_F(SettingsFiles, SweepRemovesWhatDeadSavesLeft) {
    // Yields the number of a process that is gone. The child leaves with `_exit`, which skips the
    // test program's exit handlers, and must be reaped by `waitpid`: until then a zombie still
    // holds its number and would look alive.
    const pid_t dead = ::fork();
    if (dead == 0) ::_exit(0);
    ASSERT_GT(dead, 0);
    ASSERT_EQ(::waitpid(dead, nullptr, 0), dead);

    fs::create_directories(path_.parent_path());
    const fs::path folder = path_.parent_path();
    const std::string stale = "settings.json." + std::to_string(dead) + "-3.tmp";
    // The parent process is still running, so a file with its number may belong to a save in
    // progress and has to stay.
    const std::string live = "settings.json." + std::to_string(::getppid()) + "-0.tmp";
    // Near misses of the name pattern: no process number, a word in its place, and another file's
    // name.
    const std::vector<std::string> others = {"settings.json.bak", "settings.json.x-1.tmp", "notes.json.1-1.tmp"};
    for (const auto& name : others) spit(folder / name, "keep");
    spit(folder / stale, "{");
    spit(folder / live, "{");
    // Through a link, the target's folder is swept as well.
    fs::create_directories(root_ / "dotfiles");
    const std::string stale_there = "nuvo.json." + std::to_string(dead) + "-0.tmp";
    spit(root_ / "dotfiles" / stale_there, "{");
    // The target itself is not created, so the link dangles; its folder must be swept all the
    // same.
    fs::create_symlink(root_ / "dotfiles" / "nuvo.json", path_);

    Logs logs;
    sweep(path_);
    EXPECT_FALSE(fs::exists(folder / stale));
    EXPECT_FALSE(fs::exists(root_ / "dotfiles" / stale_there));
    EXPECT_TRUE(fs::exists(folder / live));
    for (const auto& name : others) EXPECT_TRUE(fs::exists(folder / name)) << name;
    EXPECT_EQ(logs.lines(),
              (std::vector<std::string>{
                  "INFO settings: removed " + (folder / stale).string() + ", left by a save that never finished",
                  "INFO settings: removed " + (root_ / "dotfiles" / stale_there).string() +
                      ", left by a save that never finished",
              }));
}

TEST_F(SettingsFiles, FolderThatIsAFileFailsToCreate) {
    // A plain file stands where the folder should be, so the error names the folder and not the
    // settings file.
    spit(root_ / "NUVOTerminal", "a file");
    auto got = save(path_, Settings{});
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().message(), "settings: cannot create " + (root_ / "NUVOTerminal").string());
    EXPECT_EQ(test_support::read_text(root_ / "NUVOTerminal"), "a file");
}

TEST_F(SettingsFiles, PathWithoutFolder) {
    EXPECT_EQ(save("settings.json", Settings{}).error().message(), "settings: settings.json has no folder");
}

TEST_F(SettingsFiles, FailedRenameRemovesTheTemporaryFile) {
    fs::create_directories(path_ / "occupied");  // a non-empty folder cannot be renamed over
    auto got = save(path_, Settings{});
    ASSERT_FALSE(got);
    EXPECT_TRUE(got.error().message().starts_with("settings: cannot write " + path_.string() + " through "));
    // The temporary file already exists when the rename fails, so the save has to delete it
    // itself.
    EXPECT_TRUE(leftovers().empty());
    EXPECT_TRUE(fs::is_directory(path_ / "occupied"));
}

// A write that runs out of room: the file-size limit makes write() fail the way
// a full disk does, without needing a small file system.
TEST_F(SettingsFiles, WriteThatRunsOutOfRoomLeavesTheOldFile) {
    fs::create_directories(path_.parent_path());
    const std::string old_text = write(Settings{}) + "\n";
    spit(path_, old_text);
    rlimit old_limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    // By default this signal kills a process that writes past the limit; when it is ignored, the
    // write fails with error 27 instead.
    auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tiny = old_limit;
    // Just the soft limit drops, since an unprivileged process could not raise a lowered hard
    // limit again. The text is longer than 100 bytes, so the kernel takes the first 100 and
    // refuses the next write: a short write must not pass for success.
    tiny.rlim_cur = 100;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tiny), 0);
    Settings s;
    s.font_size = 20;
    auto got = save(path_, s);
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    // Limit and handler go back before the assertions, which may leave the test early and would
    // hand the limit on to later tests.
    std::signal(SIGXFSZ, old_handler);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().causes(), std::vector<std::string>{"File too large (os error 27)"});
    EXPECT_EQ(test_support::read_text(path_), old_text);
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(SettingsFiles, FullTmpfs) {
    const fs::path mnt = root_ / "tiny";
    fs::create_directories(mnt);
    // With 4 KiB pages, 8 KiB is two pages: the settings file takes one and the filler the other.
    // Mounting needs privileges, so the test is skipped without them.
    if (::mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=8k") != 0) {
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    }
    const fs::path path = mnt / "settings.json";
    const std::string old_text = write(Settings{}) + "\n";
    spit(path, old_text);
    spit(mnt / "filler", std::string(12 << 10, 'x'));  // takes what room is left
    Settings s;
    s.font_size = 20;
    auto got = save(path, s);
    // Results are gathered before the unmount, because the files vanish with the tmpfs. The
    // unmount in turn comes before the assertions, so that an early exit cannot leave the mount
    // behind.
    const std::string after = test_support::read_text(path);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(mnt)) names.push_back(e.path().filename().string());
    ::umount(mnt.c_str());
    ASSERT_FALSE(got);
    EXPECT_TRUE(got.error().message().starts_with("settings: cannot write " + path.string() + " through "));
    EXPECT_EQ(after, old_text);
    EXPECT_EQ(names.size(), 2u);  // settings.json and the filler, no temporary file
}

TEST_F(SettingsFiles, ReadOnlyFolder) {
    // Permission bits do not stop root, so the folder is a read-only file system.
    const fs::path mnt = root_ / "ro";
    fs::create_directories(mnt);
    if (::mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=64k") != 0) {
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    }
    const fs::path path = mnt / "settings.json";
    const std::string old_text = R"({"font_size": 15})";
    // Must come before the remount, after which nothing can be written here.
    spit(path, old_text);
    if (::mount("tmpfs", mnt.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=64k") != 0) {
        ::umount(mnt.c_str());
        GTEST_SKIP() << "cannot make the tmpfs read-only: " << std::strerror(errno);
    }
    auto loaded = load(path);
    auto saved = save(path, Settings{});
    const std::string after = test_support::read_text(path);
    ::umount(mnt.c_str());
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->font_size, 15.0f);
    ASSERT_FALSE(saved);
    EXPECT_TRUE(saved.error().message().starts_with("settings: cannot write " + path.string() + " through "));
    EXPECT_EQ(saved.error().causes(), std::vector<std::string>{"Read-only file system (os error 30)"});
    EXPECT_EQ(after, old_text);
}

TEST(SettingsPlace, ConfigFolderFollowsXdgThenHome) {
    // Puts a variable back when the test ends, and tells one that was unset from one that was
    // empty.
    struct Env {
        const char* name;
        std::optional<std::string> old;
        explicit Env(const char* n) : name(n) {
            // The text is copied, because a later `setenv` may invalidate the pointer from
            // `getenv`.
            if (const char* v = std::getenv(n)) old = v;
        }
        ~Env() {
            if (old) {
                ::setenv(name, old->c_str(), 1);
            } else {
                ::unsetenv(name);
            }
        }
    } xdg("XDG_CONFIG_HOME"), home("HOME");
    ::setenv("HOME", "/home/someone", 1);
    ::setenv("XDG_CONFIG_HOME", "/cfg", 1);
    EXPECT_EQ(config_folder(), fs::path("/cfg"));
    ::setenv("XDG_CONFIG_HOME", "relative/cfg", 1);
    // A relative value is passed over as if unset, so the folder does not depend on where the
    // program was started.
    EXPECT_EQ(config_folder(), fs::path("/home/someone/.config"));
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(config_folder(), fs::path("/home/someone/.config"));
    EXPECT_EQ(settings_path("/cfg"), fs::path("/cfg/NUVOTerminal/settings.json"));
}

}  // namespace
}  // namespace nuvoterminal::settings::store
