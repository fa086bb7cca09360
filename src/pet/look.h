#pragma once
// How the companion looks: her mood, taken from the sessions' looks; the act
// that the mood, the time and presses make of it; and the pose of a frame.
// Everything here is pure: callers pass the elapsed times.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "src/sessions/look.h"

namespace nuvoterminal::pet::look {

// In rank order: combining sessions keeps the highest.
enum class Mood : uint8_t { Calm, Done, Working, Error, Waiting };
enum class Act : uint8_t { Calm, Doze, Cheer, Work, Wait, Fret, Wink };

std::string_view name(Mood mood);
std::string_view name(Act act);

// The mood of the sessions' looks in their shown order: the highest of them,
// sessions with nothing to show skipped; Calm when none is left.
Mood mood(std::span<const std::optional<sessions::SessionLook>> looks);

enum class EyeStyle : uint8_t {
    Open,   // lids, lashes and eyes on both sides
    Arcs,   // happy closed arcs on both sides
    Lines,  // sleeping lines
    Wink,   // an arc on the left, an open eye on the right
};

enum class Mouth : uint8_t { Smile, Grin, Gasp, Flat, Frown };

enum class EffectKind : uint8_t { Bang, Z1, Z2, Heart, SparkleLeft, SparkleRight, Drop };

// A floating mark beside the figure. Offsets are rig units, right and down
// positive; the scale and the angle (degrees) turn about the mark's pivot.
struct Effect {
    EffectKind kind = EffectKind::Bang;
    float dx = 0;
    float dy = 0;
    float scale = 1;
    float angle = 0;
    float alpha = 1;
    friend bool operator==(const Effect&, const Effect&) = default;
};

// One frame of the figure. Lengths are rig units, angles degrees clockwise on
// screen, openness and opacities fractions.
struct Pose {
    std::vector<Effect> effects;
    float gaze_x = 0;
    float gaze_y = 0;
    float eye_l = 1;  // 1 open, 0.08 closed
    float eye_r = 1;
    float hand_l = 0;  // down
    float hand_r = 0;
    float lift = 0;   // the whole figure up
    float shift = 0;  // the whole figure right
    float bob = 0;    // the head up, against the body
    float tilt = 0;   // the head about the neck
    float sway = 0;   // the side locks: left by +sway, right by -sway
    float ahoge = 0;  // the strand on top of the head
    float eye_scale = 1;
    float mouth_scale = 1;
    float brows = 0;  // drawn only above 0
    float blush = 0;  // the blush's opacity grows by 1 + 0.6 blush
    EyeStyle eyes = EyeStyle::Open;
    Mouth mouth = Mouth::Smile;
    Act act = Act::Calm;
    friend bool operator==(const Pose&, const Pose&) = default;
};

// The idle cycle at `t` seconds.
Pose calm(double t);

// The pose for `mood` at `t` seconds into it, `t_open` seconds after the
// window opened, and, once she was pressed, `t_press` seconds after the last
// press (not read otherwise).
Pose pose(Mood mood, bool pressed, double t, double t_open, double t_press);

// A cross-fade from `from` to `to`, `w` seconds after it began; it lasts
// kFadeSeconds.
Pose blend(const Pose& from, const Pose& to, double w);

inline constexpr double kFadeSeconds = 0.3;

}  // namespace nuvoterminal::pet::look
