#pragma once
// What keeps the companion's window standing on the main window. On X11 the
// desktop's companion-window service does it, and hears the main window move
// by itself; elsewhere her window is moved through the platform's window
// interface and the companion asks where the main window is twice a second.
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "ui/base/error.h"
#include "ui/base/geometry.h"
#include "ui/desktop/companion_window.h"

namespace ui {
class App;
class Window;
class WindowPlatform;
}  // namespace ui

namespace nuvoterminal::pet {

using Edge = ui::desktop::CompanionEdge;
// "top" or "bottom", as log lines write it.
std::string_view name(Edge edge);

class Keeper {
public:
    virtual ~Keeper() = default;
    // Stands her `left` points in on the main window's edge; the edge she stands on.
    virtual ui::Result<Edge> place(float left) = 0;
    // The length of the edge `left` runs along, points.
    virtual ui::Result<float> width() const = 0;
    // The pointer's x on the screen, points; none where it cannot be had.
    virtual std::optional<float> pointer_x() const = 0;
    // Where `x` points in from her window's left edge lies on the screen, points.
    virtual std::optional<float> screen_x(float x) const = 0;
    // Whether the left button is held now; none where it cannot be had.
    virtual std::optional<bool> left_button_held() const { return std::nullopt; }
    // True when it hears the main window's moves itself; otherwise the
    // companion places her again every 500 ms.
    virtual bool follows_by_itself() const = 0;
    // How the opening line names the way she is kept.
    virtual std::string_view how() const = 0;
};

// Through the platform's window interface: her window is moved to the spot
// the main window's bounds and its display's work area give.
std::unique_ptr<Keeper> frame_keeper(std::weak_ptr<ui::Window> main, std::weak_ptr<ui::Window> her,
                                     ui::WindowPlatform* platform);

// Through the X11 companion-window service; `changed` runs on the UI thread
// whenever the main window moved, changed size, or was mapped or unmapped, or
// the work area changed. Fails when either window is no X11 window or the
// service cannot take them.
ui::Result<std::unique_ptr<Keeper>> x11_keeper(ui::Window& main, ui::Window& her, ui::App& cx,
                                               std::function<void(ui::App&)> changed);

}  // namespace nuvoterminal::pet
