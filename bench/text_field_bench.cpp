// A key typed into a kit text field that holds a 5 MB text, with the frame that
// shows it, on a headless window with the kit's fonts, the key arriving the way
// the platform delivers it:
// - BM_FieldKey: a plain field given 5 MB: single-line (`kind:0`, with a
//   limit of its own that lets it hold 5 MB, as a one-line field takes 4,096
//   characters otherwise), multi-line in lines of 80 characters (`kind:1`),
//   multi-line in one line (`kind:2`).
// - BM_CommitBoxKey: the commit box's Summary (`field:0`, which keeps 4,096
//   characters of the paste) and description (`field:1`, which keeps all of
//   it) after a 5 MB paste into them, as the Git panel makes them.
// - BM_CommitBoxPaste: that paste itself, with its frame.
// The keys alternate between a letter and Backspace, so the text stays the
// size it was. Goal: a key and its frame under 5 ms.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "components/assets/assets.h"
#include "components/forms/input.h"
#include "components/forms/text/actions.h"
#include "components/forms/text/clipboard.h"
#include "components/forms/text/text_input.h"
#include "components/git/changes/commit_input.h"
#include "components/theme/theme.h"
#include "pasted_words.h"
#include "ui/app/test_app.h"
#include "ui/app/windows.h"
#include "ui/backend/headless/headless_window.h"
#include "ui/element/div.h"
#include "ui/element/window.h"

namespace text_field_bench {

namespace text = nuvo_component::forms::text;
using text::TextInput;

constexpr size_t kBytes = 5 << 20;

struct Harness {
    ui::headless::HeadlessWindowPlatform platform;
    ui::headless::TestApp t{std::make_shared<nuvo_component::assets::Assets>()};
    std::shared_ptr<ui::Window> window;
    ui::headless::HeadlessWindow* hw = nullptr;

    Harness() {
        nuvo_component::theme::Theme::init(t.app());
        text::actions::bind_keys(t.app());
        if (!nuvo_component::assets::load_fonts(*platform.text_system())) std::abort();
    }
    void open(const std::function<void(ui::Window&)>& build) {
        auto opened = ui::open_window(t.app(), platform, ui::WindowOptions{.size = {480, 400}}, build);
        if (!opened) std::abort();
        window = *opened;
        hw = platform.windows().back();
        frame();
    }
    void frame() {
        t.run_until_parked();
        window->draw();
        t.run_until_parked();
        if (window->needs_draw()) window->draw();
    }
    void focus(const ui::Entity<TextInput>& field) {
        field.read(t.app()).focus_handle().focus(*window);
        frame();
    }
    // A key as the platform reports it, with the text it types when it types any.
    void key(std::string_view keystroke, std::optional<std::string> typed = std::nullopt) {
        ui::KeyDownEvent e{ui::Keystroke::parse_builtin(keystroke)};
        e.keystroke.key_char = std::move(typed);
        hw->simulate_input(e);
        frame();
    }
    // The field's Paste action, as its key runs it, over a clipboard holding `s`.
    void paste(const ui::Entity<TextInput>& field, const std::string& s) {
        text::MemoryClipboard clipboard;
        clipboard.item = s;
        field.update(t.app(), [&](TextInput& f, ui::Context<TextInput>& cx) {
            f.handle(text::actions::Paste{}, &clipboard, cx);
        });
        frame();
    }
};

// One key a round: a letter, then Backspace, and so on.
void type_keys(benchmark::State& state, Harness& h, const ui::Entity<TextInput>& field) {
    bool letter = true;
    for (auto _ : state) {
        if (letter) {
            h.key("x", "x");
        } else {
            h.key("backspace");
        }
        letter = !letter;
        benchmark::DoNotOptimize(h.window->scene().size());
    }
    state.counters["bytes"] = static_cast<double>(field.read(h.t.app()).text().size());
}

void BM_FieldKey(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    Harness h;
    ui::Entity<TextInput> field;
    h.open([&](ui::Window& w) {
        field = h.t.app().new_entity<TextInput>([&](ui::Context<TextInput>& cx) {
            TextInput f = TextInput::create(w, cx);
            return kind == 0 ? std::move(f).max_chars(2 * kBytes) : std::move(f).multi_line(3, 6);
        });
        w.set_root([&field](ui::Window&, ui::App&) -> ui::AnyElement {
            return ui::div().p(ui::px(10)).w(ui::px(400)).child(nuvo_component::forms::input::Input(field));
        });
    });
    field.update(h.t.app(), [&](TextInput& f, ui::Context<TextInput>& cx) {
        f.set_text(bench::pasted_words(kBytes, kind == 1 ? 80 : 0), cx);
    });
    h.focus(field);
    type_keys(state, h, field);
}
BENCHMARK(BM_FieldKey)->DenseRange(0, 2)->ArgName("kind")->Unit(benchmark::kMillisecond);

struct CommitBox {
    Harness h;
    ui::Entity<TextInput> summary, description;

    CommitBox() {
        h.open([&](ui::Window& w) {
            summary = h.t.app().new_entity<TextInput>([&](ui::Context<TextInput>& cx) {
                return nuvo_component::git::changes::summary_field(TextInput::create(w, cx).placeholder("Summary"));
            });
            description = h.t.app().new_entity<TextInput>([&](ui::Context<TextInput>& cx) {
                return nuvo_component::git::changes::description_field(
                    TextInput::create(w, cx).multi_line(3, 6).placeholder("Description"));
            });
            w.set_root([this](ui::Window&, ui::App&) -> ui::AnyElement {
                return ui::div()
                    .p(ui::px(10))
                    .w(ui::px(400))
                    .child(nuvo_component::git::CommitInput("git-commit", summary, description, "main", 1));
            });
        });
    }
};

void BM_CommitBoxKey(benchmark::State& state) {
    CommitBox b;
    const ui::Entity<TextInput>& field = state.range(0) == 0 ? b.summary : b.description;
    b.h.focus(field);
    b.h.paste(field, bench::pasted_words(kBytes, state.range(0) == 1 ? 80 : 0));
    type_keys(state, b.h, field);
}
BENCHMARK(BM_CommitBoxKey)->DenseRange(0, 1)->ArgName("field")->Unit(benchmark::kMillisecond);

void BM_CommitBoxPaste(benchmark::State& state) {
    const std::string pasted = bench::pasted_words(kBytes, state.range(0) == 1 ? 80 : 0);
    for (auto _ : state) {
        state.PauseTiming();
        auto b = std::make_unique<CommitBox>();
        const ui::Entity<TextInput>& field = state.range(0) == 0 ? b->summary : b->description;
        b->h.focus(field);
        state.ResumeTiming();
        b->h.paste(field, pasted);
        benchmark::DoNotOptimize(b->h.window->scene().size());
        state.PauseTiming();
        b.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CommitBoxPaste)->DenseRange(0, 1)->ArgName("field")->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace text_field_bench
