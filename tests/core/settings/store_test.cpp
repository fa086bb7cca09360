#include "src/settings/store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>

#include "common/escape.h"
#include "src/settings/file.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "ui/app/app.h"
#include "ui/app/test_app.h"

namespace nuvoterminal::settings::store {
namespace {

namespace fs = std::filesystem;
using test_support::LogCapture;
using ui::headless::TestApp;

// The text system as the store sees it: a set of installed families, and
// families it lists whose files no longer read.
struct FakeFonts {
    std::set<std::string> installed = {"JetBrains Mono", "JetBrainsMono Nerd Font Mono", "Noto Color Emoji"};
    std::set<std::string> damaged = {"Broken Mono"};
    std::vector<std::string> loaded;
    std::vector<FontCheck> checks;
    LoadFont loader() {
        return [this](std::string_view family, FontRole, FontCheck check) -> ui::Result<void> {
            loaded.emplace_back(family);
            checks.push_back(check);
            const std::string name(family);
            if (installed.contains(name)) return {};
            if (damaged.contains(name)) {
                if (check == FontCheck::Listed) return {};
                return ui::fail(ui::Error("its file does not read")
                                    .context(fmt::format("the terminal cannot load {}", common::quoted(family))));
            }
            return ui::fail("the terminal cannot load {}", common::quoted(family));
        };
    }
};

class Store : public ::testing::Test {
protected:
    void SetUp() override { path_ = root_ / "NUVOTerminal" / "settings.json"; }

    void write_file(const std::string& text) {
        fs::create_directories(path_.parent_path());
        std::ofstream(path_, std::ios::binary) << text;
    }
    ui::Result<void> init() { return SettingsStore::init_at(t.app(), path_, fonts.loader()); }
    const Settings& current() { return SettingsStore::get(t.app()).settings(); }

