#pragma once
// Animations keyed by element id: an element built with `with_animation` gets
// a progress from 0 to 1 over the duration (eased), measured on the window's clock
// from the first frame the id rendered with this animation; repeating ones start
// over each period. While one runs the window asks for the next frame.

#include <chrono>
#include <cmath>
#include <functional>

#include "ui/element/element.h"

namespace ui {

namespace easing {
inline float linear(float t) { return t; }
inline float quadratic(float t) { return t * t; }
inline float ease_in_out(float t) { return t < 0.5f ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2.0f) / 2; }
inline float ease_out_cubic(float t) { return 1 - std::pow(1 - t, 3.0f); }
inline float ease_out_quint(float t) { return 1 - std::pow(1 - t, 5.0f); }
}  // namespace easing

struct Animation {
    std::chrono::milliseconds duration{200};
    bool repeat = false;
    std::function<float(float)> easing = easing::linear;

    Animation& repeating() {
        repeat = true;
        return *this;
    }
    Animation& with_easing(std::function<float(float)> f) {
        easing = std::move(f);
        return *this;
    }
};

// The eased progress of animation `id` this frame (0..1); asks for another frame
// while it is not done. Kept in element state: an id that stops rendering starts
// again from 0 when it comes back.
float animation_progress(Window& window, App& app, const ElementId& id, const Animation& animation);

// Wraps an element: `apply(element, progress)` styles it for the current frame.
template <class E>
class AnimationElement : public Element {
public:
    AnimationElement(E element, ElementId id, Animation animation, std::function<void(E&, float)> apply)
        : element_(std::move(element)),
          id_(std::move(id)),
          animation_(std::move(animation)),
          apply_(std::move(apply)) {}

    std::optional<ElementId> element_id() const override { return id_; }
    LayoutId request_layout(Window& window, App& app) override {
        // The id is pushed already: key the progress by the element itself.
        float p = animation_progress(window, app, ElementId("animation"), animation_);
        apply_(element_, p);
        inner_ = AnyElement(std::move(element_));
        return inner_.request_layout(window, app);
    }
    void prepaint(Bounds, Window& window, App& app) override { inner_.prepaint(window, app); }
    void paint(Bounds, Window& window, App& app) override { inner_.paint(window, app); }

private:
    E element_;
    ElementId id_;
    Animation animation_;
    std::function<void(E&, float)> apply_;
    AnyElement inner_;
};

template <class E>
AnimationElement<std::remove_cvref_t<E>> with_animation(E&& element, ElementId id, Animation animation,
                                                        std::function<void(std::remove_cvref_t<E>&, float)> apply) {
    return {std::move(element), std::move(id), std::move(animation), std::move(apply)};
}

}  // namespace ui
