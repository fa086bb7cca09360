#pragma once
// A kit element made of other elements: it builds its tree when the frame lays
// it out (when the theme, the window and the keyed state are at hand) and hands
// the three phases to what it built.

#include "ui/element/element.h"

namespace nuvo_component::primitives {

class Composite : public ui::Element {
public:
    ui::LayoutId request_layout(ui::Window& window, ui::App& app) final {
        inner_ = build(window, app);
        return inner_.request_layout(window, app);
    }
    void prepaint(ui::Bounds, ui::Window& window, ui::App& app) final { inner_.prepaint(window, app); }
    void paint(ui::Bounds, ui::Window& window, ui::App& app) final { inner_.paint(window, app); }

protected:
    // Runs once per frame; may move the element's own parts out.
    virtual ui::AnyElement build(ui::Window& window, ui::App& app) = 0;

private:
    ui::AnyElement inner_;
};

}  // namespace nuvo_component::primitives
