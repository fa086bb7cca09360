/*
 * Connects views to a window's redraws. Entities that a view shows or reads are registered with
 * the window under their id, and a notify from one ends in refresh_view() with that id. A cached
 * view leaves its layout, prepaint and paint to the window, which gets reading() as the wrapper
 * for the work whose reads must be noted.
 */
#include "ui/app/view.h"

#include <algorithm>
#include <vector>

#include "ui/element/window.h"

namespace ui::detail {

void observe_view(Window& window, const AnyEntity& view) {
    Window* w = &window;
    const uint64_t id = view.id().value;
    window.observe_view(
        id, [view, w, id](App& app) { return app.observe_any(view, [w, id](App&) { w->refresh_view(id); }); });
}

void reading(Window& window, App& app, const std::function<void()>& body) {
    // The reads of a reading inside this one (a cached view inside another, or
    // inside a window's root) are that one's alone.
    std::vector<EntityId> reads;
    std::vector<EntityId>* outer = app.set_read_log(&reads);
    struct Restore {
        App& app;
        std::vector<EntityId>* outer;
        ~Restore() { app.set_read_log(outer); }
    };
    {
        // Logging ends with this scope, before `reads` is sorted, and the destructor puts the
        // outer log back even if `body` throws.
        Restore restore{app, outer};
        body();
    }
    // One observer per entity is enough: reads of 7, 3, 7 become 3, 7.
    std::sort(reads.begin(), reads.end());
    reads.erase(std::unique(reads.begin(), reads.end()), reads.end());
    Window* w = &window;
    for (EntityId id : reads) {
        window.observe_view(id.value,
                            [w, id](App& a) { return a.observe_id(id, [w, id](App&) { w->refresh_view(id.value); }); });
    }
}

LayoutId request_cached_layout(Window& window, const LayoutStyle& style) { return window.request_layout(style, {}); }

void prepaint_cached(Window& window, App& app, const AnyEntity& view, Bounds bounds,
                     const std::function<AnyElement(App&)>& render) {
    window.prepaint_cached_view(
        view.id().value, app.global_changes(), bounds, render,
        [&](const std::function<void()>& body) { reading(window, app, body); }, app);
}

void paint_cached(Window& window, App& app) { window.paint_cached_view(app); }

}  // namespace ui::detail
