#pragma once
// Where keyboard focus goes inside a window: scopes that move focus between tab
// stops (optionally trapping it, or acting as the window's focus root), keyed
// tab-stop handles, the overlay takeover that moves focus into an overlay and
// hands it back when the overlay closes (or vanishes), and the focus ring.
//
// The tab order itself is the framework's (FocusOrder::focus_next and focus_prev); this
// module decides when those run and how far they may go.

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "ui/app/entity.h"
#include "ui/base/subscription.h"
#include "ui/element/div.h"
#include "ui/element/focus.h"
#include "ui/keys/action.h"

namespace nuvo_component::primitives::focus {

struct FocusNext : ui::ActionBase<FocusNext> {
    static constexpr std::string_view kName = "nuvo::FocusNext";
};
struct FocusPrev : ui::ActionBase<FocusPrev> {
    static constexpr std::string_view kName = "nuvo::FocusPrev";
};

inline constexpr std::string_view kContext = "NuvoFocus";

// Binds tab and f6 to FocusNext, shift-tab and shift-f6 to FocusPrev in "NuvoFocus".
void bind_keys(ui::App& app);

// The window's focus root: takes focus back when the focused element leaves the tree.
struct Root {
    ui::FocusHandle handle;
    ui::Subscription subscription;
};

// The keyed state of one overlay that took focus. `gone` turns true once a
// frame is drawn without the overlay: its owner stopped drawing it without
// calling its close.
struct Takeover {
    std::optional<ui::FocusHandle> prev;
    ui::FocusHandle handle;
    ui::Subscription subscription;
    std::shared_ptr<bool> gone = std::make_shared<bool>(false);
    bool taken = false;
    bool closed = false;
};

// One open takeover; `Holders` keeps them oldest first across all windows.
struct Holder {
    ui::WeakEntity<Takeover> takeover;
    const ui::Window* window = nullptr;  // identity only
    ui::FocusHandle handle;
    std::optional<ui::FocusHandle> prev;
};
struct Holders {
    std::vector<Holder> list;
};

// A container that moves focus on FocusNext/FocusPrev inside it.
class FocusScope : public ui::Element, public ui::Styled<FocusScope> {
public:
    explicit FocusScope(const ui::FocusHandle& handle) : handle_(handle) {}
    FocusScope& trap(bool on = true) {
        trap_ = on;
        return *this;
    }
    FocusScope& root(bool on = true) {
        root_ = on;
        return *this;
    }
    FocusScope& child(ui::AnyElement e) {
        children_.push_back(std::move(e));
        return *this;
    }
    FocusScope& children(std::vector<ui::AnyElement> es) {
        for (auto& e : es) children_.push_back(std::move(e));
        return *this;
    }
    ui::Style& style() { return div_.style(); }
    ui::Div& container() { return div_; }

    ui::LayoutId request_layout(ui::Window& window, ui::App& app) override;
    void prepaint(ui::Bounds bounds, ui::Window& window, ui::App& app) override;
    void paint(ui::Bounds bounds, ui::Window& window, ui::App& app) override;

private:
    ui::FocusHandle handle_;
    bool trap_ = false;
    bool root_ = false;
    ui::Div div_;
    std::vector<ui::AnyElement> children_;
    ui::AnyElement inner_;
};

// Moves focus one stop forward or backward; a trap keeps it among its own stops.
void step(const ui::FocusHandle& scope, bool trap, bool forward, ui::Window& window);

// A focus handle kept under `id` while the element renders, a tab stop when `enabled`.
ui::FocusHandle tab_stop(const ui::ElementId& id, bool enabled, ui::Window& window, ui::App& app);

// Moves focus into an overlay on its first frame and remembers what had it.
ui::Entity<Takeover> take_focus(const ui::ElementId& id, ui::Window& window, ui::App& app);
// Hands focus back to what had it before the overlay took it.
void give_back(const ui::Entity<Takeover>& takeover, ui::Window& window, ui::App& app);
// The handle to give focus to after overlays of `window` vanished unclosed.
std::optional<ui::FocusHandle> dropped_overlay(const ui::Window& window, ui::App& app);

// The accent border a focused control shows (the width is the caller's).
struct FocusRing {
    static ui::Div focus_ring(ui::Div container, const ui::App& app);
};

}  // namespace nuvo_component::primitives::focus
