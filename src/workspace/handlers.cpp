/*
 * Layout and prepaint go straight to the child, while paint wraps it in a dispatch node. The key
 * context and handlers are set before the child is painted, and the node is closed after it, so
 * the child's own nodes nest inside.
 */
#include "src/workspace/handlers.h"

#include "ui/element/window.h"
#include "ui/element/window_keys.h"

namespace nuvoterminal::workspace {

ui::LayoutId ActionRoot::request_layout(ui::Window& window, ui::App& app) { return child_.request_layout(window, app); }

void ActionRoot::prepaint(ui::Bounds bounds, ui::Window& window, ui::App& app) {
    (void)bounds;
    child_.prepaint(window, app);
}

void ActionRoot::paint(ui::Bounds bounds, ui::Window& window, ui::App& app) {
    (void)bounds;
    window.keys().begin_node();
    window.keys().set_context(context_);
    for (const Entry& e : handlers_) {
        ui::Window* w = &window;
        ui::App* a = &app;
        // The handler is copied, so the listener does not point into this element.
        window.keys().on_action(ui::ActionListener{
            e.type, ui::DispatchPhase::Bubble,
            [f = e.f, w, a](const ui::Action& act, ui::DispatchControl& control) { f(act, control, *w, *a); }});
    }
    child_.paint(window, app);
    window.keys().end_node();
}

}  // namespace nuvoterminal::workspace
