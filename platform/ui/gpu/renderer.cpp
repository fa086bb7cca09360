/*
 * Draws a scene's primitives with OpenGL as instanced four-vertex strips, batched by kind and
 * texture. Each draw overload works out device pixels, fetches the texture it needs, picks a batch
 * through begin and appends its floats; flush uploads the batches and draws them in order. Opening
 * a frame sets the scale, viewport and statistics that all this reads, so it comes first, and
 * end_frame comes last. For partial redraws the extent overloads work out which pixels each
 * primitive can touch, and painting is repeated for each changed band under a scissor.
 */
#include "ui/gpu/renderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "ui/gpu/gl_api.h"

#include "ui/base/log.h"
#include "ui/gpu/atlas.h"
#include "ui/gpu/cache_keys.h"
#include "ui/gpu/device_pixels.h"
#include "ui/gpu/frame_damage.h"
#include "ui/gpu/glyph_cache.h"
#include "ui/gpu/path_rasterizer.h"
#include "ui/gpu/scene.h"
#include "ui/gpu/shaders.h"
#include "ui/gpu/sprite_caches.h"
#include "ui/gpu/svg_rasterizer.h"
#include "ui/text/text_system.h"

namespace ui::gpu {

namespace {

constexpr std::string_view kTarget = "ui::gpu";
// Side of an atlas page in pixels. It is also the limit above which a path gets a texture of its
// own.
constexpr uint32_t kAtlasSize = 1024;

// The values index upload_floats, so a new kind needs a slot there, a case in pipeline and a place
// in flush's upload loop.
enum class Kind : uint8_t { None, Quad, Shadow, Underline, Monochrome, Polychrome };

// Floats per instance and their attribute layout (vec4 each).
constexpr int kQuadVec4s = 6;       // bounds, background, border colour, border widths, radii, mask
constexpr int kShadowVec4s = 5;     // bounds, radii, colour, blur, mask
constexpr int kUnderlineVec4s = 4;  // bounds, colour, line, mask
constexpr int kSpriteVec4s = 6;     // bounds, uv, colour, radii, mask, transform

// left and top are added to the whole-pixel pen position and baseline to give the tile's top-left
// pixel.
struct GlyphEntry {
    bool drawn = false;  // false: an empty glyph (a space) or one that failed
    bool color = false;
    AtlasTile tile;
    int32_t left = 0, top = 0;
};

// Returns 0 and fills `log` on failure; otherwise the caller owns the shader.
GLuint compile(GLenum type, const std::string& source, std::string& log) {
    GLuint s = gl::CreateShader(type);
    const char* src = source.c_str();
    gl::ShaderSource(s, 1, &src, nullptr);
    gl::CompileShader(s);
    GLint ok = 0;
    gl::GetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char buf[2048];
        gl::GetShaderInfoLog(s, sizeof buf, nullptr, buf);
        log = buf;
        gl::DeleteShader(s);
        return 0;
    }
    return s;
}

Result<GLuint> link(const char* vertex, const char* fragment) {
    std::string log;
    GLuint vs = compile(GL_VERTEX_SHADER, std::string(shaders::kCommon) + vertex, log);
    if (!vs) return fail("gpu: vertex shader failed to compile: {}", log);
    GLuint fs = compile(GL_FRAGMENT_SHADER, std::string(shaders::kFragmentCommon) + fragment, log);
    if (!fs) {
        gl::DeleteShader(vs);
        return fail("gpu: fragment shader failed to compile: {}", log);
    }
    GLuint p = gl::CreateProgram();
    gl::AttachShader(p, vs);
    gl::AttachShader(p, fs);
    gl::LinkProgram(p);
    // Deleting an attached shader only marks it; GL frees it together with the program. This way
    // the failure path below has just the program to delete.
    gl::DeleteShader(vs);
    gl::DeleteShader(fs);
    GLint ok = 0;
    gl::GetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char buf[2048];
        gl::GetProgramInfoLog(p, sizeof buf, nullptr, buf);
        gl::DeleteProgram(p);
        return fail("gpu: program failed to link: {}", buf);
    }
    return p;
}

// One shader program with the vertex array and instance buffer that feed it. Names start at 0 and
// destroy skips those, so it also copes with an init that stopped halfway.
struct Pipeline {
    GLuint program = 0;
    GLuint vao = 0;
    GLuint vbo = 0;
    int vec4s = 0;
    GLint viewport = -1, flip = -1, atlas_size = -1, atlas = -1;
    // Bytes the buffer holds. It grows but is not re-made each frame: a new
    // store costs the software renderer an allocation and page faults per frame.
    size_t capacity = 0;

    // Takes the number of vec4 attributes per instance, which must match both the shader's inputs
    // and the floats the draw overloads push. No buffer store is made here; flush makes it on
    // first use.
    Result<void> init(const char* vs, const char* fs, int n) {
        auto p = link(vs, fs);
        if (!p) return std::unexpected(p.error());
        program = *p;
        vec4s = n;
        viewport = gl::GetUniformLocation(program, "u_viewport");
        flip = gl::GetUniformLocation(program, "u_flip_y");
        atlas_size = gl::GetUniformLocation(program, "u_atlas_size");
        atlas = gl::GetUniformLocation(program, "u_atlas");
        gl::GenVertexArrays(1, &vao);
        gl::GenBuffers(1, &vbo);
        gl::BindVertexArray(vao);
        gl::BindBuffer(GL_ARRAY_BUFFER, vbo);
        // Six vec4s make a stride of 96 bytes, with attribute i starting at byte 16 * i.
        GLsizei stride = GLsizei(n * 4 * sizeof(float));
        for (int i = 0; i < n; ++i) {
            gl::EnableVertexAttribArray(GLuint(i));
            gl::VertexAttribPointer(GLuint(i), 4, GL_FLOAT, GL_FALSE, stride,
                                    reinterpret_cast<const void*>(uintptr_t(i) * 4 * sizeof(float)));
            // Advances the attribute once per instance instead of once per vertex, so all four
            // corners of a strip see the same values.
            gl::VertexAttribDivisor(GLuint(i), 1);
        }
        gl::BindVertexArray(0);
        return {};
    }
    void destroy() {
        if (program) gl::DeleteProgram(program);
        if (vbo) gl::DeleteBuffers(1, &vbo);
        if (vao) gl::DeleteVertexArrays(1, &vao);
    }
};

