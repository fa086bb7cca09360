// The scrollbar over a terminal: where its thumb stands for the display offset
// and how tall it is, and how dragging the thumb moves the display, read from
// the quads a frame paints and the emulator's offset.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "components/theme/color.h"
#include "components/theme/theme.h"
#include "core/term/view/view_fixture.h"
#include "src/term/view/scrollbar.h"
#include "src/term/view/view.h"
#include "ui/element/div.h"
#include "ui/gpu/scene.h"

namespace nuvoterminal::testing {
namespace {

bool same_rgba(ui::Rgba a, ui::Rgba b) {
    return std::abs(a.r - b.r) < 1e-3 && std::abs(a.g - b.g) < 1e-3 && std::abs(a.b - b.b) < 1e-3 &&
           std::abs(a.a - b.a) < 1e-3;
}

class Scrollbar : public ViewTest {
protected:
    Scrollbar() : ViewTest(R"({"shell": "/bin/sh", "scrollback": 100000})") {}

    // A session that printed `lines` numbered lines and waits.
    ui::Entity<term::TerminalView> printed(int lines) {
        auto view = session(fmt::format("seq {}; exec cat", lines));
        EXPECT_TRUE(shows(view, fmt::format("\n{}\n", lines)));
        settle();
        return view;
    }

    // The thumbs a fresh frame paints: quads in the interface's text colour at
    // the thumb's faint or hovered alpha.
    std::vector<ui::Bounds> thumbs() {
        settle();
        window->refresh();
        window->draw();
        const ui::Hsla text = nuvo_component::theme::ActiveTheme::theme(d.app()).palette.text;
        const ui::Rgba faint = nuvo_component::theme::with_alpha(text, text.a * 0.22f).to_rgba();
        const ui::Rgba hovered = nuvo_component::theme::with_alpha(text, text.a * 0.42f).to_rgba();
        std::vector<ui::Bounds> found;
        for (const auto& entry : window->scene().entries()) {
            const auto* quad = std::get_if<ui::Quad>(&entry.primitive);
            if (quad && (same_rgba(quad->background, faint) || same_rgba(quad->background, hovered)))
                found.push_back(quad->bounds);
        }
        return found;
    }
    ui::Bounds thumb() {
        auto found = thumbs();
        EXPECT_EQ(found.size(), 1u);
        return found.empty() ? ui::Bounds{} : found.front();
    }

    uint32_t offset(const ui::Entity<term::TerminalView>& view) { return d.term(view)->lock()->display_offset(); }
    uint32_t history(const ui::Entity<term::TerminalView>& view) { return d.term(view)->lock()->history_size(); }
    uint32_t screen(const ui::Entity<term::TerminalView>& view) { return d.term(view)->lock()->screen_lines(); }
    void scroll(const ui::Entity<term::TerminalView>& view, vt::Scroll to) {
        d.term(view)->lock()->scroll_display(to);
        view.update(d.app(), [](term::TerminalView&, ui::Context<term::TerminalView>& cx) { cx.notify(); });
    }

    float rem() { return window->rem_size(); }
    // The terminal's column runs to the window's bottom edge, and so does the track.
    float bottom() { return window->viewport_size().height; }

