#pragma once
// Wraps a kit window's content. Where the platform draws the frame it is a plain
// full-size box; where the window draws its own, it keeps a 10 px band around
// the content for resize cursors and presses (none on tiled sides) and draws the
// content as a rounded, bordered, shadowed card.

#include <optional>
#include <string_view>
#include <vector>

#include "ui/base/platform_window.h"
#include "ui/element/div.h"

namespace nuvo_component::shell::frame {

// The edge a pointer at `p` is on in a window of `size` with a band of
// `thickness`; tiled sides have no band.
std::optional<ui::ResizeEdge> edge_at(ui::Point p, ui::Size size, float thickness, ui::Tiling tiling = {});
std::string_view edge_name(ui::ResizeEdge edge);
ui::CursorStyle edge_cursor(ui::ResizeEdge edge);

class ResizeBorder : public ui::Element {
public:
    ResizeBorder& child(ui::AnyElement e) {
        children_.push_back(std::move(e));
        return *this;
    }
    ResizeBorder& transparent(bool t = true) {
        transparent_ = t;
        return *this;
    }

    ui::LayoutId request_layout(ui::Window& window, ui::App& app) override;
    void prepaint(ui::Bounds bounds, ui::Window& window, ui::App& app) override;
    void paint(ui::Bounds bounds, ui::Window& window, ui::App& app) override;

private:
    std::vector<ui::AnyElement> children_;
    bool transparent_ = false;
    ui::AnyElement inner_;
};

}  // namespace nuvo_component::shell::frame