void push4(std::vector<float>& v, float a, float b, float c, float d) {
    v.push_back(a);
    v.push_back(b);
    v.push_back(c);
    v.push_back(d);
}
void push_color(std::vector<float>& v, const Rgba& c) { push4(v, c.r, c.g, c.b, c.a); }

}  // namespace

// The renderer's state across frames, together with the work of a single frame. Tiles held by the
// caches point into the atlases, so an atlas may only be cleared along with the cache that refers
// to it.
struct Renderer::Impl {
    std::shared_ptr<TextSystem> text;
    std::shared_ptr<const AssetSource> assets;
    Pipeline quad, shadow, underline, mono, poly;
    Atlas alpha_atlas{Atlas::Format::Alpha, kAtlasSize};
    Atlas color_atlas{Atlas::Format::Rgba, kAtlasSize};
    // Paths have an atlas of their own because it is wiped whenever it fills; glyph and icon tiles
    // are untouched by that.
    Atlas path_atlas{Atlas::Format::Alpha, kAtlasSize};
    GlyphCache<GlyphEntry> glyphs;
    IconCache<AtlasTile> icons;
    // An entry is added only after its tile went into the atlas, so the optional always holds a
    // value here.
    std::unordered_map<SizedKey, std::optional<AtlasTile>, SizedKeyHash> paths;
    std::unordered_set<std::string> reported;  // failures logged once
    ImageCache<GLuint> images;
    // Counts frames; the image cache is given it on use and again on eviction.
    uint64_t frame = 0;

    // The batches of the frame so far: runs of one kind and texture, each with
    // its instances and the device rectangle they can touch. A primitive may
    // join an earlier batch of its kind when it overlaps nothing drawn by the
    // batches after that one, so the result is the same as in painting order;
    // a terminal frame, rows of backgrounds then glyphs, becomes two batches.
    struct Reach {
        float x0, y0, x1, y1;
    };
    // texture_w and texture_h are the texture's size in pixels, handed to the shader because
    // sprites give their texture rectangle in pixels too.
    struct Batch {
        Kind kind;
        GLuint texture;
        float texture_w, texture_h;
        Reach reach;
        std::vector<float> data;
    };
    // How many batches back a primitive may move; bounds the cost of looking.
    static constexpr size_t kMergeWindow = 8;
    // The first `used` batches are this frame's; the rest keep their storage
    // for later frames, so a steady frame allocates nothing.
    std::vector<Batch> batches;
    size_t used = 0;
    // Where the next floats go: the data of the batch begin chose last. Adding a batch can move
    // the vector's elements, so begin sets this anew for each instance and flush resets it.
    std::vector<float>* cur = nullptr;
    // Floats to upload for each kind, indexed by the kind's value.
    std::array<size_t, 6> upload_floats{};
    // For each batch, the index of its first float within the buffer of its kind.
    std::vector<size_t> starts;
    float viewport_w = 1, viewport_h = 1;
    // Points at the caller's statistics. flush writes through it, so a frame must be opened before
    // anything is drawn.
    FrameStats* stats = nullptr;

    // These are GL calls, so the context must be current when the renderer is destroyed.
    ~Impl() {
        for (auto* p : {&quad, &shadow, &underline, &mono, &poly}) p->destroy();
        images.clear([](GLuint t) { gl::DeleteTextures(1, &t); });
        if (large_texture) gl::DeleteTextures(1, &large_texture);
    }

    Pipeline& pipeline(Kind k) {
        switch (k) {
            case Kind::Quad: return quad;
            case Kind::Shadow: return shadow;
            case Kind::Underline: return underline;
            case Kind::Monochrome: return mono;
            default: return poly;
        }
    }

