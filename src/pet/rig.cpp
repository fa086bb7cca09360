/*
 * Draws the companion as a stack of small SVG shapes, each with its own colour, opacity and pivot
 * in a constant table. Building a Rig turns the rows into documents once; painting then walks them
 * in table order, so a later row covers an earlier one, as the fringe covers the face. For each
 * row the pose decides whether it shows, how it moves and how opaque it is. Poses speak rig units
 * and degrees, painting turns them into device-pixel transforms with logical bounds, and
 * SceneSurface brings the moves back to logical pixels for the scene.
 */
#include "src/pet/rig.h"

#include <algorithm>
#include <charconv>
#include <numbers>

#include "ui/base/log.h"

namespace nuvoterminal::pet::rig {

namespace {

using K = PartKind;

// Mouths and marks share one byte in the table, so its value has a meaning only together with the
// part's kind; paint compares it with the pose's mouth or mark cast the same way.
constexpr uint8_t sub(look::Mouth m) { return uint8_t(m); }
constexpr uint8_t sub(look::EffectKind e) { return uint8_t(e); }

// Strokes carry their own paint attributes; every other shape is filled. The
// colours are the surface's business: it fills the shapes with the table's.
#define NUVO_STROKE(width) R"( fill="none" stroke="#000" stroke-width=")" #width R"(" stroke-linecap="round")"
// The attribute text starts with a space, so it can follow a closing quote directly, as after a
// path's data. The width reaches NUVO_STROKE already replaced by its number, so 3.5 becomes
// stroke-width="3.5".
#define NUVO_STROKE_JOINED(width) NUVO_STROKE(width) R"( stroke-linejoin="round")"

// Used twice, for the fringe and for its shadow on the face, so that a change of outline keeps the
// two in step.
#define NUVO_BANGS                                                                                          \
    "M163 176C160 110 200 63 256 63C312 63 352 110 349 176L336 140L326 168L312 128L296 156L282 118L268 150" \
    "L256 116L244 150L230 118L216 156L200 128L186 168L176 140Z"
// Both the skin's outline and the clip that holds the fringe's shadow inside the face.
#define NUVO_FACE \
    "M256 95C305 95 333 130 333 175C333 215 300 243 256 243C212 243 179 215 179 175C179 130 207 95 256 95Z"
// Filled once and stroked once. The stroke attributes sit on a surrounding group, so the bar and
// the dot both inherit them.
#define NUVO_BANG_SHAPES \
    "<path d=\"M371 40Q378 34 385 40L381 88Q378 91 375 88Z\"/><circle cx=\"378\" cy=\"100\" r=\"7\"/>"
// The same path serves the filled drop and its edge, which lies on top in another colour.
#define NUVO_DROP_SHAPE "M346 128Q354 140 354 148A8 8 0 0 1 338 148Q338 140 346 128Z"

// clang-format off
const std::array<Part, kParts> kTable{{
    {"hair-back", K::Head, 0, 0, {117, 45, 278, 296}, {256, 236}, 0xEC86B5, 1,
     R"(<path d="M256 48C180 48 126 100 122 180C119 250 130 300 140 340L372 340C382 300 393 250 390 180C386 100 332 48 256 48Z"/>)"},
    {"shade-back", K::Head, 0, 0, {193, 199, 126, 78}, {256, 236}, 0xD9659A, 1,
     R"(<path d="M195 203Q256 222 317 203L317 276L195 276Z"/>)"},
    {"neck", K::Body, 0, 0, {235, 221, 42, 50}, {256, 236}, 0xF7CDBE, 1,
     R"(<rect x="237" y="222" width="38" height="48" rx="6"/>)"},
    {"collar", K::Body, 0, 0, {193, 255, 126, 86}, {256, 236}, 0xFFFFFF, 1,
     R"(<path d="M196 340C198 290 220 262 256 258C292 262 314 290 316 340Z"/>)"},
    {"bow", K::Body, 0, 0, {221, 247, 70, 32}, {256, 236}, 0xF05A97, 1,
     R"(<path d="M256 264C240 248 224 248 223 258C222 270 240 278 256 264ZM256 264C272 248 288 248 289 258C290 270 272 278 256 264Z"/>)"},
    {"knot", K::Body, 0, 0, {247, 255, 18, 18}, {256, 236}, 0xD94683, 1, R"(<circle cx="256" cy="264" r="8"/>)"},
    {"skin", K::Head, 0, 0, {177, 93, 158, 152}, {256, 236}, 0xFFE7DC, 1, "<path d=\"" NUVO_FACE "\"/>"},
    // The fringe's shadow on the face: the bangs moved 12 units down, inside the face.
    {"face-shade", K::Head, 0, 0, {161, 73, 190, 118}, {256, 236}, 0xF9D8CB, 1,
     "<clipPath id=\"face\"><path d=\"" NUVO_FACE "\"/></clipPath><path clip-path=\"url(#face)\" transform=\"translate(0 12)\" d=\"" NUVO_BANGS "\"/>"},
    {"iris-l", K::Eye, 0, 0, {203, 164, 38, 48}, {222, 192}, 0xA24FB9, 1,
     R"(<ellipse cx="222" cy="188" rx="18" ry="23"/>)"},
    {"ring-l", K::Eye, 0, 0, {203, 164, 38, 48}, {222, 192}, 0xEE84C4, 1,
     R"(<ellipse cx="222" cy="198" rx="13.5" ry="11.5"/>)"},
    {"pupil-l", K::Eye, 0, 0, {203, 164, 38, 48}, {222, 192}, 0x5A2368, 1,
     R"(<ellipse cx="222" cy="190" rx="7.5" ry="10.5"/>)"},
    {"shine-l", K::Eye, 0, 0, {203, 164, 38, 48}, {222, 192}, 0xFFFFFF, 1,
     R"(<circle cx="215" cy="178" r="7"/><circle cx="229" cy="199" r="3.2"/>)"},
    {"lid-l", K::Lid, 0, 0, {193, 158, 52, 26}, {222, 192}, 0x45233F, 1,
     R"(<path d="M195 180Q218 152 244 173L244 178Q220 162 199 184Z"/>)"},
    {"lash-l", K::Lid, 0, 0, {213, 210, 18, 6}, {222, 192}, 0xC2506F, 0.35f,
     "<path d=\"M215 212Q222 215 229 212\"" NUVO_STROKE(2) "/>"},
    {"iris-r", K::Eye, 0, 1, {271, 164, 38, 48}, {290, 192}, 0xA24FB9, 1,
     R"(<ellipse cx="290" cy="188" rx="18" ry="23"/>)"},
    {"ring-r", K::Eye, 0, 1, {271, 164, 38, 48}, {290, 192}, 0xEE84C4, 1,
     R"(<ellipse cx="290" cy="198" rx="13.5" ry="11.5"/>)"},
    {"pupil-r", K::Eye, 0, 1, {271, 164, 38, 48}, {290, 192}, 0x5A2368, 1,
     R"(<ellipse cx="290" cy="190" rx="7.5" ry="10.5"/>)"},
    {"shine-r", K::Eye, 0, 1, {271, 164, 38, 48}, {290, 192}, 0xFFFFFF, 1,
     R"(<circle cx="283" cy="178" r="7"/><circle cx="297" cy="199" r="3.2"/>)"},
    {"lid-r", K::Lid, 0, 1, {267, 158, 52, 26}, {290, 192}, 0x45233F, 1,
     R"(<path d="M317 180Q294 152 268 173L268 178Q292 162 313 184Z"/>)"},
    {"lash-r", K::Lid, 0, 1, {281, 210, 18, 6}, {290, 192}, 0xC2506F, 0.35f,
     "<path d=\"M283 212Q290 215 297 212\"" NUVO_STROKE(2) "/>"},
    {"arc-l", K::Arc, 0, 0, {200, 171, 44, 31}, {222, 192}, 0x45233F, 1,
     "<path d=\"M205 197Q222 174 239 197\"" NUVO_STROKE(7) "/>"},
    {"arc-r", K::Arc, 0, 1, {268, 171, 44, 31}, {290, 192}, 0x45233F, 1,
     "<path d=\"M273 197Q290 174 307 197\"" NUVO_STROKE(7) "/>"},
    {"lines", K::Lines, 0, 0, {201, 190, 110, 8}, {256, 236}, 0x45233F, 1,
     "<path d=\"M205 194L239 194M273 194L307 194\"" NUVO_STROKE(6) "/>"},
    {"blush", K::Blush, 0, 0, {180, 206, 152, 20}, {256, 216}, 0xFF8DAA, 0.55f,
     R"(<ellipse cx="198" cy="216" rx="15" ry="8"/><ellipse cx="314" cy="216" rx="15" ry="8"/>)"},
    {"smile", K::Mouth, sub(look::Mouth::Smile), 0, {241, 219, 30, 13}, {256, 224}, 0xC2506F, 1,
     "<path d=\"M244 224Q250 230 256 225Q262 230 268 224\"" NUVO_STROKE_JOINED(3.5) "/>"},
    {"grin", K::Mouth, sub(look::Mouth::Grin), 0, {242, 218, 28, 24}, {256, 224}, 0xC2506F, 1,
     R"(<path d="M244 221L268 221Q268 240 256 240Q244 240 244 221Z"/>)"},
    {"tongue", K::Mouth, sub(look::Mouth::Grin), 0, {248, 224, 16, 13}, {256, 224}, 0xFF8DAA, 1,
     R"(<path d="M249 236Q252 227 256 230Q260 227 263 236Q256 240 249 236Z"/>)"},
    {"gasp", K::Mouth, sub(look::Mouth::Gasp), 0, {249, 218, 14, 16}, {256, 224}, 0xC2506F, 1,
     R"(<ellipse cx="256" cy="226" rx="5.5" ry="7"/>)"},
    {"flat", K::Mouth, sub(look::Mouth::Flat), 0, {246, 222, 20, 6}, {256, 224}, 0xC2506F, 1,
     "<path d=\"M249 225L263 225\"" NUVO_STROKE(3.5) "/>"},
    {"frown", K::Mouth, sub(look::Mouth::Frown), 0, {243, 217, 26, 14}, {256, 224}, 0xC2506F, 1,
     "<path d=\"M246 229Q256 219 266 229\"" NUVO_STROKE(3.5) "/>"},
    {"lock-l", K::Lock, 0, 0, {147, 117, 54, 200}, {184, 118}, 0xF7A6C9, 1,
     R"(<path d="M184 118C160 140 150 200 152 250C154 285 165 305 175 315C172 290 180 260 190 230C198 200 200 150 196 122Z"/>)"},
    {"lock-r", K::Lock, 0, 1, {311, 117, 54, 200}, {328, 118}, 0xF7A6C9, 1,
     R"(<path d="M328 118C352 140 362 200 360 250C358 285 347 305 337 315C340 290 332 260 322 230C314 200 312 150 316 122Z"/>)"},
    {"bangs", K::Head, 0, 0, {161, 61, 190, 118}, {256, 236}, 0xF7A6C9, 1, "<path d=\"" NUVO_BANGS "\"/>"},
    {"gloss", K::Head, 0, 0, {195, 83, 122, 26}, {256, 236}, 0xFFD1E4, 1,
     R"(<path d="M200 104Q256 76 312 104Q256 90 200 104Z"/>)"},
    {"ahoge", K::Ahoge, 0, 0, {237, 17, 44, 50}, {258, 64}, 0xF7A6C9, 1,
     R"(<path d="M251 66C243 44 251 22 273 19C262 28 258 42 265 66Z"/>)"},
    {"pin", K::Head, 0, 0, {303, 85, 30, 30}, {256, 236}, 0xFFE48A, 1,
     R"(<path d="M318 85Q321 97 333 100Q321 103 318 115Q315 103 303 100Q315 97 318 85Z"/>)"},
    {"brows", K::Brows, 0, 0, {202, 148, 108, 16}, {256, 236}, 0x45233F, 1,
     "<path d=\"M206 160L236 152M306 160L276 152\"" NUVO_STROKE(5) "/>"},
    {"hand-l", K::Hand, 0, 0, {149, 261, 46, 26}, {256, 236}, 0xFFE7DC, 1,
     R"(<path d="M151 287L151 273Q151 265 157 265Q162 265 162 270Q163 263 169 263Q174 263 175 268Q176 263 182 263Q187 263 187 269Q188 265 191 265Q194 266 194 273L194 287Z"/>)"},
    {"knuckles-l", K::Hand, 0, 0, {159, 271, 26, 17}, {256, 236}, 0xF2BBA8, 1,
     "<path d=\"M163 277L163 286M172 275L172 286M181 275L181 286\"" NUVO_STROKE(2) "/>"},
    {"hand-r", K::Hand, 0, 1, {317, 261, 46, 26}, {256, 236}, 0xFFE7DC, 1,
     R"(<path d="M319 287L319 273Q319 265 325 265Q330 265 330 270Q331 263 337 263Q342 263 343 268Q344 263 350 263Q355 263 355 269Q356 265 359 265Q362 266 362 273L362 287Z"/>)"},
    {"knuckles-r", K::Hand, 0, 1, {327, 271, 26, 17}, {256, 236}, 0xF2BBA8, 1,
     "<path d=\"M331 277L331 286M340 275L340 286M349 275L349 286\"" NUVO_STROKE(2) "/>"},
    {"bang", K::Effect, sub(look::EffectKind::Bang), 0, {368, 35, 20, 75}, {378, 107}, 0xFFB020, 1, NUVO_BANG_SHAPES},
    {"bang-edge", K::Effect, sub(look::EffectKind::Bang), 0, {368, 35, 20, 75}, {378, 107}, 0x45233F, 1,
     "<g" NUVO_STROKE_JOINED(3) ">" NUVO_BANG_SHAPES "</g>"},
    {"z1", K::Effect, sub(look::EffectKind::Z1), 0, {348, 66, 28, 30}, {362, 81}, 0x9FA3D9, 1,
     "<path d=\"M352 70L372 70L352 92L372 92\"" NUVO_STROKE_JOINED(5) "/>"},
    {"z2", K::Effect, sub(look::EffectKind::Z2), 0, {376, 34, 22, 24}, {387, 46}, 0x9FA3D9, 1,
     "<path d=\"M380 38L394 38L380 54L394 54\"" NUVO_STROKE_JOINED(5) "/>"},
    {"heart", K::Effect, sub(look::EffectKind::Heart), 0, {349, 55, 58, 46}, {378, 82}, 0xFF5C93, 1,
     R"(<path d="M378 98C360 86 351 76 352 67C353 58 366 54 378 66C390 54 403 58 404 67C405 76 396 86 378 98Z"/>)"},
    {"sparkle-l", K::Effect, sub(look::EffectKind::SparkleLeft), 0, {123, 69, 34, 34}, {140, 86}, 0xFFE48A, 1,
     R"(<path d="M140 70Q143 83 156 86Q143 89 140 102Q137 89 124 86Q137 83 140 70Z"/>)"},
    {"sparkle-r", K::Effect, sub(look::EffectKind::SparkleRight), 0, {367, 51, 26, 26}, {380, 64}, 0xFFE48A, 1,
     R"(<path d="M380 52Q382 62 392 64Q382 66 380 76Q378 66 368 64Q378 62 380 52Z"/>)"},
    {"drop", K::Effect, sub(look::EffectKind::Drop), 0, {336, 126, 22, 32}, {346, 142}, 0x9CD5FF, 1,
     "<path d=\"" NUVO_DROP_SHAPE "\"/>"},
    {"drop-edge", K::Effect, sub(look::EffectKind::Drop), 0, {336, 126, 22, 32}, {346, 142}, 0x5AA0D8, 1,
     "<path d=\"" NUVO_DROP_SHAPE "\"" NUVO_STROKE_JOINED(2) "/>"},
}};
// clang-format on

#undef NUVO_STROKE
#undef NUVO_STROKE_JOINED
#undef NUVO_BANGS
#undef NUVO_FACE
#undef NUVO_BANG_SHAPES
#undef NUVO_DROP_SHAPE

// The shortest decimal that reads back as the same float, without a point when whole.
void number(std::string& out, float v) {
    // The longest shortest-form float, such as -1.17549435e-38, takes 15 characters, so 32 leave
    // ample room.
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    // On an error the range is empty and nothing is appended, rather than a half-written number.
    out.append(buf, ec == std::errc{} ? end : buf);
}

// Poses give their angles in degrees; multiplying by this makes radians, so a tilt of 5 becomes
// about 0.087.
constexpr float kDegree = std::numbers::pi_v<float> / 180;

}  // namespace

// The array is constant and lives as long as the program, which is why a Rig may keep plain
// pointers to its rows.
const std::array<Part, kParts>& parts() { return kTable; }

// Wraps the part's shapes in a document cropped to its view box. Width and height repeat the box,
// so one SVG unit stays one rig unit and the shapes keep their rig coordinates: hair-back gets
// viewBox="117 45 278 296", width 278 and height 296. Rig::paint must place it in bounds made from
// the same box, or the part would shift or stretch against its neighbours.
std::string document(const Part& part) {
    const ViewBox& v = part.view_box;
    std::string out = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox=")";
    number(out, v.x);
    out += ' ';
    number(out, v.y);
    out += ' ';
    number(out, v.width);
    out += ' ';
    number(out, v.height);
    out += R"(" width=")";
    number(out, v.width);
    out += R"(" height=")";
    number(out, v.height);
    out += R"(">)";
    out += part.body;
    out += "</svg>";
    return out;
}

