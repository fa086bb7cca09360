#include "ui/gpu/frame_damage.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <string>
#include <utility>
#include <variant>

#include "common/overloaded.h"

namespace ui::gpu {

namespace {

// A quick digest of a primitive, for finding its equal in the last frame;
// equality is checked on every match.
struct Digest {
    uint64_t h = 0xcbf29ce484222325ull;
    void add(uint64_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); }
    void add(float v) { add(uint64_t(std::bit_cast<uint32_t>(v))); }
    void add(const Point& p) { add(p.x), add(p.y); }
    void add(const Bounds& b) { add(b.origin), add(b.size.width), add(b.size.height); }
    void add(const Rgba& c) { add(c.r), add(c.g), add(c.b), add(c.a); }
};

uint64_t digest(const Primitive& primitive) {
    Digest d;
    d.add(uint64_t(primitive.index()));
    std::visit(common::Overloaded{
                   [&](const Quad& q) { d.add(q.bounds), d.add(q.background); },
                   [&](const Shadow& sh) { d.add(sh.bounds), d.add(sh.color); },
                   [&](const Underline& u) { d.add(u.origin), d.add(u.width), d.add(u.color); },
                   [&](const GlyphSprite& g) {
                       d.add(g.origin), d.add(uint64_t(g.glyph_id.value)), d.add(uint64_t(g.font_id.value));
                       d.add(g.color);
                   },
                   [&](const SvgSprite& sv) { d.add(sv.bounds), d.add(uint64_t(std::hash<std::string>{}(sv.path))); },
                   [&](const ImageSprite& im) { d.add(im.bounds), d.add(uint64_t(im.image ? im.image->id() : 0)); },
                   [&](const PathSprite& ps) { d.add(uint64_t(reinterpret_cast<uintptr_t>(ps.path.get()))); },
               },
               primitive);
    return d.h;
}

// Past this share of the target one pass over everything is as cheap as the
// bands. More bands than this are joined, nearest first: each band costs a
// pass over the frame's extents and, for OpenGL, a round of draw calls.
constexpr double kWholeShare = 0.6;
constexpr size_t kMaxBands = 8;
// How far past the expected place a primitive of the last frame is looked
// for in order before a lookup by digest.
constexpr size_t kNear = 4;
// How far a run of primitives replaced one for one (a status mark's dots all
// changing colour) is looked past for the last frame's order, and how many
// such looks a frame may take before it falls back to the lookup by digest,
// which sorts the whole last frame.
constexpr size_t kRun = 64;
constexpr size_t kRunLooks = 4096;

PixelBox join(const PixelBox& a, const PixelBox& b) {
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

double area(const PixelBox& b) { return double(b.x1 - b.x0) * double(b.y1 - b.y0); }

}  // namespace

struct FrameMemory::Held {
    std::vector<Primitive> primitives;
    std::vector<PixelBox> extents;
    FrameTarget target;
};

FrameMemory::FrameMemory() = default;
FrameMemory::~FrameMemory() = default;
FrameMemory::FrameMemory(FrameMemory&&) noexcept = default;
FrameMemory& FrameMemory::operator=(FrameMemory&&) noexcept = default;
void FrameMemory::forget() { held_.reset(); }

std::vector<PixelBox> FrameMemory::changes(std::span<const Scene::Entry> entries, const Extent& extent,
                                           std::vector<PixelBox>& extents, const FrameTarget& target) {
    const PixelBox whole{0, 0, int64_t(target.width), int64_t(target.height)};
    extents.assign(entries.size(), PixelBox{});
    // Whether entry j's extent is known yet.
    std::vector<bool> known(entries.size(), false);
    auto extent_of = [&](size_t j) -> const PixelBox& {
        if (!known[j]) extents[j] = intersect(extent(entries[j].primitive), whole), known[j] = true;
        return extents[j];
    };
    std::vector<PixelBox> changed;
    Held* last = held_.get();
    if (!last || !(last->target == target)) {
        changed.push_back(whole);
    } else {
        // An equal primitive of the last frame drawn into the same target
        // touches the same pixels.
        auto carry = [&](size_t j, size_t i) {
            extents[j] = last->extents[i];
            known[j] = true;
        };
        // Each primitive of this frame is matched to an equal one of the last
        // frame after the one matched before it. Frames mostly repeat the
        // last in order, so the one right after is tried first; the others
        // are looked up by digest, sorted once a frame needs it.
        const std::vector<Primitive>& was = last->primitives;
        std::vector<std::pair<uint64_t, uint32_t>> before;
        std::vector<bool> kept(was.size(), false);
        int64_t after = -1;   // the last matched index in the last frame
        int64_t last_j = -1;  // and the one of this frame matched to it
        size_t run_looks = 0;
        for (size_t j = 0; j < entries.size(); ++j) {
            const size_t next = size_t(after + 1);
            if (next < was.size() && was[next] == entries[j].primitive) {
                kept[next] = true;
                carry(j, next);
                after = int64_t(next);
                last_j = int64_t(j);
                continue;
            }
            // Past a run replaced one for one, at the same distance from the
            // run's start in both frames.
            const size_t run_start = size_t(last_j + 1);
            if (const size_t aligned = next + (j - run_start);
                j > run_start && aligned < was.size() && was[aligned] == entries[j].primitive) {
                kept[aligned] = true;
                carry(j, aligned);
                after = int64_t(aligned);
                last_j = int64_t(j);
                continue;
            }
            // A few primitives removed since the last frame (a deleted
            // letter): the ones after them are found a little further on.
            // This finds what the lookup below would: the first equal one
            // after the last match.
            bool matched = false;
            for (size_t i = next + 1; i < std::min(was.size(), next + 1 + kNear); ++i) {
                if (was[i] == entries[j].primitive) {
                    kept[i] = true;
                    carry(j, i);
                    after = int64_t(i);
                    last_j = int64_t(j);
                    matched = true;
                    break;
                }
            }
            if (matched) continue;
            // A few primitives added or replaced (a typed letter, the caret
            // and the letter under it moved): one of the next few picks the
            // last frame's order up again nearby, so this one is new, and no
            // lookup is needed.
            for (size_t k = j + 1; k < std::min(entries.size(), j + 1 + kNear) && !matched; ++k) {
                for (size_t i = next; i < std::min(was.size(), next + 1 + kNear); ++i) {
                    if (was[i] == entries[k].primitive) {
                        matched = true;
                        break;
                    }
                }
            }
            // A longer run replaced one for one: past its end the order picks
            // up again at the same distance from the run's start in both frames.
            for (size_t k = j - run_start + 1; k <= j - run_start + kRun && !matched && run_looks < kRunLooks;
                 ++k, ++run_looks) {
                if (run_start + k >= entries.size() || next + k >= was.size()) break;
                matched = was[next + k] == entries[run_start + k].primitive;
            }
            if (matched) {
                if (!extent_of(j).empty()) changed.push_back(extents[j]);
                continue;
            }
            if (before.empty() && !was.empty()) {
                before.resize(was.size());
                for (size_t i = 0; i < was.size(); ++i) before[i] = {digest(was[i]), uint32_t(i)};
                std::sort(before.begin(), before.end());
            }
            const uint64_t h = digest(entries[j].primitive);
            auto it = after < 0 ? std::lower_bound(before.begin(), before.end(), std::pair{h, uint32_t(0)})
                                : std::upper_bound(before.begin(), before.end(), std::pair{h, uint32_t(after)});
            for (; it != before.end() && it->first == h; ++it) {
                if (was[it->second] == entries[j].primitive) {
                    kept[it->second] = true;
                    carry(j, it->second);
                    after = it->second;
                    last_j = int64_t(j);
                    matched = true;
                    break;
                }
            }
            if (!matched && !extent_of(j).empty()) changed.push_back(extents[j]);
        }
        for (size_t i = 0; i < kept.size(); ++i)
            if (!kept[i] && !last->extents[i].empty()) changed.push_back(last->extents[i]);
    }

    // The changes as bands of rows, each as wide as what changed in it.
    std::sort(changed.begin(), changed.end(), [](const PixelBox& a, const PixelBox& b) { return a.y0 < b.y0; });
    std::vector<PixelBox> bands;
    for (const PixelBox& r : changed) {
        if (!bands.empty() && r.y0 <= bands.back().y1)
            bands.back() = join(bands.back(), r);
        else
            bands.push_back(r);
    }
    // Too many bands: join the pair that adds the least area, until few are left.
    while (bands.size() > kMaxBands) {
        size_t best = 0;
        double least = 0;
        for (size_t i = 0; i + 1 < bands.size(); ++i) {
            const double added = area(join(bands[i], bands[i + 1])) - area(bands[i]) - area(bands[i + 1]);
            if (i == 0 || added < least) best = i, least = added;
        }
        bands[best] = join(bands[best], bands[best + 1]);
        bands.erase(bands.begin() + std::ptrdiff_t(best) + 1);
    }
    double total = 0;
    for (const PixelBox& b : bands) total += area(b);
    if (total > kWholeShare * area(whole)) bands = {whole};

    for (size_t j = 0; j < entries.size(); ++j) extent_of(j);
    if (!held_) held_ = std::make_unique<Held>();
    // Assigned in place: a primitive over one of the same kind keeps the
    // storage its strings had.
    std::vector<Primitive>& held = held_->primitives;
    if (held.size() > entries.size()) held.resize(entries.size());
    for (size_t j = 0; j < held.size(); ++j) held[j] = entries[j].primitive;
    for (size_t j = held.size(); j < entries.size(); ++j) held.push_back(entries[j].primitive);
    held_->extents = extents;
    held_->target = target;
    return bands;
}

}  // namespace ui::gpu