    // Draws every pending batch, then starts afresh.
    void flush() {
        if (used == 0) return;
        // Each kind's batches go into its buffer one after another, copied once.
        starts.assign(used, 0);
        upload_floats.fill(0);
        for (size_t i = 0; i < used; ++i) {
            auto& n = upload_floats[size_t(batches[i].kind)];
            // Offsets count only batches of the same kind: a quad batch of 48 floats, a shadow
            // batch and a quad batch of 24 floats start at 0, 0 and 48.
            starts[i] = n;
            n += batches[i].data.size();
        }
        for (Kind k : {Kind::Quad, Kind::Shadow, Kind::Underline, Kind::Monochrome, Kind::Polychrome}) {
            size_t n = upload_floats[size_t(k)];
            if (n == 0) continue;
            Pipeline& p = pipeline(k);
            gl::BindBuffer(GL_ARRAY_BUFFER, p.vbo);
            // Grows to at least double, so slowly rising demand does not remake the store every
            // time: 9600 bytes asked to hold 10000 become 19200. The old contents are lost, which
            // does no harm because the whole kind is uploaded below.
            if (n * sizeof(float) > p.capacity) {
                p.capacity = std::max(n * sizeof(float), p.capacity * 2);
                gl::BufferData(GL_ARRAY_BUFFER, GLsizeiptr(p.capacity), nullptr, GL_STREAM_DRAW);
            }
            for (size_t i = 0; i < used; ++i)
                if (batches[i].kind == k && !batches[i].data.empty())
                    gl::BufferSubData(GL_ARRAY_BUFFER, GLintptr(starts[i] * sizeof(float)),
                                      GLsizeiptr(batches[i].data.size() * sizeof(float)), batches[i].data.data());
        }
        // Uploads went kind by kind, but drawing follows batch order, since that is what keeps
        // later primitives on top.
        for (size_t i = 0; i < used; ++i) {
            const Batch& b = batches[i];
            Pipeline& p = pipeline(b.kind);
            size_t stride_floats = size_t(p.vec4s) * 4;
            // A quad has 6 vec4s, 24 floats, so 48 floats are two instances.
            GLsizei count = GLsizei(b.data.size() / stride_floats);
            if (count == 0) continue;
            gl::UseProgram(p.program);
            gl::Uniform2f(p.viewport, viewport_w, viewport_h);
            gl::Uniform1f(p.flip, 1.0f);
            if (b.kind == Kind::Monochrome || b.kind == Kind::Polychrome) {
                gl::ActiveTexture(GL_TEXTURE0);
                gl::BindTexture(GL_TEXTURE_2D, b.texture);
                // The sampler reads texture unit 0, the unit bound just above.
                gl::Uniform1i(p.atlas, 0);
                gl::Uniform2f(p.atlas_size, b.texture_w, b.texture_h);
            }
            gl::BindVertexArray(p.vao);
            gl::BindBuffer(GL_ARRAY_BUFFER, p.vbo);
            GLsizei stride = GLsizei(stride_floats * sizeof(float));
            // OpenGL 3.3 has no draw call with a base instance, so the attributes are pointed at
            // the batch's first float instead. With a start of 48, attribute 1 begins at (48 + 4)
            // * 4 = 208 bytes.
            for (int a = 0; a < p.vec4s; ++a)
                gl::VertexAttribPointer(GLuint(a), 4, GL_FLOAT, GL_FALSE, stride,
                                        reinterpret_cast<const void*>((starts[i] + size_t(a) * 4) * sizeof(float)));
            // No attribute varies per vertex, so the vertex shader has to tell the four corners
            // apart by itself.
            gl::DrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, count);
            stats->draw_calls += 1;
            stats->instances += uint32_t(count);
        }
        // clear keeps each vector's capacity, which is what lets the next frame reuse it.
        for (size_t i = 0; i < used; ++i) batches[i].data.clear();
        used = 0;
        cur = nullptr;
    }

    static bool overlaps(const Reach& a, const Reach& b) {
        // Strict comparisons, so rectangles that merely share an edge do not overlap: 0 to 10 and
        // 10 to 20 stay independent. Neighbouring cells can therefore still be reordered.
        return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
    }

    // Chooses the batch for the next instance, which touches at most `reach`
    // (device pixels) under `mask`.
    void begin(Kind k, Reach reach, const ContentMask& mask, GLuint tex = 0, float tw = 1, float th = 1) {
        // Only what shows through the mask can cover anything, so the reach is clipped to it
        // first. Primitives whose hidden parts overlap can then still move past each other.
        Edges4 m = snap(mask.bounds);
        reach = {std::max(reach.x0, m.x), std::max(reach.y0, m.y), std::min(reach.x1, m.x + m.w),
                 std::min(reach.y1, m.y + m.h)};
        size_t n = used;
        // With 12 batches the search runs from 11 down to 4. Testing before decrementing keeps the
        // unsigned index from wrapping when the lowest is 0.
        size_t lowest = n > kMergeWindow ? n - kMergeWindow : 0;
        for (size_t i = n; i-- > lowest;) {
            Batch& b = batches[i];
            // The match is tested before the overlap: instances of one batch are drawn in the
            // order they were added, so overlapping its own batch is no obstacle.
            if (b.kind == k && b.texture == tex) {
                // The reach grows to the box around everything in the batch. It may take in empty
                // space, which can cost a merge but never breaks the order.
                b.reach = {std::min(b.reach.x0, reach.x0), std::min(b.reach.y0, reach.y0),
                           std::max(b.reach.x1, reach.x1), std::max(b.reach.y1, reach.y1)};
                cur = &b.data;
                return;
            }
            if (overlaps(b.reach, reach)) break;  // it must stay above this batch
        }
        // Either a new batch is appended or a slot left from an earlier frame or flush is taken
        // over, keeping its storage.
        if (used == batches.size())
            batches.push_back(Batch{k, tex, tw, th, reach, {}});
        else {
            Batch& b = batches[used];
            b.kind = k, b.texture = tex, b.texture_w = tw, b.texture_h = th, b.reach = reach;
            b.data.clear();
        }
        cur = &batches[used++].data;
    }

    // --- device-pixel mapping ---
    float s = 1;
    struct Edges4 {
        float x, y, w, h;
    };
    Edges4 snap(const Bounds& b) const {
        DeviceRect r = snap_to_device(b, s);
        return {r.x, r.y, r.w, r.h};
    }
    // Writes the mask snapped the same way begin clips with it, so the batch's reach and the drawn
    // clip agree.
    void push_mask(const ContentMask& m) {
        Edges4 e = snap(m.bounds);
        push4(*cur, e.x, e.y, e.w, e.h);
    }
    float border_px(float w) const { return border_pixels(w, s); }

    // --- primitives ---
    void draw(const Quad& q) {
        Edges4 e = snap(q.bounds);
        if (e.w <= 0 || e.h <= 0) return;
        begin(Kind::Quad, {e.x, e.y, e.x + e.w, e.y + e.h}, q.mask);
        // The groups must follow the order listed at kQuadVec4s and all be present. A missing one
        // would shift every later instance in the batch, as flush finds the instances by division
        // alone.
        push4(*cur, e.x, e.y, e.w, e.h);
        push_color(*cur, q.background);
        push_color(*cur, q.border_color);
        // A transparent border is sent with zero widths; otherwise the order is top, right,
        // bottom, left.
        if (q.border_color.is_transparent())
            push4(*cur, 0, 0, 0, 0);
        else
            push4(*cur, border_px(q.border_widths.top), border_px(q.border_widths.right),
                  border_px(q.border_widths.bottom), border_px(q.border_widths.left));
        const Corners& r = q.corner_radii;
        push4(*cur, r.top_left * s, r.top_right * s, r.bottom_right * s, r.bottom_left * s);
        push_mask(q.mask);
    }

    void draw(const Shadow& sh) {
        // How far the blur may spread past the box, in device pixels: radius 10 at scale 2 gives
        // 10 * 2 * 1.5 + 1 = 31. The matching extent uses the same formula and has to change with
        // it.
        float margin = sh.blur_radius * s * 1.5f + 1;
        begin(Kind::Shadow,
              {sh.bounds.left() * s - margin, sh.bounds.top() * s - margin, sh.bounds.right() * s + margin,
               sh.bounds.bottom() * s + margin},
              sh.mask);
        // Unlike a quad, the shadow's box is scaled but not snapped to whole pixels.
        push4(*cur, sh.bounds.left() * s, sh.bounds.top() * s, sh.bounds.size.width * s, sh.bounds.size.height * s);
        const Corners& r = sh.corner_radii;
        push4(*cur, r.top_left * s, r.top_right * s, r.bottom_right * s, r.bottom_left * s);
        push_color(*cur, sh.color);
        push4(*cur, sh.blur_radius * s, 0, 0, 0);
        push_mask(sh.mask);
    }

    void draw(const Underline& u) {
        // At least one pixel thick, so a thin line does not vanish: 0.3 at scale 1 rounds to 0 and
        // is raised to 1.
        float t = std::max(1.0f, std::round(u.thickness * s));
        // Both ends are rounded rather than the width, so two underlines that meet at a point
        // share the same pixel edge.
        float x0 = std::round(u.origin.x * s), x1 = std::round((u.origin.x + u.width) * s);
        float y = std::round(u.origin.y * s);
        if (x1 <= x0) return;
        // Sized for the wavy form, which is four thicknesses high: at y 100 with thickness 2 it
        // runs from 97 to 105. A straight line uses the same, larger reach.
        begin(Kind::Underline, {x0, y - t * 1.5f, x1, y + t * 2.5f}, u.mask);
        if (u.wavy)
            push4(*cur, x0, y - t * 1.5f, x1 - x0, t * 4);
        else
            push4(*cur, x0, y, x1 - x0, t);
        push_color(*cur, u.color);
        // The line's own position goes along because a wavy quad starts above it.
        push4(*cur, y, t, u.wavy ? 1.0f : 0.0f, 0);
        push_mask(u.mask);
    }

    const GlyphEntry& glyph(const GlyphSprite& g, uint8_t subpixel) {
        // The callback files a rasterized glyph in the atlas of its format and records where it
        // went. It returns false when the atlas cannot take it, leaving the entry's colour flag
        // and offsets unset.
        return glyphs.get(*text, g, s, subpixel, reported, [&](const RasterizedGlyph& raster, GlyphEntry& entry) {
            Atlas& atlas = raster.color ? color_atlas : alpha_atlas;
            if (!atlas.insert(raster.width, raster.height, raster.pixels, entry.tile)) return false;
            entry.color = raster.color;
            entry.left = raster.left;
            entry.top = raster.top;
            return true;
        });
    }

    void push_sprite(float x, float y, float w, float h, const AtlasTile& t, const Rgba& color, Corners radii,
                     const ContentMask& mask, const Transform& linear = {}) {
        // The floats follow kSpriteVec4s. A 10 by 12 tile at 64, 32 is sent as the pixel edges 64,
        // 32, 74, 44.
        push4(*cur, x, y, w, h);
        push4(*cur, float(t.x), float(t.y), float(t.x + t.width), float(t.y + t.height));
        push_color(*cur, color);
        push4(*cur, radii.top_left * s, radii.top_right * s, radii.bottom_right * s, radii.bottom_left * s);
        push_mask(mask);
        // Only the linear part is sent; a caller whose transform also moves the sprite must move
        // the box itself.
        push4(*cur, linear.a, linear.b, linear.c, linear.d);
    }

    // A glyph's atlas entry and its top-left pixel: the whole pixel left of
    // its origin, the subpixel variant for the rest, the baseline rounded.
    // Drawing and the damage extent both place glyphs through here, so a
    // partial redraw covers exactly the pixels a glyph paints.
    struct PlacedGlyph {
        // Refers to the entry that glyph returned instead of copying it.
        const GlyphEntry& e;
        float px, py;
    };
    PlacedGlyph place(const GlyphSprite& g) {
        float x = g.origin.x * s;
        // floor, not truncation, keeps the fraction between 0 and 1 left of the origin too: -0.25
        // gives pixel -1 and fraction 0.75.
        float xi = std::floor(x);
        // With four variants, x 12.6 would give pixel 12 and variant 2. The min keeps the index in
        // range should the product reach the variant count.
        uint8_t subpixel = uint8_t(std::min<float>(kSubpixelVariants - 1, std::floor((x - xi) * kSubpixelVariants)));
        // Variants exist only horizontally, so vertically the glyph sits on a whole pixel.
        float baseline = std::round(g.origin.y * s);
        const GlyphEntry& e = glyph(g, subpixel);
        return {e, xi + float(e.left), baseline + float(e.top)};
    }

    void draw(const GlyphSprite& g) {
        auto [e, px, py] = place(g);
        if (!e.drawn) return;
        if (e.color) {
            // A colour glyph brings its own colours, so the colour slot carries only the opacity,
            // in its first channel.
            begin(Kind::Polychrome, {px, py, px + float(e.tile.width), py + float(e.tile.height)}, g.mask,
                  color_atlas.texture(e.tile.page), float(kAtlasSize), float(kAtlasSize));
            push_sprite(px, py, float(e.tile.width), float(e.tile.height), e.tile, Rgba{g.opacity, 0, 0, 0}, {},
                        g.mask);
        } else {
            begin(Kind::Monochrome, {px, py, px + float(e.tile.width), py + float(e.tile.height)}, g.mask,
                  alpha_atlas.texture(e.tile.page), float(kAtlasSize), float(kAtlasSize));
            push_sprite(px, py, float(e.tile.width), float(e.tile.height), e.tile, g.color, {}, g.mask);
        }
    }

    // Where an icon's quad at `e` goes, in device pixels: its transform, turned
    // and scaled about its centre; none when that is not finite.
    std::optional<Transform> svg_transform(const SvgSprite& sv, const Edges4& e) const {
        Point centre{e.x + e.w / 2, e.y + e.h / 2};
        Transform device = sv.transform;
        // The transform's move is in logical pixels and needs scaling; its linear part has no
        // unit. A move of 5 at scale 2 becomes 10 pixels.
        device.tx *= s, device.ty *= s;
        // A negative scale is raised to 0, so it collapses the icon instead of mirroring it. Both
        // steps use the same centre, which rotation and scaling therefore leave in place.
        device = device.rotate(sv.rotation, centre).scale(std::max(sv.scale, 0.0f), std::max(sv.scale, 0.0f), centre);
        if (!device.is_finite()) return std::nullopt;
        return device;
    }

    void draw(const SvgSprite& sv) {
        Edges4 e = snap(sv.bounds);
        if (e.w <= 0 || e.h <= 0) return;
        // The mask is requested at the snapped size, before rotation and scaling, so those two
        // stretch the mask when it is drawn.
        const std::optional<AtlasTile>& tile =
            icons.get(sv, uint32_t(e.w), uint32_t(e.h), assets.get(), [&](AlphaMask mask) -> std::optional<AtlasTile> {
                AtlasTile t;
                if (!alpha_atlas.insert(mask.width, mask.height, mask.pixels, t)) return std::nullopt;
                return t;
            });
        if (!tile) return;
        // The quad is drawn about its centre through the linear part; the
        // transform's move and the centre's own displacement place that centre.
        const std::optional<Transform> turned = svg_transform(sv, e);
        if (!turned) return;
        const Transform& device = *turned;
        Bounds reach = device.map_bounds({{e.x, e.y}, {e.w, e.h}});
        // An untransformed 20 by 20 box at 10, 10 has its centre at 20, 20. If the transform only
        // moves by 5 to the right, the centre becomes 25, 20 and the box is sent at 15, 10.
        Point moved = device.apply({e.x + e.w / 2, e.y + e.h / 2});
        // The box around the turned quad, widened by a pixel on each side; the matching extent
        // adds the same pixel.
        begin(Kind::Monochrome, {reach.left() - 1, reach.top() - 1, reach.right() + 1, reach.bottom() + 1}, sv.mask,
              alpha_atlas.texture(tile->page), float(kAtlasSize), float(kAtlasSize));
        push_sprite(moved.x - e.w / 2, moved.y - e.h / 2, e.w, e.h, *tile, sv.color, {}, sv.mask,
                    Transform{device.a, device.b, device.c, device.d, 0, 0});
    }

    void draw(const ImageSprite& im) {
        Edges4 e = snap(im.bounds);
        if (e.w <= 0 || e.h <= 0 || !im.image) return;
        const Image& image = *im.image;
        // The callback makes a GL texture from the premultiplied pixels and hands its name to the
        // cache. It is deleted later by evict_images or by the destructor.
        const GLuint* texture = images.use(image, frame, [&](std::span<const uint8_t> premultiplied) {
            GLuint t = 0;
            gl::GenTextures(1, &t);
            gl::BindTexture(GL_TEXTURE_2D, t);
            gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
            gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(image.width()), GLsizei(image.height()), 0, GL_RGBA,
                           GL_UNSIGNED_BYTE, premultiplied.data());
            // GL's default minifying filter expects mipmaps, and without them the texture would be
            // incomplete. Linear filtering needs only the one level uploaded here.
            gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            return std::optional<GLuint>(t);
        });
        if (!texture) return;
        float w = float(im.image->width()), h = float(im.image->height());
        // Each image has its own texture, so different images never share a batch, while repeats
        // of the same one can.
        begin(Kind::Polychrome, {e.x, e.y, e.x + e.w, e.y + e.h}, im.mask, *texture, w, h);
        AtlasTile whole{0, 0, 0, im.image->width(), im.image->height()};
        // The colour slot is reused: red carries the opacity and green the grayscale switch.
        push_sprite(e.x, e.y, e.w, e.h, whole, Rgba{im.opacity, im.grayscale ? 1.0f : 0.0f, 0, 0}, im.corner_radii,
                    im.mask);
    }

    void draw(const PathSprite& ps) {
        const Path& path = *ps.path;
        Bounds b = path.bounds();
        // Rounds outwards so that partly covered edge pixels are kept: from 10.25 to 20.5 at scale
        // 2 is 20.5 to 41, which becomes pixels 20 to 41, a width of 21.
        float x0 = std::floor(b.left() * s), y0 = std::floor(b.top() * s);
        float x1 = std::ceil(b.right() * s), y1 = std::ceil(b.bottom() * s);
        uint32_t w = uint32_t(x1 - x0), h = uint32_t(y1 - y0);
        if (w == 0 || h == 0) return;
        // Clip what cannot be seen before rasterising, so a path far larger
        // than the window costs no more than the window.
        Edges4 vis = snap(ps.mask.bounds);
        // The clipped box decides whether anything is visible and sizes a large path's texture. A
        // path that fits the atlas is rasterized whole, so its cached mask also serves under
        // another clip.
        float cx0 = std::max(x0, std::max(0.0f, vis.x)), cy0 = std::max(y0, std::max(0.0f, vis.y));
        float cx1 = std::min(x1, std::min(viewport_w, vis.x + vis.w)),
              cy1 = std::min(y1, std::min(viewport_h, vis.y + vis.h));
        if (cx1 <= cx0 || cy1 <= cy0) return;
        // One long side is enough: a path of 1500 by 20 pixels does not fit a page either.
        if (w > kAtlasSize || h > kAtlasSize) {
            draw_large_path(path, ps, cx0, cy0, uint32_t(cx1 - cx0), uint32_t(cy1 - cy0));
            return;
        }
        // The same shape at the same sub-pixel offset and scale reuses its mask.
        uint64_t offset = (uint64_t(float_bits(b.left() * s - x0)) << 32) | float_bits(b.top() * s - y0);
        // The offset packs the two fractions left over from rounding down, x in the high half:
        // left 10.25 at scale 2 leaves 0.5. Colour is not part of the key, so recolouring a path
        // reuses its mask.
        SizedKey key{std::to_string(float_bits(s)), hash_mix(path.shape_hash(), offset), w, h};
        auto it = paths.find(key);
        if (it == paths.end()) {
            AlphaMask mask = rasterize_path(path, s, {x0, y0}, w, h);
            AtlasTile t;
            if (!path_atlas.insert(w, h, mask.pixels, t)) {
                // Paths change from frame to frame; when their atlas fills up, start it afresh.
                flush_if_texture(path_atlas);
                path_atlas.clear();
                paths.clear();
                // If even an empty atlas refuses the mask, the path is skipped and nothing is
                // cached.
                if (!path_atlas.insert(w, h, mask.pixels, t)) return;
            }
            it = paths.emplace(std::move(key), t).first;
        }
        begin(Kind::Monochrome, {x0, y0, x1, y1}, ps.mask, path_atlas.texture(it->second->page), float(kAtlasSize),
              float(kAtlasSize));
        push_sprite(x0, y0, float(w), float(h), *it->second, ps.color, {}, ps.mask);
    }

    // A path bigger than an atlas page is drawn from a texture of its visible
    // part, made for this frame only.
    GLuint large_texture = 0;
    void draw_large_path(const Path& path, const PathSprite& ps, float x0, float y0, uint32_t w, uint32_t h) {
        // Here the origin is the clipped corner and the size is the visible part, so the mask
        // holds only what can show and is useless to a later frame with another clip.
        AlphaMask mask = rasterize_path(path, s, {x0, y0}, w, h);
        flush();
        // Made on the first large path and then kept; only its contents are replaced.
        if (!large_texture) gl::GenTextures(1, &large_texture);
        gl::BindTexture(GL_TEXTURE_2D, large_texture);
        // Rows are packed one byte per pixel. With GL's default alignment of 4, a row of 1030
        // pixels would be read as 1032 bytes and the image would slant.
        gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gl::TexImage2D(GL_TEXTURE_2D, 0, GL_R8, GLsizei(w), GLsizei(h), 0, GL_RED, GL_UNSIGNED_BYTE,
                       mask.pixels.data());
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        begin(Kind::Monochrome, {x0, y0, x0 + float(w), y0 + float(h)}, ps.mask, large_texture, float(w), float(h));
        push_sprite(x0, y0, float(w), float(h), AtlasTile{0, 0, 0, w, h}, ps.color, {}, ps.mask);
        // The texture is rewritten by the next large path: draw now.
        flush();
    }

    // Batches already collected may sample the atlas about to be rewritten: draw them first.
    void flush_if_texture(const Atlas& atlas) {
        // Compares every pending batch with every page of the atlas. One match is enough, because
        // flush draws and empties all batches at once.
        for (size_t b = 0; b < used; ++b)
            for (size_t i = 0; i < atlas.page_count(); ++i)
                if (batches[b].texture == atlas.texture(uint32_t(i))) {
                    flush();
                    return;
                }
    }

    // --- a frame ---
    struct OpenFrame {
        // A view of the scene's own entries, so the scene must outlive the frame and stay
        // unchanged during it.
        std::span<const Scene::Entry> entries;
        size_t first;  // the first entry left to draw once the background is taken
    };
    // Starts a frame of `scene`, counted in `counted` from zero.
    OpenFrame open_frame(Scene& scene, uint32_t width, uint32_t height, Rgba& clear, FrameStats& counted) {
        counted = {};
        stats = &counted;
        // Must come before take_background, which snaps with this frame's scale and compares
        // against its viewport.
        begin_frame(scene, width, height);
        auto entries = scene.entries();
        return {entries, take_background(entries, clear)};
    }

    void begin_frame(const Scene& scene, uint32_t width, uint32_t height) {
        frame += 1;
        s = scene.scale_factor();
        // Never below 1, even for a window with no area, while GL itself gets the true size.
        viewport_w = float(std::max(1u, width));
        viewport_h = float(std::max(1u, height));
        gl::Viewport(0, 0, GLsizei(width), GLsizei(height));
        gl::Disable(GL_DEPTH_TEST);
        // A scissor left on from elsewhere would also restrict clearing; paint turns it on again
        // for a band.
        gl::Disable(GL_SCISSOR_TEST);
        gl::Disable(GL_CULL_FACE);
        gl::Enable(GL_BLEND);
        // Blending for premultiplied colour: the source is added as it is and the target is
        // weighted by 1 - alpha. Fragments must therefore arrive already multiplied by their
        // alpha.
        gl::BlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    }

    // A window's background is usually an opaque rectangle over everything:
    // clearing to its colour saves shading every pixel once more. The index
    // of the first entry left to draw.
    size_t take_background(std::span<const Scene::Entry> entries, Rgba& clear) const {
        if (entries.empty()) return 0;
        // Only the very first entry qualifies, because nothing can lie beneath it.
        const auto* q = std::get_if<Quad>(&entries[0].primitive);
        if (!q) return 0;
        auto e = snap(q->bounds);
        auto mask = snap(q->mask.bounds);
        // Every condition is needed for a plain clear to look the same: opaque, square corners, no
        // visible border, and both the quad and its mask reaching all four edges of the viewport.
        if (q->background.a >= 1 && q->corner_radii.is_zero() &&
            (q->border_widths.is_zero() || q->border_color.is_transparent()) && e.x <= 0 && e.y <= 0 &&
            e.x + e.w >= viewport_w && e.y + e.h >= viewport_h && mask.x <= 0 && mask.y <= 0 &&
            mask.x + mask.w >= viewport_w && mask.y + mask.h >= viewport_h) {
            // Replaces the caller's clear colour, which paint then uses and draw_changes also
            // passes to the frame memory.
            clear = q->background;
            return 1;
        }
        return 0;
    }

    // Clears and draws the entries from `first` on: everywhere, or only in
    // `band` (top-left origin), and then only the entries whose extent meets it.
    void paint(std::span<const Scene::Entry> entries, size_t first, Rgba clear, std::span<const PixelBox> extents,
               std::optional<PixelBox> band) {
        if (band) {
            gl::Enable(GL_SCISSOR_TEST);
            // Bands count from the top, GL from the bottom: in a viewport 600 high, rows 100 to
            // 150 become a scissor at 450 with height 50. The scissor limits the clear below as
            // well.
            gl::Scissor(GLint(band->x0), GLint(int64_t(viewport_h) - band->y1), GLsizei(band->x1 - band->x0),
                        GLsizei(band->y1 - band->y0));
        }
        // Premultiplied by hand, to match the blending, since a clear does not blend.
        gl::ClearColor(clear.r * clear.a, clear.g * clear.a, clear.b * clear.a, clear.a);
        gl::Clear(GL_COLOR_BUFFER_BIT);
        for (size_t i = first; i < entries.size(); ++i) {
            // extents runs parallel to entries, including a background that was skipped, so the
            // same index serves both. An empty list means that nothing is filtered.
            if (band && !extents.empty() && !extents[i].overlaps(*band)) continue;
            std::visit([&](const auto& p) { draw(p); }, entries[i].primitive);
        }
        // Batches must go out while this band's scissor is still set; left pending, they would be
        // drawn under the next one.
        flush();
        if (band) gl::Disable(GL_SCISSOR_TEST);
    }

    Result<void> end_frame() {
        gl::BindVertexArray(0);
        gl::UseProgram(0);
        // Runs after the last flush, so no pending batch can still name a texture that is deleted
        // here.
        evict_images();
        // Lost memory or a lost context fails the frame. Other errors are only logged and the
        // frame counts as drawn.
        GLenum err = gl::GetError();
        if (err == GL_OUT_OF_MEMORY) return fail("gpu: out of memory while drawing");
        if (err == GL_CONTEXT_LOST) return fail("gpu: the context was lost");
        if (err != GL_NO_ERROR) log::debug(kTarget, "gpu: frame ended with GL error 0x{:x}", err);
        return {};
    }

    // --- what each primitive touches, for drawing only what changed ---
    // The pixels whose centres lie in an instance's geometry, within its mask
    // and the viewport: every fragment its draw makes.
    PixelBox reach(float x0, float y0, float x1, float y1, const ContentMask& mask) const {
        // Takes the pixels common to the geometry, the mask and the viewport.
        Edges4 m = snap(mask.bounds);
        const PixelBox viewport{0, 0, int64_t(viewport_w), int64_t(viewport_h)};
        return intersect(intersect(pixels_around(x0, y0, x1, y1), pixels_around(m.x, m.y, m.x + m.w, m.y + m.h)),
                         viewport);
    }
    // Each extent repeats the geometry and early exits of the draw for the same type. If the two
    // drift apart, a partial redraw leaves stale pixels behind. An empty box stands for a
    // primitive that draws nothing.
    PixelBox extent(const Quad& q) const {
        Edges4 e = snap(q.bounds);
        if (e.w <= 0 || e.h <= 0) return {};
        return reach(e.x, e.y, e.x + e.w, e.y + e.h, q.mask);
    }
    PixelBox extent(const Shadow& sh) const {
        float margin = sh.blur_radius * s * 1.5f + 1;
        return reach(sh.bounds.left() * s - margin, sh.bounds.top() * s - margin, sh.bounds.right() * s + margin,
                     sh.bounds.bottom() * s + margin, sh.mask);
    }
    PixelBox extent(const Underline& u) const {
        float t = std::max(1.0f, std::round(u.thickness * s));
        float x0 = std::round(u.origin.x * s), x1 = std::round((u.origin.x + u.width) * s);
        float y = std::round(u.origin.y * s);
        if (x1 <= x0) return {};
        return reach(x0, y - t * 1.5f, x1, y + t * 2.5f, u.mask);
    }
    // Not const, because placing a glyph may rasterize it and add it to an atlas. A glyph new in
    // this frame is thus already looked up before painting starts.
    PixelBox extent(const GlyphSprite& g) {
        auto [e, px, py] = place(g);
        if (!e.drawn) return {};
        return reach(px, py, px + float(e.tile.width), py + float(e.tile.height), g.mask);
    }
    PixelBox extent(const SvgSprite& sv) const {
        Edges4 e = snap(sv.bounds);
        if (e.w <= 0 || e.h <= 0) return {};
        const std::optional<Transform> device = svg_transform(sv, e);
        if (!device) return {};
        Bounds r = device->map_bounds({{e.x, e.y}, {e.w, e.h}});
        // The same one-pixel widening as in the draw.
        return reach(r.left() - 1, r.top() - 1, r.right() + 1, r.bottom() + 1, sv.mask);
    }
    PixelBox extent(const ImageSprite& im) const {
        Edges4 e = snap(im.bounds);
        if (e.w <= 0 || e.h <= 0 || !im.image) return {};
        return reach(e.x, e.y, e.x + e.w, e.y + e.h, im.mask);
    }
    PixelBox extent(const PathSprite& ps) const {
        if (!ps.path) return {};
        Bounds b = ps.path->bounds();
        // The whole rounded box; reach trims it to the mask and viewport, as the draw does for its
        // own visibility test.
        return reach(std::floor(b.left() * s), std::floor(b.top() * s), std::ceil(b.right() * s),
                     std::ceil(b.bottom() * s), ps.mask);
    }

    void evict_images() {
        images.evict(frame, [](GLuint t) { gl::DeleteTextures(1, &t); });
    }
};

