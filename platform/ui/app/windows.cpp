#include "ui/app/windows.h"

#include "ui/element/window.h"

namespace ui {

Result<std::shared_ptr<Window>> open_window(App& app, WindowPlatform& platform, const WindowOptions& options,
                                            const std::function<void(Window&)>& build) {
    auto pw = platform.open_window(options);
    if (!pw) return fail(pw.error().context("window: cannot open \"" + options.title + "\""));
    auto w = std::make_shared<Window>(app, WindowConfig{.size = (*pw)->content_size(),
                                                        .scale_factor = (*pw)->scale_factor(),
                                                        .text_system = platform.text_system()});
    w->set_id(app.add_window(w));
    if (build) build(*w);
    w->attach(std::move(*pw));
    return w;
}

std::shared_ptr<Window> open_window(App& app, WindowConfig options, const std::function<void(Window&)>& build) {
    auto w = std::make_shared<Window>(app, std::move(options));
    w->set_id(app.add_window(w));
    if (build) build(*w);
    return w;
}

namespace detail {

void set_root_view(Window& window, const AnyEntity& view, std::function<AnyElement(Window&, App&)> render) {
    App& app = window.app();
    app.set_window_root(window.id(), view);
    // Owned by the render function the window keeps, so it ends with that root.
    // Its notify asks for a frame, in which the cached views that read it
    // (a cached root too) render again.
    auto observer = std::make_shared<Subscription>(
        app.observe_any(view, [w = &window, id = view.id().value](App&) { w->refresh_view(id); }));
    // What the frame reads beyond the root (a field the render reads, the rows
    // a list makes) draws it again too.
    Window* w = &window;
    window.set_root([render = std::move(render), observer](Window& win, App& a) { return render(win, a); },
                    [w](const std::function<void()>& body) { reading(*w, w->app(), body); });
}

}  // namespace detail

}  // namespace ui
