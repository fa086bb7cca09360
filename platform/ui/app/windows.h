#pragma once
// Windows of an App: opening them registered with it, an entity as a window's
// root view, and entities kept as element state.

#include <functional>
#include <memory>
#include <utility>

#include "ui/app/app.h"
#include "ui/base/platform_window.h"
#include "ui/element/window.h"

namespace ui {

// Opens a window registered with the App; `build(Window&)` sets its root.
std::shared_ptr<Window> open_window(App& app, WindowConfig config, const std::function<void(Window&)>& build);
// Opens a platform window and an element window over it, registered with the App.
Result<std::shared_ptr<Window>> open_window(App& app, WindowPlatform& platform, const WindowOptions& options,
                                            const std::function<void(Window&)>& build);

// The root view: an entity whose `render(Window&, Context<V>&)` returns the
// tree. The window draws again whenever the entity notifies.
template <class V>
void set_root_view(Window& window, const Entity<V>& view) {
    App& app = window.app();
    app.set_window_root(window.id(), view.any());
    // Owned by the render function the window keeps, so it ends with that root.
    auto observer = std::make_shared<Subscription>(app.observe(view, [w = &window](Entity<V>, App&) { w->refresh(); }));
    window.set_root([view, observer](Window& w, App& a) -> AnyElement {
        return view.update(a, [&](V& v, Context<V>& cx) -> AnyElement { return AnyElement(v.render(w, cx)); });
    });
}

// An entity kept as element state under `id` (scoped by the ids around the
// call), made by `init(Context<T>&)` the first time.
template <class T, class F>
Entity<T> use_keyed_state(Window& window, const ElementId& id, App& app, F&& init) {
    return window.element_state<Entity<T>>(window.global_id(id),
                                           [&] { return app.new_entity<T>(std::forward<F>(init)); });
}

}  // namespace ui
