// The commit list through real frames: rows, refs, graph cells beside them,
// picks, and the approach of the list's end.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "components/data_display/badge.h"
#include "components/git/commits/list.h"
#include "components/kit/kit_fixture.h"
#include "components/kit/scene_probe.h"
#include "support/log_capture.h"
#include "ui/element/div.h"
#include "ui/element/window_tooltip.h"

namespace nuvo_component::git::commits {
namespace {

using data_display::badge::BadgeTone;
using testing::KitFixture;

Commit commit(int i, std::vector<std::string> refs = {}) {
    return {fmt::format("{:040x}", i + 0xabc0000), {}, fmt::format("Change {}", i), "Ada Lovelace", "2 days ago", refs};
}

std::shared_ptr<const std::vector<Commit>> history(int n) {
    std::vector<Commit> out;
    for (int i = 0; i < n; ++i) out.push_back(commit(i));
    return std::make_shared<const std::vector<Commit>>(std::move(out));
}

TEST(CommitList, ShortHashesAndWhatARowSays) {
    EXPECT_EQ(short_hash("0123456789abcdef"), "0123456");
    EXPECT_EQ(short_hash("abc"), "abc");  // shorter than seven: whole
    EXPECT_EQ(short_hash(""), "");
    EXPECT_EQ(spoken(commit(1)), "Change 1");
    EXPECT_EQ(spoken(commit(2, {"HEAD -> main", "origin/main", "tag: v1.0"})),
              "Change 2 (HEAD -> main, origin/main, tag: v1.0)");
    Commit many = commit(3, {"HEAD -> main"});
    many.unlisted_refs = 2007;
    EXPECT_EQ(spoken(many), "Change 3 (HEAD -> main, +2007)");
}

// A list filling a window, rebuilt every frame.
struct Owner {
    KitFixture f;
    std::shared_ptr<const std::vector<Commit>> commits;
    std::function<void(CommitList&)> setup = [](CommitList&) {};

