/*
 * Turns per-instance attributes into antialiased, premultiplied pixels. Each vertex stage places
 * the four corners of an instance and passes its values on flat; the fragment stage then works out
 * from the pixel's position, by distance functions, an integral or a texture lookup, how much of
 * the pixel is covered. The bodies carry no `#version` and call helpers they do not define, so the
 * matching common text must come before each: `kCommon` for vertex stages, `kFragmentCommon` for
 * fragment stages. Both sprite fragment stages take the outputs of the one sprite vertex stage.
 */
#pragma once
// GLSL 3.30 programs of the renderer, one per primitive kind. Each draws
// instanced unit quads (four vertices as a triangle strip) whose per-instance
// attributes are laid out as in renderer.cpp. Positions are device pixels with
// the origin at the top left; `u_viewport` maps them to clip space. Colours
// leave the fragment shader premultiplied.

namespace ui::gpu::shaders {

// The two low bits of gl_VertexID give the corners (0,0), (1,0), (0,1), (1,1), so no vertex buffer
// is needed for the corners. `to_clip` turns y over: in an 800 × 600 viewport (0,0) maps to (-1,1)
// and (800,600) to (1,-1).
inline constexpr const char* kCommon = R"(
#version 330 core
uniform vec2 u_viewport;
vec2 unit_corner() {
    return vec2(float(gl_VertexID & 1), float((gl_VertexID >> 1) & 1));
}
vec4 to_clip(vec2 p) {
    return vec4(p.x / u_viewport.x * 2.0 - 1.0, 1.0 - p.y / u_viewport.y * 2.0, 0.0, 1.0);
}
)";

// With `u_flip_y` set, the bottom row's 0.5 becomes 599.5 in a viewport 600 high. Masks include
// their left and top edges but not the right and bottom ones, so adjoining masks never share a
// pixel. `rounded_box` is negative inside; callers use 0.5 minus the distance as coverage, a ramp
// one pixel wide centred on the edge.
inline constexpr const char* kFragmentCommon = R"(
#version 330 core
uniform vec2 u_viewport;
uniform float u_flip_y;
out vec4 frag_color;
// The fragment's centre in top-left-origin device pixels.
vec2 frag_pos() {
    return vec2(gl_FragCoord.x, u_flip_y > 0.5 ? u_viewport.y - gl_FragCoord.y : gl_FragCoord.y);
}
bool outside_mask(vec4 mask) {
    vec2 p = frag_pos();
    return p.x < mask.x || p.y < mask.y || p.x >= mask.x + mask.z || p.y >= mask.y + mask.w;
}
// Signed distance to a rounded box centred at the origin; the radius is the one
// of the corner in `p`'s quadrant (tl, tr, br, bl).
float rounded_box(vec2 p, vec2 half_size, vec4 radii) {
    float r = p.x < 0.0 ? (p.y < 0.0 ? radii.x : radii.w) : (p.y < 0.0 ? radii.y : radii.z);
    vec2 q = abs(p) - half_size + r;
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}
)";

// Colours are premultiplied here, once per vertex instead of per pixel. The quad has no margin for
// antialiasing: with edges on whole pixels, the outermost pixel centres lie 0.5 inside, which
// gives full coverage.
inline constexpr const char* kQuadVertex = R"(
layout(location = 0) in vec4 a_bounds;
layout(location = 1) in vec4 a_background;
layout(location = 2) in vec4 a_border_color;
layout(location = 3) in vec4 a_border_widths;  // top, right, bottom, left
layout(location = 4) in vec4 a_radii;          // tl, tr, br, bl
layout(location = 5) in vec4 a_mask;
flat out vec4 v_bounds;
flat out vec4 v_background;
flat out vec4 v_border_color;
flat out vec4 v_border_widths;
flat out vec4 v_radii;
flat out vec4 v_mask;
void main() {
    vec2 p = a_bounds.xy + unit_corner() * a_bounds.zw;
    gl_Position = to_clip(p);
    v_bounds = a_bounds;
    v_background = vec4(a_background.rgb * a_background.a, a_background.a);
    v_border_color = vec4(a_border_color.rgb * a_border_color.a, a_border_color.a);
    v_border_widths = a_border_widths;
    v_radii = a_radii;
    v_mask = a_mask;
}
)";

