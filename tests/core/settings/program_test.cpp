/*
 * Checks how a shell setting becomes a program: `program` judges one path, and `program_path`
 * takes an absolute path as it stands or looks a bare name up along PATH. The fixture builds two
 * folders whose entries differ in mode and kind, and tests point PATH at them. PATH and the
 * current folder belong to the whole process, so tests that change them put them back.
 */
#include "src/settings/settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace nuvoterminal::settings {
namespace {

namespace fs = std::filesystem;

// PATH as a test sets it, put back afterwards.
struct ScopedPath : test_support::ScopedEnv {
    explicit ScopedPath(std::optional<std::string> value) : ScopedEnv("PATH", std::move(value)) {}
};

class ProgramPath : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(root_ / "a");
        fs::create_directories(root_ / "b");
        fs::create_directories(root_ / "a" / "dirsh");  // a folder is never a program
        file(root_ / "a" / "plain", 0644);              // no execute permission
        file(root_ / "b" / "plain", 0755);
        file(root_ / "b" / "tool", 0755);
        file(root_ / "a" / "tool", 0755);
        fs::create_symlink(root_ / "b" / "tool", root_ / "a" / "link");
    }

    static void file(const fs::path& p, mode_t mode) {
        // The stream closes at the end of this statement. It creates files without execute bits,
        // so the mode has to be set afterwards.
        std::ofstream(p) << "#!/bin/sh\n";
        ::chmod(p.c_str(), mode);
    }
    std::string at(const char* rel) const { return (root_ / rel).string(); }

    test_support::TempDir temp_{"nuvo-program"};
    // Refers into `temp_`, which must be declared first so that it exists when this is bound.
    const fs::path& root_ = temp_.path();
};

TEST_F(ProgramPath, ProgramIsAnExecutableRegularFile) {
    EXPECT_TRUE(program(at("b/tool")));
    EXPECT_TRUE(program(at("a/link")));
    EXPECT_FALSE(program(at("a/plain")));
    EXPECT_FALSE(program(at("a/dirsh")));
    EXPECT_FALSE(program(at("a/missing")));
    // A C call would stop at the embedded NUL and see the valid path `b/tool`, so the whole string
    // has to be judged.
    EXPECT_FALSE(program(at("b/tool") + std::string("\0x", 2)));
}

TEST_F(ProgramPath, SearchesAbsolutePathEntriesInOrder) {
    // Four entries: a relative one, folder a, an empty one, and folder b with a slash at its end
    // that must not show up doubled in `b/plain`.
    ScopedPath path("relative:" + at("a") + "::" + at("b") + "/");
    struct Case {
        std::string shell;
        std::string want;  // a path, or the error message
        bool ok;
    };
    const Case cases[] = {
        {"tool", at("a/tool"), true},    // first entry that has it
        {"plain", at("b/plain"), true},  // a/plain is not executable
        {"dirsh", "shell is \"dirsh\", which names no program", false},
        {"link", at("a/link"), true},
        {at("b/tool"), at("b/tool"), true},  // absolute, unchanged
        {at("a/plain"), "shell is \"" + at("a/plain") + "\", which names no program", false},
        {"a/tool", "shell is \"a/tool\", which names no program", false},  // never searched
        {"./tool", "shell is \"./tool\", which names no program", false},
        {"missing", "shell is \"missing\", which names no program", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shell);
        auto got = program_path(c.shell);
        if (c.ok) {
            ASSERT_TRUE(got) << got.error().message();
            EXPECT_EQ(*got, c.want);
        } else {
            ASSERT_FALSE(got);
            EXPECT_EQ(got.error().message(), c.want);
        }
    }
}

TEST_F(ProgramPath, RelativeEntriesAreSkippedEvenWhenTheyWouldMatch) {
    const fs::path old = fs::current_path();
    // Folder b holds a runnable `tool`, so taking `.` or the empty entry as the current folder
    // would find it. The old folder is restored before the assertion, which can leave the test
    // early.
    fs::current_path(root_ / "b");
    ScopedPath path(".:");
    auto got = program_path("tool");
    fs::current_path(old);
    ASSERT_FALSE(got);
}

TEST_F(ProgramPath, NoPathMeansNoProgram) {
    ScopedPath path(std::nullopt);
    EXPECT_EQ(program_path("tool").error().message(), "shell is \"tool\", which names no program");
}

TEST_F(ProgramPath, FoundPathThatIsNotUtf8) {
    // These bytes are allowed in a Linux file name but are not UTF-8. The program is found, yet
    // refused, and the message spells the bytes out.
    const fs::path odd = root_ / "\xff\xfe";
    fs::create_directories(odd);
    file(odd / "tool", 0755);
    ScopedPath path(odd.string());
    auto got = program_path("tool");
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().message(),
              "shell is \"tool\", found at " + at("") + "\\x{ff}\\x{fe}/tool, which is not UTF-8");
}

}  // namespace
}  // namespace nuvoterminal::settings
