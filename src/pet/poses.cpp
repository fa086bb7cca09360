// The companion's procedural poses. One-shot curves read their time through
// min(x, 60) so that a long-running mood holds its end value; periodic terms
// take their phase (t mod P) in double precision before it becomes a float, so
// hours of animation keep exact phases.

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "src/pet/look.h"

namespace nuvoterminal::pet::look {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTau = 2 * std::numbers::pi;

double clamp01(double x) { return std::clamp(x, 0.0, 1.0); }

// Smoothstep.
double S(double s) { return s * s * (3 - 2 * s); }

// An ease-out that overshoots: 0 at 0, 1 at 1, above 1 in between.
double B(double v) {
    double u = v - 1;
    return 1 + 2.70158 * u * u * u + 1.70158 * u * u;
}

double once(double x) { return std::min(x, 60.0); }

// The phase of a periodic term.
double mod(double t, double period) { return std::fmod(t, period); }

// The mouth grows from 0.6 to full size in 0.18 s with a small overshoot.
double pop(double x) { return 0.6 + 0.4 * B(clamp01(once(x) / 0.18)); }

// Eyes opening from closed to open in 0.15 s.
double wake(double x) { return 0.08 + 0.92 * S(clamp01(once(x) / 0.15)); }

constexpr double kBlinkCycle = 20.42;
constexpr std::array<double, 5> kBlinkStarts{3.4, 8.0, 8.32, 13.52, 16.32};

double blink(double t) {
    double a = mod(t, kBlinkCycle);
    // Every cycle but the first begins with a blink.
    double start = t >= kBlinkCycle ? 0.0 : -1.0;
    for (double s : kBlinkStarts)
        if (s <= a) start = s;
    if (start < 0) return 1;
    double b = a - start;
    if (b < 0.07) return 1 - 0.92 * (b / 0.07) * (b / 0.07);
    if (b < 0.1) return 0.08;
    if (b < 0.22) {
        double e = 1 - (b - 0.1) / 0.12;
        return 0.08 + 0.92 * (1 - e * e);
    }
    return 1;
}

// A flick of the strand on top of the head, in degrees.
double wiggle(double u) {
    struct Key {
        double at, deg;
    };
    static constexpr std::array<Key, 5> kKeys{{{0, 0}, {0.12, -16}, {0.28, 11}, {0.46, -6}, {0.7, 0}}};
    if (!(u >= 0) || u >= kKeys.back().at) return 0;
    for (size_t i = 1; i < kKeys.size(); ++i) {
        if (u < kKeys[i].at) {
            const Key& a = kKeys[i - 1];
            const Key& b = kKeys[i];
            return a.deg + (b.deg - a.deg) * S((u - a.at) / (b.at - a.at));
        }
    }
    return 0;
}

float f(double x) { return float(x); }

void awake_eyes(Pose& p, double t) {
    float e = f(std::min(blink(t), wake(t)));
    p.eye_l = e;
    p.eye_r = e;
}

Pose doze(double d) {
    Pose p;
    p.act = Act::Doze;
    double settle = S(std::min(once(d) / 0.8, 1.0));
    p.bob = f(3 * std::sin(kTau * mod(d, 4.2) / 4.2));
    p.tilt = f(1.5 * std::sin(kTau * mod(d, 8.4) / 8.4) + 5 * settle);
    p.sway = f(2.2 * std::sin(kPi * mod(d, 8.4) / 4.2 + 1.1));
    p.ahoge = f(4 * std::sin(kTau * mod(d, 4.2) / 4.2 + 0.6) + 14 * settle);
    p.mouth_scale = f(pop(d));
    p.mouth = Mouth::Flat;
    if (d < 0.6) {
        float e = f(1 - 0.92 * S(d / 0.6));
        p.eye_l = e;
        p.eye_r = e;
    } else {
        p.eyes = EyeStyle::Lines;
    }
    // Two sleep marks half a cycle apart drift up and right, growing, fading in and out.
    double phase_a = mod(d, 2.4) / 2.4;
    phase_a -= std::floor(phase_a);
    double phase_b = phase_a + 0.5;
    phase_b -= std::floor(phase_b);
    double fade = std::min(once(d) / 0.8, 1.0);
    auto mark = [&](EffectKind kind, double ph) {
        return Effect{kind, f(6 * ph), f(-22 * ph), f(0.8 + 0.4 * ph), 0, f(fade * std::sin(kPi * ph))};
    };
    p.effects = {mark(EffectKind::Z1, phase_a), mark(EffectKind::Z2, phase_b)};
    return p;
}

Pose cheer(double t) {
    Pose p;
    p.act = Act::Cheer;
    double t6 = once(t);
    awake_eyes(p, t);
    p.eyes = EyeStyle::Arcs;
    p.mouth = Mouth::Grin;
    p.blush = 0.6f;
    p.mouth_scale = f(pop(t));
    double a = kTau * mod(t, 2.2) / 2.2;
    p.bob = f(4 * std::sin(a));
    p.sway = f(2.2 * std::sin(kPi * mod(t, 4.4) / 2.2 + 1.1));
    p.ahoge = f(4 * std::sin(a + 0.6) + wiggle(t6 - 0.1));
    if (t6 < 0.6) p.lift = f(31 * std::abs(std::sin(kPi * t6 / 0.6)));
    double ph = t6 / 0.9;
    double grow = B(std::min(4 * t6, 1.0));
    auto sparkle = [&](EffectKind kind, double turn) {
        return Effect{kind, 0, 0, f((0.85 + 0.25 * std::sin(turn)) * grow), f(12 * std::sin(turn)), 1};
    };
    p.effects = {sparkle(EffectKind::SparkleLeft, kTau * ph), sparkle(EffectKind::SparkleRight, kTau * (ph + 0.45))};
    return p;
}

Pose work(double t) {
    Pose p;
    p.act = Act::Work;
    awake_eyes(p, t);
    p.mouth = Mouth::Flat;
    p.mouth_scale = f(pop(t));
    p.tilt = -2;
    p.gaze_y = 5;
    p.bob = f(2.5 * std::sin(kPi * mod(t, 2)));
    p.sway = f(2.2 * std::sin(kPi / 2 * mod(t, 4) + 1.1));
    p.ahoge = f(4 * std::sin(kPi * mod(t, 2) + 0.6));
    // Reading: the eyes run left to right in 2 s and come back in 0.25 s.
    double read = mod(t, 2.25);
    p.gaze_x = read < 2 ? f(10 * S(read / 2) - 5) : f(5 - 10 * S(4 * (read - 2)));
    // Typing: six taps 0.3 s apart, left hand first, then a rest until 3 s.
    double type = mod(t, 3);
    if (type < 1.8) {
        double k = std::floor(type / 0.3);
        double at = type - 0.3 * k;
        double v = at < 0.06 ? (at / 0.06) * (at / 0.06) : 1 - S(std::min((at - 0.06) / 0.16, 1.0));
        (int(k) % 2 == 0 ? p.hand_l : p.hand_r) = f(4 * v);
    }
    return p;
}

Pose fret(double t) {
    Pose p;
    p.act = Act::Fret;
    double t6 = once(t);
    awake_eyes(p, t);
    p.mouth = Mouth::Frown;
    p.mouth_scale = f(pop(t));
    p.brows = 1;
    p.tilt = -3;
    p.gaze_y = 3;
    double a = kTau * mod(t, 2.4) / 2.4;
    p.bob = f(1.5 * std::sin(a));
    p.sway = f(2.2 * std::sin(kPi * mod(t, 4.8) / 2.4 + 1.1));
    p.ahoge = f(4 * std::sin(a + 0.6));
    // A strong shake at first, then a small one late in every 4.5 s.
    double shift = 0;
    if (t6 < 0.6) shift += 10 * (1 - t6 / 0.6) * std::sin(6 * kPi * t6 / 0.6);
    double u = mod(t, 4.5) - 3.9;
    if (u >= 0 && u <= 0.6) shift += 4 * (1 - u / 0.6) * std::sin(6 * kPi * u / 0.6);
    p.shift = f(shift);
    double v = mod(t, 2) / 2;
    p.effects = {Effect{EffectKind::Drop, 0, f(18 * S(v)), 1, 0, f(std::sin(kPi * v))}};
    return p;
}

Pose wait(double t) {
    Pose p;
    p.act = Act::Wait;
    double t6 = once(t);
    awake_eyes(p, t);
    p.mouth = Mouth::Gasp;
    p.mouth_scale = f(pop(t));
    p.gaze_y = -2;
    double a = kTau * mod(t, 1.6) / 1.6;
    p.bob = f(3 * std::sin(a));
    p.sway = f(2.2 * std::sin(kPi * mod(t, 3.2) / 1.6 + 1.1));
    double h = mod(t, 2.6);
    p.ahoge = f(4 * std::sin(a + 0.6) + wiggle(h));
    // Two quick hops every 2.6 s.
    if (h < 0.6) p.lift = f(31 * std::abs(std::sin(kTau * h / 0.6)));
    double pulse = kTau * mod(t, 0.8) / 0.8;
    p.eye_scale = f(1 + 0.12 * B(std::min(t6 / 0.12, 1.0)) + 0.02 * std::sin(pulse));
    p.effects = {Effect{EffectKind::Bang, 0, 0, f(pop(t)), f(8 * std::sin(pulse)), 1}};
    return p;
}

void press(Pose& p, double t_press) {
    double tp = once(t_press);
    if (tp < 1.5) {
        bool open = p.eyes == EyeStyle::Open;
        p.act = Act::Wink;
        p.eyes = EyeStyle::Wink;
        p.mouth = Mouth::Grin;
        float w = f(wake(tp));
        p.eye_l = w;
        // An open-eyed pose keeps its right eye and its blinks.
        if (!open) p.eye_r = w;
        p.mouth_scale = f(pop(tp));
        p.blush = 1;
        if (tp < 0.6) p.lift += f(0.6 * 31 * std::abs(std::sin(kPi * tp / 0.6)));
        p.ahoge += f(wiggle(tp));
        p.effects.push_back(
            Effect{EffectKind::Heart, 0, f(-26 * tp / 1.5), f(pop(tp)), 0, f(std::min((1.5 - tp) / 0.4, 1.0))});
    } else {
        // The winking eye reopens over 0.15 s.
        p.eye_l = std::min(p.eye_l, f(0.08 + 0.92 * S(clamp01((tp - 1.5) / 0.15))));
    }
}

}  // namespace