// The border is what lies outside a second, inner rounded box. With a left border of 4 alone, a
// 100 × 40 box has inner half size (48, 20) and its centre moves 2 to the right; a radius of 8
// beside borders of 2 becomes 6. Borders that use up the box leave no inside, so everything is
// border. The border is blended over the background, which therefore shows through a translucent
// one, and the outer coverage is applied last to both.
inline constexpr const char* kQuadFragment = R"(
flat in vec4 v_bounds;
flat in vec4 v_background;
flat in vec4 v_border_color;
flat in vec4 v_border_widths;
flat in vec4 v_radii;
flat in vec4 v_mask;
void main() {
    if (outside_mask(v_mask)) discard;
    // Square corners without borders (most backgrounds): the fill alone.
    if (v_radii == vec4(0.0) && v_border_widths == vec4(0.0)) {
        frag_color = v_background;
        return;
    }
    vec2 half_size = v_bounds.zw * 0.5;
    vec2 p = frag_pos() - (v_bounds.xy + half_size);
    float outer = clamp(0.5 - rounded_box(p, half_size, v_radii), 0.0, 1.0);
    vec4 b = v_border_widths;
    vec4 color = v_background;
    if (b != vec4(0.0)) {
        // The inner edge: the box less its borders, corners less the wider adjacent border.
        vec2 inner_half = max(half_size - vec2(b.w + b.y, b.x + b.z) * 0.5, vec2(0.0));
        vec2 inner_center = vec2(b.w - b.y, b.x - b.z) * 0.5;
        vec4 inner_radii = max(v_radii - vec4(max(b.x, b.w), max(b.x, b.y), max(b.z, b.y), max(b.z, b.w)), vec4(0.0));
        float inside = inner_half.x > 0.0 && inner_half.y > 0.0
            ? clamp(0.5 - rounded_box(p - inner_center, inner_half, inner_radii), 0.0, 1.0) : 0.0;
        float border = 1.0 - inside;
        color = v_border_color * border + v_background * (1.0 - v_border_color.a * border);
    }
    frag_color = color * outer;
    if (frag_color.a <= 0.0) discard;
}
)";

// Sigma is half the blur radius, so the margin is three sigmas plus a pixel: blur 10 gives sigma 5
// and margin 16, and a box 100 wide is drawn 132 wide. `v_bounds` keeps the box without the
// margin, since the fragment stage measures from its real edges.
inline constexpr const char* kShadowVertex = R"(
layout(location = 0) in vec4 a_bounds;
layout(location = 1) in vec4 a_radii;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec4 a_blur;  // blur radius in x
layout(location = 4) in vec4 a_mask;
flat out vec4 v_bounds;
flat out vec4 v_radii;
flat out vec4 v_color;
flat out float v_sigma;
flat out vec4 v_mask;
void main() {
    float margin = a_blur.x * 1.5 + 1.0;
    vec2 p = a_bounds.xy - margin + unit_corner() * (a_bounds.zw + 2.0 * margin);
    gl_Position = to_clip(p);
    v_bounds = a_bounds;
    v_radii = a_radii;
    v_color = vec4(a_color.rgb * a_color.a, a_color.a);
    v_sigma = max(a_blur.x * 0.5, 0.0);
    v_mask = a_mask;
}
)";

