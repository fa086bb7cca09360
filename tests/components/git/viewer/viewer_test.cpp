// The diff viewer through real frames on a headless window: its counts, the
// rows of both layouts, number cells, folded runs, marks and the clicks it
// reports to its owner.

#include <gtest/gtest.h>
#include <malloc.h>

#include <fstream>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "components/git/viewer/viewer.h"
#include "components/kit/kit_fixture.h"
#include "components/kit/scene_probe.h"
#include "ui/element/div.h"
#include "ui/element/window_focus.h"
#include "ui/text/text_system.h"

namespace nuvo_component::git::viewer {
namespace {

using diff::DiffLine;
using diff::Hunk;
using diff::LineKind;
using diff::Stretch;
using diff::Unchanged;
using testing::KitFixture;

using Stretches = std::shared_ptr<const std::vector<Stretch>>;

DiffLine ctx(uint64_t o, uint64_t n, std::string t = "c") { return {o, n, {}, std::move(t), LineKind::Context}; }
DiffLine rem(uint64_t o, std::string t = "r") { return {o, std::nullopt, {}, std::move(t), LineKind::Removed}; }
DiffLine add(uint64_t n, std::string t = "a") { return {std::nullopt, n, {}, std::move(t), LineKind::Added}; }

Unchanged run(uint64_t from, size_t count) {
    Unchanged u;
    for (size_t i = 0; i < count; ++i) u.lines.push_back(ctx(from + i, from + i));
    return u;
}

Stretches share(std::vector<Stretch> s) { return std::make_shared<const std::vector<Stretch>>(std::move(s)); }

// A viewer filling a window, rebuilt every frame by `setup`.
struct Viewer {
    KitFixture f;
    Stretches stretches;
    std::function<void(DiffViewer&)> setup = [](DiffViewer&) {};