Renderer::Renderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here, where Impl is a complete type, as the unique_ptr needs in order to delete it.
Renderer::~Renderer() = default;

// Needs a current GL context, whose functions `lookup` finds by name. On failure nothing is left
// behind: dropping the half-built Impl destroys the pipelines made so far.
Result<std::unique_ptr<Renderer>> Renderer::create(std::shared_ptr<TextSystem> text_system,
                                                   std::shared_ptr<const AssetSource> assets,
                                                   void* (*lookup)(const char* name)) {
    // The function pointers come first, because everything after this calls through them.
    if (auto loaded = gl::load(lookup); !loaded) return std::unexpected(loaded.error());
    if (const int version = gl::version(); version < 33)
        return fail("gpu: OpenGL 3.3 is needed, the context offers {}", version);
    auto impl = std::make_unique<Impl>();
    impl->text = std::move(text_system);
    impl->assets = std::move(assets);
    namespace sh = shaders;
    Result<void> r = impl->quad.init(sh::kQuadVertex, sh::kQuadFragment, kQuadVec4s);
    // Each step runs only if the one before succeeded, so the error returned is the first one.
    if (r) r = impl->shadow.init(sh::kShadowVertex, sh::kShadowFragment, kShadowVec4s);
    if (r) r = impl->underline.init(sh::kUnderlineVertex, sh::kUnderlineFragment, kUnderlineVec4s);
    // Both sprite pipelines share a vertex shader and so the same instance layout; they differ in
    // how fragments are coloured.
    if (r) r = impl->mono.init(sh::kSpriteVertex, sh::kMonochromeFragment, kSpriteVec4s);
    if (r) r = impl->poly.init(sh::kSpriteVertex, sh::kPolychromeFragment, kSpriteVec4s);
    if (!r) return std::unexpected(r.error());
    return std::unique_ptr<Renderer>(new Renderer(std::move(impl)));
}