Pose calm(double t) {
    t = std::max(t, 0.0);
    Pose p;
    p.act = Act::Calm;
    awake_eyes(p, t);
    double e = mod(t, 20);
    auto win = [e](double a, double b) { return clamp01(std::min((e - a) / 0.35, (b - e) / 0.35)); };
    p.gaze_x = f(6 * (S(win(16, 17.2)) - S(win(9, 10.2))));
    p.tilt = 0.5f * p.gaze_x;
    p.bob = f(4 * std::sin(kTau * mod(t, 2.6) / 2.6));
    p.sway = f(2.2 * std::sin(kPi * mod(t, 5.2) / 2.6 + 1.1));
    p.ahoge = f(4 * std::sin(kTau * mod(t, 2.6) / 2.6 + 0.6) + wiggle(e - 12.4));
    p.mouth_scale = f(pop(t));
    return p;
}

Pose pose(Mood mood, bool pressed, double t, double t_open, double t_press) {
    t = std::max(t, 0.0);
    t_open = std::max(t_open, 0.0);
    t_press = std::max(t_press, 0.0);
    double quiet = pressed ? std::min(t, t_press) : t;
    Pose p;
    switch (mood) {
        case Mood::Calm: p = quiet >= 300 ? doze(quiet - 300) : calm(t); break;
        case Mood::Done:
            if (t < 4)
                p = cheer(t);
            else
                p = quiet >= 300 ? doze(quiet - 300) : calm(t - 4);
            break;
        case Mood::Working: p = work(t); break;
        case Mood::Error: p = fret(t); break;
        case Mood::Waiting: p = wait(t); break;
    }
    // The entrance: she rises into the window from 280 units below.
    if (t_open < 0.6) {
        double k = 1 - t_open / 0.6;
        p.lift -= f(280 * k * k * k);
    }
    if (pressed) press(p, t_press);
    return p;
}