    TestApp t;
    FakeFonts fonts;
    test_support::TempDir temp_{"nuvo-store"};
    // Made by the store when it first saves.
    const fs::path root_ = temp_ / "root";
    fs::path path_;
};

TEST_F(Store, MissingFileStartsWithDefaultsAndTheFirstChangeCreatesIt) {
    ASSERT_TRUE(init());
    EXPECT_EQ(current(), Settings{});
    EXPECT_EQ(SettingsStore::get(t.app()).path(), path_);
    EXPECT_FALSE(fs::exists(path_));
    ASSERT_TRUE(SettingsStore::update(t.app(), [](Settings& s) { s.panel = PanelTab::Files; }));
    SettingsStore::flush(t.app());
    EXPECT_EQ(test_support::read_text(path_), write(current()) + "\n");
    EXPECT_EQ(current().panel, PanelTab::Files);
}

TEST_F(Store, StartUpErrors) {
    struct Case {
        const char* name;
        std::string text;
        std::string want;  // "{}" stands for the path
    };
    const Case cases[] = {
        {"unknown key", R"({"fontsize": 1})", "settings: {} does not parse at `fontsize`: unknown field `fontsize`"},
        {"bad value", R"({"font_size": 100})", "settings: {} holds a bad value: font_size is 100, outside 6 to 72"},
        {"missing font", R"({"font_family": "Nope Sans"})",
         "settings: {} holds a bad value: font_family: the terminal cannot load \"Nope Sans\""},
        {"missing fallback", R"({"font_fallbacks": ["Noto Color Emoji", "Gone"]})",
         "settings: {} holds a bad value: font_fallbacks: the terminal cannot load \"Gone\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(c.text);
        auto ok = init();
        ASSERT_FALSE(ok);
        std::string want = c.want;
        want.replace(want.find("{}"), 2, path_.string());
        EXPECT_TRUE(ok.error().alternate().starts_with(want)) << ok.error().alternate();
        EXPECT_FALSE(t.app().has_global<SettingsStore>());
        EXPECT_EQ(test_support::read_text(path_), c.text);  // never rewritten
    }
}

// A family the system lists but cannot read starts (the terminal stands in
// for it), and stays in the record and the file; a change to it is refused.
TEST_F(Store, AListedFamilyThatDoesNotReadStartsButIsRefusedAsAChange) {
    write_file(R"({"font_family": "Broken Mono", "font_fallbacks": ["Broken Mono"]})");
    ASSERT_TRUE(init());
    EXPECT_EQ(current().font_family, "Broken Mono");
    EXPECT_EQ(fonts.checks, (std::vector<FontCheck>{FontCheck::Listed, FontCheck::Listed}));

    ASSERT_TRUE(SettingsStore::update(t.app(), [](Settings& s) {
        s.font_family = "JetBrains Mono";
        s.font_fallbacks.clear();
    }));
    SettingsStore::flush(t.app());
    const std::string before = test_support::read_text(path_);
    for (auto change : std::vector<std::function<void(Settings&)>>{
             [](Settings& s) { s.font_family = "Broken Mono"; },
             [](Settings& s) { s.font_fallbacks = {"Broken Mono"}; },
         }) {
        auto ok = SettingsStore::update(t.app(), change);
        ASSERT_FALSE(ok);
        EXPECT_TRUE(
            ok.error().alternate().ends_with(": the terminal cannot load \"Broken Mono\": its file does not read"))
            << ok.error().alternate();
        EXPECT_EQ(fonts.checks.back(), FontCheck::Usable);
        EXPECT_EQ(current().font_family, "JetBrains Mono");
        EXPECT_TRUE(current().font_fallbacks.empty());
        EXPECT_EQ(test_support::read_text(path_), before);
    }
}

TEST_F(Store, StartUpSweepsWhatAKilledSaveLeft) {
    const pid_t dead = ::fork();
    if (dead == 0) ::_exit(0);
    ASSERT_GT(dead, 0);
    ASSERT_EQ(::waitpid(dead, nullptr, 0), dead);
    write_file("{}");
    const fs::path stale = temporary_path(path_, dead, 0);
    std::ofstream(stale) << "{\"font_si";
    ASSERT_TRUE(init());
    EXPECT_FALSE(fs::exists(stale));
}

TEST_F(Store, InitFindsTheFileInTheConfigFolder) {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const std::string old_xdg = xdg ? xdg : "";
    ::setenv("XDG_CONFIG_HOME", root_.c_str(), 1);
    auto ok = SettingsStore::init(t.app(), fonts.loader());
    if (xdg) {
        ::setenv("XDG_CONFIG_HOME", old_xdg.c_str(), 1);
    } else {
        ::unsetenv("XDG_CONFIG_HOME");
    }
    ASSERT_TRUE(ok);
    EXPECT_EQ(SettingsStore::get(t.app()).path(), root_ / "NUVOTerminal" / "settings.json");
}

TEST_F(Store, UnchangedUpdateWritesNothingAndTellsNoObserver) {
    ASSERT_TRUE(init());
    int told = 0;
    auto sub = t.app().observe_global<SettingsStore>([&](ui::App&) { ++told; });
    ASSERT_TRUE(SettingsStore::update(t.app(), [](Settings& s) { s.font_size = 13; }));
    t.run_until_parked();
    EXPECT_EQ(told, 0);
    EXPECT_FALSE(fs::exists(path_));
    ASSERT_TRUE(SettingsStore::update(t.app(), [](Settings& s) { s.font_size = 14; }));
    t.run_until_parked();
    EXPECT_EQ(told, 1);
}

TEST_F(Store, FontsAreLoadedOnlyWhenTheyChange) {
    ASSERT_TRUE(init());
    EXPECT_EQ(fonts.loaded, std::vector<std::string>{"JetBrains Mono"});
    fonts.loaded.clear();
    ASSERT_TRUE(SettingsStore::update(t.app(), [](Settings& s) { s.padding_x = 12; }));
    EXPECT_TRUE(fonts.loaded.empty());
    ASSERT_TRUE(SettingsStore::update(t.app(), [](Settings& s) { s.font_fallbacks.push_back("Noto Color Emoji"); }));
    EXPECT_EQ(fonts.loaded, (std::vector<std::string>{"JetBrains Mono", "Noto Color Emoji"}));
}

TEST_F(Store, RefusedUpdatesChangeNothing) {
    write_file(R"({"font_size": 14})");
    ASSERT_TRUE(init());
    const std::string before = test_support::read_text(path_);
    int told = 0;
    auto sub = t.app().observe_global<SettingsStore>([&](ui::App&) { ++told; });
    struct Case {
        const char* name;
        std::function<void(Settings&)> change;
        std::string want;
    };
    const Case cases[] = {
        {"range", [](Settings& s) { s.sessions_width = 100; }, "sessions_width is 100, outside 160 to 960"},
        {"companion", [](Settings& s) { s.nuvo_left = 20000; }, "nuvo_left is 20000, outside 0 to 16384"},
        {"missing family", [](Settings& s) { s.font_family = "Nope Sans"; },
         "font_family: the terminal cannot load \"Nope Sans\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto ok = SettingsStore::update(t.app(), c.change);
        ASSERT_FALSE(ok);
        EXPECT_EQ(ok.error().alternate(), c.want);
        EXPECT_EQ(current().font_size, 14.0f);
        EXPECT_EQ(current().font_family, "JetBrains Mono");
        EXPECT_EQ(test_support::read_text(path_), before);
    }
    t.run_until_parked();
    EXPECT_EQ(told, 0);
}

// What the store told of its saves since the last look, as the application
// hears them: "refused: <why> (<the system's code>)" at the start of a streak
// of refused writes, "saved" at its end.
class Heard {
public:
    explicit Heard(TestApp& t) : t_(t) {
        t.app().set_global(
            SaveListener{.heard = [told = told_](const SaveNews& news, ui::App&) { told->push_back(said(news)); }});
    }
    std::vector<std::string> operator()() {
        t_.run_until_parked();
        return std::exchange(*told_, {});
    }

private:
    static std::string said(const SaveNews& news) {
        if (!news.failing) return "saved";
        const char* why = "other";
        switch (news.refusal) {
            case Refusal::ReadOnly: why = "read-only"; break;
            case Refusal::DiskFull: why = "disk full"; break;
            case Refusal::FolderInPlace: why = "folder in place"; break;
            case Refusal::Other: break;
        }
        return fmt::format("refused: {} ({})", why, news.os_code ? std::to_string(*news.os_code) : "no code");
    }

    TestApp& t_;
    std::shared_ptr<std::vector<std::string>> told_ = std::make_shared<std::vector<std::string>>();
};

std::string refused(std::string_view why, int code) { return fmt::format("refused: {} ({})", why, code); }

const std::string kSavedAgain = "saved";

// The change counts in memory at once; the write that the disk refuses behind
// it is logged once with the save's error and said in the window, and the
// next write carries the change.
TEST_F(Store, AFailedSaveIsLoggedAndToldAndTheChangeStays) {
    write_file("{}");
    ASSERT_TRUE(init());
    Heard heard(t);
    LogCapture log("nuvoterminal=info");
    // A non-empty folder takes the file's place after start: the rename fails.
    fs::remove(path_);
    fs::create_directories(path_ / "x");
    ASSERT_TRUE(SettingsStore::update(t.app(), [](Settings& s) { s.show_panel = false; }));
    EXPECT_FALSE(current().show_panel);
    // The flush writes the record again, and says that it could not.
    auto flushed = SettingsStore::flush(t.app());
    ASSERT_FALSE(flushed);
    const std::string cannot = "settings: cannot write " + path_.string() + " through ";
    EXPECT_TRUE(flushed.error().alternate().starts_with("settings: the last change is not written: " + cannot))
        << flushed.error().alternate();
    EXPECT_TRUE(log.one_warning("settings: the last change is not written: " + cannot, LogCapture::Match::Prefix));
    const auto errors = log.messages(ui::log::Level::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].starts_with(cannot)) << errors[0];
    EXPECT_TRUE(errors[0].ends_with(ui::os_error(EISDIR))) << errors[0];
    EXPECT_EQ(heard(), std::vector<std::string>{refused("folder in place", EISDIR)});
    EXPECT_TRUE(fs::is_directory(path_ / "x"));

    fs::remove_all(path_);
    ASSERT_TRUE(SettingsStore::update(t.app(), [](Settings& s) { s.font_size = 15; }));
    ASSERT_TRUE(SettingsStore::flush(t.app()));
    auto back = load(path_);
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->show_panel);
    EXPECT_EQ(back->font_size, 15.0f);
    EXPECT_EQ(heard(), std::vector<std::string>{kSavedAgain});
}

// A folder the user may not write into. Root writes into it all the same, so
// there the folder in the file's place above stands for the disk's refusal.
TEST_F(Store, AReadOnlyFolderIsToldAndTheChangeIsWrittenOnceItCanBe) {
    if (::geteuid() == 0) GTEST_SKIP() << "root is not refused by a folder's permissions";
    write_file("{}");
    ASSERT_TRUE(init());
    Heard heard(t);
    LogCapture log("nuvoterminal=info");
    fs::permissions(path_.parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
    ASSERT_TRUE(SettingsStore::update(t.app(), [](Settings& s) { s.font_size = 15; }));
    EXPECT_FALSE(SettingsStore::flush(t.app()));
    EXPECT_TRUE(log.one_warning("settings: the last change is not written: ", LogCapture::Match::Prefix));
    EXPECT_EQ(log.messages(ui::log::Level::Error).size(), 1u);
    EXPECT_EQ(heard(), std::vector<std::string>{refused("read-only", EACCES)});
    EXPECT_EQ(test_support::read_text(path_), "{}");

    fs::permissions(path_.parent_path(), fs::perms::owner_all);
    ASSERT_TRUE(SettingsStore::flush(t.app()));
    auto back = load(path_);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->font_size, 15.0f);
    EXPECT_EQ(heard(), std::vector<std::string>{kSavedAgain});
}

// A disk that refuses writes with `refuse`'s error while it is set,
// and otherwise writes the file as the program does. It notes the record of
// each write it is given (by nuvo_left) and lives as long as the saver's
// thread that calls it.
class RefusingDisk {
public:
    Saver::Write write() const {
        return [state = state_](const fs::path& path, const Settings& s) -> ui::Result<void> {
            std::unique_lock lock(state->mutex);
            state->tried.push_back(s.nuvo_left);
            const std::optional<ui::Error> refusing = state->refusing;
            lock.unlock();
            ui::Result<void> out =
                refusing ? ui::fail(refusing->context(fmt::format("settings: cannot write {}", path.string())))
                         : save(path, s);
            lock.lock();
            if (out) ++state->written;
            state->changed.notify_all();
            return out;
        };
    }
    // With the system's error `code`, or not at all.
    void refuse(std::optional<int> code) { refuse_with(code ? std::optional(ui::Error::os(*code)) : std::nullopt); }
    void refuse_with(std::optional<ui::Error> error) {
        std::lock_guard lock(state_->mutex);
        state_->refusing = std::move(error);
    }
    std::vector<float> tried() const {
        std::lock_guard lock(state_->mutex);
        return state_->tried;
    }
    // Waits until `n` writes were tried, or `n` succeeded.
    bool reached_tries(std::size_t n) const {
        return wait([&] { return state_->tried.size() >= n; });
    }
    bool reached_writes(int n) const {
        return wait([&] { return state_->written >= n; });
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        std::optional<ui::Error> refusing;
        std::vector<float> tried;
        int written = 0;
    };
    template <class F>
    bool wait(F done) const {
        std::unique_lock lock(state_->mutex);
        return state_->changed.wait_for(lock, std::chrono::seconds(60), done);
    }
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// While the disk refuses, the store tells so once, the record is written
// again on every retry, a newer change takes its place, and the write that
// the disk takes again is told too.
TEST_F(Store, ARefusedSaveIsToldOnceAndWrittenAgainUntilTheDiskTakesIt) {
    RefusingDisk disk;
    ASSERT_TRUE(SettingsStore::init_at(t.app(), path_, fonts.loader(), disk.write()));
    LogCapture log("nuvoterminal=debug");
    Heard heard(t);
    disk.refuse(EROFS);
    ASSERT_TRUE(SettingsStore::update(t.app(), [](Settings& s) { s.nuvo_left = 1; }));
    EXPECT_EQ(current().nuvo_left, 1.0f);
    auto flushed = SettingsStore::flush(t.app());
    ASSERT_FALSE(flushed);
    EXPECT_EQ(flushed.error().alternate(), "settings: the last change is not written: settings: cannot write " +
                                               path_.string() + ": " + ui::os_error(EROFS));
    EXPECT_TRUE(log.one_warning(flushed.error().alternate()));
    EXPECT_EQ(heard(), std::vector<std::string>{refused("read-only", EROFS)});

    // Each retry writes the record again, and is not told. A flush after
    // each lets the write end before the next retry.
    const auto retried = [&] {
        const std::size_t before = disk.tried().size();
        t.advance_clock(SettingsStore::kRetryEvery);
        return disk.reached_tries(before + 1);
    };
    for (int tick = 0; tick < 3; ++tick) {
        ASSERT_TRUE(retried());
        EXPECT_EQ(disk.tried().back(), 1.0f);
        EXPECT_FALSE(SettingsStore::flush(t.app()));
    }
    // A newer change takes the kept record's place.
    ASSERT_TRUE(SettingsStore::update(t.app(), [](Settings& s) { s.nuvo_left = 2; }));
    EXPECT_FALSE(SettingsStore::flush(t.app()));
    ASSERT_TRUE(retried());
    EXPECT_EQ(disk.tried().back(), 2.0f);
    EXPECT_FALSE(SettingsStore::flush(t.app()));
    (void)log.messages(ui::log::Level::Warn);
    EXPECT_TRUE(heard().empty());
    const std::vector<float> tried = disk.tried();
    const auto newer = std::find(tried.begin(), tried.end(), 2.0f);
    ASSERT_NE(newer, tried.end());
    EXPECT_TRUE(std::all_of(tried.begin(), newer, [](float left) { return left == 1.0f; }));
    EXPECT_TRUE(std::all_of(newer, tried.end(), [](float left) { return left == 2.0f; }));

    // The disk takes writes again: the next retry writes the newer record.
    disk.refuse(std::nullopt);
    t.advance_clock(SettingsStore::kRetryEvery);
    ASSERT_TRUE(disk.reached_writes(1));
    ASSERT_TRUE(SettingsStore::flush(t.app()));
    auto back = load(path_);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->nuvo_left, 2.0f);
    EXPECT_EQ(heard(), std::vector<std::string>{kSavedAgain});

