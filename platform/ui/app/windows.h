#pragma once
// Windows of an App: opening them registered with it, an entity as a window's
// root view, and entities kept as element state.

#include <functional>
#include <memory>
#include <utility>

#include "ui/app/app.h"
#include "ui/app/view.h"
#include "ui/base/platform_window.h"
#include "ui/element/element.h"
#include "ui/element/element_state.h"

namespace ui {

class Window;
struct WindowConfig;

// Opens a window registered with the App; `build(Window&)` sets its root.
std::shared_ptr<Window> open_window(App& app, WindowConfig config, const std::function<void(Window&)>& build);
// Opens a platform window and an element window over it, registered with the App.
Result<std::shared_ptr<Window>> open_window(App& app, WindowPlatform& platform, const WindowOptions& options,
                                            const std::function<void(Window&)>& build);

namespace detail {
// Makes `view` the window's root, drawn by `render` each frame.
void set_root_view(Window& window, const AnyEntity& view, std::function<AnyElement(Window&, App&)> render);
}  // namespace detail

// The root view: an entity whose `render(Window&, Context<V>&)` returns the
// tree. The window draws again whenever the entity, or an entity read while
// the frame was built (a text field the render shows), notifies.
template <class V>
void set_root_view(Window& window, const Entity<V>& view) {
    detail::set_root_view(window, view.any(), [view](Window& w, App& a) -> AnyElement {
        return view.update(a, [&](V& v, Context<V>& cx) -> AnyElement { return AnyElement(v.render(w, cx)); });
    });
}

// The root view kept as a cached view (app/view.h): the window renders it and
// lays it out again only when what its render read changed (the entity, an
// entity it read, a global) or when the window was asked for a frame by
// anything else (element/window.h); a frame for a cached view inside it
// renders and lays out only that one. Its render must read what it shows
// through entities, globals and the window.
template <class V>
void set_cached_root_view(Window& window, const Entity<V>& view) {
    detail::set_root_view(window, view.any(), [view](Window&, App&) -> AnyElement {
        LayoutStyle whole;
        whole.width = full();
        whole.height = full();
        return AnyElement(ui::view(view).cached(std::move(whole)));
    });
}

// An entity kept as element state under `id` (scoped by the ids around the
// call), made by `init(Context<T>&)` the first time.
template <class T, class F>
Entity<T> use_keyed_state(Window& window, const ElementId& id, App& app, F&& init) {
    return element_state<Entity<T>>(window, id, [&] { return app.new_entity<T>(std::forward<F>(init)); });
}

}  // namespace ui
