// The Git panel's hot paths on generated inputs of a fixed seed:
//   - the kit's line diff of two 100,000-line files with 1,000 scattered changes
//     (target: under 30 ms), alone (`stat`) and as the grouped records with
//     word marks (`diff`);
//   - the same of a 100,000-line file and its lines shuffled, where nearly
//     every line moved and a shortest script costs time quadratic in the
//     lines: the search's cost limit bounds it (git itself takes about 0.4 s);
//   - reading 100,000 records of git's porcelain status (target: under 20 ms);
//   - `mark_words` on one changed pair of 20,000-character lines, which the
//     size cap keeps from being compared at all, and on a pair just under the
//     cap with scattered changes, which the work budget bounds.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>

#include "components/git/diff/diff.h"
#include "src/git/status.h"

namespace git_bench {

using namespace nuvo_component::git;

// Source-like lines: indentation, a few words, a number that makes most lines unique.
std::string code_line(std::mt19937& rng, std::size_t i) {
    static const char* const kWords[] = {"value",  "count", "return", "if", "for", "auto", "const", "index", "result",
                                         "buffer", "size",  "next",   "{",  "}",   "=",    "+",     ";"};
    std::string s(4 * (rng() % 4), ' ');
    const std::size_t words = 2 + rng() % 6;
    for (std::size_t w = 0; w < words; ++w) s += std::string(kWords[rng() % std::size(kWords)]) + " ";
    if (rng() % 8 != 0) s += std::to_string(i);  // one line in eight repeats others
    return s + "\n";
}

struct FilePair {
    std::string old_text;
    std::string new_text;
};

// 100,000 lines; 1,000 places changed: a third replaced, a third deleted, a third inserted.
const FilePair& files() {
    static const FilePair pair = [] {
        std::mt19937 rng(2024);
        constexpr std::size_t kLines = 100'000;
        constexpr std::size_t kChanges = 1'000;
        std::vector<std::string> lines;
        for (std::size_t i = 0; i < kLines; ++i) lines.push_back(code_line(rng, i));
        FilePair p;
        std::vector<int> change(kLines, 0);
        for (std::size_t c = 0; c < kChanges; ++c) change[(c * kLines) / kChanges + rng() % 50] = 1 + c % 3;
        for (std::size_t i = 0; i < kLines; ++i) {
            p.old_text += lines[i];
            switch (change[i]) {
                case 0: p.new_text += lines[i]; break;
                case 1: p.new_text += lines[i].substr(0, lines[i].size() - 1) + " changed\n"; break;
                case 2: break;
                case 3: p.new_text += lines[i] + code_line(rng, kLines + i); break;
            }
        }
        return p;
    }();
    return pair;
}

void BM_LineDiffStat(benchmark::State& state) {
    const auto& f = files();
    for (auto _ : state) benchmark::DoNotOptimize(diff::stat(f.old_text, f.new_text));
}
BENCHMARK(BM_LineDiffStat)->Unit(benchmark::kMillisecond);

void BM_LineDiffRecords(benchmark::State& state) {
    const auto& f = files();
    for (auto _ : state) benchmark::DoNotOptimize(diff::diff(f.old_text, f.new_text, 3));
}
BENCHMARK(BM_LineDiffRecords)->Unit(benchmark::kMillisecond);

// 100,000 distinct lines, then the same lines in a random order.
const FilePair& shuffled() {
    static const FilePair pair = [] {
        std::mt19937 rng(7);
        constexpr std::size_t kLines = 100'000;
        std::vector<std::string> lines;
        for (std::size_t i = 0; i < kLines; ++i) {
            std::string line = code_line(rng, i);
            line.insert(line.size() - 1, " #" + std::to_string(i));
            lines.push_back(std::move(line));
        }
        FilePair p;
        for (const auto& l : lines) p.old_text += l;
        std::shuffle(lines.begin(), lines.end(), rng);
        for (const auto& l : lines) p.new_text += l;
        return p;
    }();
    return pair;
}

void BM_LineDiffShuffledStat(benchmark::State& state) {
    const auto& f = shuffled();
    for (auto _ : state) benchmark::DoNotOptimize(diff::stat(f.old_text, f.new_text));
}
BENCHMARK(BM_LineDiffShuffledStat)->Unit(benchmark::kMillisecond);

void BM_LineDiffShuffledRecords(benchmark::State& state) {
    const auto& f = shuffled();
    for (auto _ : state) benchmark::DoNotOptimize(diff::diff(f.old_text, f.new_text, 3));
}
BENCHMARK(BM_LineDiffShuffledRecords)->Unit(benchmark::kMillisecond);

void BM_StatusParse(benchmark::State& state) {
    static const std::string output = [] {
        std::string out = std::string("# branch.oid ") + std::string(40, 'a') + '\0' + "# branch.head main" + '\0';
        const std::string modes =
            " N... 100644 100644 100644 " + std::string(40, 'b') + " " + std::string(40, 'c') + " ";
        for (int i = 0; i < 100'000; ++i) {
            const std::string path = "src/folder" + std::to_string(i % 97) + "/file name " + std::to_string(i) + ".cpp";
            switch (i % 4) {
                case 0: out += "1 .M" + modes + path + '\0'; break;
                case 1: out += "1 M." + modes + path + '\0'; break;
                case 2: out += "2 R." + modes + "R100 " + path + '\0' + path + ".old" + '\0'; break;
                case 3: out += "? " + path + '\0'; break;
            }
        }
        return out;
    }();
    for (auto _ : state) {
        auto parsed = nuvoterminal::git::parse(output);
        benchmark::DoNotOptimize(parsed);
    }
    state.SetLabel("100000 records, " + std::to_string(output.size() >> 20) + " MiB");
}
BENCHMARK(BM_StatusParse)->Unit(benchmark::kMillisecond);

// A pair of long lines of short words, `changes` of them replaced at random places.
std::vector<diff::DiffLine> long_pair(std::size_t characters, std::size_t changes) {
    std::mt19937 rng(99);
    std::string old_line;
    while (old_line.size() < characters) old_line += "w" + std::to_string(rng() % 1000) + (rng() % 5 ? " " : ",");
    old_line.resize(characters);
    std::string new_line = old_line;
    for (std::size_t c = 0; c < changes; ++c) new_line[rng() % new_line.size()] = 'X';
    return {diff::DiffLine{.text = old_line, .kind = diff::LineKind::Removed},
            diff::DiffLine{.text = new_line, .kind = diff::LineKind::Added}};
}

void BM_MarkWords(benchmark::State& state) {
    const auto pair = long_pair(static_cast<std::size_t>(state.range(0)), static_cast<std::size_t>(state.range(1)));
    for (auto _ : state) {
        auto lines = pair;
        diff::mark_words(lines);
        benchmark::DoNotOptimize(lines);
    }
}
// 20,000 characters: past the cap. Just under the cap: ten changes, then many.
BENCHMARK(BM_MarkWords)->Args({20'000, 200})->Args({16'000, 10})->Args({16'000, 2'000})->Unit(benchmark::kMillisecond);

}  // namespace git_bench
