/*
 * Gives a window title-bar behaviour built from ordinary elements: boxes that move it when
 * dragged, three sets of window buttons, and a hook on the system's close request. Buttons and
 * drag regions meet in the default-prevented flag of a press: the one that takes the press sets
 * it, and an enclosing region that finds it set does not arm. Button clicks go through run, to the
 * platform window or the owner's close callback; route_close brings the system's close requests to
 * that same kind of callback.
 */
#include "components/shell/chrome.h"

#include "components/primitives/icon.h"
#include "components/theme/theme.h"
#include "ui/app/windows.h"
#include "ui/base/log.h"
#include "ui/base/platform_window.h"
#include "ui/element/window.h"
#include "ui/element/window_hover.h"

namespace nuvo_component::shell::chrome {

namespace {

constexpr std::string_view kTarget = "nuvo_component::shell::chrome";

// Kept in the window's element state under a region's key; true from a left press the region took
// until the first move inside it or the release.
struct DragArmed {
    bool armed = false;
};

using primitives::icon::Icon;
using primitives::icon::IconName;

// Marks the press as handled so that a drag_region around the button does not arm and move the
// window. The click handler holds its own copy of the shared callback pointer, since it runs after
// this call has returned.
ui::Div control_button(Control c, const CloseFn& on_close) {
    ui::Div b = ui::div();
    b.on_mouse_down(ui::MouseButton::Left, [](const ui::MouseDownEvent&, ui::Window& w, ui::App&) {
         w.prevent_default();
     }).on_click([c, on_close](const ui::ClickEvent&, ui::Window& w, ui::App& a) { run(c, on_close, w, a); });
    return b;
}

}  // namespace

// The names also go into the buttons' element ids, so changing one changes an id. The last return
// serves values outside the enumerators.
std::string_view debug_name(Control c) {
    switch (c) {
        case Control::Minimize: return "Minimize";
        case Control::Maximize: return "Maximize";
        case Control::Close: return "Close";
    }
    return "Close";
}

ui::Div drag_region(const ui::ElementId& id, ui::Window& window, ui::App& app) {
    (void)app;
    ui::GlobalElementId key = window.global_id(ui::ElementId(id, "armed"));
    // Looks the flag up by key at each use, so that the handlers of successive renders share one
    // flag.
    auto armed = [key](ui::Window& w) -> bool& {
        return w.element_state<DragArmed>(key, [] { return DragArmed{}; }).armed;
    };
    armed(window);  // keep the flag alive while the region renders
    ui::Div d = ui::div();
    d.id(id)
        .on_mouse_down(ui::MouseButton::Left,
                       [armed](const ui::MouseDownEvent&, ui::Window& w, ui::App&) {
                           if (w.default_prevented()) return;
                           armed(w) = true;
                           // An enclosing region sees the press as taken, so one
                           // press starts one move.
                           w.prevent_default();
                       })
        .on_mouse_move([armed](const ui::MouseMoveEvent&, ui::Bounds b, ui::Window& w, ui::App&) {
            bool& a = armed(w);
            if (!a) return;
            // A move outside the box leaves the flag set, so the window move can still start when
            // the pointer comes back with the button held.
            if (!b.contains(w.hover().pointer())) return;
            // Cleared before the platform call, so further moves of the same press do not ask
            // again.
            a = false;
            if (auto* pw = w.platform_window()) pw->start_window_move();
        })
        .on_mouse_up(ui::MouseButton::Left,
                     [armed](const ui::MouseUpEvent&, ui::Window& w, ui::App&) { armed(w) = false; })
        .on_mouse_up_out(ui::MouseButton::Left,
                         [armed](const ui::MouseUpEvent&, ui::Window& w, ui::App&) { armed(w) = false; })
        .on_click([](const ui::ClickEvent& e, ui::Window& w, ui::App&) {
            // The click stops at the innermost region, so nested regions run it once.
            if (e.keyboard || e.click_count() != 2) return;
            // A triple click counts 1, 2, 3 and gets here once, at 2.
            if (auto* pw = w.platform_window()) pw->title_bar_double_click();
        });
    return d;
}

void run(Control control, const CloseFn& on_close, ui::Window& window, ui::App& app) {
    ui::log::info(kTarget, "window controls: {}", debug_name(control));
    ui::PlatformWindow* pw = window.platform_window();
    switch (control) {
        case Control::Minimize:
            if (pw) pw->minimize();
            return;
        case Control::Maximize:
            if (pw) pw->zoom();
            return;
        case Control::Close:
            // The pointer may be null, or point to an empty function, as ColumnShell::on_close
            // wraps whatever it is given. Either way the platform's close request takes over.
            if (on_close && *on_close) {
                (*on_close)(window, app);
            } else if (pw) {
                pw->request_close();
            }
            return;
    }
}

// Meant to be called at each build: the callback is stored afresh every time, while the hook is
// installed once and reads the latest one. Passing null later leaves the hook in place, and the
// system's close then goes through.
void route_close(const ui::ElementId& shell_id, CloseFn on_close, ui::Window& window, ui::App& app) {
    ui::Entity<CloseRoute> route = ui::use_keyed_state<CloseRoute>(
        window, ui::ElementId(shell_id, "close-route"), app, [](ui::Context<CloseRoute>&) { return CloseRoute{}; });
    // Read before the update below sets hooked. A null callback leaves it false, so a later call
    // with a callback still installs the hook.
    bool needs_hook = on_close && !route.read(app).hooked;
    route.update(app, [&](CloseRoute& r, ui::Context<CloseRoute>&) {
        r.on_close = on_close;
        r.hooked = r.hooked || needs_hook;
    });
    if (!needs_hook) return;
    // The weak handle keeps the window's hook from holding the route alive; once the route is
    // gone, closing is allowed.
    ui::WeakEntity<CloseRoute> weak = route.downgrade();
    window.on_should_close([weak](ui::Window& w, ui::App& a) {
        auto r = weak.upgrade();
        if (!r) return true;
        // A copy of the pointer, so the function stays alive if the callback replaces the route's
        // own while it runs.
        CloseFn f = r->read(a).on_close;
        if (!f || !*f) return true;
        ui::log::info(kTarget, "title bar: system close routed to on_close");
        (*f)(w, a);
        // False refuses the system's close; from here the owner decides whether the window closes.
        return false;
    });
}

namespace {

void traffic_lights(ui::Div& box, const ui::ElementId& id, const CloseFn& on_close, const theme::Theme& t,
                    ui::Window& window) {
    const auto& p = t.palette;
    // The lights share one hover group named after the id, so pointing anywhere in the box brings
    // out all three glyphs, which are transparent until then.
    std::string group = fmt::format("traffic-{}", id);
    box.flex_row().items_center().gap(ui::rems(0.5f)).group(group);
    bool active = window.is_active();
    struct Light {
        Control c;
        ui::Hsla fill;
        const char* glyph;
    };
    const Light lights[] = {
        {Control::Close, p.danger, "×"}, {Control::Minimize, p.warning, "−"}, {Control::Maximize, p.success, "+"}};
    ui::Hsla glyph_hover = p.shadow.with_alpha(p.shadow.a * 0.6f);
    for (const Light& l : lights) {
        ui::Div b = control_button(l.c, on_close);
        b.id(std::string(debug_name(l.c)))
            .size(ui::rems(0.75f))
            .rounded(ui::px(9999))
            .flex()
            .items_center()
            .justify_center()
            .bg(active ? l.fill : p.border_strong)
            .border(1)
            .border_color(p.shadow.with_alpha(p.shadow.a * 0.12f))
            .child(ui::div()
                       .text_size(ui::rems(11 * t.text_scale / 16))
                       .line_height(ui::rems(0.75f))
                       .font_weight(ui::FontWeight{700})
                       .text_color(ui::Hsla{0, 0, 0, 0})
                       .group_hover(group, [glyph_hover](ui::StyleRefinement& s) { s.text_color(glyph_hover); })
                       .child(l.glyph));
        box.child(std::move(b));
    }
}

void caption_buttons(ui::Div& box, const CloseFn& on_close, const theme::Theme& t, ui::Window& window) {
    const auto& p = t.palette;
    ui::PlatformWindow* pw = window.platform_window();
    box.flex_row().flex_none();
    bool maximized = pw && pw->is_maximized();
    // At a 16 px rem this is 38 - 1 = 37 px, one less than the 2.375 rem header that ColumnShell
    // lays out.
    float h = window.rem_size() * 2.375f - 1;
    struct Caption {
        Control c;
        IconName icon;
    };
    const Caption caps[] = {{Control::Minimize, IconName::Minus},
                            {Control::Maximize, maximized ? IconName::Copy : IconName::Square},
                            {Control::Close, IconName::X}};
    for (const Caption& cap : caps) {
        bool close = cap.c == Control::Close;
        std::string name = fmt::format("caption-{}", debug_name(cap.c));
        ui::Hsla hover_fill = close ? p.danger : p.hover;
        ui::Div b = control_button(cap.c, on_close);
        b.id(name)
            .group(name)
            .w(ui::rems(2.875f))
            .h(ui::px(h))
            .flex()
            .items_center()
            .justify_center()
            .hover([hover_fill](ui::StyleRefinement& s) { s.bg(hover_fill); })
            .child(Icon(cap.icon).color(p.text_muted).group_hover(name, close ? p.on_accent : p.text));
        box.child(std::move(b));
    }
}

void round_buttons(ui::Div& box, const CloseFn& on_close, const theme::Theme& t, ui::Window& window) {
    const auto& p = t.palette;
    ui::PlatformWindow* pw = window.platform_window();
    ui::WindowControlsOffered offered = pw ? pw->window_controls() : ui::WindowControlsOffered{};
    box.flex_row().items_center().gap(ui::px(8));
    constexpr float kSides[] = {1.25f, 1.5f, 1.75f};
    // Steps 0, 1 and 2 give 1.25, 1.5 and 1.75 rem; a larger step stays at the last entry, which
    // keeps the index in range.
    float side = kSides[std::min<size_t>(t.size_step, 2)];
    struct Round {
        Control c;
        IconName icon;
        bool shown;
    };
    // Minimize and maximize follow what the platform window offers; close is shown regardless.
    const Round rounds[] = {{Control::Minimize, IconName::Minus, offered.minimize},
                            {Control::Maximize, IconName::Square, offered.maximize},
                            {Control::Close, IconName::X, true}};
    ui::Hsla active = p.active;
    for (const Round& r : rounds) {
        if (!r.shown) continue;
        ui::Div b = control_button(r.c, on_close);
        b.id(std::string(debug_name(r.c)))
            .size(ui::rems(side))
            .rounded(ui::px(9999))
            .flex()
            .items_center()
            .justify_center()
            .bg(p.hover)
            .hover([active](ui::StyleRefinement& s) { s.bg(active); })
            .child(Icon(r.icon).color(p.text));
        box.child(std::move(b));
    }
}

}  // namespace

// An explicit look wins over the platform. The result is never Theme, so callers have three looks
// to handle.
ControlsLook resolve(ControlsLook look, theme::Platform platform) {
    if (look != ControlsLook::Theme) return look;
    switch (platform) {
        case theme::Platform::MacOs: return ControlsLook::TrafficLights;
        case theme::Platform::Windows: return ControlsLook::Caption;
        case theme::Platform::Other: return ControlsLook::Round;
    }
    return ControlsLook::Round;
}

// Builds the box anew and returns its layout id, so this element adds no layout node of its own.
// prepaint and paint forward to inner_ and need this to have run first.
ui::LayoutId WindowControls::request_layout(ui::Window& window, ui::App& app) {
    const auto& t = theme::ActiveTheme::theme(app);
    ui::Div box = ui::div();
    box.id(id_);
    switch (resolve(platform_, t.platform)) {
        case ControlsLook::TrafficLights: traffic_lights(box, id_, on_close_, t, window); break;
        case ControlsLook::Caption: caption_buttons(box, on_close_, t, window); break;
        case ControlsLook::Round:
        case ControlsLook::Theme: round_buttons(box, on_close_, t, window); break;
    }
    inner_ = ui::AnyElement(std::move(box));
    return inner_.request_layout(window, app);
}

void WindowControls::prepaint(ui::Bounds, ui::Window& window, ui::App& app) { inner_.prepaint(window, app); }
void WindowControls::paint(ui::Bounds, ui::Window& window, ui::App& app) { inner_.paint(window, app); }

}  // namespace nuvo_component::shell::chrome
