#include "components/layout/scroll.h"

#include "ui/base/log.h"
#include "ui/element/element_state.h"
#include "ui/element/window_basics.h"

namespace nuvo_component::layout::scroll {

bool bring_into_view(ui::ScrollHandle& handle, ui::Bounds element, bool horizontal) {
    return handle.bring_into_view(element, horizontal);
}

namespace {
struct WasFocused {
    bool focused = false;
};
}  // namespace

ui::Canvas reveal_when_focused(const ui::ElementId& id, ui::ScrollHandle handle, ui::FocusHandle focus, bool horizontal,
                               ui::Window& window, ui::App& app) {
    (void)app;
    ui::GlobalElementId key = ui::global_id(window, id);
    return ui::canvas(
               [key, handle, focus, horizontal](ui::Bounds b, ui::Window& w, ui::App&) mutable -> std::any {
                   bool& was = ui::element_state<WasFocused>(w, key, [] { return WasFocused{}; }).focused;
                   bool now = focus.is_focused(w);
                   if (now && !was) {
                       was = true;
                       if (bring_into_view(handle, b, horizontal)) {
                           ui::log::info("nuvo_component::layout::scroll", "scroll: a focused stop came into view");
                           ui::request_animation_frame(w);
                       }
                   } else if (!now && was) {
                       was = false;
                   }
                   return {};
               },
               [](ui::Bounds, std::any&, ui::Window&, ui::App&) {})
        .absolute()
        .top(ui::px(0))
        .left(ui::px(0))
        .size_full();
}

}  // namespace nuvo_component::layout::scroll
