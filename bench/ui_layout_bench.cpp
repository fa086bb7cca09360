// A whole window frame through the element tree: a 60-row sidebar of divs (ids,
// flex rows, padding, hover and click listeners, text labels, status dots) beside
// a terminal pane: a canvas that paints 240 × 70 cells of coloured text with
// cached shaping. BM_WindowFrame is the CPU time of Window::draw (render, layout,
// prepaint, paint into the scene). Goal: under 2 ms per frame.
// BM_SidebarLayout times the sidebar alone (layout and scene, no grid).
// BM_TypingBesideLongList is a frame after a key: the terminal pane's view
// notifies while a view with a list of 2,000 rows stands beside it untouched;
// what the untouched list costs is the difference to BM_TypingAlone.
// BM_TypingBesideCachedLongList is the same with the list a cached view, which
// is painted again without being rendered or laid out.

#include <benchmark/benchmark.h>

#include "terminal_grid.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "ui/app/test_app.h"
#include "ui/app/view.h"
#include "ui/element/canvas.h"
#include "ui/element/div.h"
#include "ui/element/text.h"
#include "ui/element/window.h"
#include "ui/gpu/text_paint.h"
#include "ui/text/font_files.h"
#include "ui/text/text_system.h"

namespace ui_layout_bench {

using bench::Grid;
using bench::kColumns;
using bench::kRows;
using bench::make_grid;
constexpr int kSidebarRows = 60;
constexpr int kLongListRows = 2000;
constexpr float kFontSize = 11;

std::shared_ptr<ui::TextSystem> make_text_system() {
    auto text = std::make_shared<ui::TextSystem>();
    for (const char* path : {ui::test::kDejaVuMono, ui::test::kDejaVuSans}) {
        if (auto font = ui::test::read_font(path)) {
            std::vector<ui::AssetBytes> blobs{*font};
            (void)text->add_fonts(blobs);
        }
    }
    return text;
}

ui::Div sidebar() {
    ui::Div list = ui::div();
    list.id("sessions").flex().flex_col().w(ui::px(240)).h_full().p(ui::px(6)).gap(ui::px(2)).overflow_y_scroll();
    for (int i = 0; i < kSidebarRows; ++i) {
        ui::Div row = ui::div();
        row.id(ui::ElementId(ui::ElementId("session"), i))
            .flex()
            .items_center()
            .gap(ui::px(6))
            .padding_x(ui::px(8))
            .h(ui::px(26))
            .flex_shrink_0()
            .rounded(ui::px(6))
            .cursor_pointer()
            .hover([](ui::StyleRefinement& s) { s.bg(ui::rgb(0x2a2c3a)); })
            .on_click([](const ui::ClickEvent&, ui::Window&, ui::App&) {})
            .child(ui::div().size(ui::px(8)).rounded(ui::px(4)).bg(ui::rgb(0x9ece6a)))
            .child(ui::div().flex_1().min_w(ui::px(0)).whitespace_nowrap().child("session " + std::to_string(i)));
        list.child(std::move(row));
    }
    return list;
}

ui::AnyElement frame(const Grid& g, float cell, float line, bool with_grid) {
    ui::Div root = ui::div();
    root.flex()
        .size_full()
        .bg(ui::rgb(0x1e1f29))
        .text_color(ui::rgb(0xd8dae6))
        .font_family("DejaVu Sans")
        .text_size(ui::px(13));
    root.child(sidebar());
    if (with_grid) {
        root.child(
            ui::canvas({},
                       [&g, cell, line](ui::Bounds b, std::any&, ui::Window& w, ui::App&) {
                           ui::Scene& scene = w.scene();
                           for (int r = 0; r < kRows; ++r) {
                               float y = b.origin.y + line * float(r);
                               for (auto [start, cols] : g.backgrounds[size_t(r)])
                                   scene.fill({{b.origin.x + cell * float(start), y}, {cell * float(cols), line}},
                                              ui::Rgba::hex(0x33467cff));
                               ui::ShapedLine shaped =
                                   w.text_system()->shape_line(g.rows[size_t(r)], kFontSize, g.runs[size_t(r)], cell);
                               (void)ui::paint_text(scene, shaped, {b.origin.x, y}, line);
                           }
                       })
                .flex_1()
                .h_full());
    }
    return root;
}

void run_frames(benchmark::State& state, bool with_grid) {
    auto text = make_text_system();
    Grid g = make_grid();
    ui::FontId id = text->resolve_font(ui::Font{.family = "DejaVu Sans Mono"});
    float cell = std::round(text->advance(id, kFontSize, U'M').value().width);
    float line = 14;
    ui::headless::TestApp t;
    ui::Window w(t.app(), ui::WindowConfig{.size = {240 + cell * kColumns, line * kRows}, .text_system = text});
    w.set_root([&](ui::Window&, ui::App&) { return frame(g, cell, line, with_grid); });
    w.draw();  // fills the shaping caches
    for (auto _ : state) {
        w.refresh();
        w.draw();
        benchmark::DoNotOptimize(w.scene().size());
        text->finish_frame();
    }
    state.counters["primitives"] = double(w.scene().size());
}

// The list beside the terminal: rows of a dot and a label in a scrolling column.
struct LongList {
    ui::AnyElement render(ui::Window&, ui::Context<LongList>&) {
        ui::Div list = ui::div();
        list.id("long-list").flex().flex_col().w(ui::px(240)).h_full().overflow_y_scroll();
        for (int i = 0; i < kLongListRows; ++i) {
            list.child(ui::div()
                           .flex()
                           .items_center()
                           .gap(ui::px(6))
                           .h(ui::px(20))
                           .flex_shrink_0()
                           .child(ui::div().size(ui::px(6)).bg(ui::rgb(0x9ece6a)))
                           .child("row " + std::to_string(i)));
        }
        return list;
    }
};

// The terminal pane: the grid of run_frames, as a view that notifies per key.
struct Pane {
    const Grid* grid = nullptr;
    float cell = 0, line = 0;
    int keys = 0;
    ui::AnyElement render(ui::Window&, ui::Context<Pane>&) {
        const Grid& g = *grid;
        const float c = cell, l = line;
        return ui::canvas({},
                          [&g, c, l](ui::Bounds b, std::any&, ui::Window& w, ui::App&) {
                              ui::Scene& scene = w.scene();
                              for (int r = 0; r < kRows; ++r) {
                                  float y = b.origin.y + l * float(r);
                                  ui::ShapedLine shaped =
                                      w.text_system()->shape_line(g.rows[size_t(r)], kFontSize, g.runs[size_t(r)], c);
                                  (void)ui::paint_text(scene, shaped, {b.origin.x, y}, l);
                              }
                          })
            .flex_1()
            .h_full();
    }
};

enum class ListKind { None, Plain, Cached };

void run_typing(benchmark::State& state, ListKind kind) {
    auto text = make_text_system();
    Grid g = make_grid();
    ui::FontId id = text->resolve_font(ui::Font{.family = "DejaVu Sans Mono"});
    float cell = std::round(text->advance(id, kFontSize, U'M').value().width);
    float line = 14;
    ui::headless::TestApp t;
    auto list = t.app().new_entity<LongList>([](ui::Context<LongList>&) { return LongList{}; });
    auto pane = t.app().new_entity<Pane>([&](ui::Context<Pane>&) { return Pane{&g, cell, line}; });
    ui::Window w(t.app(), ui::WindowConfig{.size = {240 + cell * kColumns, line * kRows}, .text_system = text});
    w.set_root([&](ui::Window&, ui::App&) -> ui::AnyElement {
        ui::Div root = ui::div();
        root.flex().size_full().font_family("DejaVu Sans").text_size(ui::px(13));
        if (kind == ListKind::Plain) root.child(ui::view(list));
        if (kind == ListKind::Cached) {
            ui::LayoutStyle s;
            s.width = ui::px(240);
            s.height = ui::full();
            root.child(ui::view(list).cached(s));
        }
        root.child(ui::view(pane));
        return root;
    });
    w.draw();  // fills the shaping caches
    for (auto _ : state) {
        pane.update(t.app(), [](Pane& p, ui::Context<Pane>& cx) {
            ++p.keys;
            cx.notify();
        });
        t.run_until_parked();
        w.draw();
        benchmark::DoNotOptimize(w.scene().size());
        text->finish_frame();
    }
    state.counters["primitives"] = double(w.scene().size());
}

void BM_TypingBesideLongList(benchmark::State& state) { run_typing(state, ListKind::Plain); }
BENCHMARK(BM_TypingBesideLongList)->Unit(benchmark::kMicrosecond);

void BM_TypingBesideCachedLongList(benchmark::State& state) { run_typing(state, ListKind::Cached); }
BENCHMARK(BM_TypingBesideCachedLongList)->Unit(benchmark::kMicrosecond);

void BM_TypingAlone(benchmark::State& state) { run_typing(state, ListKind::None); }
BENCHMARK(BM_TypingAlone)->Unit(benchmark::kMicrosecond);

void BM_WindowFrame(benchmark::State& state) { run_frames(state, true); }
BENCHMARK(BM_WindowFrame)->Unit(benchmark::kMicrosecond);

void BM_SidebarLayout(benchmark::State& state) { run_frames(state, false); }
BENCHMARK(BM_SidebarLayout)->Unit(benchmark::kMicrosecond);

}  // namespace ui_layout_bench
