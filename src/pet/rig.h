#pragma once
// The companion's drawing: 50 flat-coloured vector parts, each an SVG document
// of its own, painted in a fixed order with a transform, a colour and an
// opacity taken from the frame's pose. The documents are made once per window;
// a frame computes 50 transforms and colours and hands each part to a surface
// that keeps its rendering under the part's id.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "src/pet/look.h"
#include "ui/base/color.h"
#include "ui/base/error.h"
#include "ui/base/geometry.h"
#include "ui/gpu/scene.h"
#include "ui/gpu/transform.h"

namespace nuvoterminal::pet::rig {

inline constexpr const char* kTarget = "nuvoterminal::pet::rig";

// The strip of rig units the window shows, from x 110 across and from y 6 down,
// and the width in points it is drawn at.
inline constexpr float kStripX = 110;
inline constexpr float kStripY = 6;
inline constexpr float kStripWidth = 292;
inline constexpr float kDrawnWidth = 112;
inline constexpr float kScale = kDrawnWidth / kStripWidth;

enum class PartKind : uint8_t { Body, Head, Lid, Eye, Arc, Lines, Brows, Blush, Mouth, Lock, Ahoge, Hand, Effect };

struct ViewBox {
    float x, y, width, height;
};

struct Part {
    std::string_view name;
    PartKind kind;
    uint8_t sub;   // the Mouth or EffectKind a part shows; 0 otherwise
    uint8_t side;  // 0 left, 1 right
    ViewBox view_box;
    ui::Point pivot;
    uint32_t colour;  // 0xRRGGBB
    float opacity;
    std::string_view body;  // SVG markup in rig units
};

inline constexpr size_t kParts = 50;

// The static table in painting order.
const std::array<Part, kParts>& parts();

// Where a frame's parts go: the window's scale and an SVG painter. Transforms
// are in device pixels; bounds in points.
class Surface {
public:
    virtual ~Surface() = default;
    virtual float scale_factor() const = 0;
    virtual ui::Result<void> paint_svg(const std::string& id, const std::shared_ptr<const std::string>& document,
                                       ui::Bounds bounds, const ui::Transform& transform, ui::Rgba colour) = 0;
};

// Paints into a frame's scene, which keeps each rendered document under its id.
class SceneSurface final : public Surface {
public:
    explicit SceneSurface(ui::Scene& scene) : scene_(scene) {}
    float scale_factor() const override;
    ui::Result<void> paint_svg(const std::string& id, const std::shared_ptr<const std::string>& document,
                               ui::Bounds bounds, const ui::Transform& transform, ui::Rgba colour) override;

private:
    ui::Scene& scene_;
};

class Rig {
public:
    struct Entry {
        std::string id;  // "nuvo/{name}.svg"
        const Part* part;
        std::shared_ptr<const std::string> svg;
    };

    Rig();

    const std::vector<Entry>& entries() const { return entries_; }

    // Paints one frame; rig point (110, 6) lands on `origin` (points). A part
    // that fails to paint is logged and skipped.
    void paint(const look::Pose& pose, Surface& surface, ui::Point origin) const;

private:
    std::vector<Entry> entries_;
};

// A part's SVG document: one svg element with its namespace, view box, width and height.
std::string document(const Part& part);

}  // namespace nuvoterminal::pet::rig
