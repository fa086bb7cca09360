/*
 * Pins how git's diff text becomes numbered hunks, and which pair of file versions each section of
 * changes compares. The first tests feed strings straight to the parser; the later ones build real
 * repositories through the fixture and ask for the diff of one change. Both kinds flatten the
 * hunks to text with render, so an expectation reads as marker, old number, new number and text,
 * with an underscore for the side a line is missing from. Results have two layers: an error, or a
 * success that holds either hunks or, for binary content, nothing.
 */
#include "src/git/diff.h"

#include <gtest/gtest.h>

#include "components/git/render.h"
#include "core/git/git_fixture.h"

namespace nuvoterminal::git::diff {
namespace {

using nuvo_component::git::diff::DiffLine;
using nuvo_component::git::diff::Hunk;
using nuvo_component::git::diff::LineKind;
using nuvo_component::git::diff::lines_of;
using testing::GitFixture;

using nuvo_component::git::diff::render;

// Only the number before the comma counts, and one leading plus is accepted. A missing number, a
// minus or a second plus gives no value, and so does the 20-digit row, which is above the uint64_t
// maximum of 18446744073709551615 and must not wrap.
TEST(DiffStarts, ReadsTheStartOfARange) {
    const std::pair<const char*, std::optional<uint64_t>> cases[] = {
        {"12,7", 12},
        {"5", 5},
        {"0,0", 0},
        {"+3", 3},
        {"", std::nullopt},
        {",4", std::nullopt},
        {"x,1", std::nullopt},
        {"-1", std::nullopt},
        {"++1", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(starts(text), expected);
    }
}

TEST(DiffParse, ReadsHunksLineByLine) {
    struct Case {
        const char* name;
        std::string output;
        std::string expected;
    };
    // Each side has its own counter. From "-3,3 +3,4", the context line c takes 3,3 and moves both
    // on, -d takes old 4, +D and +E take new 4 and 5, and the context line e lands on 5,6.
    const Case cases[] = {
        {"numbers count on from the header",
         "diff --git a/f b/f\nindex 1..2 100644\n--- a/f\n+++ b/f\n@@ -3,3 +3,4 @@ fn main\n c\n-d\n+D\n+E\n e\n",
         "@@ -3,3 +3,4 @@ fn main\n 3,3 c\n-4,_ d\n+_,4 D\n+_,5 E\n 5,6 e\n"},
        {"a new file", "@@ -0,0 +1,2 @@\n+a\n+b\n", "@@ -0,0 +1,2 @@\n+_,1 a\n+_,2 b\n"},
        {"no final line feed", "@@ -1 +1 @@\n-a\n\\ No newline at end of file\n+b\n\\ No newline at end of file\n",
         "@@ -1 +1 @@\n-1,_ a\n+_,1 b\n"},
        {"carriage returns", "@@ -1,2 +1,2 @@\r\n x\r\n-a\r\n+b\r\n", "@@ -1,2 +1,2 @@\n 1,1 x\n-2,_ a\n+_,2 b\n"},
        {"an empty line is context", "@@ -1,2 +1,2 @@\n\n-a\n+b\n", "@@ -1,2 +1,2 @@\n 1,1 \n-2,_ a\n+_,2 b\n"},
        {"a second file header ends the hunk",
         "@@ -1 +1 @@\n-a\n+b\ndiff --git a/g b/g\n--- a/g\n+++ b/g\n@@ -2 +2 @@\n-c\n+d\n",
         "@@ -1 +1 @@\n-1,_ a\n+_,1 b\n@@ -2 +2 @@\n-2,_ c\n+_,2 d\n"},
        {"no hunk at all", "diff --git a/f b/f\nold mode 100644\nnew mode 100755\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = parse(c.output);
        ASSERT_TRUE(r) << r.error().message();
        // Text without hunks must still hold a value, an empty list: no value at all is kept for
        // binary files, so a mode change must not look like one.
        ASSERT_TRUE(*r);
        EXPECT_EQ(render(**r), c.expected);
    }
}

TEST(DiffParse, BinaryFilesAndMalformedLines) {
    auto binary = parse("@@ -1 +1 @@\n-a\n+b\ndiff --git a/i b/i\nBinary files a/i and b/i differ\n");
    ASSERT_TRUE(binary);
    EXPECT_FALSE(*binary) << "earlier hunks are dropped";

    struct Case {
        const char* output;
        const char* message;
    };
    const Case cases[] = {
        {"@@ +1 -1 @@\n", R"(git: hunk header "@@ +1 -1 @@")"},
        {"@@ -x +1 @@\n", R"(git: hunk header "@@ -x +1 @@")"},
        {"@@ -1 1 @@\n", R"(git: hunk header "@@ -1 1 @@")"},
        {"@@ -1\n", R"(git: hunk header "@@ -1")"},
        {"@@ -1 +1 @@\n*a\n", R"(git: diff line "*a" is malformed)"},
        {"@@ -1 +1 @@\n\tx\x1b\n", R"(git: diff line "\tx\u{1b}" is malformed)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        auto r = parse(c.output);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().message(), c.message);
    }
}

class GitDiff : public GitFixture {};

// The file has three versions at once: last commit, index and work tree. Staged must compare the
// first two and Unstaged the last two, so a mixed-up pair shows in the text. The brackets enclose
// what the new line adds to the removed one.
TEST_F(GitDiff, EachSectionComparesItsOwnPair) {
    commit_file("f", "one\ntwo\nthree\n");
    write(repo() / "f", "one\ntwo changed\nthree\n");
    sh("git add f");
    write(repo() / "f", "one\ntwo changed again\nthree\n");

    auto staged = diff(repo(), {"f", std::nullopt, GitStatus::Modified}, ChangeSection::Staged);
    // The message asks for the error only when there is one; a success without a value is reported
    // as "binary" instead.
    ASSERT_TRUE(staged && *staged) << (staged ? "binary" : staged.error().alternate());
    EXPECT_EQ(render(**staged), "@@ -1,3 +1,3 @@\n 1,1 one\n-2,_ two\n+_,2 two [changed]\n 3,3 three\n");

    auto unstaged = diff(repo(), {"f", std::nullopt, GitStatus::Modified}, ChangeSection::Unstaged);
    ASSERT_TRUE(unstaged && *unstaged);
    EXPECT_EQ(render(**unstaged),
              "@@ -1,3 +1,3 @@\n 1,1 one\n-2,_ two changed\n+_,2 two changed [again]\n 3,3 three\n");
}

TEST_F(GitDiff, UntrackedFilesAreAllAdded) {
    write(repo() / "new", "a\nb\n");
    write(repo() / "empty", "");
    auto added = diff(repo(), {"new", std::nullopt, GitStatus::Untracked}, ChangeSection::Untracked);
    ASSERT_TRUE(added && *added) << (added ? "binary" : added.error().alternate());
    EXPECT_EQ(render(**added), "@@ -0,0 +1,2 @@\n+_,1 a\n+_,2 b\n");
    auto empty = diff(repo(), {"empty", std::nullopt, GitStatus::Untracked}, ChangeSection::Untracked);
    ASSERT_TRUE(empty && *empty);
    // An empty file gives no hunks, yet the result still holds a list, which sets it apart from a
    // binary file.
    EXPECT_TRUE((*empty)->empty());
}

TEST_F(GitDiff, AStagedRenameWithEditsShowsTheEditOnly) {
    commit_file("old", "1\n2\n3\n4\n5\n6\n7\n8\n");
    sh("git mv old new && sed -i 's/^4$/four/' new && git add new");
    auto r = diff(repo(), {"new", std::filesystem::path("old"), GitStatus::Renamed}, ChangeSection::Staged);
    ASSERT_TRUE(r && *r) << (r ? "binary" : r.error().alternate());
    EXPECT_EQ(render(**r), "@@ -1,7 +1,7 @@\n 1,1 1\n 2,2 2\n 3,3 3\n-4,_ 4\n+_,4 four\n 5,5 5\n 6,6 6\n 7,7 7\n");
}

TEST_F(GitDiff, AConflictShowsItsMarkersAgainstTheLastCommit) {
    commit_file("c", "base\n");
    // Both branches change the same line, so the merge is bound to fail; "|| true" hides that exit
    // status, as sh fails the test on any other than zero.
    sh("git checkout -q -b other && echo theirs > c && git commit -q -am theirs && git checkout -q main && "
       "echo ours > c && git commit -q -am ours && (git merge -q other >/dev/null 2>&1 || true)");
    auto r = diff(repo(), {"c", std::nullopt, GitStatus::Conflicted}, ChangeSection::Conflicted);
    ASSERT_TRUE(r && *r) << (r ? "binary" : r.error().alternate());
    EXPECT_EQ(render(**r),
              "@@ -1 +1,5 @@\n+_,1 <<<<<<< HEAD\n 1,2 ours\n+_,3 =======\n+_,4 theirs\n+_,5 >>>>>>> other\n");
}

TEST_F(GitDiff, BinaryFilesHaveNoLines) {
    // The length is passed because a string built from the literal alone would end at the first
    // NUL, and the NUL is what makes git treat the content as binary.
    commit_file("bin", std::string("a\0b", 3));
    write(repo() / "bin", std::string("a\0c", 3));
    write(repo() / "untracked-bin", std::string("\0\1\2", 3));
    auto unstaged = diff(repo(), {"bin", std::nullopt, GitStatus::Modified}, ChangeSection::Unstaged);
    ASSERT_TRUE(unstaged);
    EXPECT_FALSE(*unstaged);
    // Moves the same change from the work tree into the index, so the staged comparison now meets
    // the binary pair; the unstaged check has to come before this.
    sh("git add bin");
    auto staged = diff(repo(), {"bin", std::nullopt, GitStatus::Modified}, ChangeSection::Staged);
    ASSERT_TRUE(staged);
    EXPECT_FALSE(*staged);
    auto untracked = diff(repo(), {"untracked-bin", std::nullopt, GitStatus::Untracked}, ChangeSection::Untracked);
    ASSERT_TRUE(untracked);
    EXPECT_FALSE(*untracked);
}

// Either side of a change past the kit's byte limit, whether git keeps it (the
// last commit, the index) or it lies in the work tree, stops the diff before
// git reads it; a diff of more lines than the kit's limit is not read either.
TEST_F(GitDiff, FilesPastTheLimitsAreNotDiffed) {
    // The limits as the messages name them.
    constexpr std::size_t kMaxBytes = std::size_t{8} << 20;
    constexpr std::size_t kMaxLines = 500'000;
    // Grows in lines of 1024 bytes and stops at the first size above the limit: 8193 lines, or
    // 8389632 bytes against 8388608.
    std::string big;
    while (big.size() <= kMaxBytes) big += std::string(1023, 'x') + "\n";
    const std::string expected_size = "is over 8 MiB, too large to diff";
    write(repo() / "head", big);
    write(repo() / "index", "small\n");
    // Leaves the large content only in the last commit, under the old name. The index and work
    // tree hold a small "moved", so the staged rename can fail only on its old side.
    sh("git add -A && git commit -q -m big && git mv head moved && echo small > moved && git add moved");
    // The large version of "index" ends up in the index alone, between a small commit and a small
    // work tree file. It is thus the new side for Staged and the old side for Unstaged.
    write(repo() / "index", big);
    sh("git add index && echo small > index");
    write(repo() / "untracked", big);
    std::string lines;
    // Runs once past the limit for 500001 lines. At two bytes each that is about 1 MB, far below
    // the byte limit, so only the line count can stop this diff.
    for (std::size_t i = 0; i <= kMaxLines; ++i) lines += "y\n";
    write(repo() / "many", lines);

    const struct {
        Change change;
        ChangeSection section;
        std::string message;
    } cases[] = {
        {{"moved", std::filesystem::path("head"), GitStatus::Renamed},
         ChangeSection::Staged,
         "git: moved " + expected_size},
        {{"index", std::nullopt, GitStatus::Modified}, ChangeSection::Staged, "git: index " + expected_size},
        {{"index", std::nullopt, GitStatus::Modified}, ChangeSection::Unstaged, "git: index " + expected_size},
        {{"untracked", std::nullopt, GitStatus::Untracked},
         ChangeSection::Untracked,
         "git: untracked " + expected_size},
        {{"many", std::nullopt, GitStatus::Untracked},
         ChangeSection::Untracked,
         "git: the diff of many has over 500000 lines, too many to show"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        auto r = diff(repo(), c.change, c.section);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().message(), c.message);
    }

    // A file at the byte limit is diffed.
    big.resize(kMaxBytes);
    // Cutting to the limit drops exactly the last line and keeps the final line feed, leaving 8192
    // whole lines of 1024 bytes.
    write(repo() / "untracked", big);
    auto at = diff(repo(), {"untracked", std::nullopt, GitStatus::Untracked}, ChangeSection::Untracked);
    ASSERT_TRUE(at && *at) << (at ? "binary" : at.error().alternate());
    EXPECT_EQ(lines_of((**at)[0]).size(), 8192u);
}

// Neither "x" nor "dir/" exists in the repository, so their messages can come only from the
// section and the trailing slash.
TEST_F(GitDiff, SectionsWithoutADiffFailBeforeGitRuns) {
    auto ignored = diff(repo(), {"x", std::nullopt, GitStatus::Modified}, ChangeSection::Ignored);
    ASSERT_FALSE(ignored);
    EXPECT_EQ(ignored.error().message(), "git: x is ignored");
    auto folder = diff(repo(), {"dir/", std::nullopt, GitStatus::Untracked}, ChangeSection::Untracked);
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error().message(), "git: dir/ is a folder");
    // A plain missing name passes those checks and reaches git, whose failure is reported with the
    // command line. Only the start is compared, as the folder and git's own words follow it.
    auto missing = diff(repo(), {"missing", std::nullopt, GitStatus::Untracked}, ChangeSection::Untracked);
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().message().starts_with(
        "git: `git diff --no-color --no-ext-diff --no-textconv --no-index -- /dev/null missing` failed in "))
        << missing.error().message();
}

}  // namespace
}  // namespace nuvoterminal::git::diff
