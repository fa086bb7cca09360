// The tests' scratch folders: made fresh, gone with what they hold, and a
// folder that cannot be made stops its test rather than lending it the
// current folder.
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "support/scoped_env.h"

namespace test_support {
namespace {

namespace fs = std::filesystem;

TEST(TempDir, IsMadeFreshAndGoesWithWhatItHolds) {
    fs::path kept;
    {
        TempDir a("nuvo-scratch");
        TempDir b("nuvo-scratch");
        ASSERT_TRUE(fs::is_directory(a.path()));
        EXPECT_NE(a.path(), b.path());
        EXPECT_TRUE(a.path().filename().string().starts_with("nuvo-scratch-"));
        EXPECT_TRUE(fs::is_empty(a.path()));
        fs::create_directories(a / "inner");
        std::ofstream(a / "inner" / "file") << "x";
        kept = a.path();
    }
    EXPECT_FALSE(fs::exists(kept));
}

TEST(TempDir, OneThatCannotBeMadeStopsTheTestWithTheReason) {
    // No folder can be made under /proc, even by root.
    const ScopedEnv tmp("TMPDIR", "/proc");
    try {
        TempDir never("nuvo-scratch");
        ADD_FAILURE() << "made " << never.path();
    } catch (const std::runtime_error& e) {
        EXPECT_TRUE(std::string(e.what()).starts_with("cannot make a folder /proc/nuvo-scratch-")) << e.what();
    }
}

}  // namespace
}  // namespace test_support
