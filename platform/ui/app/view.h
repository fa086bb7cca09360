#pragma once
// Views as children: an entity with `render(Window&, Context<V>&)` rendered in
// place. The window re-renders when a view it showed in the last frame notifies.
//
// A cached view (`view(entity).cached(style)`) is one layout node of `style` in
// its parent, so its size must not depend on what it renders; inside it, the
// element tree and its layout are kept from frame to frame and only painted
// again until the view, or an entity it read while rendering, notifies (the
// rules are in element/window.h).

#include <functional>
#include <optional>
#include <utility>

#include "ui/app/app.h"
#include "ui/element/element.h"
#include "ui/element/layout/style.h"

namespace ui {

namespace detail {
// The window draws again when `view`, rendered in this frame, notifies.
void observe_view(Window& window, const AnyEntity& view);
// Runs `body` (a cached view's render and layout, or its prepaint; a window's
// frame) noting the entities it reads: the window draws again, and lays the
// cached view out again, when one of them notifies.
void reading(Window& window, App& app, const std::function<void()>& body);
// A cached view's phases: its one node in the parent's layout, then its own
// tree kept from earlier frames or made again by `render`.
LayoutId request_cached_layout(Window& window, const LayoutStyle& style);
void prepaint_cached(Window& window, App& app, const AnyEntity& view, Bounds bounds,
                     const std::function<AnyElement(App&)>& render);
void paint_cached(Window& window, App& app);
}  // namespace detail

template <class V>
class ViewElement : public Element {
public:
    explicit ViewElement(Entity<V> entity) : entity_(std::move(entity)) {}

    // Keeps the view's layout and elements between frames; `style` is its
    // node in the parent's layout (a size that does not follow the content).
    ViewElement& cached(LayoutStyle style) {
        cache_style_ = std::move(style);
        return *this;
    }

    // Each view scopes the ids inside it by its entity.
    std::optional<ElementId> element_id() const override { return ElementId(static_cast<int64_t>(entity_.id().value)); }
    LayoutId request_layout(Window& window, App& app) override {
        // A cached view observes what its render reads, itself too, when it
        // renders: observed here, it would count as read by the cached view
        // around it, which would then be laid out again for each of its frames.
        if (cache_style_) return detail::request_cached_layout(window, *cache_style_);
        detail::observe_view(window, entity_.any());
        inner_ = entity_.update(app, [&](V& v, Context<V>& cx) { return AnyElement(v.render(window, cx)); });
        return inner_.request_layout(window, app);
    }
    void prepaint(Bounds bounds, Window& window, App& app) override {
        if (!cache_style_) {
            inner_.prepaint(window, app);
            return;
        }
        detail::prepaint_cached(window, app, entity_.any(), bounds, [&](App& a) {
            return entity_.update(a, [&](V& v, Context<V>& cx) { return AnyElement(v.render(window, cx)); });
        });
    }
    void paint(Bounds, Window& window, App& app) override {
        if (cache_style_) {
            detail::paint_cached(window, app);
        } else {
            inner_.paint(window, app);
        }
    }

private:
    Entity<V> entity_;
    std::optional<LayoutStyle> cache_style_;
    AnyElement inner_;
};

template <class V>
ViewElement<V> view(Entity<V> entity) {
    return ViewElement<V>(std::move(entity));
}

}  // namespace ui
