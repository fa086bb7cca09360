/*
 * Lays out and paints two childless elements, a tinted vector asset and a bitmap fitted to its
 * box. Layout comes first and settles the box; paint then gets its bounds and adds one primitive
 * to the window's scene. The bitmap's pixel size is used in both steps, as the fallback box size
 * and as the input to fit_image.
 */
#include "ui/element/svg.h"

#include <algorithm>

#include "ui/element/window.h"

namespace ui {

LayoutId Svg::request_layout(Window& window, App&) { return window.request_layout(style_.layout, {}); }

void Svg::paint(Bounds bounds, Window& window, App&) {
    if (path_.empty() || !style_.visible) return;
    TextStyle ts = window.text_style();
    // Applied over the inherited style, so a colour set on the element wins.
    style_.text.apply_to(ts);
    Rgba color = ts.color.to_rgba().multiply_alpha(style_.opacity);
    window.scene().paint_svg(bounds, path_, color, rotation_, scale_);
}

Bounds fit_image(ObjectFit fit, Bounds box, Size image) {
    // Guards the divisions below: an image with no area takes the whole box.
    if (image.width <= 0 || image.height <= 0) return box;
    const float sx = box.size.width / image.width;
    const float sy = box.size.height / image.height;
    float s = 1;
    switch (fit) {
        case ObjectFit::Fill: return box;
        case ObjectFit::Contain: s = std::min(sx, sy); break;
        case ObjectFit::Cover: s = std::max(sx, sy); break;
        case ObjectFit::ScaleDown: s = std::min(1.0f, std::min(sx, sy)); break;
        case ObjectFit::None: s = 1; break;
    }
    Size sz{image.width * s, image.height * s};
    // Half the leftover space goes on each side, and a negative leftover overhangs evenly. A 100
    // by 100 image in a 200 by 100 box has scales 2 and 1: Contain gives 100 by 100 at x + 50,
    // Cover 200 by 200 at y - 50.
    return {{box.origin.x + (box.size.width - sz.width) / 2, box.origin.y + (box.size.height - sz.height) / 2}, sz};
}

LayoutId Img::request_layout(Window& window, App&) {
    LayoutStyle ls = style_.layout;
    // Without a size of its own the box takes the bitmap's.
    if (image_ && ls.width.is_auto()) ls.width = px(static_cast<float>(image_->width()));
    if (image_ && ls.height.is_auto()) ls.height = px(static_cast<float>(image_->height()));
    return window.request_layout(ls, {});
}

void Img::paint(Bounds bounds, Window& window, App&) {
    if (!image_ || !style_.visible) return;
    Bounds at = fit_image(fit_, bounds, {static_cast<float>(image_->width()), static_cast<float>(image_->height())});
    const float rem = window.rem_size();
    // A length that is neither rem nor pixels gives a square corner.
    auto r = [&](Length l) {
        return l.kind == Length::Kind::Rem ? l.value * rem : l.kind == Length::Kind::Px ? l.value : 0.0f;
    };
    Corners radii{r(style_.corner_radii.top_left), r(style_.corner_radii.top_right),
                  r(style_.corner_radii.bottom_right), r(style_.corner_radii.bottom_left)};
    // Cover overflows its box: the box clips it.
    window.with_content_mask(bounds,
                             [&] { window.scene().paint_image(at, image_, radii, style_.opacity, grayscale_); });
}

}  // namespace ui
