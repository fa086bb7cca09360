#include "ui/app/view.h"

#include "ui/element/window.h"

namespace ui::detail {

void observe_view(Window& window, const AnyEntity& view) {
    Window* w = &window;
    window.observe_view(view.id().value,
                        [view, w](App& app) { return app.observe_any(view, [w](App&) { w->refresh(); }); });
}

}  // namespace ui::detail
