// The nuvodiff program as a user runs it on files past the kit's limits.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/temp_dir.h"
#include "ui/desktop/process.h"

namespace nuvo_component::git::diff {
namespace {

ui::desktop::Captured nuvodiff(const std::filesystem::path& old_file, const std::filesystem::path& new_file,
                               const std::string& input = {}) {
    ui::desktop::ChildRun run;
    run.program = NUVO_NUVODIFF_BINARY;
    run.arguments = {old_file.string(), new_file.string()};
    run.input = input;
    auto r = ui::desktop::run_child(run);
    EXPECT_TRUE(r) << r.error().error.alternate();
    return r ? std::move(*r) : ui::desktop::Captured{ui::desktop::ExitStatus(-1), "", ""};
}

// The limits as its message names them.
constexpr std::size_t kMaxBytes = std::size_t{8} << 20;
constexpr std::size_t kMaxLines = 500'000;

TEST(Nuvodiff, FilesPastTheLimitsAreRefusedWithAMessage) {
    test_support::TempDir dir("nuvodiff");
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"bytes", std::string(kMaxBytes + 1, 'x')},
        {"lines", std::string(kMaxLines + 1, '\n')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(dir / c.name, std::ios::binary) << c.text;
        const auto r = nuvodiff("/dev/null", dir / c.name);
        EXPECT_EQ(r.status.code(), 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err,
                  "nuvodiff: " + (dir / c.name).string() + " is too large to diff (over 8 MiB or 500000 lines)\n");
    }
    // Standard input has no size to look at first; it is read up to the limit.
    const auto piped = nuvodiff("/dev/null", "/dev/stdin", cases[0].text);
    EXPECT_EQ(piped.status.code(), 2);
    EXPECT_EQ(piped.err, "nuvodiff: /dev/stdin is too large to diff (over 8 MiB or 500000 lines)\n");

    // At the limits the files are diffed.
    std::ofstream(dir / "at-limit", std::ios::binary) << std::string(kMaxLines, '\n');
    const auto at = nuvodiff("/dev/null", dir / "at-limit");
    EXPECT_EQ(at.status.code(), 1) << at.err;
    EXPECT_TRUE(at.out.starts_with("--- /dev/null\n")) << at.out.substr(0, 200);
}

}  // namespace
}  // namespace nuvo_component::git::diff