    // Once for the streak at error level, the retries at debug level, the end of it at info level.
    const auto errors = log.messages(ui::log::Level::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "settings: cannot write " + path_.string() + ": " + ui::os_error(EROFS));
    EXPECT_GE(
        std::ranges::count_if(log.messages(ui::log::Level::Debug),
                              [](const std::string& m) { return m.starts_with("settings: writing again failed: "); }),
        5);
    EXPECT_EQ(
        log.count("settings: " + path_.string() + " is written again, with the changes kept while it could not be"),
        1u);
    // Nothing waits to be written again.
    const std::size_t after = disk.tried().size();
    t.advance_clock(SettingsStore::kRetryEvery);
    ASSERT_TRUE(SettingsStore::flush(t.app()));
    EXPECT_EQ(disk.tried().size(), after);
}

// The record whose write failed is written again at flush (the program's
// end) and by the next change; a new streak of failures is told again.
TEST_F(Store, TheKeptRecordIsWrittenAtFlushAndByTheNextChange) {
    RefusingDisk disk;
    ASSERT_TRUE(SettingsStore::init_at(t.app(), path_, fonts.loader(), disk.write()));
    LogCapture log("nuvoterminal=info");
    Heard heard(t);
    disk.refuse(ENOSPC);
    ASSERT_TRUE(SettingsStore::update(t.app(), [](Settings& s) { s.nuvo_left = 1; }));
    EXPECT_FALSE(SettingsStore::flush(t.app()));
    EXPECT_EQ(heard(), std::vector<std::string>{refused("disk full", ENOSPC)});
    disk.refuse(std::nullopt);
    ASSERT_TRUE(SettingsStore::flush(t.app()));
    EXPECT_EQ(load(path_).value_or(Settings{}).nuvo_left, 1.0f);
    EXPECT_EQ(heard(), std::vector<std::string>{kSavedAgain});

    disk.refuse(ENOSPC);
    ASSERT_TRUE(SettingsStore::update(t.app(), [](Settings& s) { s.nuvo_left = 2; }));
    EXPECT_FALSE(SettingsStore::flush(t.app()));
    EXPECT_EQ(heard(), std::vector<std::string>{refused("disk full", ENOSPC)});
    disk.refuse(std::nullopt);
    ASSERT_TRUE(SettingsStore::update(t.app(), [](Settings& s) { s.nuvo_left = 3; }));
    ASSERT_TRUE(SettingsStore::flush(t.app()));
    EXPECT_EQ(load(path_).value_or(Settings{}).nuvo_left, 3.0f);
    EXPECT_EQ(heard(), std::vector<std::string>{kSavedAgain});
    EXPECT_EQ(log.messages(ui::log::Level::Error).size(), 2u);
    EXPECT_EQ(log.messages(ui::log::Level::Warn).size(), 2u);
}

// Why a write was refused is read from the system's code its error carries,
// not from its words: an error worded otherwise is still read-only, and one
// that only reads like the system's carries no code.
TEST(StoreRefused, TheNewsTellsWhyByTheErrorsCode) {
    struct Case {
        ui::Error error;
        std::string news;
    };
    const Case cases[] = {
        {ui::Error::os(EROFS), refused("read-only", EROFS)},
        {ui::Error::os(EACCES), refused("read-only", EACCES)},
        {ui::Error::os(EPERM), refused("read-only", EPERM)},
        {ui::Error::os(ENOSPC), refused("disk full", ENOSPC)},
        {ui::Error::os(EISDIR), refused("folder in place", EISDIR)},
        {ui::Error::os(EIO), refused("other", EIO)},
        {ui::Error("the share is mounted read-only", EROFS), refused("read-only", EROFS)},
        {ui::Error(ui::os_error(ENOSPC)), "refused: other (no code)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error.alternate());
        TestApp t;
        test_support::TempDir temp("nuvo-store");
        LogCapture log("nuvoterminal=info");
        FakeFonts fonts;
        RefusingDisk disk;
        disk.refuse_with(c.error);
        ASSERT_TRUE(SettingsStore::init_at(t.app(), temp / "settings.json", fonts.loader(), disk.write()));
        Heard heard(t);
        ASSERT_TRUE(SettingsStore::update(t.app(), [](Settings& s) { s.nuvo_left = 1; }));
        EXPECT_FALSE(SettingsStore::flush(t.app()));
        EXPECT_EQ(heard(), std::vector<std::string>{c.news});
        // The log keeps the exact error.
        const auto errors = log.messages(ui::log::Level::Error);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_TRUE(errors[0].ends_with(c.error.message())) << errors[0];
        (void)log.messages(ui::log::Level::Warn);
    }
}

// A write held back until the test lets it go: each record it is given is
// noted, then written to the file as the program writes it. The wait has a
// generous deadline, so that a store that waits for the write fails the test
// instead of hanging it.
class HeldWrites {
public:
    Saver::Write write() {
        return [this](const fs::path& path, const Settings& s) -> ui::Result<void> {
            std::unique_lock lock(mutex_);
            written_.push_back(s.nuvo_left);
            ++started_;
            changed_.notify_all();
            held_by_test_ = changed_.wait_for(lock, std::chrono::seconds(30), [this] { return open_; });
            lock.unlock();
            return save(path, s);
        };
    }
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    // Waits until `n` writes have begun.
    bool started(int n) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(60), [&] { return started_ >= n; });
    }
    std::vector<float> written() {
        std::lock_guard lock(mutex_);
        return written_;
    }
    bool held_by_test() {
        std::lock_guard lock(mutex_);
        return held_by_test_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
    bool held_by_test_ = true;
    int started_ = 0;
    std::vector<float> written_;
};

// The UI thread never waits for the disk: while the file's write is held
// back, updates return, the record changes and observers are told. The
// records written are the one being written and then the last: a newer one
// takes the place of one still waiting.
TEST_F(Store, UpdatesReturnWhileTheWriteIsHeldAndTheLastOneWins) {
    HeldWrites held;
    ASSERT_TRUE(SettingsStore::init_at(t.app(), path_, fonts.loader(), held.write()));
    std::vector<float> seen;
    auto sub = t.app().observe_global<SettingsStore>(
        [&](ui::App& cx) { seen.push_back(SettingsStore::get(cx).settings().nuvo_left); });
    ASSERT_TRUE(SettingsStore::update(t.app(), [](Settings& s) { s.nuvo_left = 1; }));
    ASSERT_TRUE(held.started(1));
    for (float left : {2.0f, 3.0f, 4.0f}) {
        ASSERT_TRUE(SettingsStore::update(t.app(), [left](Settings& s) { s.nuvo_left = left; }));
        t.run_until_parked();
    }
    EXPECT_EQ(current().nuvo_left, 4.0f);
    EXPECT_EQ(seen, (std::vector<float>{1, 2, 3, 4}));
    EXPECT_FALSE(fs::exists(path_)) << "nothing is on disk while the write is held";
    held.open();
    SettingsStore::flush(t.app());
    EXPECT_TRUE(held.held_by_test()) << "the write was let go by its deadline, not by the test";
    EXPECT_EQ(held.written(), (std::vector<float>{1, 4}));
    auto back = load(path_);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->nuvo_left, 4.0f);
}

// A record still waiting when the store goes (the program ends) is written
// before it has gone.
TEST_F(Store, AWaitingSaveIsOnDiskOnceTheStoreIsClosed) {
    HeldWrites held;
    ASSERT_TRUE(SettingsStore::init_at(t.app(), path_, fonts.loader(), held.write()));
    ASSERT_TRUE(SettingsStore::update(t.app(), [](Settings& s) { s.nuvo_left = 1; }));
    ASSERT_TRUE(held.started(1));
    ASSERT_TRUE(SettingsStore::update(t.app(), [](Settings& s) { s.nuvo_left = 2; }));
    std::jthread opener([&] { held.open(); });
    (void)t.app().remove_global<SettingsStore>();
    EXPECT_EQ(held.written(), (std::vector<float>{1, 2}));
    auto back = load(path_);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->nuvo_left, 2.0f);
}

