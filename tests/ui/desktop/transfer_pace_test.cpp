// When a read of a text in pieces ends, with the clipboard reader's own rules,
// on a clock the test moves: owners of every pace, from an honest slow one to
// one that drips or stops.
#include "ui/desktop/transfer_pace.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <vector>

#include "ui/desktop/x11_selection.h"

namespace ui::desktop {
namespace {

using namespace std::chrono_literals;
using Verdict = TransferPace::Verdict;

// A stretch of an owner's pieces: `piece` bytes every `every`, `count` times.
struct Stretch {
    std::size_t piece;
    std::chrono::milliseconds every;
    std::size_t count;
};

struct Ending {
    Verdict verdict = Verdict::Going;  // Going: the owner ended its text
    std::size_t bytes = 0;             // brought by then
    std::chrono::milliseconds at{0};   // from the start
};

// The reader's rules, as it reads the clipboard.
TransferPace::Rules rules() {
    const X11Selections::Options o;
    return {.stall = o.wait, .span = o.rate_span, .least_rate = o.least_rate};
}

// Runs an owner's stretches against the rules as the reader does: it waits for
// the next piece or the pace's deadline, whichever comes first. An owner that
// `ends` sends its end after its last piece; one that does not goes quiet.
Ending run(const std::vector<Stretch>& owner, bool ends) {
    const auto began = TransferPace::Clock::time_point{} + 1h;
    TransferPace pace(rules(), began);
    auto now = began;
    std::size_t bytes = 0;
    const auto since = [&](TransferPace::Clock::time_point t) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(t - began);
    };
    for (const Stretch& s : owner) {
        for (std::size_t i = 0; i < s.count; ++i) {
            const auto next = now + s.every;
            for (auto at = pace.deadline(); at < next; at = pace.deadline()) {
                if (const Verdict v = pace.check(at); v != Verdict::Going) return {v, bytes, since(at)};
            }
            now = next;
            bytes += s.piece;
            if (const Verdict v = pace.came(s.piece, now); v != Verdict::Going) return {v, bytes, since(now)};
        }
    }
    if (ends) return {Verdict::Going, bytes, since(now)};
    for (;;) {
        const auto at = pace.deadline();
        if (const Verdict v = pace.check(at); v != Verdict::Going) return {v, bytes, since(at)};
    }
}

TEST(TransferPace, HonestOwnersFinishAndDripsAndStopsEnd) {
    constexpr std::size_t KiB = 1024;
    struct Case {
        const char* what;
        std::vector<Stretch> owner;
        bool ends;
        Ending ending;
    };
    const Case cases[] = {
        {"300 KiB at 100 KiB/s", {{10 * KiB, 100ms, 30}}, true, {Verdict::Going, 300 * KiB, 3000ms}},
        {"2 MiB at 427 KiB/s", {{64 * KiB, 150ms, 32}}, true, {Verdict::Going, 2048 * KiB, 4800ms}},
        {"a remote display at 100 KiB/s for a minute",
         {{10 * KiB, 100ms, 600}},
         true,
         {Verdict::Going, 6000 * KiB, 60000ms}},
        {"pieces just within the wait, at twice the least rate",
         {{48 * KiB, 2900ms, 30}},
         true,
         {Verdict::Going, 1440 * KiB, 87000ms}},
        // 16 KB by the end of the first 10 s, a fifth of the 80 KiB they must bring.
        {"4 KB every 2.5 s", {{4000, 2500ms, 1000}}, false, {Verdict::Slow, 16000, 10000ms}},
        // What it brought fast does not carry its drip past the next span.
        {"56 MiB in 9 s, then a drip",
         {{64 * KiB, 10ms, 900}, {4000, 2500ms, 1000}},
         false,
         {Verdict::Slow, 900 * 64 * KiB + 4 * 4000, 20000ms}},
        {"an owner that stops after 5 pieces", {{10 * KiB, 100ms, 5}}, false, {Verdict::Stalled, 50 * KiB, 3500ms}},
        {"an owner that never sends a piece", {}, false, {Verdict::Stalled, 0, 3000ms}},
        // Its span ends before the wait for its next piece does.
        {"a drip that stops", {{4000, 2500ms, 3}}, false, {Verdict::Slow, 12000, 10000ms}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Ending got = run(c.owner, c.ends);
        EXPECT_EQ(got.verdict, c.ending.verdict);
        EXPECT_EQ(got.bytes, c.ending.bytes);
        EXPECT_EQ(got.at, c.ending.at);
    }
}

}  // namespace
}  // namespace ui::desktop
