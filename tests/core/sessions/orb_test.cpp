// The status orb's opacities: the ripple, the progress fill, the blink and the
// three pictures, at the ticks where they change.
#include <gtest/gtest.h>

#include <chrono>

#include "src/sessions/orb.h"

namespace nuvoterminal::sessions::orb {
namespace {

using std::chrono::milliseconds;

constexpr float kPulse0 = 1.0f;  // a pulse at tick 0 is at its crest

// `t` and `s` in ticks.
Dots at(const SessionLook& look, int64_t t, int64_t s = 0) {
    return dots(look, milliseconds(80 * t), milliseconds(80 * s));
}

void expect_dots(const Dots& got, const Dots& want) {
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(got[i], want[i], 1e-3) << "dot " << i;
}

TEST(OrbDots, Table) {
    struct Case {
        const char* name;
        SessionLook look;
        int64_t t, s;
        Dots want;
    };
    const float m = 0.675f, c = 0.4781f;  // edge middles and corners a tick-0 ripple away from the centre
    const float a = 0.35f, f = 1.0f;
    const float o = 0.12f;
    const Case cases[] = {
        {"ripple at tick 0", looks::Working{}, 0, 0, {c, m, c, m, 1.0f, m, c, m, c}},
        {"progress 0: the top middle pulses", looks::Working{0}, 0, 0, {a, kPulse0, a, a, a, a, a, a, a}},
        {"progress 50: four lit, dot 7 pulses", looks::Working{50}, 0, 0, {a, f, f, a, a, f, a, kPulse0, f}},
        {"progress 88: seven lit, dot 0 pulses", looks::Working{88}, 0, 0, {kPulse0, f, f, f, a, f, f, f, f}},
        {"progress 89: the edge lit, the centre pulses", looks::Working{89}, 0, 0, {f, f, f, f, kPulse0, f, f, f, f}},
        {"progress 100: the same as 89", looks::Working{100}, 0, 0, {f, f, f, f, kPulse0, f, f, f, f}},
        {"done at 0: nothing lit", looks::Done{}, 0, 0, {o, o, o, o, o, o, o, o, o}},
        {"done at 1: dot 3 half way", looks::Done{}, 0, 1, {o, o, o, 0.56f, o, o, o, o, o}},
        {"done complete", looks::Done{}, 0, 5, {o, o, f, f, o, f, o, f, o}},
        {"done stays complete", looks::Done{}, 0, 500, {o, o, f, f, o, f, o, f, o}},
        {"idle complete: the ring", looks::Idle{}, 0, 9, {0.6f, 0.6f, 0.6f, 0.6f, o, 0.6f, 0.6f, 0.6f, 0.6f}},
        {"error complete: the cross", looks::Error{}, 0, 6, {f, o, f, o, f, o, f, o, f}},
        {"error a tick short: the last diagonal dot half way", looks::Error{}, 0, 5, {f, o, f, o, f, o, 0.56f, o, f}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        expect_dots(at(k.look, k.t, k.s), k.want);
    }
}

TEST(OrbDots, AWorkingPulseFollowsTheSharedClock) {
    // Half a period (7.5 ticks) after the crest the pulse is near its trough.
    EXPECT_NEAR(at(looks::Working{0}, 7)[1], 0.35f + 0.65f * (0.5f + 0.5f * std::cos(2 * 3.14159265f * 0.56f / 1.2f)),
                1e-3);
    // Within one tick nothing moves.
    EXPECT_EQ(dots(looks::Working{}, milliseconds(80), {}), dots(looks::Working{}, milliseconds(159), {}));
}

TEST(OrbDots, WaitingDipsTwiceAtTheStartOfEveryCycle) {
    for (int64_t t : {0, 1, 4, 5, 20, 21}) {
        SCOPED_TRACE(t);
        EXPECT_FLOAT_EQ(at(looks::Waiting{}, t)[4], 0.25f);
    }
    for (int64_t t : {2, 3, 6, 7, 12, 19, 22}) {
        SCOPED_TRACE(t);
        EXPECT_FLOAT_EQ(at(looks::Waiting{}, t)[0], 1.0f);
    }
}

TEST(OrbDots, ALookThatBeginsLaterThanNowCountsFromItsStart) {
    EXPECT_EQ(dots(looks::Done{}, {}, milliseconds(-500)), at(looks::Done{}, 0, 0));
    EXPECT_EQ(ticks(milliseconds(-1)), 0);
    EXPECT_EQ(ticks(milliseconds(79)), 0);
    EXPECT_EQ(ticks(milliseconds(80)), 1);
}

TEST(OrbClock, StartsAtItsFirstUseAndIsSharedByEveryOrb) {
    const auto first = std::chrono::steady_clock::time_point(std::chrono::hours(1000000));
    const auto base = clock(first);
    // Whatever set the start, later instants move it on by the same span, earlier ones stop at 0.
    EXPECT_EQ(clock(first + milliseconds(160)) - base, milliseconds(160));
    EXPECT_EQ(clock(std::chrono::steady_clock::time_point{}), ui::Clock::duration::zero());
}

}  // namespace
}  // namespace nuvoterminal::sessions::orb