    void press(ui::Point p) {
        pw->simulate_input(ui::MouseDownEvent{.button = ui::MouseButton::Left, .position = p, .click_count = 1});
        settle();
    }
    void move(ui::Point p) {
        pw->simulate_input(ui::MouseMoveEvent{.position = p, .pressed_button = ui::MouseButton::Left});
        settle();
    }
    void release(ui::Point p) {
        pw->simulate_input(ui::MouseUpEvent{.button = ui::MouseButton::Left, .position = p, .click_count = 1});
        settle();
    }
};

ui::Point middle(ui::Bounds b) { return {b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2}; }

TEST_F(Scrollbar, ThereIsNoneWithoutScrollback) {
    auto view = session("echo few; exec cat");
    ASSERT_TRUE(shows(view, "few"));
    ASSERT_EQ(history(view), 0u);
    EXPECT_TRUE(thumbs().empty());
}

TEST_F(Scrollbar, TheThumbStandsWhereTheDisplayDoes) {
    auto view = printed(200);
    const float h = float(history(view)), s = float(screen(view));
    ASSERT_GT(h, 0);

    // At the live screen the thumb touches the track's bottom; its width and
    // its share of the track follow the geometry.
    const ui::Bounds live = thumb();
    EXPECT_NEAR(live.origin.y + live.size.height, bottom(), 0.5f);
    EXPECT_NEAR(live.size.width, 0.375f * rem(), 0.01f);

    // Scrolled back through everything it touches the top.
    scroll(view, vt::Scroll::top());
    ASSERT_EQ(offset(view), uint32_t(h));
    const ui::Bounds oldest = thumb();
    const float top = oldest.origin.y;
    const float track = bottom() - top;
    EXPECT_NEAR(oldest.size.height, std::max(track * s / (h + s), 1.5f * rem()), 0.5f);
    EXPECT_NEAR(live.size.height, oldest.size.height, 0.01f);

    // Half way back, it stands half way along its travel.
    scroll(view, vt::Scroll::bottom());
    scroll(view, vt::Scroll::delta(int32_t(h / 2)));
    const ui::Bounds half = thumb();
    const float travel = track - half.size.height;
    EXPECT_NEAR(half.origin.y - top, travel * (1 - float(offset(view)) / h), 0.5f);
}

TEST_F(Scrollbar, TheThumbShowsStrongerUnderThePointer) {
    printed(200);
    const ui::Hsla text = nuvo_component::theme::ActiveTheme::theme(d.app()).palette.text;
    const ui::Bounds at = thumb();
    auto colour = [&] {
        (void)thumb();
        for (const auto& entry : window->scene().entries()) {
            const auto* quad = std::get_if<ui::Quad>(&entry.primitive);
            if (quad && quad->bounds == at) return quad->background;
        }
        return ui::Rgba{};
    };
    EXPECT_TRUE(same_rgba(colour(), nuvo_component::theme::with_alpha(text, text.a * 0.22f).to_rgba()));
    pw->simulate_input(ui::MouseMoveEvent{.position = middle(at)});
    settle();
    EXPECT_TRUE(same_rgba(colour(), nuvo_component::theme::with_alpha(text, text.a * 0.42f).to_rgba()));
}

TEST_F(Scrollbar, AHugeScrollbackKeepsTheThumbOneAndAHalfRemTall) {
    auto view = printed(100000);
    ASSERT_GT(history(view), 99000u);
    EXPECT_NEAR(thumb().size.height, 1.5f * rem(), 0.01f);
    scroll(view, vt::Scroll::top());
    EXPECT_NEAR(thumb().size.height, 1.5f * rem(), 0.01f);
}

TEST_F(Scrollbar, DraggingTheThumbMovesTheDisplayAfterTheGrab) {
    auto view = printed(400);
    const uint32_t h = history(view);
    const ui::Bounds live = thumb();
    const ui::Point grab = middle(live);
    press(grab);
    // The press is the scrollbar's: the terminal starts no selection.
    EXPECT_FALSE(d.term(view)->lock()->selection().has_value());
    // The move that starts the drag records where the pointer took the thumb.
    move({grab.x, grab.y - 5});
    EXPECT_EQ(offset(view), 0u);
    // Later moves follow the pointer from that grab, upward into the scrollback.
    move({grab.x, grab.y - 25});
    const uint32_t first = offset(view);
    EXPECT_GT(first, 0u);
    move({grab.x, grab.y - 45});
    EXPECT_GT(offset(view), first);
    // Far past the top stops at the oldest line; far past the bottom at the live screen.
    move({grab.x, -500});
    EXPECT_EQ(offset(view), h);
    move({grab.x, bottom() + 500});
    EXPECT_EQ(offset(view), 0u);
    move({grab.x, -500});
    release({grab.x, -500});
    EXPECT_EQ(offset(view), h);
    // The thumb stands at the top now, its top on the track's.
    EXPECT_LT(thumb().origin.y, live.origin.y);
    EXPECT_FALSE(d.term(view)->lock()->selection().has_value());
}

TEST_F(Scrollbar, AProgramTrackingTheMouseHearsNothingOfADragOnTheThumb) {
    auto view = session("seq 300; printf '\\033[?1002h\\033[?1006hready\\r\\n'; stty raw -echo; exec cat -v");
    ASSERT_TRUE(shows(view, "ready"));
    const ui::Bounds b = thumb();
    // A middle click on the grid is reported once the program's mode reached the view.
    const ui::Point grid{b.origin.x - 200, b.origin.y + 10};
    int polls = 0;
    ASSERT_TRUE(d.run_until([&] {
        if (d.screen(view).find("M^[") != std::string::npos) return true;
        if (polls++ % 10 == 0) {
            pw->simulate_input(ui::MouseDownEvent{.button = ui::MouseButton::Middle, .position = grid});
            pw->simulate_input(ui::MouseUpEvent{.button = ui::MouseButton::Middle, .position = grid});
        }
        return false;
    }));
    pw->simulate_text_input("|");
    ASSERT_TRUE(shows(view, "|"));

    press(middle(b));
    move({middle(b).x, middle(b).y - 5});
    move({middle(b).x, middle(b).y - 60});
    EXPECT_GT(offset(view), 0u);
    release({middle(b).x, middle(b).y - 60});
    pw->simulate_text_input("/");
    EXPECT_TRUE(shows(view, "|/")) << "nothing was reported between the marks: " << d.screen(view);
}

// The thumb's drag moves as the track hands them to the view: a track of
// `height` pixels from the window's top, the pointer at `y`.
class DragMoves : public Scrollbar {
protected:
    void drag(const ui::Entity<term::TerminalView>& view, const term::scrollbar::ThumbDrag& payload, float height,
              float y) {
        const ui::Bounds track{{500, 0}, {12, height}};
        const ui::DragMoveEvent<term::scrollbar::ThumbDrag> event{
            ui::MouseMoveEvent{.position = {505, y}, .pressed_button = ui::MouseButton::Left}, track, payload};
        view.update(d.app(), [&](term::TerminalView& v, ui::Context<term::TerminalView>& cx) {
            v.drag_thumb(event, *window, cx);
        });
    }
    term::scrollbar::ThumbDrag payload(const ui::Entity<term::TerminalView>& view) {
        return term::scrollbar::ThumbDrag{
            .view = view.id(), .grab = std::make_shared<std::optional<float>>(), .start = 1.0f};
    }
};

TEST_F(DragMoves, AThumbAsTallAsItsTrackCannotBeDragged) {
    auto view = printed(300);
    // A track shorter than the thumb's least height leaves it no travel.
    const auto drag = payload(view);
    for (float y : {10.0f, 0.0f, -300.0f}) this->drag(view, drag, 20, y);
    EXPECT_EQ(offset(view), 0u);
}

TEST_F(DragMoves, ADragOnAnotherViewsThumbLeavesThisViewAlone) {
    auto other = printed(300);
    auto view = printed(300);
    const auto theirs = payload(other);
    for (float y : {400.0f, 300.0f, 0.0f}) drag(view, theirs, 400, y);
    EXPECT_EQ(offset(view), 0u);
    // The same_rgba moves on its own thumb's drag scroll it to the oldest line.
    const auto mine = payload(view);
    for (float y : {400.0f, 300.0f, 0.0f}) drag(view, mine, 400, y);
    EXPECT_EQ(offset(view), history(view));
}

}  // namespace
}  // namespace nuvoterminal::testing
