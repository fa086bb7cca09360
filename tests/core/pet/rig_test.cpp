/*
 * Checks how the rig turns a pose into paint calls, without drawing anything. The tests mostly
 * build a pose, pass it to the paint helper, and read back what a recording surface noted for each
 * part: its name, bounds, transform and colour. Expected positions are worked out here from the
 * drawing's own units, so they test the rig's scale, offsets and pivots independently of it.
 * Bounds are compared in canvas points and transforms in device pixels, which is why the scale
 * factor enters only the latter. The first tests look instead at the part table and the SVG text
 * made from it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "src/pet/rig.h"
#include "support/log_capture.h"
#include "ui/base/error.h"

namespace nuvoterminal::pet::rig {
namespace {

using look::EffectKind;
using look::EyeStyle;
using look::Pose;

// Canvas points per unit of the drawing: an 18-unit view box comes out about 6.9 points wide.
// Expected lengths given in drawing units are multiplied by this, and by the surface scale as well
// where a transform is checked.
constexpr float k = 112.0f / 292.0f;

// One recorded paint call. The bounds do not include the transform, so a test can tell where a
// part rests from how the pose moves it.
struct Call {
    std::string name;
    ui::Bounds bounds;
    ui::Transform transform;
    ui::Rgba colour;
};

// Stands in for the renderer. Calls are kept in the order they arrive, which lets tests check
// painting order as well as presence.
class Recorder : public Surface {
public:
    // Parts named in failing are refused when painted; the names are bare, such as "skin", without
    // folder or extension.
    explicit Recorder(float scale, std::set<std::string> failing = {}) : scale_(scale), failing_(std::move(failing)) {}
    float scale_factor() const override { return scale_; }
    ui::Result<void> paint_svg(const std::string& id, const std::shared_ptr<const std::string>& document,
                               ui::Bounds bounds, const ui::Transform& transform, ui::Rgba colour) override {
        // The prefix takes 5 characters and the suffix 4, so 9 come off the length:
        // "nuvo/knot.svg" has 13 and leaves the 4 of "knot". The next check rebuilds the id from
        // the name, which catches a different prefix or suffix.
        std::string name = id.substr(5, id.size() - 9);  // "nuvo/{name}.svg"
        EXPECT_EQ("nuvo/" + name + ".svg", id);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(document->rfind("<svg ", 0), 0u);
        // Recorded before the refusal below, so a part that fails still counts as attempted.
        calls.push_back({name, bounds, transform, colour});
        if (failing_.contains(name)) return ui::fail("the renderer refused it");
        return {};
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const Call& c : calls) out.push_back(c.name);
        return out;
    }
    // Gives the first call for the name, or null if the part was not painted. The pointer goes
    // into the calls vector, so it is good only while the recorder lives and records nothing more.
    const Call* find(const std::string& name) const {
        auto it = std::find_if(calls.begin(), calls.end(), [&](const Call& c) { return c.name == name; });
        return it == calls.end() ? nullptr : &*it;
    }
    std::vector<Call> calls;

private:
    float scale_;
    std::set<std::string> failing_;
};

// Uses a new rig and recorder for each pose, so nothing carries over between two paints in one
// test.
Recorder paint(const Pose& pose, float scale = 1, ui::Point origin = {0, 16}) {
    Recorder r(scale);
    Rig().paint(pose, r, origin);
    return r;
}

bool has(const Recorder& r, const std::string& name) { return r.find(name) != nullptr; }

// Compares with a tolerance because the transforms are built from float products that seldom land
// exactly on the expected value.
void expect_point(ui::Point got, ui::Point want, float tolerance = 1e-3f) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
}

// The indexes pin the order, since a part later in the table is painted over an earlier one. Names
// go through a set, so a repeated name would leave it short of kParts.
TEST(PetRig, TableIsTheFiftyPartsInPaintingOrder) {
    const auto& table = parts();
    std::set<std::string_view> names;
    for (const Part& p : table) names.insert(p.name);
    EXPECT_EQ(names.size(), kParts);
    EXPECT_EQ(table.front().name, "hair-back");
    EXPECT_EQ(table[12].name, "lid-l");
    EXPECT_EQ(table[34].name, "ahoge");
    EXPECT_EQ(table.back().name, "drop-edge");
    Rig rig;
    // Stops the test on a wrong count, so that the index below stays in range.
    ASSERT_EQ(rig.entries().size(), kParts);
    EXPECT_EQ(rig.entries()[5].id, "nuvo/knot.svg");
}

// Numbers must be written in their short form: 18 without a decimal point, and 0.1f as 0.1, not
// with the float's trailing digits.
TEST(PetRig, DocumentsAreOneSvgElementWithTheViewBox) {
    const Part& knot = parts()[5];
    EXPECT_EQ(document(knot),
              R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="247 255 18 18" width="18" height="18">)"
              R"(<circle cx="256" cy="264" r="8"/></svg>)");
    Part half = knot;
    half.view_box = {117, 45, 13.5f, 0.1f};
    EXPECT_NE(document(half).find(R"(viewBox="117 45 13.5 0.1" width="13.5" height="0.1")"), std::string::npos);
}

TEST(PetRig, EyeStylesChooseTheEyeParts) {
    const std::vector<std::string> eye_parts = {"iris-l", "ring-l", "pupil-l", "shine-l", "lid-l",
                                                "lash-l", "iris-r", "ring-r",  "pupil-r", "shine-r",
                                                "lid-r",  "lash-r", "arc-l",   "arc-r",   "lines"};
    struct Case {
        EyeStyle eyes;
        std::set<std::string> shown;
    };
    // A wink mixes two styles: the left eye becomes an arc while the right keeps its six open
    // parts.
    const std::vector<Case> cases = {
        {EyeStyle::Open,
         {"iris-l", "ring-l", "pupil-l", "shine-l", "lid-l", "lash-l", "iris-r", "ring-r", "pupil-r", "shine-r",
          "lid-r", "lash-r"}},
        {EyeStyle::Arcs, {"arc-l", "arc-r"}},
        {EyeStyle::Lines, {"lines"}},
        {EyeStyle::Wink, {"arc-l", "iris-r", "ring-r", "pupil-r", "shine-r", "lid-r", "lash-r"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.eyes));
        Pose pose;
        pose.eyes = c.eyes;
        Recorder r = paint(pose);
        std::set<std::string> shown;
        // Only names from the eye list are collected, so the rest of the figure does not disturb
        // the exact comparison.
        for (const std::string& n : eye_parts)
            if (has(r, n)) shown.insert(n);
        EXPECT_EQ(shown, c.shown);
    }
}

TEST(PetRig, MouthAndEffectsShowOnlyWhatThePoseHolds) {
    Pose pose;
    pose.mouth = look::Mouth::Grin;
    Recorder plain = paint(pose);
    EXPECT_TRUE(has(plain, "grin"));
    EXPECT_TRUE(has(plain, "tongue"));
    for (const char* n : {"smile", "gasp", "flat", "frown", "brows", "bang", "z1", "heart", "drop", "drop-edge"})
        EXPECT_FALSE(has(plain, n)) << n;
    // Every part that is always drawn is there, in table order.
    std::vector<std::string> names = plain.names();
    EXPECT_EQ(names.front(), "hair-back");
    EXPECT_EQ(names.back(), "knuckles-r");

    // Two hearts of different alpha show that a kind is painted once: a second call would appear
    // as a second entry in the vector below.
    pose.effects = {{EffectKind::Heart, 0, 0, 1, 0, 0.5f}, {EffectKind::Heart, 0, 0, 1, 0, 0.9f}};
    Recorder heart = paint(pose);
    std::vector<std::string> effects;
    for (const Call& c : heart.calls)
        if (c.name == "heart" || c.name == "bang" || c.name.starts_with("z") || c.name.starts_with("sparkle") ||
            c.name.starts_with("drop"))
            effects.push_back(c.name);
    EXPECT_EQ(effects, std::vector<std::string>{"heart"});
    EXPECT_FLOAT_EQ(heart.find("heart")->colour.a, 0.5f);  // the first item of a kind

    pose.effects = {{EffectKind::Bang, 0, 0, 1, 0, 1}};
    Recorder bang = paint(pose);
    EXPECT_TRUE(has(bang, "bang"));
    EXPECT_TRUE(has(bang, "bang-edge"));
}

// Blush never falls to nothing: it rises in a line from 0.55 at rest to 0.88 at full, so 0.6 gives
// 0.55 + 0.33 * 0.6 = 0.748. Brows take their alpha straight from the pose, and at 0 they are not
// painted at all.
TEST(PetRig, AlphasComeFromThePoseAndTheTable) {
    struct Case {
        std::string name;
        float brows;
        float blush;
        std::string part;
        float alpha;
    };
    const std::vector<Case> cases = {
        {"brows full", 1, 0, "brows", 1},
        {"brows half", 0.5f, 0, "brows", 0.5f},
        {"blush at rest", 0, 0, "blush", 0.55f},
        {"blush 0.6", 0, 0.6f, "blush", 0.748f},
        {"blush 1", 0, 1, "blush", 0.88f},
        {"lash", 0, 0, "lash-l", 0.35f},
        {"skin", 0, 0, "skin", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pose pose;
        pose.brows = c.brows;
        pose.blush = c.blush;
        Recorder r = paint(pose);
        ASSERT_TRUE(has(r, c.part));
        EXPECT_NEAR(r.find(c.part)->colour.a, c.alpha, 1e-5);
    }
    Pose none;
    EXPECT_FALSE(has(paint(none), "brows"));
    Recorder r = paint(none);
    const ui::Rgba bow = r.find("bow")->colour;
    EXPECT_NEAR(bow.r, 0xF0 / 255.0, 1e-6);
    EXPECT_NEAR(bow.g, 0x5A / 255.0, 1e-6);
    EXPECT_NEAR(bow.b, 0x97 / 255.0, 1e-6);
}

// The surface scale is 2, yet the bounds stay unscaled. The drawing's corner (110, 6) falls on the
// origin, so the knot's left edge is at 10 + 137 * k, about 62.5.
TEST(PetRig, BoundsAreTheViewBoxInCanvasPoints) {
    Recorder r = paint(Pose{}, 2, {10, 20});
    const Call* knot = r.find("knot");
    ASSERT_NE(knot, nullptr);
    EXPECT_NEAR(knot->bounds.origin.x, 10 + (247 - 110) * k, 1e-4);
    EXPECT_NEAR(knot->bounds.origin.y, 20 + (255 - 6) * k, 1e-4);
    EXPECT_NEAR(knot->bounds.size.width, 18 * k, 1e-5);
    EXPECT_TRUE(knot->transform.is_identity());
}

// Lift and bob are positive upwards, so they are subtracted from y: a lift of 31 at scale 2 raises
// a part by about 23.8 pixels. Any point serves for the check, as these are plain shifts. Neck,
// bow and hands must ignore the bob.
TEST(PetRig, LiftMovesEverythingAndBobOnlyTheHead) {
    const float scale = 2;
    Pose pose;
    pose.lift = 31;
    Recorder lifted = paint(pose, scale);
    for (const char* n : {"hair-back", "collar", "hand-l", "lid-r", "ahoge"}) {
        SCOPED_TRACE(n);
        ui::Point moved = lifted.find(n)->transform.apply({50, 50});
        expect_point(moved, {50, 50 - 31 * k * scale});
    }
    Pose bobbing;
    bobbing.bob = 4;
    Recorder bobbed = paint(bobbing, scale);
    expect_point(bobbed.find("skin")->transform.apply({50, 50}), {50, 50 - 4 * k * scale});
    expect_point(bobbed.find("lock-l")->transform.apply({50, 50}), {50, 50 - 4 * k * scale});
    for (const char* n : {"neck", "collar", "bow", "knot", "hand-l", "knuckles-r"})
        EXPECT_TRUE(bobbed.find(n)->transform.is_identity()) << n;
    Pose shifted;
    shifted.shift = 10;
    expect_point(paint(shifted, scale).find("neck")->transform.apply({0, 0}), {10 * k * scale, 0});
}

TEST(PetRig, EyesSqueezeAboutTheirPivots) {
    const float scale = 2;
    const ui::Point origin{0, 16};
    // Maps drawing units to device pixels, the space the transforms work in; the origin is scaled
    // too.
    auto device = [&](float x, float y) {
        return ui::Point{(origin.x + (x - 110) * k) * scale, (origin.y + (y - 6) * k) * scale};
    };
    Pose pose;
    pose.eye_l = 0.08f;
    Recorder r = paint(pose, scale, origin);
    const ui::Transform& lid = r.find("lid-l")->transform;
    // The pivot stays, a point above it comes to 8 % of its distance.
    expect_point(lid.apply(device(222, 192)), device(222, 192));
    // 20 units are about 15.3 pixels here, and 8 % of that leaves about 1.2 above the pivot. Only
    // y shrinks; x is unchanged.
    expect_point(lid.apply(device(222, 172)), {device(222, 192).x, device(222, 192).y - 20 * k * scale * 0.08f});
    // The right eye is open.
    expect_point(r.find("iris-r")->transform.apply(device(290, 172)), device(290, 172));
    // Gaze moves the eye but not the lid.
    pose.eye_l = 1;
    pose.gaze_x = 6;
    Recorder looking = paint(pose, scale, origin);
    expect_point(looking.find("pupil-l")->transform.apply(device(222, 192)),
                 {device(222, 192).x + 6 * k * scale, device(222, 192).y});
    EXPECT_TRUE(looking.find("lid-l")->transform.is_identity());
    // Arcs squeeze without the eye scale.
    Pose arcs;
    arcs.eyes = EyeStyle::Arcs;
    arcs.eye_scale = 1.5f;
    arcs.eye_l = 0.5f;
    // The transform is copied because the temporary recorder is gone after this statement. The
    // probe lies 20 units right of the pivot and 20 above: its x must not move although the eye
    // scale is 1.5, while its height is halved.
    const ui::Transform arc = paint(arcs, scale, origin).find("arc-l")->transform;
    expect_point(arc.apply(device(242, 172)), {device(242, 172).x, device(222, 192).y - 20 * k * scale * 0.5f});
}

// With y pointing down, a positive angle turns clockwise. Quarter turns make the results easy to
// read: what was 10 above the pivot ends 10 to its right. The two locks mirror each other, so one
// sway sends the tip of the left lock left and that of the right lock right. A positive hand value
// moves that hand down, unlike lift and bob.
TEST(PetRig, HeadTurnsAboutTheNeckAndPartsAboutTheirPivots) {
    const float scale = 1;
    const ui::Point origin{0, 16};
    auto device = [&](float x, float y) { return ui::Point{(x - 110) * k, 16 + (y - 6) * k}; };
    Pose pose;
    pose.tilt = 90;
    Recorder r = paint(pose, scale, origin);
    const ui::Point neck = device(256, 236);
    EXPECT_NEAR(neck.x, 56, 1e-4);
    EXPECT_NEAR(neck.y, 16 + 88.21918, 1e-4);
    // A point above the neck turns clockwise to its right.
    expect_point(r.find("skin")->transform.apply({neck.x, neck.y - 10}), {neck.x + 10, neck.y});
    Pose swaying;
    swaying.sway = 90;
    Recorder s = paint(swaying, scale, origin);
    const ui::Point lock_l = device(184, 118);
    expect_point(s.find("lock-l")->transform.apply({lock_l.x, lock_l.y + 10}), {lock_l.x - 10, lock_l.y});
    const ui::Point lock_r = device(328, 118);
    expect_point(s.find("lock-r")->transform.apply({lock_r.x, lock_r.y + 10}), {lock_r.x + 10, lock_r.y});
    Pose typing;
    typing.hand_r = 4;
    Recorder t = paint(typing, scale, origin);
    expect_point(t.find("hand-r")->transform.apply({0, 0}), {0, 4 * k});
    EXPECT_TRUE(t.find("hand-l")->transform.is_identity());
}

TEST(PetRig, EffectsScaleTurnAndMoveAboutTheirPivot) {
    const float scale = 1;
    auto device = [&](float x, float y) { return ui::Point{(x - 110) * k, 16 + (y - 6) * k}; };
    Pose pose;
    // The offset (2, 18) is in drawing units and is not multiplied by the effect's scale of 2: the
    // pivot itself moves by just that much, while a point 1 pixel beside it ends 2 pixels beside
    // it.
    pose.effects = {{EffectKind::Drop, 2, 18, 2, 0, 0.25f}};
    Recorder r = paint(pose, scale);
    const Call* drop = r.find("drop");
    const ui::Point pivot = device(346, 142);
    expect_point(drop->transform.apply(pivot), {pivot.x + 2 * k, pivot.y + 18 * k});
    expect_point(drop->transform.apply({pivot.x + 1, pivot.y}), {pivot.x + 2 + 2 * k, pivot.y + 18 * k});
    EXPECT_FLOAT_EQ(drop->colour.a, 0.25f);
    // The outline has to move exactly with its fill, or the two would come apart.
    EXPECT_EQ(r.find("drop-edge")->transform, drop->transform);
}

TEST(PetRig, APartThatFailsIsSkippedAndTheFrameGoesOn) {
    test_support::LogCapture log{"nuvoterminal=trace"};
    Recorder r(1, {"skin"});
    Rig().paint(Pose{}, r, {0, 16});
    EXPECT_TRUE(log.has(ui::log::Level::Error, "pet: Nuvo's skin does not draw: the renderer refused it"));
    // Present because the recorder notes a call before refusing it, so this shows that the rig did
    // try the part.
    EXPECT_TRUE(has(r, "skin"));
    EXPECT_TRUE(has(r, "knuckles-r"));  // painted after the failure
}

}  // namespace
}  // namespace nuvoterminal::pet::rig