    explicit Viewer(std::vector<Stretch> s, ui::Size size = {600, 400}) : f(size), stretches(share(std::move(s))) {}
    const theme::palette::Palette& palette() { return theme::ActiveTheme::theme(f.app()).palette; }
    void show() {
        f.render([this](ui::Window&, ui::App&) -> ui::AnyElement {
            DiffViewer v = DiffViewer::from_stretches("diff", "src/main.cpp", stretches);
            setup(v);
            return ui::div().size_full().child(std::move(v));
        });
    }
    void redraw() {
        f.window().refresh();
        f.draw();
    }
    const ui::Accessible* find(std::string_view role, std::string_view label) {
        return testing::accessible(f.window(), role, label);
    }
    std::vector<const ui::Accessible*> all(std::string_view role) {
        std::vector<const ui::Accessible*> out;
        for (const auto& a : f.window().accessibility())
            if (a.role == role) out.push_back(&a);
        return out;
    }
};

TEST(DiffViewer, FromStretchesCountsTheHunksLinesAndPicksTheLanguage) {
    const Stretches s =
        share({run(1, 3), Hunk{"@@", {ctx(4, 4), rem(5), rem(6), add(5), ctx(7, 6)}}, run(8, 2), Hunk{"@@", {add(9)}}});
    const DiffViewer v = DiffViewer::from_stretches("diff", "src/main.cpp", s);
    EXPECT_EQ(v.added(), 2u);
    EXPECT_EQ(v.removed(), 2u);
    EXPECT_EQ(v.language(), forms::syntax::syntax_of("src/main.cpp"));
    EXPECT_TRUE(v.language());
    EXPECT_EQ(v.path(), "src/main.cpp");
    EXPECT_FALSE(DiffViewer::from_stretches("diff", "notes.txt", s).language());
    const DiffViewer none = DiffViewer::from_stretches("diff", "a.cpp", nullptr);
    EXPECT_EQ(none.added() + none.removed(), 0u);
}

TEST(DiffViewer, AnEmptyDiffShowsItsHeaderAndNoRows) {
    Viewer v({});
    v.show();
    EXPECT_TRUE(v.find("radio", "Unified"));
    EXPECT_TRUE(v.all("label").empty());
    EXPECT_TRUE(v.all("listitem").empty());
    v.setup = [](DiffViewer& d) { d.headless(); };
    v.show();
    EXPECT_FALSE(v.find("radio", "Unified"));
}

// The code column starts after the two number cells, whose width comes from
// the largest line number of the whole diff: a fully marked line's mark
// starts where its code does.
TEST(DiffViewer, NumberCellsTakeTheWidthOfTheLargestNumber) {
    auto code_x = [](uint64_t first) {
        std::vector<DiffLine> lines;
        for (uint64_t n = first; n < first + 3; ++n) {
            DiffLine l = add(n, "xyz");
            l.marks = {{0, 3}};
            lines.push_back(l);
        }
        Viewer v({Hunk{"@@", lines}});
        v.setup = [](DiffViewer& d) { d.headless(); };
        v.show();
        std::vector<float> xs;
        const ui::Hsla mark = v.palette().success.faded(0.25f);
        for (const auto& e : v.f.window().scene().entries()) {
            const auto* q = std::get_if<ui::Quad>(&e.primitive);
            if (q && testing::same_colour(q->background, mark)) xs.push_back(q->bounds.origin.x);
        }
        EXPECT_EQ(xs.size(), 3u);
        for (float x : xs) EXPECT_FLOAT_EQ(x, xs.front());  // one width in every row
        return xs.empty() ? 0.0f : xs.front();
    };
    const float two = code_x(5);      // largest 7: still two digits
    const float same = code_x(97);    // largest 99
    const float four = code_x(1232);  // largest 1234
    EXPECT_FLOAT_EQ(two, same);
    EXPECT_NEAR(four - two, 2 * (rows::number_width(4, 1) - rows::number_width(2, 1)), 0.01);
}

TEST(DiffViewer, SplitPadsTheShorterSideWithHalfTintedPlaces) {
    Viewer v({Hunk{"@@ -1,5 +1,3 @@", {ctx(1, 1), rem(2, "r2"), rem(3, "r3"), rem(4, "r4"), add(2, "a2"), ctx(5, 3)}}});
    v.setup = [](DiffViewer& d) { d.layout(DiffLayout::Split); };
    v.show();
    const auto& p = v.palette();
    const float mid = v.f.window().viewport_size().width / 2;
    auto fill = [&](const ui::Accessible* a) -> ui::Rgba {
        auto q = testing::quad_at(v.f.window(), a->bounds.center(), a->bounds.size);
        return q ? q->background : ui::Rgba{};
    };
    const auto* r2 = v.find("label", "\u2212 2 r2");
    const auto* a2 = v.find("label", "+ 2 a2");
    const auto* r4 = v.find("label", "\u2212 4 r4");
    ASSERT_TRUE(r2 && a2 && r4);
    EXPECT_EQ(r2->bounds.origin.y, a2->bounds.origin.y);  // side by side
    EXPECT_LT(r2->bounds.right(), mid);
    EXPECT_GT(a2->bounds.left(), mid);
    EXPECT_TRUE(testing::same_colour(fill(r2), p.danger, 0.08f));
    EXPECT_TRUE(testing::same_colour(fill(a2), p.success, 0.08f));
    // Beside r4 an empty place in hover at half opacity.
    const ui::Point beside{a2->bounds.center().x, r4->bounds.center().y};
    auto place = testing::quad_at(v.f.window(), beside, {a2->bounds.size.width, r4->bounds.size.height});
    ASSERT_TRUE(place);
    EXPECT_TRUE(testing::same_colour(place->background, p.hover, 0.5f));
    // A context line stands on both sides, untinted.
    const auto labels = v.all("label");
    EXPECT_EQ(std::count_if(labels.begin(), labels.end(), [](const ui::Accessible* a) { return a->label == "3 c"; }),
              2);
}

TEST(DiffViewer, UnchangedRunsFoldIntoOneRowUntilOpened) {
    struct Case {
        size_t lines;
        const char* folded;
    };
    for (const Case c : {Case{1, "\u22EF 1 unchanged line"}, Case{40, "\u22EF 40 unchanged lines"}}) {
        SCOPED_TRACE(c.folded);
        Viewer v({Hunk{"@@", {add(1)}}, run(2, c.lines)});
        std::vector<size_t> open;
        DiffLayout layout = DiffLayout::Unified;
        v.setup = [&](DiffViewer& d) { d.expanded(open).layout(layout); };
        v.show();
        const auto* fold = v.find("label", c.folded);
        ASSERT_TRUE(fold);
        v.f.click(fold->bounds.center());  // a label: clicking it does nothing
        open = {1};
        for (DiffLayout l : {DiffLayout::Unified, DiffLayout::Split}) {
            layout = l;
            v.redraw();
            EXPECT_FALSE(v.find("label", c.folded));
            const auto shown = v.all("label");
            const size_t first =
                std::count_if(shown.begin(), shown.end(), [](const ui::Accessible* a) { return a->label == "2 c"; });
            EXPECT_EQ(first, l == DiffLayout::Split ? 2u : 1u);
        }
    }
}

TEST(DiffViewer, AFoldedRunIsAButtonWhenItCanOpen) {
    Viewer v({run(1, 40), Hunk{"@@", {add(41)}}});
    std::vector<size_t> asked;
    v.setup = [&](DiffViewer& d) { d.on_expand([&](size_t s, ui::Window&, ui::App&) { asked.push_back(s); }); };
    v.show();
    EXPECT_FALSE(v.find("label", "\u22EF 40 unchanged lines"));
    const auto* fold = v.find("button", "\u22EF 40 unchanged lines");
    ASSERT_TRUE(fold);
    v.f.click(fold->bounds.center());
    EXPECT_EQ(asked, std::vector<size_t>{0});
}

TEST(DiffViewer, TheLayoutSwitchReportsOnlyThroughItsHandler) {
    Viewer v({Hunk{"@@", {rem(1), add(1)}}});
    std::vector<DiffLayout> chosen;
    bool handler = false;
    v.setup = [&](DiffViewer& d) {
        if (handler) d.on_layout([&](DiffLayout l, ui::Window&, ui::App&) { chosen.push_back(l); });
    };
    v.show();
    v.f.click(v.find("radio", "Split")->bounds.center());
    v.redraw();
    EXPECT_EQ(v.find("radio", "Unified")->selected, true);
    // Still one column: the removed and added lines one below the other.
    EXPECT_LT(v.find("label", "\u2212 1 r")->bounds.top(), v.find("label", "+ 1 a")->bounds.top());
    handler = true;
    v.redraw();
    v.f.click(v.find("radio", "Split")->bounds.center());
    EXPECT_EQ(chosen, std::vector<DiffLayout>{DiffLayout::Split});
}

TEST(DiffViewer, ChangedLinesReportClicksAndShiftClicks) {
    Viewer v({Hunk{"@@", {ctx(1, 1), rem(2), add(2)}}, run(3, 2)});
    struct Call {
        size_t stretch, line;
        bool extend;
        bool operator==(const Call&) const = default;
    };
    std::vector<Call> calls;
    v.setup = [&](DiffViewer& d) {
        d.headless().on_line([&](size_t s, size_t j, bool extend, ui::Window&, ui::App&) {
            calls.push_back({s, j, extend});
        });
    };
    v.show();
    // Context lines stay labels, even with a handler.
    EXPECT_TRUE(v.find("label", "1 c"));
    EXPECT_FALSE(v.find("listitem", "1 c"));
    const auto* added = v.find("listitem", "+ 2 a");
    ASSERT_TRUE(added);
    const ui::Point at = added->bounds.center();
    v.f.click(at);
    v.f.send(ui::MouseMoveEvent{at, std::nullopt, {}});
    v.f.send(ui::MouseDownEvent{ui::MouseButton::Left, at, {.shift = true}, 1});
    v.f.send(ui::MouseUpEvent{ui::MouseButton::Left, at, {.shift = true}, 1});
    // From the keyboard: the rows themselves are the first stop, the removed
    // line the next.
    v.f.window().focus_order().focus_next();
    v.f.window().focus_order().focus_next();
    v.f.draw();
    v.f.key("enter");
    EXPECT_EQ(calls, (std::vector<Call>{{0, 2, false}, {0, 2, true}, {0, 1, false}}));
}

TEST(DiffViewer, MarkedLinesAreHighlighted) {
    Viewer v({Hunk{"@@", {rem(1), add(1), add(2, "b")}}});
    auto marked = std::make_shared<const std::vector<At>>(std::vector<At>{{0, 2}});
    v.setup = [&](DiffViewer& d) { d.marked(marked); };
    v.show();
    const auto& p = v.palette();
    auto fill = [&](std::string_view label) {
        const auto* a = v.find("label", label);
        auto q = testing::quad_at(v.f.window(), a->bounds.center(), a->bounds.size);
        return q ? q->background : ui::Rgba{};
    };
    EXPECT_TRUE(testing::same_colour(fill("+ 2 b"), p.accent_soft));
    EXPECT_TRUE(testing::same_colour(fill("+ 1 a"), p.success, 0.08f));
}

// Tab-indented source reads as git shows it: a tab draws nothing (no box)
// and reaches column 8, where eight spaces and "ab" with a tab reach too, and
// a word mark after a tab sits under its word.
TEST(DiffViewer, TabsReachTheirStopsInTheCode) {
    DiffLine marked = add(4, "\tgo");
    marked.marks = {{1, 3}};
    Viewer v({Hunk{"@@", {ctx(1, 1, "\tint x;"), ctx(2, 2, "        int y;"), ctx(3, 3, "ab\tint z;"), marked}}});
    v.setup = [](DiffViewer& d) { d.headless(); };
    v.show();
    ui::TextSystem& ts = *v.f.window().text_system();
    const ui::FontId mono = ts.resolve_font(ui::Font{.family = theme::ActiveTheme::theme(v.f.app()).mono_font});
    auto xs_of = [&](char32_t c) {
        std::vector<float> xs;
        for (const auto& e : v.f.window().scene().entries()) {
            const auto* g = std::get_if<ui::GlyphSprite>(&e.primitive);
            if (!g) continue;
            EXPECT_NE(g->glyph_id.value, 0u) << "a box at " << g->origin.x << ", " << g->origin.y;
            if (g->font_id == mono && g->glyph_id == ts.glyph_for_char(mono, c)) xs.push_back(g->origin.x);
        }
        return xs;
    };
    const std::vector<float> ints = xs_of(U'i');
    ASSERT_EQ(ints.size(), 3u);
    EXPECT_FLOAT_EQ(ints[1], ints[0]);
    EXPECT_FLOAT_EQ(ints[2], ints[0]);
    const std::vector<float> gs = xs_of(U'g');
    ASSERT_EQ(gs.size(), 1u);
    EXPECT_FLOAT_EQ(gs[0], ints[0]);

    const float space = ts.advance(mono, 11, U' ')->width;
    std::vector<float> marks;
    for (const auto& e : v.f.window().scene().entries()) {
        const auto* q = std::get_if<ui::Quad>(&e.primitive);
        if (q && testing::same_colour(q->background, v.palette().success.faded(0.25f))) {
            marks.push_back(q->bounds.origin.x);
            EXPECT_NEAR(q->bounds.size.width, 2 * space, 0.01);
        }
    }
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_NEAR(marks[0], gs[0], 0.5f);  // the glyph's pen may sit off the cell's edge by its bearing
}

TEST(DiffViewer, AHunkActionPutsAButtonOnEveryHeaderAndFixesTheRowHeight) {
    Viewer v({Hunk{"@@ -1 +1 @@", {rem(1), add(1)}}, run(2, 5), Hunk{"@@ -7 +7 @@", {rem(7), add(7)}}});
    std::vector<size_t> reverted;
    v.setup = [&](DiffViewer& d) {
        d.hunk_action("Revert", [&](size_t s, ui::Window&, ui::App&) { reverted.push_back(s); });
    };
    v.show();
    std::vector<const ui::Accessible*> buttons;
    for (const auto* b : v.all("button"))
        if (b->label == "Revert") buttons.push_back(b);
    ASSERT_EQ(buttons.size(), 2u);
    v.f.click(buttons[1]->bounds.center());
    EXPECT_EQ(reverted, std::vector<size_t>{2});
    for (const auto* row : v.all("label")) EXPECT_FLOAT_EQ(row->bounds.size.height, 24);
}

TEST(DiffViewer, OnlyTheRowsInViewAreBuilt) {
    std::vector<DiffLine> lines;
    for (uint64_t n = 1; n <= 10000; ++n) lines.push_back(add(n, "line " + std::to_string(n)));
    Viewer v({Hunk{"@@ -0,0 +1,10000 @@", std::move(lines)}});
    v.show();
    const size_t built = v.all("label").size();
    EXPECT_GT(built, 5u);
    EXPECT_LT(built, 40u);
    EXPECT_TRUE(v.find("label", "+ 1 line 1"));
    // Far from the view only the last row is built, for Shift-Tab from after the list.
    EXPECT_FALSE(v.find("label", "+ 5000 line 5000"));
    EXPECT_FALSE(v.find("label", "+ 9999 line 9999"));
    EXPECT_TRUE(v.find("label", "+ 10000 line 10000"));
}

// A diff of 200 added lines filling a window, each row telling its line
// number, read back from what the frame shows.
struct LongDiff : Viewer {
    explicit LongDiff(ui::Size size = {600, 400}) : Viewer({Hunk{"@@ -0,0 +1,200 @@", lines()}}, size) {}
    static std::vector<DiffLine> lines() {
        std::vector<DiffLine> out;
        for (uint64_t n = 1; n <= 200; ++n) out.push_back(add(n, "line " + std::to_string(n)));
        return out;
    }
    // Where the rows show: the rows' area inside its 1 px border.
    ui::Bounds view() {
        const ui::Accessible* list = find("list", "src/main.cpp");
        EXPECT_TRUE(list);
        if (!list) return {};
        const ui::Bounds b = list->bounds;
        return {{b.left() + 1, b.top() + 1}, {b.size.width - 2, b.size.height - 2}};
    }
    // The row (0 for the hunk's header, n for line n) at `y`, and its top.
    std::optional<std::pair<int, float>> row_at(float y) {
        for (const auto* r : all("label")) {
            if (r->bounds.top() > y || r->bounds.bottom() <= y) continue;
            const std::string& l = r->label;
            return std::pair{std::stoi(l.substr(2, l.find(' ', 2) - 2)), r->bounds.top()};
        }
        // The header says nothing of its own: it is the row above line 1.
        if (const auto* first = find("label", "+ 1 line 1")) {
            const float top = first->bounds.top() - first->bounds.size.height;
            if (top <= y && y < first->bounds.top()) return std::pair{0, top};
        }
        return std::nullopt;
    }
    // The row at the top of the view, which must show whole.
    int top_row() {
        const ui::Bounds v = view();
        auto r = row_at(v.top() + 0.5f);
        EXPECT_TRUE(r);
        if (!r) return -1;
        EXPECT_NEAR(r->second, v.top(), 0.01f) << "row " << r->first << " cut at the top";
        return r->first;
    }
    void wheel(float notches, bool precise = false) {
        f.send(ui::ScrollWheelEvent{view().center(), {0, notches}, precise, {}});
    }
};

// A notch of the wheel moves three of the diff's lines, whatever the height
// of its rows, and leaves a whole row at the top; a wheel that turns in
// parts of notches moves as far, a whole row at a time; touchpad pixels move
// as they come.
TEST(DiffViewer, ANotchMovesThreeWholeLines) {
    LongDiff v;
    v.show();
    ASSERT_EQ(v.top_row(), 0);
    v.wheel(-1);
    EXPECT_EQ(v.top_row(), 3);
    v.wheel(-2);
    EXPECT_EQ(v.top_row(), 9);
    v.wheel(1);
    EXPECT_EQ(v.top_row(), 6);
    // A fine wheel's half notches: a row and a half each, the half kept.
    v.wheel(-0.5f);
    EXPECT_EQ(v.top_row(), 7);
    v.wheel(-0.5f);
    EXPECT_EQ(v.top_row(), 9);
    // Touchpad pixels: exactly as far, a row cut at the top if so.
    const float top = v.view().top();
    v.wheel(-5, true);
    const auto cut = v.row_at(top + 0.5f);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->first, 9);
    EXPECT_NEAR(cut->second, top - 5, 0.01f);
    // The next notch comes back to whole rows.
    v.wheel(-1);
    EXPECT_EQ(v.top_row(), 12);
}

// Once the rows have the focus (a press on them, or Tab after the header's
// switch), Home and End take them to either end of the diff, also with Ctrl,
// and Page Up and Page Down a page of whole lines: the line the bottom edge
// cut comes to the top.
TEST(DiffViewer, KeysMoveTheRowsAPageOrToEitherEnd) {
    LongDiff v;
    v.show();
    const ui::Bounds view = v.view();
    const float row = v.all("label")[0]->bounds.size.height;
    const int page = static_cast<int>(view.size.height / row);
    ASSERT_GT(page, 3);
    // The row the view's bottom shows, which must show whole at the end.
    auto bottom_row = [&] {
        auto r = v.row_at(view.bottom() - 0.5f);
        EXPECT_TRUE(r);
        if (!r) return -1;
        EXPECT_NEAR(r->second + row, view.bottom(), 0.01f);
        return r->first;
    };
    // The rows from the first at the top to the last at the bottom: the
    // header and 200 lines. A page back from the end starts from the row
    // nearest the top.
    const int end_top = static_cast<int>(std::lround(201 - view.size.height / row));
    constexpr int kEnd = -1;
    struct Step {
        const char* key;
        int top;
    };
    const Step steps[] = {
        {"pagedown", page}, {"pagedown", 2 * page}, {"pageup", page}, {"end", kEnd},         {"pageup", end_top - page},
        {"home", 0},        {"ctrl-end", kEnd},     {"ctrl-home", 0}, {"shift-pagedown", 0}, {"alt-end", 0},
    };
    v.f.click(view.center());
    for (const Step& s : steps) {
        SCOPED_TRACE(s.key);
        v.f.key(s.key);
        if (s.top == kEnd) {
            EXPECT_EQ(bottom_row(), 200);
        } else {
            EXPECT_EQ(v.top_row(), s.top);
        }
    }
}

// Tab comes to the rows after the header's two segments, and from them to
// the first line that takes clicks; Shift-Tab goes back.
TEST(DiffViewer, TheRowsAreATabStopBetweenTheHeaderAndTheirLines) {
    Viewer v({Hunk{"@@", {ctx(1, 1), rem(2), add(2)}}});
    ui::FocusHandle rows;
    std::vector<size_t> lines;
    v.setup = [&](DiffViewer& d) {
        d.focus(rows).on_line([&](size_t, size_t j, bool, ui::Window&, ui::App&) { lines.push_back(j); });
    };
    v.show();
    auto step = [&](bool forward) {
        if (forward) {
            v.f.window().focus_order().focus_next();
        } else {
            v.f.window().focus_order().focus_prev();
        }
        v.f.draw();
        return rows.is_focused(v.f.window());
    };
    EXPECT_FALSE(step(true)) << "the Unified segment";
    EXPECT_FALSE(step(true)) << "the Split segment";
    EXPECT_TRUE(step(true));
    EXPECT_FALSE(step(true));
    v.f.key("enter");
    EXPECT_EQ(lines, std::vector<size_t>{1}) << "the removed line";
    EXPECT_TRUE(step(false));
}

#if !defined(__SANITIZE_ADDRESS__)
// The kernel's count of this process's resident kilobytes: now, or at its
// peak since the peak was last reset.
long status_kb(std::string_view field) {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with(field)) return std::stol(line.substr(field.size()));
    }
    return -1;
}
#endif

