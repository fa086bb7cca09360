#pragma once
// Views as children: an entity with `render(Window&, Context<V>&)` rendered in
// place. The window re-renders when a view it showed in the last frame notifies.

#include "ui/app/app.h"
#include "ui/element/element.h"

namespace ui {

namespace detail {
// The window draws again when `view`, rendered in this frame, notifies.
void observe_view(Window& window, const AnyEntity& view);
}  // namespace detail

template <class V>
class ViewElement : public Element {
public:
    explicit ViewElement(Entity<V> entity) : entity_(std::move(entity)) {}

    // Each view scopes the ids inside it by its entity.
    std::optional<ElementId> element_id() const override { return ElementId(static_cast<int64_t>(entity_.id().value)); }
    LayoutId request_layout(Window& window, App& app) override {
        detail::observe_view(window, entity_.any());
        inner_ = entity_.update(app, [&](V& v, Context<V>& cx) { return AnyElement(v.render(window, cx)); });
        return inner_.request_layout(window, app);
    }
    void prepaint(Bounds, Window& window, App& app) override { inner_.prepaint(window, app); }
    void paint(Bounds, Window& window, App& app) override { inner_.paint(window, app); }

private:
    Entity<V> entity_;
    AnyElement inner_;
};

template <class V>
ViewElement<V> view(Entity<V> entity) {
    return ViewElement<V>(std::move(entity));
}

}  // namespace ui