    Owner(int n, ui::Size size = {600, 400}) : f(size), commits(history(n)) {}
    void show() {
        f.render([this](ui::Window&, ui::App&) -> ui::AnyElement {
            CommitList l("git-commits", commits);
            setup(l);
            return ui::div().size_full().child(std::move(l));
        });
    }
    std::vector<const ui::Accessible*> rows() {
        std::vector<const ui::Accessible*> out;
        for (const auto& a : f.window().accessibility())
            if (a.role == "listitem") out.push_back(&a);
        return out;
    }
};

// The meta line gives way piece by piece where the row is narrow, and each
// piece cut ends in "…" instead of being clipped mid-letter.
TEST(CommitList, ANarrowRowsMetaLineEndsInAnEllipsis) {
    struct Case {
        float width;
        bool cut;
    };
    const Case cases[] = {{900, false}, {280, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        Owner o(1, {c.width, 200});
        o.commits = std::make_shared<const std::vector<Commit>>(
            std::vector<Commit>{{std::string(40, 'a'), {}, "Fix", "Alexandra Konstantinopoulou", "3 weeks ago", {}}});
        o.show();
        EXPECT_EQ(testing::ellipses(o.f.window()) > 0, c.cut);
    }
}

// A history as git words it, with what makes rows crowd: refs, subjects that
// share their start, a long author name, a merge.
std::shared_ptr<const std::vector<Commit>> crowded() {
    auto release = [](int n) { return fmt::format("Commit number {} of the release train, with its notes", n); };
    return std::make_shared<const std::vector<Commit>>(std::vector<Commit>{
        {"3f9a0c1d2e4b5a6978877665544332211000aaaa",
         {"1111111111111111111111111111111111111111", "2222222222222222222222222222222222222222"},
         "Merge branch 'topic' into main",
         "Ada Lovelace",
         "7 minutes ago",
         {"HEAD -> main", "origin/main", "tag: v1.2.0"}},
        {"1111111111111111111111111111111111111111", {}, release(12), "Ada Lovelace", "7 minutes ago", {"topic"}},
        {"2222222222222222222222222222222222222222",
         {},
         release(11),
         "Alexandra Konstantinopoulou-Papadopoulou",
         "8 minutes ago",
         {}},
        {"4444444444444444444444444444444444444444", {}, release(10), "Ada Lovelace", "9 minutes ago", {}},
        {"5555555555555555555555555555555555555555",
         {},
         "Fix",
         "Alexandra Konstantinopoulou-Papadopoulou",
         "3 weeks ago",
         {"v0.9"}},
        // Named as the history keeps a commit of many names: the first few,
        // and a count of the others.
        {"6666666666666666666666666666666666666666",
         {},
         "Release",
         "Ada Lovelace",
         "1 year ago",
         {"tag: v2.0", "tag: v2.0.1"},
         2006},
    });
}

// Whether `piece` is `text` whole, or its start of at least `least` bytes cut with "…".
bool whole_or_start(std::string_view piece, std::string_view text, size_t least) {
    if (piece == text) return true;
    constexpr std::string_view kCut = "\u2026";
    if (!piece.ends_with(kCut)) return false;
    piece.remove_suffix(kCut.size());
    return piece.size() >= least && text.starts_with(piece);
}

// Each row keeps inside its column at every width from the panel's narrowest:
// no glyph painted past the row's right edge or cut by a clip. The avatar and
// the start of the subject always show; refs show by name from the first, the
// rest as one count; the author shows whole or a start of it, never a lone
// "…"; the hash its seven digits or nothing; the date whole or not at all.
TEST(CommitList, CrowdedRowsKeepInsideTheirColumn) {
    for (float width : {160.0f, 200.0f, 240.0f, 320.0f, 480.0f, 900.0f}) {
        SCOPED_TRACE(fmt::format("{} px", width));
        Owner o(0, {width, 400});
        o.commits = crowded();
        o.show();
        const auto rows = o.rows();
        ASSERT_EQ(rows.size(), o.commits->size());
        for (size_t i = 0; i < rows.size(); ++i) {
            const Commit& c = (*o.commits)[i];
            const ui::Bounds row = rows[i]->bounds;
            const std::string line = testing::painted_text(o.f.window(), row);
            SCOPED_TRACE(line);
            for (const testing::PaintedGlyph& g : testing::glyphs_in(o.f.window(), row)) {
                EXPECT_FALSE(g.cut()) << "a glyph cut by its clip at x " << g.origin.x;
                EXPECT_LE(g.ink.right(), row.right()) << "a glyph past the row's edge";
            }
            for (const auto& e : o.f.window().scene().entries()) {
                const auto* q = std::get_if<ui::Quad>(&e.primitive);
                if (q && row.contains(q->bounds.origin)) {
                    EXPECT_LE(q->bounds.right(), row.right()) << "a box past the row's edge";
                }
            }

            const std::vector<std::string> shown = testing::painted_pieces(line);
            ASSERT_GE(shown.size(), 2u);
            EXPECT_EQ(shown[0], c.author.starts_with("Ada") ? "AL" : "AK");  // the avatar's initials
            // Refs by name from the first, then the count of the others,
            // listed or not.
            size_t at = 1;
            while (at < shown.size() && at - 1 < c.refs.size() && shown[at] == c.refs[at - 1]) ++at;
            const size_t named = at - 1;
            if (at < shown.size() && shown[at] == fmt::format("+{}", c.refs.size() + c.unlisted_refs - named)) ++at;
            if (c.unlisted_refs > 0) {
                EXPECT_EQ(at, named + 2) << "the count of the names not shown";
            }
            ASSERT_LT(at, shown.size());
            EXPECT_TRUE(whole_or_start(shown[at], c.subject, 12)) << "the subject's start: " << shown[at];
            // After it: the author, the hash, the date, each optional.
            ++at;
            if (at < shown.size() && whole_or_start(shown[at], c.author, 4)) ++at;
            if (at < shown.size() && shown[at] == short_hash(c.hash)) ++at;
            if (at < shown.size() && shown[at] == c.date) ++at;
            EXPECT_EQ(at, shown.size()) << "a piece shown cut, or out of its place: " << shown[at];
        }
        if (width == 900) {
            // Wide enough for all of it.
            EXPECT_EQ(testing::painted_text(o.f.window(), rows[0]->bounds),
                      "AL | HEAD -> main | origin/main | tag: v1.2.0 | Merge branch 'topic' into main | Ada Lovelace | "
                      "3f9a0c1 | 7 minutes ago");
        }
        if (width == 240) {
            // The panel's default width: the three refs of the merge as a count.
            EXPECT_TRUE(testing::painted_pieces(testing::painted_text(o.f.window(), rows[0]->bounds))[1] == "+3");
        }
    }
}

// Hovering a row shows all of its commit, however little the row could show.
TEST(CommitList, ARowsTooltipTellsTheWholeCommit) {
    struct Case {
        size_t row;
        std::string told;
    };
    const Case cases[] = {
        {0,
         "Merge branch 'topic' into main\nHEAD -> main, origin/main, tag: v1.2.0\nAda Lovelace\n7 minutes "
         "ago\n3f9a0c1d2e4b5a6978877665544332211000aaaa"},
        {2,
         "Commit number 11 of the release train, with its notes\nAlexandra Konstantinopoulou-Papadopoulou\n8 "
         "minutes ago\n2222222222222222222222222222222222222222"},
        {5,
         "Release\ntag: v2.0, tag: v2.0.1, +2006\nAda Lovelace\n1 year ago\n6666666666666666666666666666666666666666"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        Owner o(0, {240, 400});
        o.commits = crowded();
        o.show();
        const ui::Bounds row = o.rows()[c.row]->bounds;
        EXPECT_EQ(testing::accessible(o.f.window(), "tooltip"), nullptr);
        o.f.move({row.left() + 60, row.center().y});
        o.f.test_app().advance_clock(ui::Tooltips::delay);
        o.f.draw();
        const ui::Accessible* tip = testing::accessible(o.f.window(), "tooltip");
        ASSERT_NE(tip, nullptr);
        EXPECT_EQ(tip->label, c.told);
    }
}

// The wheel under a still pointer: the tooltip showing goes, and the next
// one tells of the commit the scroll brought under the pointer.
TEST(CommitList, AfterAScrollTheTooltipTellsTheCommitNowUnderThePointer) {
    Owner o(32);
    o.show();
    const ui::Point pointer{300, 5 * 32 + 16};
    auto under_pointer = [&]() -> std::string {
        for (const ui::Accessible* r : o.rows())
            if (r->bounds.contains(pointer)) return r->label;
        return "";
    };
    auto told = [&]() -> std::string {
        const ui::Accessible* tip = testing::accessible(o.f.window(), "tooltip");
        return tip ? tip->label.substr(0, tip->label.find('\n')) : "";
    };
    o.f.move(pointer);
    o.f.test_app().advance_clock(ui::Tooltips::delay);
    o.f.draw();
    EXPECT_EQ(told(), "Change 5");
    for (int notch = 1; notch <= 2; ++notch) {
        SCOPED_TRACE(notch);
        o.f.send(ui::ScrollWheelEvent{pointer, {0, -1}, false, {}});
        EXPECT_EQ(told(), "") << "the wheel hides the tooltip";
        const std::string now = under_pointer();
        EXPECT_NE(now, "Change 5");
        o.f.test_app().advance_clock(ui::Tooltips::delay);
        o.f.draw();
        EXPECT_EQ(told(), now);
    }
}

TEST(CommitList, RowsPickAndShowTheSelection) {
    Owner o(5);
    std::vector<std::string> picked;
    o.setup = [&](CommitList& l) {
        l.selected(SharedString((*o.commits)[1].hash)).on_pick([&](const SharedString& h, ui::Window&, ui::App&) {
            picked.push_back(h.str());
        });
    };
    o.show();
    const auto rows = o.rows();
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0]->label, "Change 0");
    EXPECT_FLOAT_EQ(rows[0]->bounds.size.height, 32);  // 2 rem at the default size step
    EXPECT_EQ(rows[1]->selected, true);
    const auto& p = theme::ActiveTheme::theme(o.f.app()).palette;
    auto face = testing::quad_at(o.f.window(), rows[1]->bounds.center(), rows[1]->bounds.size);
    ASSERT_TRUE(face);
    EXPECT_TRUE(testing::same_colour(face->background, p.active));
    o.f.click(rows[3]->bounds.center());
    EXPECT_EQ(picked, std::vector<std::string>{(*o.commits)[3].hash});
}

TEST(CommitList, RefsShowAsTagsInTheirTones) {
    Owner o(0);
    o.commits = std::make_shared<const std::vector<Commit>>(
        std::vector<Commit>{commit(0, {"v1.0", "origin/main", "main"}), commit(1)});
    o.show();
    const auto& p = theme::ActiveTheme::theme(o.f.app()).palette;
    const auto rows = o.rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->label, "Change 0 (v1.0, origin/main, main)");
    EXPECT_EQ(rows[1]->label, "Change 1");
    std::vector<std::string> tones;
    for (const auto& e : o.f.window().scene().entries()) {
        const auto* q = std::get_if<ui::Quad>(&e.primitive);
        if (!q || !rows[0]->bounds.contains(q->bounds.center()) || q->bounds.size.height != 24) continue;
        if (testing::same_colour(q->background, p.warning_soft)) tones.push_back("warning");
        if (testing::same_colour(q->background, p.hover)) tones.push_back("neutral");
        if (testing::same_colour(q->background, p.info_soft)) tones.push_back("info");
    }
    EXPECT_EQ(tones, (std::vector<std::string>{"warning", "neutral", "info"}));
}

TEST(CommitList, GraphRowsStandBesideTheirCommitsAndAShortListIsLogged) {
    test_support::LogCapture logs;
    Owner o(12, {600, 500});
    std::vector<GraphRow> graph(10, GraphRow{{{0, 0, EdgeKind::Pass}}, 0, 1});
    graph[3].width = 3;  // the widest row sets every cell's width
    o.setup = [&](CommitList& l) { l.lanes(std::make_shared<const std::vector<GraphRow>>(graph)); };
    o.show();
    const auto rows = o.rows();
    ASSERT_EQ(rows.size(), 12u);
    EXPECT_FLOAT_EQ(rows[0]->bounds.left(), 48);  // three 16 px lanes
    EXPECT_FLOAT_EQ(rows[9]->bounds.left(), 48);
    EXPECT_FLOAT_EQ(rows[10]->bounds.left(), 0);  // past the graph rows: bare
    EXPECT_FLOAT_EQ(rows[11]->bounds.left(), 0);
    size_t dots = 0;
    for (const auto& e : o.f.window().scene().entries()) {
        const auto* q = std::get_if<ui::Quad>(&e.primitive);
        dots += q && q->bounds.size.width == 0.45f * 16 && q->bounds.size.height == 0.45f * 16;
    }
    EXPECT_EQ(dots, 10u);
    EXPECT_TRUE(logs.has(ui::log::Level::Error, "commit list: 10 graph rows for 12 commits; rows past them draw bare"));
    for (const auto& m : logs.messages(ui::log::Level::Error)) EXPECT_EQ(m, logs.messages(ui::log::Level::Error)[0]);
}

TEST(CommitList, MoreIsAskedWhenTheEndComesNear) {
    struct Case {
        float height;  // rows of 32 px in view
        int commits;
        bool asked;
    };
    const Case cases[] = {{30 * 32, 50, true}, {25 * 32, 50, false}, {25 * 32, 45, true}, {400, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("{} rows of {}", c.height / 32, c.commits));
        Owner o(c.commits, {600, c.height});
        int asked = 0;
        o.setup = [&](CommitList& l) { l.on_more([&](ui::Window&, ui::App&) { ++asked; }); };
        o.show();
        EXPECT_EQ(asked > 0, c.asked);
    }
}

}  // namespace
}  // namespace nuvo_component::git::commits