// A Gaussian blur separates by axis: each row is integrated along x through an approximate erf,
// and four such rows are summed along y. Sampling covers three sigmas either way, cut to the box's
// height. For sigma 4 deep inside a large box the samples sit at -9, -3, 3 and 9, and their
// weights add up to about 0.999. Rows that cross a rounded corner are narrowed by the circle's
// equation. Below sigma 0.25 a plain antialiased box is drawn, which also avoids dividing by zero.
inline constexpr const char* kShadowFragment = R"(
flat in vec4 v_bounds;
flat in vec4 v_radii;
flat in vec4 v_color;
flat in float v_sigma;
flat in vec4 v_mask;
const float PI = 3.141592653589793;
float gaussian(float x, float sigma) {
    return exp(-(x * x) / (2.0 * sigma * sigma)) / (sqrt(2.0 * PI) * sigma);
}
vec2 erf(vec2 x) {
    vec2 s = sign(x), a = abs(x);
    x = 1.0 + (0.278393 + (0.230389 + 0.078108 * (a * a)) * a) * a;
    x *= x;
    return s - s / (x * x);
}
// The blurred box's coverage along one row, given the corner's curvature there.
float blur_along_x(float x, float y, float sigma, float corner, vec2 half_size) {
    float delta = min(half_size.y - corner - abs(y), 0.0);
    float curved = half_size.x - corner + sqrt(max(0.0, corner * corner - delta * delta));
    vec2 integral = 0.5 + 0.5 * erf((x + vec2(-curved, curved)) * (sqrt(0.5) / sigma));
    return integral.y - integral.x;
}
void main() {
    if (outside_mask(v_mask)) discard;
    vec2 half_size = v_bounds.zw * 0.5;
    vec2 p = frag_pos() - (v_bounds.xy + half_size);
    float alpha;
    if (v_sigma < 0.25) {
        alpha = clamp(0.5 - rounded_box(p, half_size, v_radii), 0.0, 1.0);
    } else {
        float corner = p.x < 0.0 ? (p.y < 0.0 ? v_radii.x : v_radii.w) : (p.y < 0.0 ? v_radii.y : v_radii.z);
        float low = p.y - half_size.y, high = p.y + half_size.y;
        float start = clamp(-3.0 * v_sigma, low, high), end = clamp(3.0 * v_sigma, low, high);
        float step = (end - start) / 4.0;
        float y = start + step * 0.5;
        alpha = 0.0;
        for (int i = 0; i < 4; i++) {
            alpha += blur_along_x(p.x, p.y - y, v_sigma, corner, half_size) * gaussian(y, v_sigma) * step;
            y += step;
        }
    }
    frag_color = v_color * alpha;
    if (frag_color.a <= 0.0) discard;
}
)";

// The line's top is passed apart from the band because a wave also needs room above it.
// `v_bounds.x` sets where the wave starts.
inline constexpr const char* kUnderlineVertex = R"(
layout(location = 0) in vec4 a_bounds;  // the band to cover
layout(location = 1) in vec4 a_color;
layout(location = 2) in vec4 a_line;    // y of the line's top, thickness, wavy, unused
layout(location = 3) in vec4 a_mask;
flat out vec4 v_bounds;
flat out vec4 v_color;
flat out vec4 v_line;
flat out vec4 v_mask;
void main() {
    gl_Position = to_clip(a_bounds.xy + unit_corner() * a_bounds.zw);
    v_bounds = a_bounds;
    v_color = vec4(a_color.rgb * a_color.a, a_color.a);
    v_line = a_line;
    v_mask = a_mask;
}
)";

// A straight line fills its whole band, so its edges are those of the quad. For a wave, the
// vertical distance to the sine is divided by sqrt(1 + slope²) to approximate the true distance;
// without that, the steep parts would look thinner. Thickness 2 gives a period of 12 and a swing
// of 2 either way, and the steepest slope is about 1.05 at any thickness.
inline constexpr const char* kUnderlineFragment = R"(
flat in vec4 v_bounds;
flat in vec4 v_color;
flat in vec4 v_line;
flat in vec4 v_mask;
void main() {
    if (outside_mask(v_mask)) discard;
    vec2 p = frag_pos();
    float alpha = 1.0;
    if (v_line.z > 0.5) {
        float t = v_line.y;
        float amplitude = t;
        float wavelength = 6.0 * t;
        float k = 2.0 * 3.141592653589793 / wavelength;
        float x = p.x - v_bounds.x;
        float center = v_line.x + t * 0.5 + amplitude * sin(k * x);
        float slope = amplitude * k * cos(k * x);
        float dist = abs(p.y - center) / sqrt(1.0 + slope * slope);
        alpha = clamp(t * 0.5 + 0.5 - dist, 0.0, 1.0);
    }
    frag_color = v_color * alpha;
    if (frag_color.a <= 0.0) discard;
}
)";

