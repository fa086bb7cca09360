#include "ui/app/windows.h"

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

}  // namespace ui
