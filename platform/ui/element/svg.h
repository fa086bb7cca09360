#pragma once
// SVG and image elements: a styled box showing an SVG asset as a mask tinted with
// the inherited text colour (or its own), or a bitmap fitted into the box.

#include <memory>
#include <string>

#include "ui/element/element.h"
#include "ui/element/style.h"
#include "ui/gpu/scene.h"

namespace ui {

class Svg : public Element, public Styled<Svg> {
public:
    Style& style() { return style_; }
    Svg& path(std::string asset_path) {
        path_ = std::move(asset_path);
        return *this;
    }
    // Radians, clockwise on screen, about the box's centre.
    Svg& rotate(float radians) {
        rotation_ = radians;
        return *this;
    }
    Svg& scale(float s) {
        scale_ = s;
        return *this;
    }

    LayoutId request_layout(Window& window, App& app) override;
    void paint(Bounds bounds, Window& window, App& app) override;

private:
    Style style_;
    std::string path_;
    float rotation_ = 0;
    float scale_ = 1;
};

inline Svg svg() { return Svg(); }

// How a bitmap fills its box.
enum class ObjectFit : uint8_t { Fill, Contain, Cover, ScaleDown, None };

// Where the box is within its bitmap-fitted bounds: the bounds an image of
// `image` pixels takes in `box` under `fit`, centred.
Bounds fit_image(ObjectFit fit, Bounds box, Size image);

class Img : public Element, public Styled<Img> {
public:
    explicit Img(std::shared_ptr<const Image> image) : image_(std::move(image)) {}
    Style& style() { return style_; }
    Img& object_fit(ObjectFit f) {
        fit_ = f;
        return *this;
    }
    Img& grayscale(bool g = true) {
        grayscale_ = g;
        return *this;
    }

    LayoutId request_layout(Window& window, App& app) override;
    void paint(Bounds bounds, Window& window, App& app) override;

private:
    Style style_;
    std::shared_ptr<const Image> image_;
    ObjectFit fit_ = ObjectFit::Contain;
    bool grayscale_ = false;
};

inline Img img(std::shared_ptr<const Image> image) { return Img(std::move(image)); }

}  // namespace ui