// A write that does not return until the test lets it go, as on a network
// folder that hangs. The latch lives as long as the saver's thread, which may
// outlive the store; the wait has a generous deadline, so that a store that
// waits for the write fails the test instead of hanging it.
class HangingDisk {
public:
    HangingDisk() = default;
    HangingDisk(const HangingDisk&) = delete;
    HangingDisk& operator=(const HangingDisk&) = delete;
    ~HangingDisk() { answer(); }

    Saver::Write write() const {
        return [state = state_](const fs::path&, const Settings&) -> ui::Result<void> {
            std::unique_lock lock(state->mutex);
            state->hanging = true;
            state->changed.notify_all();
            state->changed.wait_for(lock, std::chrono::seconds(60), [&] { return state->answered; });
            state->hanging = false;
            return {};
        };
    }
    bool hangs() const {
        std::unique_lock lock(state_->mutex);
        return state_->changed.wait_for(lock, std::chrono::seconds(60), [&] { return state_->hanging; });
    }
    bool still_hangs() const {
        std::lock_guard lock(state_->mutex);
        return state_->hanging;
    }
    void answer() {
        std::lock_guard lock(state_->mutex);
        state_->answered = true;
        state_->changed.notify_all();
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        bool hanging = false;
        bool answered = false;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// The program's end waits for a disk that does not answer no longer than its
// bound: the flush returns, says the last change may not be written, and the
// store goes without waiting for the thread, whose write still hangs.
TEST_F(Store, TheEndDoesNotWaitForADiskThatDoesNotAnswer) {
    HangingDisk disk;
    ASSERT_TRUE(SettingsStore::init_at(t.app(), path_, fonts.loader(), disk.write()));
    LogCapture log("nuvoterminal=info");
    ASSERT_TRUE(SettingsStore::update(t.app(), [](Settings& s) { s.nuvo_left = 1; }));
    ASSERT_TRUE(disk.hangs());
    auto flushed = SettingsStore::flush(t.app(), std::chrono::milliseconds(50));
    ASSERT_FALSE(flushed);
    EXPECT_EQ(flushed.error().alternate(),
              "settings: the last change may not be written: " + path_.string() + " did not answer within 0.05 s");
    EXPECT_TRUE(log.one_warning(flushed.error().alternate()));
    EXPECT_TRUE(disk.still_hangs());
    (void)t.app().remove_global<SettingsStore>();
    EXPECT_TRUE(disk.still_hangs()) << "the store waited for the write to return";
}

TEST_F(Store, ObserversSeeTheNewRecordAfterTheUpdate) {
    ASSERT_TRUE(init());
    std::vector<float> seen;
    auto sub = t.app().observe_global<SettingsStore>(
        [&](ui::App& cx) { seen.push_back(SettingsStore::get(cx).settings().nuvo_left); });
    ASSERT_TRUE(SettingsStore::update(t.app(), [](Settings& s) { s.nuvo_left = 300; }));
    t.run_until_parked();
    EXPECT_EQ(seen, std::vector<float>{300.0f});
    SettingsStore::flush(t.app());
    auto back = load(path_);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->nuvo_left, 300.0f);
}

TEST(StoreMissing, GetBeforeInitStops) {
    EXPECT_DEATH(
        {
            TestApp t;
            (void)SettingsStore::get(t.app());
        },
        "no state of type nuvoterminal::settings::store::SettingsStore exists");
}

}  // namespace
}  // namespace nuvoterminal::settings::store
