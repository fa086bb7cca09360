// Throughput of the terminal engine (parse + grid update) on three generated
// streams, in process and through a real pseudo-terminal with the read loop,
// and the memory a full scrollback takes.
//
// Streams: plain ASCII lines, dense SGR colour escapes, mixed CJK and emoji
// text; each NUVO_VT_STREAM_MB megabytes (default 50), generated from a fixed
// seed. They are written to $NUVO_VT_STREAMS (a folder; when unset, a
// temporary one removed at the end) so that bench/vt_throughput.sh can feed the
// very same files to tmux.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <poll.h>

#include <array>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include "../tests/vt/support/child_pty.h"
#include "common/utf8.h"
#include "scratch.h"
#include "vt/cell_pool.h"
#include "vt/event_loop.h"
#include "vt/read_ahead.h"
#include "vt/term.h"

namespace vt_throughput {

namespace fs = std::filesystem;

constexpr vt::TermSize kSize{200, 50};

enum Kind { Plain, Sgr, Cjk, kKinds };
constexpr std::array<const char*, kKinds> kNames = {"plain", "sgr", "cjk"};

std::size_t stream_bytes() {
    const char* mb = std::getenv("NUVO_VT_STREAM_MB");
    const long n = mb != nullptr ? std::atol(mb) : 50;
    return static_cast<std::size_t>(n > 0 ? n : 50) << 20;
}

// Lines of 10 to 150 columns of words, each line ended by CR LF.
std::string generate(Kind kind, std::size_t size) {
    std::mt19937 rng(1234 + kind);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    std::string out;
    out.reserve(size + 1024);
    while (out.size() < size) {
        const int width = pick(10, 150);
        int column = 0;
        while (column < width) {
            const int word = pick(1, 12);
            switch (kind) {
                case Plain:
                    for (int i = 0; i < word; ++i) out += static_cast<char>(pick('!', '~'));
                    column += word;
                    break;
                case Sgr:
                    // A colour change before every word, as syntax-highlighted output has.
                    switch (pick(0, 3)) {
                        case 0: out += "\x1b[" + std::to_string(pick(30, 37)) + "m"; break;
                        case 1: out += "\x1b[38;5;" + std::to_string(pick(0, 255)) + "m"; break;
                        case 2:
                            out += "\x1b[1;38;2;" + std::to_string(pick(0, 255)) + ";" + std::to_string(pick(0, 255)) +
                                   ";" + std::to_string(pick(0, 255)) + "m";
                            break;
                        default: out += "\x1b[0;4;48;5;" + std::to_string(pick(0, 255)) + "m"; break;
                    }
                    for (int i = 0; i < word; ++i) out += static_cast<char>(pick('a', 'z'));
                    out += "\x1b[0m";
                    column += word;
                    break;
                case Cjk:
                    for (int i = 0; i < word && column < width; ++i) {
                        const int what = pick(0, 9);
                        if (what < 6) {
                            common::utf8::append(
                                out, static_cast<char32_t>(pick(0x4E00, 0x9FA5)));  // CJK ideographs, two cells
                            column += 2;
                        } else if (what < 8) {
                            common::utf8::append(
                                out, static_cast<char32_t>(pick(0x1F600, 0x1F64F)));  // emoticons, two cells
                            column += 2;
                        } else {
                            out += static_cast<char>(pick('a', 'z'));
                            column += 1;
                        }
                    }
                    break;
                default: break;
            }
            out += ' ';
            column += 1;
        }
        out += "\r\n";
    }
    return out;
}

const std::string& stream(Kind kind) {
    static std::array<std::string, kKinds> streams;
    static std::once_flag once[kKinds];
    std::call_once(once[kind], [&] { streams[kind] = generate(kind, stream_bytes()); });
    return streams[kind];
}

fs::path stream_file(Kind kind) {
    static const char* given = std::getenv("NUVO_VT_STREAMS");
    static const std::optional<bench::ScratchFolder> made =
        given ? std::nullopt : std::optional<bench::ScratchFolder>(std::in_place, "nuvo-vt-streams-XXXXXX");
    const fs::path dir = given ? fs::path(given) : made->path();
    fs::create_directories(dir);
    const fs::path file = dir / (std::string(kNames[kind]) + ".vt");
    const std::string& bytes = stream(kind);
    std::error_code ec;
    if (fs::file_size(file, ec) != bytes.size()) std::ofstream(file, std::ios::binary) << bytes;
    return file;
}

// --- in process ---

void feed(vt::Term& term, std::string_view bytes) {
    // In the read loop's largest locked bursts.
    constexpr std::size_t kChunk = vt::EventLoop::kMaxLockedRead;
    for (std::size_t at = 0; at < bytes.size(); at += kChunk) term.advance(bytes.substr(at, kChunk));
}

// Steady state: the scrollback is full before timing starts, as it is in a
// terminal that has run for a while; filling it is measured separately.
void BM_VtParse(benchmark::State& state) {
    const auto kind = static_cast<Kind>(state.range(0));
    const std::string& bytes = stream(kind);
    vt::Term term(kSize, vt::Options{}, nullptr);
    feed(term, bytes);
    for (auto _ : state) {
        feed(term, bytes);
        benchmark::DoNotOptimize(term.cursor());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
    state.SetLabel(kNames[kind]);
}
BENCHMARK(BM_VtParse)->DenseRange(0, kKinds - 1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A new terminal each time: the first 10,000 lines allocate their rows.
void BM_VtParseFresh(benchmark::State& state) {
    const auto kind = static_cast<Kind>(state.range(0));
    const std::string& bytes = stream(kind);
    for (auto _ : state) {
        vt::Term term(kSize, vt::Options{}, nullptr);
        feed(term, bytes);
        benchmark::DoNotOptimize(term.cursor());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
    state.SetLabel(kNames[kind]);
}
BENCHMARK(BM_VtParseFresh)->DenseRange(0, kKinds - 1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// --- through a pseudo-terminal: `cat` writes the file, the read loop parses ---
// The terminal's scrollback is full before the clock starts, as in BM_VtParse.

class ExitListener : public vt::EventListener {
public:
    void send_event(vt::Event event) override {
        if (std::holds_alternative<vt::events::Exit>(event)) {
            std::lock_guard guard(mutex_);
            done_ = true;
            ended_.notify_all();
        }
    }
    void wait() {
        std::unique_lock guard(mutex_);
        ended_.wait(guard, [this] { return done_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable ended_;
    bool done_ = false;
};

void BM_VtPtyReadLoop(benchmark::State& state) {
    const auto kind = static_cast<Kind>(state.range(0));
    const fs::path file = stream_file(kind);
    const std::size_t size = stream(kind).size();
    for (auto _ : state) {
        auto listener = std::make_shared<ExitListener>();
        auto term = std::make_shared<vt::FairMutex<vt::Term>>(kSize, vt::Options{}, nullptr);
        state.PauseTiming();
        feed(*term->lock(), stream(kind));  // a full scrollback, as BM_VtParse has
        state.ResumeTiming();
        auto source = vt::test::ChildPty::start(
            {"/bin/cat", file.string()},
            vt::WindowSize{static_cast<uint16_t>(kSize.lines), static_cast<uint16_t>(kSize.columns), 8, 16});
        if (source == nullptr) {
            state.SkipWithError("cannot start cat on a pseudo-terminal");
            return;
        }
        std::error_code error;
        // Read as sessions read: through the read-ahead thread.
        std::unique_ptr<vt::PtySource> ahead = vt::ReadAhead::wrap(std::move(source), error);
        if (error) {
            state.SkipWithError("cannot start the read-ahead");
            return;
        }
        auto loop =
            vt::EventLoop::create(term, listener, std::move(ahead), vt::LoopOptions{.drain_on_exit = true}, error);
        if (!loop) {
            state.SkipWithError("cannot create the read loop");
            return;
        }
        std::thread reader = vt::EventLoop::spawn(std::move(*loop));
        listener->wait();
        reader.join();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
    state.SetLabel(kNames[kind]);
}
BENCHMARK(BM_VtPtyReadLoop)->DenseRange(0, kKinds - 1)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// The ceiling the pseudo-terminal sets: the same `cat`, read and thrown away.
void BM_VtPtyRaw(benchmark::State& state) {
    const auto kind = static_cast<Kind>(state.range(0));
    const fs::path file = stream_file(kind);
    const std::size_t size = stream(kind).size();
    std::vector<uint8_t> buffer(vt::EventLoop::kReadBufferSize);
    for (auto _ : state) {
        auto source = vt::test::ChildPty::start(
            {"/bin/cat", file.string()},
            vt::WindowSize{static_cast<uint16_t>(kSize.lines), static_cast<uint16_t>(kSize.columns), 8, 16});
        if (source == nullptr) {
            state.SkipWithError("cannot start cat on a pseudo-terminal");
            return;
        }
        pollfd wait{source->descriptors().output, POLLIN, 0};
        for (;;) {
            const vt::IoResult got = source->read(buffer);
            if (got && got.bytes > 0) continue;
            if (got.error == std::errc::resource_unavailable_try_again) {
                ::poll(&wait, 1, -1);
                continue;
            }
            break;  // EIO: cat is done and the terminal closed
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
    state.SetLabel(kNames[kind]);
}
BENCHMARK(BM_VtPtyRaw)->DenseRange(0, kKinds - 1)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// --- memory: 10,000 scrollback lines of 200 columns, then as much again ---
//
// Rows live in the cell pool's own mappings, not on the heap, so the heap alone
// says little: the figure is the growth of the process's resident anonymous
// memory, which holds both (and the pool's huge pages as whole pages). Heap and
// pool are given apart beside it. Run it in a process of its own: rows that
// earlier benchmarks freed stay in the pool and would be reused unseen.

std::size_t heap_in_use() { return mallinfo2().uordblks; }

// Resident anonymous memory of this process in bytes (RssAnon), 0 when unknown.
std::size_t resident_anonymous() {
    std::ifstream status("/proc/self/status");
    std::string key;
    std::size_t kb = 0;
    while (status >> key) {
        if (key == "RssAnon:") {
            status >> kb;
            return kb * 1024;
        }
        status.ignore(1 << 10, '\n');
    }
    return 0;
}

// Bytes the pool holds for rows: what it mapped, less the rows it keeps free.
std::size_t pool_held() {
    const vt::cell_pool::Usage usage = vt::cell_pool::usage();
    return usage.reserved - usage.free;
}

struct Held {
    std::size_t heap = heap_in_use();
    std::size_t pool = pool_held();
    std::size_t resident = resident_anonymous();
};

double mib(std::size_t from, std::size_t to) {
    return (static_cast<double>(to) - static_cast<double>(from)) / (1 << 20);
}

void BM_VtScrollbackMemory(benchmark::State& state) {
    const vt::TermSize size{200, 50};
    vt::Options options;
    options.scrollback_lines = 10000;
    std::string line;
    for (uint32_t c = 0; c < size.columns; ++c) line += static_cast<char>('a' + c % 26);
    line += "\r\n";
    std::string batch;
    for (int i = 0; i < 1000; ++i) batch += line;

    Held before, full, after;
    for (auto _ : state) {
        before = Held{};
        vt::Term term(size, options, nullptr);
        for (int i = 0; i < 11; ++i) term.advance(batch);  // the scrollback fills up
        full = Held{};
        for (int i = 0; i < 20; ++i) term.advance(batch);  // 20,000 lines more
        after = Held{};
        benchmark::DoNotOptimize(term.history_size());
    }
    state.counters["full_MiB"] = mib(before.resident, full.resident);
    state.counters["heap_MiB"] = mib(before.heap, full.heap);
    state.counters["pool_MiB"] = mib(before.pool, full.pool);
    state.counters["growth_after_full_KiB"] = mib(full.resident, after.resident) * 1024;
}
BENCHMARK(BM_VtScrollbackMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace vt_throughput