Pose blend(const Pose& from, const Pose& to, double w) {
    float s = f(S(clamp01(w / kFadeSeconds)));
    auto mix = [s](float a, float b) { return a + (b - a) * s; };
    Pose p = to;
    p.gaze_x = mix(from.gaze_x, to.gaze_x);
    p.gaze_y = mix(from.gaze_y, to.gaze_y);
    p.hand_l = mix(from.hand_l, to.hand_l);
    p.hand_r = mix(from.hand_r, to.hand_r);
    p.lift = mix(from.lift, to.lift);
    p.shift = mix(from.shift, to.shift);
    p.bob = mix(from.bob, to.bob);
    p.tilt = mix(from.tilt, to.tilt);
    p.sway = mix(from.sway, to.sway);
    p.ahoge = mix(from.ahoge, to.ahoge);
    p.eye_scale = mix(from.eye_scale, to.eye_scale);
    p.brows = mix(from.brows, to.brows);
    p.blush = mix(from.blush, to.blush);
    // The marks `to` does not show fade out.
    for (const Effect& e : from.effects) {
        bool shown =
            std::any_of(to.effects.begin(), to.effects.end(), [&](const Effect& o) { return o.kind == e.kind; });
        if (shown) continue;
        Effect faded = e;
        faded.alpha *= 1 - s;
        p.effects.push_back(faded);
    }
    return p;
}

}  // namespace nuvoterminal::pet::look
