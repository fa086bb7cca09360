// The span sweep against its definition: for every stretch between
// neighbouring boundaries, the spans that hold all of it, in input order.

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ui/text/spans.h"

namespace ui {
namespace {

using Span = std::pair<size_t, size_t>;

// One piece between neighbouring boundaries, with the indices of the spans that hold all of it.
struct Stretch {
    size_t a, b;
    std::vector<size_t> covering;
    bool operator==(const Stretch&) const = default;
};

// Runs the sweep under test and records each call. The set is copied into a vector, and as a
// std::set iterates in ascending order, the indices come out in input order.
std::vector<Stretch> swept(const std::vector<Span>& spans) {
    std::vector<Stretch> out;
    sweep_spans(
        spans.size(), [&](size_t i) { return spans[i]; },
        [&](size_t a, size_t b, const std::set<size_t>& c) {
            out.push_back({a, b, {c.begin(), c.end()}});
        });
    return out;
}

// Asks every span at every stretch.
std::vector<Stretch> defined(const std::vector<Span>& spans) {
    // The set sorts the boundaries and drops duplicates. Empty and reversed spans add cuts too:
    // {3, 3} splits 0 to 5 at 3.
    std::set<size_t> cuts;
    for (const auto& [s, e] : spans) cuts.insert({s, e});
    std::vector<size_t> c(cuts.begin(), cuts.end());
    std::vector<Stretch> out;
    // Written as k + 1 < size because size - 1 would wrap around when there are no spans.
    for (size_t k = 0; k + 1 < c.size(); ++k) {
        Stretch st{c[k], c[k + 1], {}};
        // A reversed span such as {7, 6} can never pass this test, so it cuts stretches but covers
        // none.
        for (size_t i = 0; i < spans.size(); ++i)
            if (spans[i].first <= c[k] && spans[i].second >= c[k + 1]) st.covering.push_back(i);
        out.push_back(st);
    }
    return out;
}

TEST(SweepSpans, Cases) {
    struct Case {
        const char* name;
        std::vector<Span> spans;
        std::vector<Stretch> want;
    };
    // Stretches that nothing covers are still reported, with an empty list, such as 5 to 6 in the
    // gap case.
    const Case cases[] = {
        {"none", {}, {}},
        {"one", {{2, 5}}, {{2, 5, {0}}}},
        {"overlap", {{0, 10}, {5, 15}}, {{0, 5, {0}}, {5, 10, {0, 1}}, {10, 15, {1}}}},
        {"a gap, an empty span and a reversed one",
         {{8, 10}, {0, 5}, {3, 3}, {7, 6}},
         {{0, 3, {1}}, {3, 5, {1}}, {5, 6, {}}, {6, 7, {}}, {7, 8, {}}, {8, 10, {0}}}},
        {"input order, not start order", {{4, 6}, {0, 9}}, {{0, 4, {1}}, {4, 6, {0, 1}}, {6, 9, {1}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(swept(c.spans), c.want);
    }
}

TEST(SweepSpans, AgreesWithTheDefinitionOnRandomSpans) {
    // The fixed seed gives the same spans on every run, so a failing round can be repeated.
    std::mt19937 rng(41);
    for (int round = 0; round < 300; ++round) {
        std::vector<Span> spans(rng() % 12);
        for (auto& [s, e] : spans) {
            s = rng() % 20;
            // Small ranges make shared boundaries frequent; at least a quarter of the spans are
            // empty, and the swap below reverses some others.
            e = rng() % 4 == 0 ? s : s + rng() % 10;
            if (rng() % 10 == 0) std::swap(s, e);
        }
        SCOPED_TRACE(round);
        EXPECT_EQ(swept(spans), defined(spans));
    }
}

}  // namespace
}  // namespace ui
