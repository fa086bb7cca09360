#pragma once
// What a system title bar gives a kit window: regions that move the window when
// dragged (and run the title-bar double-click), the kit's own minimize,
// maximize and close buttons in three looks, and the owner's take-over of the
// system's close request.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "components/theme/platform.h"
#include "ui/element/div.h"

namespace nuvo_component::shell::chrome {

enum class Control : uint8_t { Minimize = 0, Maximize = 1, Close = 2 };
std::string_view debug_name(Control c);

// How the kit draws its own window buttons: macOS traffic lights, Windows
// caption buttons, round buttons, or the look of the theme's platform.
enum class ControlsLook : uint8_t { TrafficLights = 0, Caption = 1, Round = 2, Theme = 3 };
// The look a platform's windows have: traffic lights on macOS, caption buttons
// on Windows, round buttons elsewhere. Theme resolves through `platform`.
ControlsLook resolve(ControlsLook look, theme::Platform platform);

using CloseFn = std::shared_ptr<const std::function<void(ui::Window&, ui::App&)>>;

// A box that arms on a left press (unless something inside prevented the
// default), moves the window on the first move while armed, and runs the
// title-bar double-click on a click count of exactly 2. Nested regions act once:
// the innermost one that arms claims the press.
ui::Div drag_region(const ui::ElementId& id, ui::Window& window, ui::App& app);

// Performs one control (logged as "window controls: {}").
void run(Control control, const CloseFn& on_close, ui::Window& window, ui::App& app);

// The keyed route of the window's close request to the owner's callback.
struct CloseRoute {
    CloseFn on_close;
    bool hooked = false;
};
void route_close(const ui::ElementId& shell_id, CloseFn on_close, ui::Window& window, ui::App& app);

class WindowControls : public ui::Element {
public:
    explicit WindowControls(ui::ElementId id) : id_(std::move(id)) {}
    WindowControls& on_close(CloseFn f) {
        on_close_ = std::move(f);
        return *this;
    }
    WindowControls& platform(ControlsLook look) {
        platform_ = look;
        return *this;
    }

    ui::LayoutId request_layout(ui::Window& window, ui::App& app) override;
    void prepaint(ui::Bounds bounds, ui::Window& window, ui::App& app) override;
    void paint(ui::Bounds bounds, ui::Window& window, ui::App& app) override;

private:
    ui::ElementId id_;
    CloseFn on_close_;
    ControlsLook platform_ = ControlsLook::Theme;
    ui::AnyElement inner_;
};

}  // namespace nuvo_component::shell::chrome
