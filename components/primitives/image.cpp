/*
 * Fills a container with one child chosen by the state of an image source: the picture, a
 * placeholder icon or a loading block. request_layout makes that choice and moves the container
 * into inner_, so it must run first; prepaint and paint only forward to inner_. While a source
 * loads, state kept by the window holds one subscription to it, whose callback refreshes the
 * window so that a later layout sees the new status.
 */
#include "components/primitives/image.h"

#include <cmath>
#include <numbers>

#include "components/primitives/icon.h"
#include "components/theme/theme.h"
#include "ui/element/animation.h"
#include "ui/element/window.h"

namespace nuvo_component::primitives::image {

namespace {

// Keeps one redraw request per element and source; the token dies with the
// element's state, so a source settling later never touches a gone window.
struct Watch {
    // Only its lifetime matters: callbacks hold it weakly and its value is not read.
    std::shared_ptr<bool> token = std::make_shared<bool>(true);
    std::optional<ui::ImageSource> watched;
};

ui::Div placeholder(icon::IconName name, const ui::CornerLengths& radii, const theme::Theme& t) {
    ui::Div d;
    d.size_full().bg(t.palette.surface_sunken).flex().items_center().justify_center();
    d.style().corner_radii = radii;
    d.child(icon::Icon(name).size(3).color(t.palette.text_subtle));
    return d;
}

}  // namespace

float pulse(float t) {
    float s = std::sin(2 * std::numbers::pi_v<float> * t);
    // At t = 0.25, s is 1 and the result is 1.0; at t = 0.75, s is -1 and the result is 0.55. Both
    // t = 0 and t = 1 give 0.775, so the loop repeats without a jump.
    return 0.55f + 0.45f * (1 + (s + s * s * s) / 2) / 2;
}

ui::LayoutId Image::request_layout(ui::Window& window, ui::App& app) {
    const auto& t = theme::ActiveTheme::theme(app);
    ui::CornerLengths radii = container_.style().corner_radii;
    container_.overflow_hidden();
    if (!source_) {
        container_.child(placeholder(icon::IconName::Image, radii, t));
    } else {
        container_.relative();
        switch (source_->status()) {
            case ui::ImageSource::Status::Ready:
                container_.child(ui::img(source_->image()).object_fit(fit_).absolute().inset(ui::px(0)).size_full());
                break;
            case ui::ImageSource::Status::Failed:
                container_.child(placeholder(icon::IconName::ImageOff, radii, t));
                break;
            case ui::ImageSource::Status::Loading: {
                Watch& watch = window.element_state<Watch>(ui::ElementId(id_, "watch"), [] { return Watch{}; });
                // Layout can run many times while the source loads; without this test each pass
                // would add another callback.
                if (watch.watched != source_) {
                    watch.watched = source_;
                    std::weak_ptr<bool> token = watch.token;
                    ui::Window* w = &window;
                    source_->on_settled([token, w] {
                        if (token.lock()) w->refresh();
                    });
                }
                ui::Div block;
                block.size_full().bg(t.palette.surface_sunken);
                block.style().corner_radii = radii;
                if (!t.reduce_motion) {
                    // Linear, since pulse shapes the curve itself: 400 ms gives p = 0.25 and full
                    // opacity.
                    ui::Animation period{std::chrono::milliseconds(1600), true, ui::easing::linear};
                    // The element's id keeps the progress of several images apart, as they share
                    // one animation key.
                    float p = window.with_element_id(
                        id_, [&] { return ui::animation_progress(window, app, "image-loading", period); });
                    block.opacity(pulse(p));
                }
                container_.child(std::move(block));
                break;
            }
        }
    }
    inner_ = ui::AnyElement(std::move(container_));
    return inner_.request_layout(window, app);
}

void Image::prepaint(ui::Bounds, ui::Window& window, ui::App& app) { inner_.prepaint(window, app); }
void Image::paint(ui::Bounds, ui::Window& window, ui::App& app) { inner_.paint(window, app); }

}  // namespace nuvo_component::primitives::image