// The linear map turns the corner's position but not its texture coordinate, so the picture moves
// with the quad. The matrix is stored by columns: (1, 0, 0, 1) leaves it as it is, and (0, 1, -1,
// 0) takes (8, 0) to (0, 8), a quarter turn clockwise on screen. `v_color` passes through
// unmultiplied because the polychrome stage reads opacity and grayscale from it.
inline constexpr const char* kSpriteVertex = R"(
layout(location = 0) in vec4 a_bounds;
layout(location = 1) in vec4 a_uv;         // u0, v0, u1, v1 in texels
layout(location = 2) in vec4 a_color;      // tint (monochrome), or opacity, grayscale (polychrome)
layout(location = 3) in vec4 a_radii;
layout(location = 4) in vec4 a_mask;
layout(location = 5) in vec4 a_transform;  // the linear map about the centre: a, b, c, d
uniform vec2 u_atlas_size;
flat out vec4 v_bounds;
out vec2 v_uv;
flat out vec4 v_color;
flat out vec4 v_radii;
flat out vec4 v_mask;
void main() {
    vec2 corner = unit_corner();
    vec2 half_size = a_bounds.zw * 0.5;
    vec2 local = (corner - 0.5) * a_bounds.zw;
    vec2 turned = vec2(a_transform.x * local.x + a_transform.z * local.y,
                       a_transform.y * local.x + a_transform.w * local.y);
    gl_Position = to_clip(a_bounds.xy + half_size + turned);
    v_uv = mix(a_uv.xy, a_uv.zw, corner) / u_atlas_size;
    v_bounds = a_bounds;
    v_color = a_color;
    v_radii = a_radii;
    v_mask = a_mask;
}
)";

// The red channel is the coverage. The tint is premultiplied first and then scaled whole: red at
// alpha 0.8 with coverage 0.5 gives (0.4, 0, 0, 0.4).
inline constexpr const char* kMonochromeFragment = R"(
uniform sampler2D u_atlas;
flat in vec4 v_bounds;
in vec2 v_uv;
flat in vec4 v_color;
flat in vec4 v_radii;
flat in vec4 v_mask;
void main() {
    if (outside_mask(v_mask)) discard;
    float coverage = texture(u_atlas, v_uv).r;
    frag_color = vec4(v_color.rgb * v_color.a, v_color.a) * coverage;
    if (frag_color.a <= 0.0) discard;
}
)";

// Texels must already be premultiplied, since colour and alpha are only scaled together here. The
// grey weights add up to 1, so white stays white and grey never exceeds alpha. Corners are
// measured against the bounds before any transform, so a rounded sprite needs the identity map;
// with zero radii the edge test is skipped.
inline constexpr const char* kPolychromeFragment = R"(
uniform sampler2D u_atlas;
flat in vec4 v_bounds;
in vec2 v_uv;
flat in vec4 v_color;  // opacity, grayscale
flat in vec4 v_radii;
flat in vec4 v_mask;
void main() {
    if (outside_mask(v_mask)) discard;
    vec4 c = texture(u_atlas, v_uv);
    if (v_color.y > 0.5) {
        float grey = dot(c.rgb, vec3(0.2126, 0.7152, 0.0722));
        c.rgb = vec3(grey);
    }
    vec2 half_size = v_bounds.zw * 0.5;
    vec2 p = frag_pos() - (v_bounds.xy + half_size);
    float edge = v_radii == vec4(0.0) ? 1.0 : clamp(0.5 - rounded_box(p, half_size, v_radii), 0.0, 1.0);
    frag_color = c * (v_color.x * edge);
    if (frag_color.a <= 0.0) discard;
}
)";

}  // namespace ui::gpu::shaders
