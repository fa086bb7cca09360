// A commit message of 60 MB, as a paste into the Git panel's description makes
// one, on a headless window over a small repository:
// - BM_DescriptionPaste: the paste, from the clipboard's answer to the text in
//   the field and its frame;
// - BM_CommitMessage: the commit of it (amending the last one), from the
//   panel's commit to the status read after it, the fields cleared.
// The executor runs every job on this thread, one after another, and times
// each: `ui_ms` is the longest job of the UI thread in any iteration, how long
// the window stood still at most; `ui_total_ms` all of the UI thread's jobs of
// an iteration, on average; `background_ms` the jobs of the background
// executor of an iteration, on average, which leave the window live (git's own
// run is one of them). Goal: no job of the UI thread over
// 250 ms, the window standing still no longer than that.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "components/forms/text/actions.h"
#include "components/forms/text/clipboard.h"
#include "components/forms/text/text_input.h"
#include "git_panel_window.h"
#include "pasted_words.h"
#include "scratch.h"
#include "src/git/panel.h"
#include "ui/app/test_app.h"

namespace commit_message_bench {

namespace fs = std::filesystem;
using nuvo_component::forms::text::TextInput;
using nuvoterminal::git::GitPanel;

constexpr size_t kBytes = 60'000'000;

// A repository of one commit, which each commit here amends.
struct Repository {
    bench::ScratchFolder base{"nuvo-commit-bench-XXXXXX"};
    fs::path root = base / "repo";
    Repository() {
        fs::create_directories(root);
        bench::git_identity();
        bench::sh("git init -q -b main && echo a > a && git add a && git commit -qm first", root);
    }
};

struct Times {
    double ui_longest = 0;
    double ui_total = 0;
    double background = 0;
};

// Runs every queued job, timing each by the thread it stands for.
void run_jobs(ui::headless::TestDispatcher& d, Times& times) {
    for (;;) {
        const bool ui_job = d.pending_main() > 0;
        const auto began = std::chrono::steady_clock::now();
        if (!d.run_one()) return;
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
        if (ui_job) {
            times.ui_longest = std::max(times.ui_longest, ms);
            times.ui_total += ms;
        } else {
            times.background += ms;
        }
    }
}

// Times a step that runs on the UI thread, and the jobs it leaves.
template <class F>
void timed(ui::headless::TestDispatcher& d, Times& times, F&& step) {
    const auto began = std::chrono::steady_clock::now();
    step();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
    times.ui_longest = std::max(times.ui_longest, ms);
    times.ui_total += ms;
    run_jobs(d, times);
}

struct Harness : bench::GitPanelWindow {
    explicit Harness(const fs::path& root) : GitPanelWindow(root) {
        panel.update(t.app(), [&](GitPanel& g, ui::Context<GitPanel>& cx) {
            g.show(root, ui::log::Session{1}, cx);
            g.set_amend(true, cx);
        });
        t.run_until_parked();
        frame();
    }
    ui::headless::TestDispatcher& dispatcher() { return t.dispatcher(); }
    const ui::Entity<TextInput>& description() { return panel.read(t.app()).description(); }
    // The description's Paste action over a clipboard holding `s`, and its frame.
    void paste(const std::string& s, Times& times) {
        nuvo_component::forms::text::MemoryClipboard clipboard;
        clipboard.item = s;
        panel.read(t.app()).summary().update(
            t.app(), [](TextInput& f, ui::Context<TextInput>& cx) { f.set_text("A long one", cx); });
        timed(dispatcher(), times, [&] {
            description().update(t.app(), [&](TextInput& f, ui::Context<TextInput>& cx) {
                f.handle(nuvo_component::forms::text::actions::Paste{}, &clipboard, cx);
            });
        });
        timed(dispatcher(), times, [&] { frame(); });
    }
};

// Rounds of a fresh panel over `repo` made ready by `prepare` (untimed),
// then `step`; a round that has not `landed` fails the benchmark with `failed`.
template <class Prepare, class Step, class Landed>
void rounds(benchmark::State& state, const Repository& repo, const char* failed, Prepare prepare, Step step,
            Landed landed) {
    Times times;
    int64_t done = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto h = std::make_unique<Harness>(repo.root);
        prepare(*h);
        state.ResumeTiming();
        step(*h, times);
        ++done;
        if (!landed(*h)) state.SkipWithError(failed);
        state.PauseTiming();
        h.reset();
        state.ResumeTiming();
    }
    state.counters["ui_ms"] = times.ui_longest;
    state.counters["ui_total_ms"] = times.ui_total / static_cast<double>(done);
    state.counters["background_ms"] = times.background / static_cast<double>(done);
}

void BM_DescriptionPaste(benchmark::State& state) {
    Repository repo;
    const std::string pasted = bench::pasted_words(kBytes, 72);
    rounds(
        state, repo, "the paste did not land", [](Harness&) {},
        [&](Harness& h, Times& times) { h.paste(pasted, times); },
        [](Harness& h) { return h.description().read(h.t.app()).text().size() == kBytes; });
}
BENCHMARK(BM_DescriptionPaste)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_CommitMessage(benchmark::State& state) {
    Repository repo;
    const std::string pasted = bench::pasted_words(kBytes, 72);
    rounds(
        state, repo, "the commit did not land",
        [&](Harness& h) {
            Times ignored;
            h.paste(pasted, ignored);
        },
        [](Harness& h, Times& times) {
            timed(h.dispatcher(), times,
                  [&] { h.panel.update(h.t.app(), [](GitPanel& g, ui::Context<GitPanel>& cx) { g.commit(cx); }); });
            timed(h.dispatcher(), times, [&] { h.frame(); });
        },
        [](Harness& h) {
            return !h.panel.read(h.t.app()).failure() && h.description().read(h.t.app()).text().empty();
        });
}
BENCHMARK(BM_CommitMessage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace commit_message_bench
