/*
 * Checks the pet's animation as plain functions of time, with no window or clock. The looks of the
 * sessions are reduced to one mood, and `pose` turns that mood, the seconds spent in it, the
 * seconds since the window opened and the seconds since a press into an act and the numbers to
 * draw. `calm` gives the idle cycle alone, and `blend` fades between two poses. Most expected
 * values are sampled at chosen moments of a movement, such as its peak, its half-way point or its
 * end, so changing a duration or a distance means working them out again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "src/pet/look.h"

namespace nuvoterminal::pet::look {
namespace {

namespace sl = sessions::looks;
using Look = std::optional<sessions::SessionLook>;

// Long after the window opened, so the entrance adds nothing.
constexpr double kOpen = 100;

// The false flag says there was no press. Without it, the final 0 would mean a press made at this
// very moment and the pose would be a wink.
Pose at(Mood mood, double t) { return pose(mood, false, t, kOpen, 0); }

// Returns a pointer into the pose's own list, or null if the kind is not shown. The pointer lives
// only as long as the pose: one taken from a temporary may be used within the same expression but
// not kept.
const Effect* effect(const Pose& p, EffectKind kind) {
    auto it = std::find_if(p.effects.begin(), p.effects.end(), [&](const Effect& e) { return e.kind == kind; });
    return it == p.effects.end() ? nullptr : &*it;
}

TEST(PetMood, TheHighestLookOfTheSessionsWins) {
    struct Case {
        std::string name;
        std::vector<Look> looks;
        Mood expected;
    };
    // The rows fix the ranking Waiting, Error, Working, Done, Calm from highest to lowest. Idle
    // and missing looks count as Calm, and a progress value makes no difference.
    const std::vector<Case> cases = {
        {"no sessions", {}, Mood::Calm},
        {"nothing to show", {std::nullopt, std::nullopt}, Mood::Calm},
        {"idle", {sl::Idle{}}, Mood::Calm},
        {"done", {sl::Idle{}, sl::Done{}}, Mood::Done},
        {"working with and without progress", {sl::Working{}, sl::Working{40}}, Mood::Working},
        {"working beats done", {sl::Done{}, sl::Working{}}, Mood::Working},
        {"error beats working", {sl::Working{7}, sl::Error{}, std::nullopt}, Mood::Error},
        {"waiting beats error", {sl::Error{}, sl::Waiting{}}, Mood::Waiting},
        {"order does not matter", {sl::Waiting{}, sl::Error{}, sl::Done{}}, Mood::Waiting},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mood(c.looks), c.expected);
    }
}

// With no records to go by, the number passed to `look` decides: 0 leaves the mood calm and 2
// makes it an error.
TEST(PetMood, AFailedCommandWithoutARecordIsAnError) {
    term::status::Records none;
    std::vector<Look> ok{sessions::look(none, 0)};
    std::vector<Look> failed{sessions::look(none, 2)};
    EXPECT_EQ(mood(ok), Mood::Calm);
    EXPECT_EQ(mood(failed), Mood::Error);
}

TEST(PetMood, NamesAreTheWrittenWords) {
    EXPECT_EQ(name(Mood::Waiting), "Waiting");
    EXPECT_EQ(name(Act::Doze), "Doze");
    EXPECT_EQ(name(Act::Wink), "Wink");
}

TEST(PetActs, FollowMoodTimeAndPresses) {
    struct Case {
        std::string name;
        Mood mood;
        double t;
        std::optional<double> t_press;
        Act expected;
    };
    // Limits belong to the later act: 299.9 is calm and 300 dozes, 3.99 cheers and 4 is calm, 1.4
    // winks and 1.5 does not. A press restarts the quiet time, so 400 s in the mood with a press
    // 200 s ago counts as 200 and stays awake, while 600 with a press 300 s ago dozes.
    const std::vector<Case> cases = {
        {"calm", Mood::Calm, 10, std::nullopt, Act::Calm},
        {"calm just before five quiet minutes", Mood::Calm, 299.9, std::nullopt, Act::Calm},
        {"calm dozes after five quiet minutes", Mood::Calm, 300, std::nullopt, Act::Doze},
        {"a press restarts the quiet count", Mood::Calm, 400, 200, Act::Calm},
        {"and she dozes again 300 s after it", Mood::Calm, 600, 300, Act::Doze},
        {"a recent press winks", Mood::Calm, 400, 1.4, Act::Wink},
        {"the wink lasts 1.5 s", Mood::Calm, 400, 1.5, Act::Calm},
        {"done cheers", Mood::Done, 0, std::nullopt, Act::Cheer},
        {"for four seconds", Mood::Done, 3.99, std::nullopt, Act::Cheer},
        {"then is calm", Mood::Done, 4, std::nullopt, Act::Calm},
        {"and dozes after quiet minutes", Mood::Done, 305, std::nullopt, Act::Doze},
        {"a press winks over the cheer", Mood::Done, 1, 0.5, Act::Wink},
        {"working", Mood::Working, 1000, std::nullopt, Act::Work},
        {"error", Mood::Error, 1000, std::nullopt, Act::Fret},
        {"waiting", Mood::Waiting, 1000, std::nullopt, Act::Wait},
        {"waiting never dozes", Mood::Waiting, 5000, std::nullopt, Act::Wait},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The flag and the time go together: a missing press becomes false with a 0 that must not
        // count as a time.
        Pose p = pose(c.mood, c.t_press.has_value(), c.t, kOpen, c.t_press.value_or(0));
        EXPECT_EQ(p.act, c.expected);
    }
}

TEST(PetPoses, EntranceRisesFromBelow) {
    EXPECT_FLOAT_EQ(pose(Mood::Calm, false, 0, 0, 0).lift, -280);
    // Half-way through the 0.6 s entrance only an eighth of the distance is left: 280 × 0.5³ = 35.
    // The climb is fast at first and slows towards 0.
    EXPECT_NEAR(pose(Mood::Calm, false, 0.3, 0.3, 0).lift, -35, 1e-4);
    EXPECT_FLOAT_EQ(pose(Mood::Calm, false, 0.6, 0.6, 0).lift, 0);
    // The entrance adds to the mood's own lift (Cheer hops at 0.3 s).
    EXPECT_NEAR(pose(Mood::Done, false, 0.3, 0.3, 0).lift, 31 - 35, 1e-4);
}

TEST(PetPoses, EachMoodOpensItsEyesAndMouth) {
    for (Mood m : {Mood::Calm, Mood::Done, Mood::Working, Mood::Error, Mood::Waiting}) {
        SCOPED_TRACE(std::string(name(m)));
        // Every mood starts with nearly shut eyes and a small mouth, so a change of mood looks
        // like a blink. The eyes are fully open after 0.15 s, and the mouth grows past full size
        // before it settles at 0.18 s.
        Pose start = at(m, 0);
        EXPECT_FLOAT_EQ(start.eye_l, 0.08f);
        EXPECT_FLOAT_EQ(start.eye_r, 0.08f);
        EXPECT_FLOAT_EQ(start.mouth_scale, 0.6f);
        EXPECT_FLOAT_EQ(at(m, 0.15).eye_l, 1);
        EXPECT_GT(at(m, 0.12).mouth_scale, 1);  // the overshoot
        EXPECT_FLOAT_EQ(at(m, 0.18).mouth_scale, 1);
    }
}

TEST(PetPoses, CalmBlinksOnItsSchedule) {
    struct Case {
        double t;
        float eye;
    };
    // A blink travels 0.92, from 1 down to 0.08. For the one at 3.4 s, a quarter of that is done
    // after 0.035 s (1 − 0.23 = 0.77), it is shut at 0.08 s, three quarters open again at 0.16 s
    // (0.08 + 0.69 = 0.77), and fully open at 0.22 s. The rows at 8.08, 8.25 and 8.40 are a double
    // blink, and those with 20.42 added belong to a later round.
    const std::vector<Case> cases = {
        {1.0, 1},
        {3.39, 1},
        {3.4, 1},
        {3.4 + 0.035, 1 - 0.92f * 0.25f},
        {3.48, 0.08f},
        {3.4 + 0.16, 0.08f + 0.92f * 0.75f},
        {3.62, 1},
        {8.08, 0.08f},
        {8.25, 1},
        {8.40, 0.08f},
        {13.6, 0.08f},
        {16.4, 0.08f},
        {20.0, 1},
        {20.42 + 0.08, 0.08f},
        {20.42 + 3.48, 0.08f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        Pose p = calm(c.t);
        EXPECT_NEAR(p.eye_l, c.eye, 1e-4);
        EXPECT_EQ(p.eye_l, p.eye_r);
        EXPECT_EQ(p.eyes, EyeStyle::Open);
    }
}

TEST(PetPoses, CalmGlancesAndBreathes) {
    // The glances repeat every 20 s, so the same offsets must give the same gaze in the first,
    // second and eleventh cycle.
    for (double cycle : {0.0, 20.0, 200.0}) {
        SCOPED_TRACE(cycle);
        EXPECT_NEAR(calm(cycle + 9.35).gaze_x, -6, 1e-3);
        EXPECT_NEAR(calm(cycle + 9.85).gaze_x, -6, 1e-3);
        EXPECT_NEAR(calm(cycle + 16.6).gaze_x, 6, 1e-3);
        EXPECT_NEAR(calm(cycle + 16.6).tilt, 3, 1e-3);
        EXPECT_NEAR(calm(cycle + 12).gaze_x, 0, 1e-6);
    }
    EXPECT_NEAR(calm(0.65).bob, 4, 1e-4);  // a quarter of the 2.6 s breath
    // Three quarters of the 2.6 s breath gives the lowest point, as 4 × sin(3π/2) = −4.
    EXPECT_NEAR(calm(1.95).bob, -4, 1e-4);
    EXPECT_EQ(calm(5).mouth, Mouth::Smile);
    EXPECT_TRUE(calm(5).effects.empty());
    // The strand flicks 0.12 s into its wiggle at 12.4 s.
    float breath = float(4 * std::sin(2 * M_PI * std::fmod(12.52, 2.6) / 2.6 + 0.6));
    // The strand follows the breath 0.6 radians ahead, and the flick takes 16 off that. At 12.52 s
    // the breath part is about −2.1, so the strand stands near −18.1.
    EXPECT_NEAR(calm(12.52).ahoge, breath - 16, 1e-3);
    // Hours in, the phases are still exact.
    EXPECT_NEAR(calm(3600 * 20 + 9.5).gaze_x, -6, 1e-3);
}

TEST(PetPoses, CheerHopsOnceWithSparklesThenTheIdleCycleStarts) {
    Pose hop = at(Mood::Done, 0.3);
    // The hop is at 31 after 0.3 s and back to exactly 0 by 0.7 s. The check at 2 s shows that it
    // does not repeat while the cheer goes on.
    EXPECT_NEAR(hop.lift, 31, 1e-4);
    EXPECT_EQ(hop.eyes, EyeStyle::Arcs);
    EXPECT_EQ(hop.mouth, Mouth::Grin);
    EXPECT_FLOAT_EQ(hop.blush, 0.6f);
    ASSERT_NE(effect(hop, EffectKind::SparkleLeft), nullptr);
    ASSERT_NE(effect(hop, EffectKind::SparkleRight), nullptr);
    EXPECT_EQ(at(Mood::Done, 0.7).lift, 0);
    EXPECT_EQ(at(Mood::Done, 2).lift, 0);
    // The sparkles pop in over a quarter second.
    EXPECT_LT(effect(at(Mood::Done, 0.01), EffectKind::SparkleLeft)->scale, 0.2f);
    Pose after = at(Mood::Done, 4);
    EXPECT_EQ(after.act, Act::Calm);
    EXPECT_FLOAT_EQ(after.eye_l, 0.08f);  // the idle cycle starts from its beginning
    // The whole pose is compared, so the idle cycle must count from the end of the cheer. Passing
    // the full 4 s on to it would give another phase of the breath and open eyes.
    EXPECT_EQ(after, calm(0));
}

TEST(PetPoses, DozeClosesTheEyesAndFloatsSleepMarks) {
    Pose falling = at(Mood::Calm, 300.3);
    EXPECT_EQ(falling.act, Act::Doze);
    EXPECT_EQ(falling.eyes, EyeStyle::Open);
    // Dozing has its own clock that starts at 300 s. At 0.3 s into it the lids have made half
    // their 0.92 travel, so the eye is at 0.54 and still drawn in the open style.
    EXPECT_NEAR(falling.eye_l, 1 - 0.92 * 0.5, 1e-4);
    EXPECT_EQ(falling.mouth, Mouth::Flat);
    Pose asleep = at(Mood::Calm, 301);
    EXPECT_EQ(asleep.eyes, EyeStyle::Lines);
    // Once the eyes are drawn as lines the opening goes back to 1, since the style now shows them
    // shut.
    EXPECT_FLOAT_EQ(asleep.eye_l, 1);
    const Effect* z1 = effect(asleep, EffectKind::Z1);
    const Effect* z2 = effect(asleep, EffectKind::Z2);
    ASSERT_TRUE(z1 && z2);
    // Half a cycle apart: at d 1.2 the first mark is mid-way and the second starts over.
    Pose mid = at(Mood::Calm, 301.2);
    EXPECT_NEAR(effect(mid, EffectKind::Z1)->dy, -11, 1e-3);
    // A mark's strength follows half a sine wave over 2.4 s: full at 1.2 s and nothing at either
    // end, where the second mark is now. The fade-in multiplies this, so at 0.4 s the first mark
    // has 0.5 × sin(30°) = 0.25.
    EXPECT_NEAR(effect(mid, EffectKind::Z1)->alpha, 1, 1e-4);
    EXPECT_NEAR(effect(mid, EffectKind::Z2)->alpha, 0, 1e-4);
    // The marks fade in over 0.8 s.
    EXPECT_NEAR(effect(at(Mood::Calm, 300.4), EffectKind::Z1)->alpha, 0.5 * std::sin(M_PI * 0.4 / 2.4), 1e-4);
}

TEST(PetPoses, WorkReadsAndTypesSixTaps) {
    Pose p = at(Mood::Working, 1);
    EXPECT_EQ(p.mouth, Mouth::Flat);
    EXPECT_FLOAT_EQ(p.tilt, -2);
    EXPECT_FLOAT_EQ(p.gaze_y, 5);
    // The gaze starts at −5, crosses the middle at 1 s and crosses it again at 2.125 s on its way
    // back to the start of the line.
    EXPECT_NEAR(at(Mood::Working, 0).gaze_x, -5, 1e-4);
    EXPECT_NEAR(at(Mood::Working, 1).gaze_x, 0, 1e-4);
    EXPECT_NEAR(at(Mood::Working, 2.125).gaze_x, 0, 1e-4);  // half-way back
    for (double cycle : {0.0, 3.0, 300.0}) {
        for (int k = 0; k < 6; ++k) {
            SCOPED_TRACE(cycle + k);
            // Taps start 0.3 s apart and are sampled 0.06 s in, when the hand is fully down. Even
            // taps use the left hand and odd ones the right: k = 3 gives 0.96 s and the right
            // hand. The other hand must be exactly at rest, so two taps may not overlap.
            Pose tap = at(Mood::Working, cycle + 0.3 * k + 0.06);
            float down = k % 2 == 0 ? tap.hand_l : tap.hand_r;
            float other = k % 2 == 0 ? tap.hand_r : tap.hand_l;
            EXPECT_NEAR(down, 4, 1e-3);
            EXPECT_EQ(other, 0);
        }
        // The sixth tap starts at 1.5 s, so at 2.4 s both hands rest until the 3 s cycle begins
        // again.
        Pose rest = at(Mood::Working, cycle + 2.4);
        EXPECT_EQ(rest.hand_l, 0);
        EXPECT_EQ(rest.hand_r, 0);
    }
}

TEST(PetPoses, FretShakesAndSweats) {
    Pose p = at(Mood::Error, 1);
    EXPECT_EQ(p.mouth, Mouth::Frown);
    EXPECT_FLOAT_EQ(p.brows, 1);
    EXPECT_FLOAT_EQ(p.tilt, -3);
    // The shake makes three swings in 0.6 s while it fades out evenly. At 0.05 s the sine is at
    // its first peak, so the shift is 10 × (1 − 0.083), about 9.17.
    EXPECT_NEAR(at(Mood::Error, 0.05).shift, 10 * (1 - 0.05 / 0.6) * std::sin(6 * M_PI * 0.05 / 0.6), 1e-4);
    EXPECT_EQ(at(Mood::Error, 2).shift, 0);
    // A weaker shake with a reach of 4 starts at 3.9 s, so this sample is also 0.05 s in and gives
    // about 3.67. The next check adds seven cycles of 4.5 s and expects the same value.
    EXPECT_NEAR(at(Mood::Error, 3.95).shift, 4 * (1 - 0.05 / 0.6) * std::sin(6 * M_PI * 0.05 / 0.6), 1e-4);
    EXPECT_NEAR(at(Mood::Error, 4.5 * 7 + 3.95).shift, at(Mood::Error, 3.95).shift, 1e-3);
    const Effect* drop = effect(p, EffectKind::Drop);
    ASSERT_NE(drop, nullptr);
    EXPECT_NEAR(drop->dy, 9, 1e-4);
    EXPECT_NEAR(drop->alpha, 1, 1e-6);
    EXPECT_NEAR(effect(at(Mood::Error, 2), EffectKind::Drop)->alpha, 0, 1e-6);
}

TEST(PetPoses, WaitHopsTwiceWithWideEyesAndABang) {
    Pose p = at(Mood::Waiting, 1);
    EXPECT_EQ(p.mouth, Mouth::Gasp);
    EXPECT_FLOAT_EQ(p.gaze_y, -2);
    EXPECT_NEAR(at(Mood::Waiting, 0.15).lift, 31, 1e-3);
    // The second hop peaks 0.3 s after the first, and the pair comes back every 2.6 s. At 1 s both
    // are over and the lift is exactly 0.
    EXPECT_NEAR(at(Mood::Waiting, 0.45).lift, 31, 1e-3);
    EXPECT_NEAR(at(Mood::Waiting, 2.6 + 0.15).lift, 31, 1e-3);
    EXPECT_EQ(at(Mood::Waiting, 1).lift, 0);
    EXPECT_NEAR(at(Mood::Waiting, 0.8).eye_scale, 1.12, 1e-4);
    const Effect* bang = effect(p, EffectKind::Bang);
    ASSERT_NE(bang, nullptr);
    EXPECT_FLOAT_EQ(bang->alpha, 1);
    EXPECT_EQ(p.effects.size(), 1u);
}

TEST(PetPoses, PressWinksWithAHeart) {
    Pose p = pose(Mood::Calm, true, 50, kOpen, 0.3);
    EXPECT_EQ(p.act, Act::Wink);
    EXPECT_EQ(p.eyes, EyeStyle::Wink);
    EXPECT_EQ(p.mouth, Mouth::Grin);
    EXPECT_FLOAT_EQ(p.blush, 1);
    EXPECT_FLOAT_EQ(p.eye_l, 1);
    // A press adds a smaller hop, 0.6 of the usual 31, or 18.6 at its top.
    EXPECT_NEAR(p.lift, 0.6 * 31, 1e-3);
    const Effect* heart = effect(p, EffectKind::Heart);
    ASSERT_NE(heart, nullptr);
    // The heart climbs evenly through 26 units in the 1.5 s of the wink, so after 0.3 s it is 5.2
    // up. It is still solid then, and at half strength by 1.3 s.
    EXPECT_NEAR(heart->dy, -26 * 0.3 / 1.5, 1e-4);
    EXPECT_FLOAT_EQ(heart->alpha, 1);
    EXPECT_NEAR(effect(pose(Mood::Calm, true, 50, kOpen, 1.3), EffectKind::Heart)->alpha, 0.5, 1e-4);
    // A calm, open-eyed pose keeps its right eye's blink; the left eye wakes.
    Pose blinking = pose(Mood::Calm, true, 3.48, kOpen, 0);
    // The mood's time is 3.48 s, the moment when the idle blink is shut. The right eye therefore
    // stays at 0.08 in both samples, while the left opens with the press within 0.15 s.
    EXPECT_FLOAT_EQ(blinking.eye_l, 0.08f);
    EXPECT_FLOAT_EQ(blinking.eye_r, 0.08f);
    Pose later = pose(Mood::Calm, true, 3.48, kOpen, 0.15);
    EXPECT_FLOAT_EQ(later.eye_l, 1);
    EXPECT_FLOAT_EQ(later.eye_r, 0.08f);
    // Over closed arcs both eyes open with the wake.
    Pose cheering = pose(Mood::Done, true, 1, kOpen, 0.075);
    // The press is half-way through the 0.15 s wake, so the eye is at 0.08 + 0.46 = 0.54.
    EXPECT_NEAR(cheering.eye_r, 0.08 + 0.92 * 0.5, 1e-4);
    // After 1.5 s the winking eye reopens over 0.15 s, then no trace is left.
    Pose reopening = pose(Mood::Calm, true, 50, kOpen, 1.5);
    EXPECT_EQ(reopening.act, Act::Calm);
    EXPECT_FLOAT_EQ(reopening.eye_l, 0.08f);
    // The eye is open again 1.65 s after the press, so at 1.7 s the pose must equal in every field
    // one that had no press.
    EXPECT_EQ(pose(Mood::Calm, true, 50, kOpen, 1.7), at(Mood::Calm, 50));
}

TEST(PetPoses, BlendFadesOverAThirdOfASecond) {
    Pose from = at(Mood::Error, 1);
    Pose to = at(Mood::Waiting, 1);
    Pose start = blend(from, to, 0);
    // Numbers such as tilt, shift and brows start at the old pose and move over 0.3 s. The act,
    // the mouth, the eye opening and the mouth size come from the new pose at once, which keeps
    // its own opening movement intact.
    EXPECT_EQ(start.tilt, from.tilt);
    EXPECT_EQ(start.shift, from.shift);
    EXPECT_EQ(start.brows, from.brows);
    EXPECT_EQ(start.mouth, to.mouth);
    EXPECT_EQ(start.act, to.act);
    EXPECT_EQ(start.eye_l, to.eye_l);
    EXPECT_EQ(start.mouth_scale, to.mouth_scale);
    Pose half = blend(from, to, 0.15);
    // At 0.15 s both poses weigh one half: the brows go from 1 to 0 and stand at 0.5. The gaze is
    // the mean of 3 and −2, also 0.5.
    EXPECT_NEAR(half.brows, 0.5, 1e-6);
    EXPECT_NEAR(half.gaze_y, 0.5, 1e-6);
    // `to`'s marks first, then `from`'s fading ones.
    ASSERT_EQ(half.effects.size(), 2u);
    EXPECT_EQ(half.effects[0].kind, EffectKind::Bang);
    EXPECT_EQ(half.effects[1].kind, EffectKind::Drop);
    EXPECT_NEAR(half.effects[1].alpha, effect(from, EffectKind::Drop)->alpha * 0.5, 1e-6);
    Pose end = blend(from, to, 0.3);
    EXPECT_EQ(end.tilt, to.tilt);
    // At the end of the fade the old mark is still in the list with no strength left, so a count
    // of effects is not a count of visible ones.
    ASSERT_EQ(end.effects.size(), 2u);
    EXPECT_EQ(end.effects[1].alpha, 0);
    // A kind both show is not doubled.
    EXPECT_EQ(blend(to, to, 0.1).effects.size(), 1u);
}

}  // namespace
}  // namespace nuvoterminal::pet::look