float SceneSurface::scale_factor() const { return scene_.scale_factor(); }

ui::Result<void> SceneSurface::paint_svg(const std::string& id, const std::shared_ptr<const std::string>& document,
                                         ui::Bounds bounds, const ui::Transform& transform, ui::Rgba colour) {
    // The scene speaks logical pixels: only the move scales; turns and scales do not.
    ui::Transform logical = transform;
    // Only the translation holds a length. It includes what turning or scaling about a
    // device-pixel pivot adds, and that grows in proportion to the pivot, so one division corrects
    // it too: at a scale factor of 2, a move of 24 device pixels becomes 12 logical ones.
    logical.tx /= scene_.scale_factor();
    logical.ty /= scene_.scale_factor();
    scene_.paint_svg_document(bounds, id, document, colour, logical);
    return {};
}

// Builds every document up front, so painting at 30 frames a second formats no text and passes the
// same id and shared string each time. Ids come from the part names, as in nuvo/hair-back.svg, so
// a new row needs a name of its own.
Rig::Rig() {
    entries_.reserve(kParts);
    for (const Part& part : kTable)
        entries_.push_back(
            {"nuvo/" + std::string(part.name) + ".svg", &part, std::make_shared<const std::string>(document(part))});
}

// Paints one frame with the strip's top left corner at `origin`, in logical points. Nothing in the
// Rig changes, so all movement has to come from the pose.
void Rig::paint(const look::Pose& pose, Surface& surface, ui::Point origin) const {
    using look::EyeStyle;
    const float k = kScale;
    const float h = surface.scale_factor();
    // Scales every distance in the pose: at a scale factor of 2, a lift of 31 moves her by 62
    // times kScale device pixels.
    const float unit = h * k;  // device pixels per rig unit
    auto canvas = [&](ui::Point rig) {
        return ui::Point{origin.x + (rig.x - kStripX) * k, origin.y + (rig.y - kStripY) * k};
    };
    // Pivots go through here because transforms are in device pixels, while the bounds below use
    // `canvas`. These are the places at rest, before any lift, bob or tilt.
    auto device = [&](ui::Point rig) { return canvas(rig) * h; };

    // y grows downwards, so a positive lift is negated to raise her; the entrance uses a negative
    // lift to start her below.
    const ui::Transform figure = ui::Transform{}.translate({unit * pose.shift, -unit * pose.lift});
    // The head adds bob and tilt to the figure's movement. Its pivot lies within the neck's
    // rectangle, and the neck, collar and bow stay with the figure, so the head nods on a still
    // body.
    const ui::Transform head = figure.translate({0, -unit * pose.bob}).rotate(pose.tilt * kDegree, device({256, 236}));

    for (const Entry& entry : entries_) {
        const Part& part = *entry.part;
        const ui::Point p = device(part.pivot);
        // Read only for eyes, lids and arcs; side 0 takes eye_l and side 1 eye_r.
        const float openness = part.side == 0 ? pose.eye_l : pose.eye_r;
        bool drawn = true;
        float w = 1;
        ui::Transform t = head;
        switch (part.kind) {
            case PartKind::Body: t = figure; break;
            case PartKind::Head: break;
            case PartKind::Lid:
            case PartKind::Eye:
                // A wink mixes two styles: the right eye stays as drawn for Open while the left
                // gives way to its arc.
                drawn = pose.eyes == EyeStyle::Open || (pose.eyes == EyeStyle::Wink && part.side == 1);
                // Blinking squashes the height only. At an openness of 0.08 the iris, 46 units
                // high, shrinks to about 3.7 and keeps its width.
                t = head.scale(pose.eye_scale, pose.eye_scale * openness, p);
                // The gaze moves iris, ring, pupil and shine together, while lid and lash stay in
                // place.
                if (part.kind == PartKind::Eye) t = t.translate({unit * pose.gaze_x, unit * pose.gaze_y});
                break;
            case PartKind::Arc:
                drawn = pose.eyes == EyeStyle::Arcs || (pose.eyes == EyeStyle::Wink && part.side == 0);
                t = head.scale(1, openness, p);
                break;
            case PartKind::Lines: drawn = pose.eyes == EyeStyle::Lines; break;
            case PartKind::Brows:
                // Brows fade with the pose: halfway through a cross-fade a weight of 0.5 paints
                // them half transparent, and at 0 they are skipped.
                drawn = pose.brows > 0;
                w = pose.brows;
                break;
            // The cheeks are never without colour: with the table's 0.55, a blush of 0 gives an
            // opacity of 0.55, 0.6 gives about 0.75 and 1 gives 0.88.
            case PartKind::Blush: w = 1 + 0.6f * pose.blush; break;
            case PartKind::Mouth:
                // Several rows may match, as the grin and its tongue do, and they scale together
                // because they share a pivot.
                drawn = part.sub == uint8_t(pose.mouth);
                t = head.scale(pose.mouth_scale, pose.mouth_scale, p);
                break;
            // Opposite signs make the two locks swing as mirror images.
            case PartKind::Lock: t = head.rotate((part.side == 0 ? pose.sway : -pose.sway) * kDegree, p); break;
            case PartKind::Ahoge: t = head.rotate(pose.ahoge * kDegree, p); break;
            // Hands hang on the figure, not the head, so they neither bob nor tilt. A positive
            // value presses down; the knuckles share their hand's side and move with it.
            case PartKind::Hand: t = figure.translate({0, unit * (part.side == 0 ? pose.hand_l : pose.hand_r)}); break;
            case PartKind::Effect: {
                // The first mark of a kind wins, so a second of the same kind in one pose would
                // not be painted. look::blend keeps to this by carrying over only marks the new
                // pose lacks. Rows with the same kind, such as the bang and its edge, get the same
                // movement.
                auto it = std::find_if(pose.effects.begin(), pose.effects.end(),
                                       [&](const look::Effect& e) { return uint8_t(e.kind) == part.sub; });
                drawn = it != pose.effects.end();
                // Leaves before `it` is read, since it points past the end here; the check after
                // the switch then skips the part.
                if (!drawn) break;
                t = head.translate({unit * it->dx, unit * it->dy})
                        .rotate(it->angle * kDegree, p)
                        .scale(it->scale, it->scale, p);
                w = it->alpha;
                break;
            }
        }
        if (!drawn) continue;
        const ViewBox& v = part.view_box;
        const ui::Bounds bounds{canvas({v.x, v.y}), {v.width * k, v.height * k}};
        // The table's colour is 0xRRGGBB: 0xF7A6C9 gives 247, 166 and 201, or about 0.97, 0.65 and
        // 0.79. The clamp keeps opacity in range whatever weight the pose brings.
        const ui::Rgba colour{float((part.colour >> 16) & 0xff) / 255, float((part.colour >> 8) & 0xff) / 255,
                              float(part.colour & 0xff) / 255, std::clamp(w * part.opacity, 0.0f, 1.0f)};
        // A part that fails is logged and the loop goes on, so the rest of her still appears; a
        // lasting failure is logged again on every frame.
        if (auto painted = surface.paint_svg(entry.id, entry.svg, bounds, t, colour); !painted)
            ui::log::error(kTarget, "pet: Nuvo's {} does not draw: {}", part.name, painted.error().alternate());
    }
}

}  // namespace nuvoterminal::pet::rig
