#pragma once
// The workspace's root: one dispatch node with the key context "Workspace" and
// the workspace's action handlers around the window body. Unlike a div's
// handlers these may decline an action, so that a key bound to it goes on to
// the focused element's own key handling (SelectSession past the last place).
#include <functional>
#include <string_view>
#include <typeindex>
#include <vector>

#include "ui/element/element.h"
#include "ui/keys/dispatch.h"
#include "ui/keys/key_context.h"

namespace nuvoterminal::workspace {

class ActionRoot : public ui::Element {
public:
    // Handlers run in the bubble phase and handle the action unless they call
    // `control.propagate()`.
    template <class A>
    using Handler = std::function<void(const A&, ui::DispatchControl& control, ui::Window&, ui::App&)>;

    ActionRoot(std::string_view context, ui::AnyElement child)
        : context_(ui::KeyContext::parse_builtin(context)), child_(std::move(child)) {}

    template <class A>
    ActionRoot& on_action(Handler<A> f) {
        handlers_.push_back(
            {typeid(A), [f = std::move(f)](const ui::Action& a, ui::DispatchControl& control, ui::Window& w,
                                           ui::App& app) { f(static_cast<const A&>(a), control, w, app); }});
        return *this;
    }

    ui::LayoutId request_layout(ui::Window& window, ui::App& app) override;
    void prepaint(ui::Bounds bounds, ui::Window& window, ui::App& app) override;
    void paint(ui::Bounds bounds, ui::Window& window, ui::App& app) override;

private:
    struct Entry {
        std::type_index type;
        std::function<void(const ui::Action&, ui::DispatchControl&, ui::Window&, ui::App&)> f;
    };
    ui::KeyContext context_;
    ui::AnyElement child_;
    std::vector<Entry> handlers_;
};

}  // namespace nuvoterminal::workspace