void Renderer::set_asset_source(std::shared_ptr<const AssetSource> assets) {
    impl_->assets = std::move(assets);
    // Cached icons were drawn from the previous source, so they have to be looked up again.
    impl_->icons.clear();
}

// Repaints everything: no band means no scissor, and empty extents mean no entry is filtered out.
Result<void> Renderer::draw(Scene& scene, uint32_t width, uint32_t height, Rgba clear) {
    Impl& m = *impl_;
    const auto [entries, first] = m.open_frame(scene, width, height, clear, stats_);
    m.paint(entries, first, clear, {}, std::nullopt);
    return m.end_frame();
}

// Repaints only the bands that the frame memory reports as changed and returns them as pixel
// rectangles. With no changed band nothing is cleared or drawn, and the list is empty.
Result<std::vector<PixelRect>> Renderer::draw_changes(Scene& scene, uint32_t width, uint32_t height, Rgba clear,
                                                      FrameMemory& memory) {
    Impl& m = *impl_;
    const auto [entries, first] = m.open_frame(scene, width, height, clear, stats_);
    std::vector<PixelBox> extents;
    // Fills `extents` as well as returning the bands. The extents rely on the scale and viewport
    // of this frame, so it has to be open by now.
    const std::vector<PixelBox> bands = memory.changes(
        entries, [&](const Primitive& p) { return std::visit([&](const auto& q) { return m.extent(q); }, p); }, extents,
        FrameTarget{nullptr, width, height, 0, scene.scale_factor(), clear});
    std::vector<PixelRect> drawn;
    // A primitive that crosses two bands is drawn in both, cut by each band's scissor, and counts
    // twice in the statistics.
    for (const PixelBox& b : bands) {
        m.paint(entries, first, clear, extents, b);
        drawn.push_back(b.rect());
    }
    if (auto r = m.end_frame(); !r) {
        // After a failed frame the target may not hold what the memory recorded, so the next
        // comparison must not build on it.
        memory.forget();
        return std::unexpected(r.error());
    }
    return drawn;
}

}  // namespace ui::gpu
