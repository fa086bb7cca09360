#include "components/git/diff/myers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

namespace nuvo_component::git::myers {
namespace {

// The unchanged elements of both sides, in order; they must be equal pair by
// pair for the masks to describe an edit script at all.
bool valid(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, const std::vector<uint8_t>& a_changed,
           const std::vector<uint8_t>& b_changed) {
    std::vector<uint32_t> kept_a, kept_b;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!a_changed[i]) kept_a.push_back(a[i]);
    for (std::size_t j = 0; j < b.size(); ++j)
        if (!b_changed[j]) kept_b.push_back(b[j]);
    return a_changed.size() == a.size() && b_changed.size() == b.size() && kept_a == kept_b;
}

std::size_t edits(const std::vector<uint8_t>& a_changed, const std::vector<uint8_t>& b_changed) {
    return static_cast<std::size_t>(std::count(a_changed.begin(), a_changed.end(), 1) +
                                    std::count(b_changed.begin(), b_changed.end(), 1));
}

std::size_t shortest(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    std::vector<std::vector<std::size_t>> t(a.size() + 1, std::vector<std::size_t>(b.size() + 1, 0));
    for (std::size_t i = a.size(); i-- > 0;) {
        for (std::size_t j = b.size(); j-- > 0;) {
            t[i][j] = a[i] == b[j] ? t[i + 1][j + 1] + 1 : std::max(t[i + 1][j], t[i][j + 1]);
        }
    }
    return a.size() + b.size() - 2 * t[0][0];
}

TEST(Myers, ACostLimitKeepsEveryScriptValid) {
    std::mt19937 rng(31);
    for (int round = 0; round < 600; ++round) {
        SCOPED_TRACE(round);
        const uint32_t alphabet = 2 + rng() % 8;
        auto sequence = [&] {
            std::vector<uint32_t> s(rng() % 60);
            for (auto& e : s) e = rng() % alphabet;
            return s;
        };
        const auto a = sequence();
        const auto b = rng() % 3 == 0 ? sequence() : [&] {
            // A related sequence: a copy edited in a few places.
            auto c = a;
            for (int e = static_cast<int>(rng() % 8); e > 0; --e) {
                const std::size_t at = c.empty() ? 0 : rng() % c.size();
                if (rng() % 2 || c.empty()) {
                    c.insert(c.begin() + static_cast<std::ptrdiff_t>(at), rng() % alphabet);
                } else {
                    c.erase(c.begin() + static_cast<std::ptrdiff_t>(at));
                }
            }
            return c;
        }();
        const std::size_t best = shortest(a, b);

        Limits limits;
        limits.max_cost = rng() % 6;
        std::vector<uint8_t> a_changed, b_changed;
        const Outcome outcome = compare(a, b, a_changed, b_changed, limits);
        ASSERT_TRUE(valid(a, b, a_changed, b_changed));
        EXPECT_GE(edits(a_changed, b_changed), best);
        if (outcome == Outcome::Complete) {
            EXPECT_EQ(edits(a_changed, b_changed), best);
        }

        EXPECT_EQ(compare(a, b, a_changed, b_changed), Outcome::Complete);
        ASSERT_TRUE(valid(a, b, a_changed, b_changed));
        EXPECT_EQ(edits(a_changed, b_changed), best);
    }
}

// A sequence and its elements shuffled: a shortest script needs work that
// grows with the product of the lengths, git's cost limit keeps it near linear.
TEST(Myers, TheCostLimitBoundsTheWorkOnShuffledInput) {
    constexpr std::size_t kSize = 20'000;
    std::vector<uint32_t> a(kSize);
    std::iota(a.begin(), a.end(), 0u);
    auto b = a;
    std::shuffle(b.begin(), b.end(), std::mt19937(5));
    const uint64_t limit = cost_limit(kSize, kSize);
    EXPECT_EQ(limit, 256u);
    EXPECT_EQ(cost_limit(100'000, 100'000), 447u);

    Limits limited;
    limited.max_cost = limit;
    std::vector<uint8_t> a_changed, b_changed;
    EXPECT_EQ(compare(a, b, a_changed, b_changed, limited), Outcome::Coarse);
    ASSERT_TRUE(valid(a, b, a_changed, b_changed));
    EXPECT_LT(edits(a_changed, b_changed), 2 * kSize) << "some elements stay";

    // A budget of a few steps per element and unit of the limit is never used up ...
    Limits budget = limited;
    budget.max_work = 4 * (2 * kSize) * limit;
    std::vector<uint8_t> a_within, b_within;
    compare(a, b, a_within, b_within, budget);
    EXPECT_EQ(a_within, a_changed);
    EXPECT_EQ(b_within, b_changed);

    // ... where the search for a shortest script runs out of the same budget and keeps nothing.
    Limits unlimited;
    unlimited.max_work = budget.max_work;
    EXPECT_EQ(compare(a, b, a_within, b_within, unlimited), Outcome::Coarse);
    EXPECT_EQ(edits(a_within, b_within), 2 * kSize);
}

}  // namespace
}  // namespace nuvo_component::git::myers
