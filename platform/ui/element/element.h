#pragma once
// Elements: what a view's render returns each frame. A frame runs three phases
// over the tree: request_layout (each element adds its layout node, children
// first), prepaint (with its laid-out bounds: hitboxes, scroll offsets, state
// that painting needs) and paint (into the window's scene, registering the
// listeners that input is dispatched to until the next frame). The tree is built
// anew every frame; anything that must survive lives in state keyed by element id.

#include <concepts>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "ui/base/geometry.h"
#include "ui/element/element_id.h"
#include "ui/element/layout/tree.h"

namespace ui {

class App;
class Window;

class Element {
public:
    virtual ~Element() = default;
    // An element with an id scopes its children's ids and keeps state between frames.
    virtual std::optional<ElementId> element_id() const { return std::nullopt; }
    virtual LayoutId request_layout(Window& window, App& app) = 0;
    virtual void prepaint(Bounds bounds, Window& window, App& app) { (void)bounds, (void)window, (void)app; }
    virtual void paint(Bounds bounds, Window& window, App& app) { (void)bounds, (void)window, (void)app; }
};

// Anything `child(...)` accepts: elements, texts and views (see into_element).
class AnyElement {
public:
    AnyElement() = default;
    explicit AnyElement(std::unique_ptr<Element> e) : element_(std::move(e)) {}
    // Builders chain on temporaries and hand back references, so the conversion
    // takes the element over (moves from it) whether it is named or not.
    template <class E>
    requires std::derived_from<std::remove_cvref_t<E>, Element> &&
        (!std::is_const_v<std::remove_reference_t<E>>)AnyElement(E&& e)  // NOLINT: elements convert implicitly
        : element_(std::make_unique<std::remove_cvref_t<E>>(std::move(e))) {}

    explicit operator bool() const { return bool(element_); }
    Element* get() const { return element_.get(); }

    // The phases, run inside the element's id scope.
    LayoutId request_layout(Window& window, App& app);
    void prepaint(Window& window, App& app);
    void paint(Window& window, App& app);
    // Lays the element out alone (a root, a deferred or anchored element) in
    // `available` space, then prepaints it at `origin`.
    void layout_as_root(AvailableSize available, Point origin, Window& window, App& app);
    // The same after request_layout already ran (anchored children).
    void compute_as_root(AvailableSize available, Point origin, Window& window, App& app);
    LayoutId layout_id() const { return layout_id_; }
    Bounds bounds() const { return bounds_; }

private:
    std::unique_ptr<Element> element_;
    LayoutId layout_id_;
    Bounds bounds_;
};

// A view is an entity that renders: `AnyElement render(Window&, Context<V>&)`.
// Its element is given by `view(entity)` (view.h).

}  // namespace ui
