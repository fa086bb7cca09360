/*
 * Checks how Git's status output becomes typed data, first on byte strings and then on real
 * repositories. The table tests feed NUL-separated records to `parse` and pairs of codes to
 * `mark`, and compare both results and error texts. The later tests build a repository state with
 * shell commands, then read it through `git::repo`, which sorts changes into lists, or `changes`,
 * which gives one marked entry per path. Results come in layers: an outer one that may hold an
 * error, then an optional that is empty when there is no repository.
 */
#include "src/git/status.h"

#include <gtest/gtest.h>

#include "core/git/git_fixture.h"

namespace nuvoterminal::git {
namespace {

using namespace std::string_literals;
using testing::GitFixture;

// Each hash is a space and then one letter forty times, so hashes(2) is a space, 40 a's, a space
// and 40 b's. Because the space comes first, the text before it must end without one.
std::string hashes(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += " " + std::string(40, static_cast<char>('a' + i));
    return s;
}
// The three prefixes end in a space so that a path can be appended as raw bytes. An unmerged
// record has four modes and three hashes where the other two kinds have three modes and two
// hashes.
const std::string kOrdinary = "1 .M N... 100644 100644 100644" + hashes(2) + " ";
const std::string kRenamed = "2 R. N... 100644 100644 100644" + hashes(2) + " R100 ";
const std::string kUnmerged = "u UU N... 100644 100644 100644 100644" + hashes(3) + " ";

// The `s` suffix keeps the NULs inside a literal. As a plain C string the text would end at the
// first one, and only the first record would reach `parse`.
TEST(StatusParse, ReadsHeadersAndRecordsAsBytes) {
    struct Case {
        const char* name;
        std::string output;
        Head head;
        std::vector<Record> records;
    };
    // A rename takes two entries, the new path and then the old one. The row with empty entries
    // also ends without a NUL, since the literal has none after "old", so the last entry must
    // count even when nothing closes it. The upstream, ab and stash headers leave `Head` as it
    // was.
    const Case cases[] = {
        {"branch headers",
         "# branch.oid 0123\0# branch.head main\0# branch.upstream origin/main\0# branch.ab +1 -0\0"s,
         {"0123", "main"},
         {}},
        {"no commit, detached", "# branch.oid (initial)\0# branch.head (detached)\0"s, {}, {}},
        {"a later header replaces", "# branch.head a\0# branch.head b\0# stashheader\0"s, {std::nullopt, "b"}, {}},
        {"ordinary record keeps spaces in its path", kOrdinary + "dir/a b  c\0"s, {}, {{"dir/a b  c", {}, '.', 'M'}}},
        {"rename with its old path", kRenamed + "new\0old\0"s, {}, {{"new", "old", 'R', '.'}}},
        {"rename whose old path follows empty entries", kRenamed + "new\0\0\0old"s, {}, {{"new", "old", 'R', '.'}}},
        {"conflict", kUnmerged + "c\0"s, {}, {{"c", {}, 'U', 'U'}}},
        {"untracked folder", "? dir/\0"s, {}, {{"dir/", {}, '?', '?'}}},
        {"line breaks, dashes and bytes that are not UTF-8", "? -x\nline\xff\0"s, {}, {{"-x\nline\xff", {}, '?', '?'}}},
        {"empty output", "", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = parse(c.output);
        // A failed ASSERT returns from the whole test, so the value is not read after an error and
        // the later rows do not run.
        ASSERT_TRUE(s) << s.error().message();
        EXPECT_EQ(s->head, c.head);
        EXPECT_EQ(s->records, c.records);
    }
}

// An empty `shown` means that only the start and end of the message are compared. The rows with
// long hashes use it, which spares them from repeating the whole record.
TEST(StatusParse, RejectsWhatGitNeverWrites) {
    struct Case {
        const char* name;
        std::string output;
        std::string shown;
    };
    // In the last row the newline must come out as a backslash and an n, and the byte FF as EF BF
    // BD, the UTF-8 form of U+FFFD. The closing NUL is not part of the quoted record.
    const Case cases[] = {
        {"no space after the tag", "1.M\0"s, R"("1.M")"},
        {"a single byte", "?\0"s, R"("?")"},
        {"an ignored entry", "! build/\0"s, R"("! build/")"},
        {"an unknown tag", "3 x\0"s, R"("3 x")"},
        {"too few fields", "1 .M N... 100644 a\0"s, R"("1 .M N... 100644 a")"},
        {"codes of one byte", "1 M N... 100644 100644 100644" + hashes(2) + " p\0"s, ""},
        {"an empty path", kOrdinary + "\0"s, ""},
        {"a rename without its old path", kRenamed + "new\0"s, ""},
        {"a bad header tag", "#branch.oid x\0"s, R"("#branch.oid x")"},
        {"controls and bad bytes are escaped", "x\n\xff\0"s, "\"x\\n\xEF\xBF\xBD\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = parse(c.output);
        ASSERT_FALSE(s);
        EXPECT_TRUE(s.error().message().starts_with("git: status record ")) << s.error().message();
        EXPECT_TRUE(s.error().message().ends_with(" is malformed"));
        if (!c.shown.empty()) {
            EXPECT_EQ(s.error().message(), "git: status record " + c.shown + " is malformed");
        }
    }
}

// The order of the rules decides pairs that fit several. DD is a conflict before it is a deletion,
// MD is deleted although it is also modified, and RM is renamed. A `?` means untracked only when
// both codes are `?`, so `?M` falls through to modified.
TEST(StatusMark, FirstMatchingRuleWins) {
    struct Case {
        char x, y;
        GitStatus expected;
    };
    const Case cases[] = {
        {'?', '?', GitStatus::Untracked},  {'U', 'U', GitStatus::Conflicted}, {'A', 'U', GitStatus::Conflicted},
        {'U', 'D', GitStatus::Conflicted}, {'A', 'A', GitStatus::Conflicted}, {'D', 'D', GitStatus::Conflicted},
        {'D', '.', GitStatus::Deleted},    {'M', 'D', GitStatus::Deleted},    {'R', 'M', GitStatus::Renamed},
        {'A', 'M', GitStatus::Added},      {'C', '.', GitStatus::Added},      {'.', 'M', GitStatus::Modified},
        {'T', '.', GitStatus::Modified},   {'?', 'M', GitStatus::Modified},
    };
    for (const auto& c : cases) {
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // argument in two.
        SCOPED_TRACE((std::string{c.x, c.y}));
        auto m = mark("p", c.x, c.y);
        ASSERT_TRUE(m) << m.error().message();
        EXPECT_EQ(*m, c.expected);
    }
    // These pairs match no rule, so the result must be an error that names the path and both
    // codes. The path's FF byte is replaced in the message as well.
    for (auto [x, y] : {std::pair{'.', '.'}, std::pair{'!', '!'}}) {
        auto m = mark("a\xff", x, y);
        ASSERT_FALSE(m);
        EXPECT_EQ(m.error().message(), "git: a\xEF\xBF\xBD has codes " + std::string(1, x) + y);
    }
}

class GitStatusRead : public GitFixture {};

// Names the type of a braced list, which EXPECT_EQ could not deduce by itself.
std::vector<Change> listed(std::initializer_list<Change> changes) { return changes; }

TEST_F(GitStatusRead, ANewRepositoryHasItsBranchAndNoCommit) {
    write(repo() / "a", "one\n");
    auto r = git::repo(repo());
    ASSERT_TRUE(r) << r.error().alternate();
    // The first check is for an error, this one for an empty optional. Both must pass before the
    // repository's fields can be read.
    ASSERT_TRUE(*r);
    EXPECT_EQ((*r)->root, repo());
    EXPECT_EQ((*r)->head, (Head{std::nullopt, "main"}));
    EXPECT_EQ((*r)->untracked, listed({{"a", std::nullopt, GitStatus::Untracked}}));
}

TEST_F(GitStatusRead, ADetachedHeadHasACommitAndNoBranch) {
    commit_file("a", "one\n");
    sh("git checkout -q --detach");
    auto r = git::repo(repo() / ".");
    ASSERT_TRUE(r && *r);
    EXPECT_EQ((*r)->head.branch, std::nullopt);
    // The command's output ends with a newline, so only the 40 digits of the id are compared.
    EXPECT_EQ((*r)->head.oid, sh("git rev-parse HEAD").substr(0, 40));
}

TEST_F(GitStatusRead, ChangesAreSortedIntoTheirLists) {
    commit_file("renamed", "a\nb\nc\nd\ne\n");
    commit_file("gone", "x\n");
    commit_file("edited", "x\n");
    write(repo() / "added", "new\n");
    // Staging before the append leaves the file both added in the index and changed in the work
    // tree, which puts it in two lists. The rename below is made the same way: the move is staged
    // with the same content, and the extra line stays unstaged.
    sh("git add added && echo more >> added");
    sh("git mv renamed moved && echo f >> moved");
    sh("rm gone && echo y > edited");
    write(repo() / "dir with space/inner", "u\n");
    write(repo() / "quote\"and\nline", "q\n");
    write(repo() / "bytes\xff", "b\n");

    // Asking from a subfolder still gives the repository's root and the changes of the whole tree.
    auto r = git::repo(repo() / "dir with space");
    ASSERT_TRUE(r) << r.error().alternate();
    ASSERT_TRUE(*r);
    EXPECT_EQ((*r)->root, repo());
    EXPECT_TRUE((*r)->conflicts.empty());
    EXPECT_EQ((*r)->staged, listed({{"added", std::nullopt, GitStatus::Added},
                                    {"moved", std::filesystem::path("renamed"), GitStatus::Renamed}}));
    EXPECT_EQ((*r)->unstaged, listed({{"added", std::nullopt, GitStatus::Modified},
                                      {"edited", std::nullopt, GitStatus::Modified},
                                      {"gone", std::nullopt, GitStatus::Deleted},
                                      {"moved", std::nullopt, GitStatus::Modified}}));
    // Names arrive as raw bytes without Git's quoting, and an untracked folder is a single entry
    // with its slash, not one per file inside it.
    EXPECT_EQ((*r)->untracked, listed({{"bytes\xff", std::nullopt, GitStatus::Untracked},
                                       {"dir with space/", std::nullopt, GitStatus::Untracked},
                                       {"quote\"and\nline", std::nullopt, GitStatus::Untracked}}));
}

TEST_F(GitStatusRead, ConflictsAreListedOnlyAsConflicts) {
    commit_file("both", "base\n");
    commit_file("theirs-gone", "base\n");
    // The two branches set up three kinds of conflict: `added` is new on both sides (AA), `both`
    // is edited on both (UU), and `theirs-gone` is changed on main but deleted on other (UD).
    sh("git checkout -q -b other && echo other > both && git rm -q theirs-gone && echo o > added && git add -A && "
       "git commit -q -m other");
    sh("git checkout -q main && echo main > both && echo changed > theirs-gone && echo m > added && git add -A && "
       "git commit -q -m main");
    // The merge is meant to stop with conflicts and a non-zero status, which `|| true` hides from
    // the shell.
    sh("git merge -q other >/dev/null 2>&1 || true");
    auto r = git::repo(repo());
    ASSERT_TRUE(r && *r);
    EXPECT_EQ((*r)->conflicts, listed({{"added", std::nullopt, GitStatus::Conflicted},
                                       {"both", std::nullopt, GitStatus::Conflicted},
                                       {"theirs-gone", std::nullopt, GitStatus::Conflicted}}));
    EXPECT_TRUE((*r)->staged.empty());
    EXPECT_TRUE((*r)->unstaged.empty());
}

TEST_F(GitStatusRead, OutsideAWorkTreeThereIsNoRepository) {
    const auto outside = base() / "outside";
    std::filesystem::create_directories(outside);
    auto none = git::repo(outside);
    ASSERT_TRUE(none) << none.error().alternate();
    // Having no repository is a successful, empty answer, and the .git folder gives the same one.
    // A folder that does not exist is an error carrying Git's own text.
    EXPECT_FALSE(*none);
    auto admin = git::repo(repo() / ".git");
    ASSERT_TRUE(admin) << admin.error().alternate();
    EXPECT_FALSE(*admin);
    auto missing = git::repo(base() / "missing");
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().message().starts_with("git: rev-parse in " + (base() / "missing").string() +
                                                      " failed: fatal: cannot change to"))
        << missing.error().message();
}

TEST_F(GitStatusRead, ChangesMarkPathsUnderTheFolder) {
    commit_file("top", "x\n");
    commit_file("sub/kept", "x\n");
    commit_file("sub/edited", "x\n");
    write(repo() / "top", "y\n");
    write(repo() / "sub/edited", "y\n");
    sh("git add sub/edited && echo z >> sub/edited");
    write(repo() / "sub/new/inner", "n\n");

    auto under = changes(repo() / "sub");
    ASSERT_TRUE(under) << under.error().alternate();
    ASSERT_TRUE(*under);
    // Two entries: `edited` has staged and unstaged changes but is listed once, `kept` is
    // unchanged, and `top` lies outside the folder.
    ASSERT_EQ((*under)->size(), 2u);
    EXPECT_EQ((**under)[0].path, repo() / "sub" / "edited");
    EXPECT_EQ((**under)[0].status, GitStatus::Modified);
    // Comparing the raw strings makes a final slash count as a difference.
    EXPECT_EQ((**under)[1].path.native(), (repo() / "sub" / "new").native()) << "without the folder's slash";
    EXPECT_EQ((**under)[1].status, GitStatus::Untracked);

    auto top = changes(repo());
    ASSERT_TRUE(top && *top);
    // From the root the three are `top`, `sub/edited` and the folder `sub/new`.
    EXPECT_EQ((*top)->size(), 3u);

    auto admin = changes(repo() / ".git");
    ASSERT_TRUE(admin) << admin.error().alternate();
    EXPECT_FALSE(*admin);
    const auto outside = base() / "outside";
    std::filesystem::create_directories(outside);
    auto none = changes(outside);
    ASSERT_TRUE(none);
    EXPECT_FALSE(*none);
}

}  // namespace
}  // namespace nuvoterminal::git