// A diff of a long file is drawn without a copy of each of its lines: every
// frame of the viewer (the owner builds one per frame) used to copy all of
// them into its rows, in both layouts. Measured as the resident memory the
// process peaks at over a frame, above what it held before it.
TEST(DiffViewer, AFrameOfALongDiffCopiesNoneOfItsLines) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's heap is not the one measured";
#else
    constexpr uint64_t kLines = 100'000;
    const std::string text(96, 'x');
    auto hunk = std::make_shared<std::vector<Stretch>>(1, Hunk{"@@ -1,100000 +1,100000 @@", {}});
    auto& lines = std::get<Hunk>(hunk->front()).lines;
    lines.reserve(kLines * 2);
    for (uint64_t n = 1; n <= kLines; ++n) lines.push_back(rem(n, text));
    for (uint64_t n = 1; n <= kLines; ++n) lines.push_back(add(n, text));
    Viewer v({});
    v.stretches = hunk;
    if (!std::ofstream("/proc/self/clear_refs").good()) GTEST_SKIP() << "the peak cannot be reset here";
    for (const DiffLayout layout : {DiffLayout::Unified, DiffLayout::Split}) {
        SCOPED_TRACE(rows::name(layout));
        v.setup = [layout](DiffViewer& d) { d.layout(layout); };
        // Freed memory goes back first, so the frame's own use shows as a new peak.
        ::malloc_trim(0);
        std::ofstream("/proc/self/clear_refs") << "5";
        const long before = status_kb("VmRSS:");
        v.show();
        v.redraw();
        const long gained = (status_kb("VmHWM:") - before) * 1024;
        // A row's place is 16 bytes, and the first frame shapes its text; a
        // copied line was 250 bytes and more.
        EXPECT_LT(gained, 100 * 2 * long(kLines)) << "bytes per line: " << gained / (2 * long(kLines));
        EXPECT_TRUE(v.find("label", "\u2212 1 " + text));
    }
#endif
}

}  // namespace
}  // namespace nuvo_component::git::viewer
