/*
 * Steers keyboard focus within a window. `FocusScope` turns the bound keys into calls of `step`,
 * which walks the tab order and can confine it to the scope. `take_focus`, called on each frame an
 * overlay is drawn, records the previous focus in a `Takeover` and in the global `Holders` list;
 * `give_back` undoes both on close. If an overlay vanishes instead, the focus-lost handlers
 * recover the earlier focus, from the takeover while it lives or through `dropped_overlay` once it
 * is dead.
 */
#include "components/primitives/focus.h"

#include <algorithm>

#include "components/theme/theme.h"
#include "ui/app/windows.h"
#include "ui/base/log.h"
#include "ui/element/window.h"
#include "ui/element/window_focus.h"
#include "ui/keys/keymap.h"

namespace nuvo_component::primitives::focus {

UI_REGISTER_ACTION(FocusNext);
UI_REGISTER_ACTION(FocusPrev);

namespace {
constexpr std::string_view kTarget = "nuvo_component::primitives::focus";

// Sets its flag when it ends. A copy is no marker: only the one kept as
// element state reports.
struct Shown {
    explicit Shown(std::shared_ptr<bool> gone) : gone(std::move(gone)) {}
    Shown(const Shown&) {}
    // Moving a `shared_ptr` leaves the source null, so a temporary passed into element state ends
    // without raising the flag.
    Shown(Shown&& other) noexcept : gone(std::move(other.gone)) {}
    Shown& operator=(const Shown&) = delete;
    Shown& operator=(Shown&&) = delete;
    ~Shown() {
        if (gone) *gone = true;
    }
    std::shared_ptr<bool> gone;
};
}  // namespace

void bind_keys(ui::App& app) {
    // `kContext` is the key context `FocusScope` puts on its container, so these keys act for
    // focus inside such a scope.
    app.bind_keys({
        ui::KeyBinding::make("tab", FocusNext{}, kContext),
        ui::KeyBinding::make("shift-tab", FocusPrev{}, kContext),
        ui::KeyBinding::make("f6", FocusNext{}, kContext),
        ui::KeyBinding::make("shift-f6", FocusPrev{}, kContext),
    });
}

void step(const ui::FocusHandle& scope, bool trap, bool forward, ui::Window& window) {
    auto advance = [&] { forward ? window.focus_order().focus_next() : window.focus_order().focus_prev(); };
    if (!trap) {
        advance();
        return;
    }
    // `start` is where focus returns if the trap has no stop. It may be empty, or a handle that is
    // not in the tab order, and then the walk would never meet it again; `first`, the first stop
    // landed on, ends the loop in those cases.
    std::optional<ui::FocusHandle> start = window.focus_order().focused();
    std::optional<ui::FocusHandle> first;
    // Each round moves one stop; the walk ends inside the trap or back where it
    // began, so it is bounded by the number of stops.
    for (;;) {
        advance();
        std::optional<ui::FocusHandle> now = window.focus_order().focused();
        // The scope's own handle does not count as a stop. With stops A and B outside and C and D
        // inside, going forward from D passes A and B and returns at C. A lone inner stop comes
        // back to itself and also returns here, before the test for a full circle.
        if (now && scope.contains_focused(window) && *now != scope) return;
        if (!now || (start && *now == *start) || (first && *now == *first)) {
            ui::log::warn(kTarget, "focus scope: trap holds no tab stop; focus stays");
            if (start) window.focus_order().focus(*start);
            return;
        }
        if (!first) first = now;
    }
}

ui::LayoutId FocusScope::request_layout(ui::Window& window, ui::App& app) {
    if (root_) {
        // The keyed state creates the root once and keeps its subscription across frames, so the
        // listener is not added again at each layout. The listener holds a weak reference because
        // the root owns the subscription, and a strong one would keep the root alive through
        // itself.
        ui::use_keyed_state<Root>(window, "focus-root", app, [&](ui::Context<Root>& cx) {
            Root r{handle_, {}};
            ui::WeakEntity<Root> weak = cx.weak_entity();
            r.subscription = window.focus_order().on_focus_lost([weak](ui::Window& w, ui::App& a) {
                auto self = weak.upgrade();
                if (!self) return;
                ui::FocusHandle handle = self->read(a).handle;
                // A vanished overlay is tried first, since the place it was opened from is a
                // better target than the root.
                if (auto back = dropped_overlay(w, a)) {
                    ui::log::info(kTarget, "focus: an overlay left unclosed; focus goes back");
                    w.focus_order().focus(*back);
                } else {
                    ui::log::info(kTarget, "focus: its element left the tree; the root takes it");
                    w.focus_order().focus(handle);
                }
            });
            return r;
        });
    }
    // The action handlers outlive this call, so they capture copies of the handle and the flag
    // rather than `this`.
    ui::FocusHandle h = handle_;
    bool trap = trap_;
    div_.key_context(kContext).track_focus(handle_);
    div_.on_action<FocusNext>([h, trap](const FocusNext&, ui::Window& w, ui::App&) { step(h, trap, true, w); });
    div_.on_action<FocusPrev>([h, trap](const FocusPrev&, ui::Window& w, ui::App&) { step(h, trap, false, w); });
    // The container and children are moved into `inner_`, which `prepaint` and `paint` then use.
    // Handlers and children must therefore be attached before the move, and layout must come
    // before the other two phases.
    div_.children(std::move(children_));
    children_.clear();
    inner_ = ui::AnyElement(std::move(div_));
    return inner_.request_layout(window, app);
}

void FocusScope::prepaint(ui::Bounds, ui::Window& window, ui::App& app) { inner_.prepaint(window, app); }
void FocusScope::paint(ui::Bounds, ui::Window& window, ui::App& app) { inner_.paint(window, app); }

ui::FocusHandle tab_stop(const ui::ElementId& id, bool enabled, ui::Window& window, ui::App& app) {
    (void)app;
    ui::FocusHandle& h = window.element_state<ui::FocusHandle>(id, [] { return ui::FocusHandle(); });
    // Applied on each call, not just at creation, so a control that is enabled or disabled between
    // frames joins or leaves the tab order.
    h.tab_stop(enabled);
    return h;
}

ui::Entity<Takeover> take_focus(const ui::ElementId& id, ui::Window& window, ui::App& app) {
    ui::Entity<Takeover> t = ui::use_keyed_state<Takeover>(window, id, app, [&](ui::Context<Takeover>& cx) {
        Takeover made;
        ui::WeakEntity<Takeover> weak = cx.weak_entity();
        // Covers three cases: a closed takeover ignores the loss, a vanished overlay gives focus
        // back, and an overlay still drawn pulls focus to its own handle. If the entity itself is
        // dead, the weak reference fails and the matter is left to the root's listener.
        made.subscription = window.focus_order().on_focus_lost([weak](ui::Window& w, ui::App& a) {
            auto self = weak.upgrade();
            if (!self) return;
            if (self->read(a).closed) return;
            if (*self->read(a).gone) {
                // The overlay went with the focus inside it: the keys go back
                // where they were before it, as its close would have sent them.
                ui::log::info(kTarget, "focus: an overlay left unclosed; focus goes back");
                give_back(*self, w, a);
                return;
            }
            ui::log::info(kTarget, "focus: its element left the tree; the overlay takes it back");
            w.focus_order().focus(self->read(a).handle);
        });
        return made;
    });
    // Element state lives while its element is drawn: a frame without the
    // overlay drops this marker, and the marker's end tells the takeover.
    window.element_state<Shown>(ui::ElementId(id, "shown"), [&] { return Shown(t.read(app).gone); });
    // `taken` limits this to the first frame; later frames leave focus wherever the user moved it
    // inside the overlay.
    if (!t.read(app).taken) {
        // Must be read before `focus(handle)` below, or the overlay would be remembered as its own
        // predecessor.
        std::optional<ui::FocusHandle> prev = window.focus_order().focused();
        ui::FocusHandle handle = t.read(app).handle;
        window.focus_order().focus(handle);
        if (!app.has_global<Holders>()) app.set_global(Holders{});
        app.update_global<Holders>([&](Holders& hs, ui::App&) {
            // The holder repeats the handle and the previous focus because it holds the takeover
            // weakly, and must still answer once that entity is gone.
            hs.list.push_back(Holder{t.downgrade(), &window, handle, prev});
        });
        t.update(app, [&](Takeover& tk, ui::Context<Takeover>&) {
            tk.prev = prev;
            tk.taken = true;
        });
    }
    return t;
}

void give_back(const ui::Entity<Takeover>& takeover, ui::Window& window, ui::App& app) {
    if (app.has_global<Holders>()) {
        app.update_global<Holders>([&](Holders& hs, ui::App&) {
            // A properly closed overlay leaves the list, so `dropped_overlay` cannot later mistake
            // it for one that vanished.
            std::erase_if(hs.list, [&](const Holder& h) { return h.takeover.id() == takeover.id(); });
        });
    }
    std::optional<ui::FocusHandle> prev = takeover.update(app, [](Takeover& tk, ui::Context<Takeover>&) {
        // Set before focus moves, so the takeover's own listener does not pull it back.
        tk.closed = true;
        return tk.prev;
    });
    if (prev) {
        window.focus_order().focus(*prev);
        ui::log::info(kTarget, "focus: handed back after an overlay");
    } else {
        ui::log::info(kTarget, "focus: overlay closed, nothing was focused before");
    }
}

std::optional<ui::FocusHandle> dropped_overlay(const ui::Window& window, ui::App& app) {
    if (!app.has_global<Holders>()) return std::nullopt;
    std::vector<Holder> dead;
    app.update_global<Holders>([&](Holders& hs, ui::App&) {
        std::vector<Holder> alive;
        // Both lists keep the oldest-first order, which makes `dead.back()` the newest. Dead
        // entries leave the global list here, so each is reported at most once.
        for (Holder& h : hs.list) (h.takeover.alive() ? alive : dead).push_back(std::move(h));
        hs.list = std::move(alive);
    });
    std::erase_if(dead, [&](const Holder& h) { return h.window != &window; });
    if (dead.empty()) return std::nullopt;
    // Say overlay A was opened from a button, and B while A's handle had the focus. If both
    // vanish, the candidate starts as A's handle, matches A's entry and becomes the button, which
    // matches no entry and ends the walk.
    std::optional<ui::FocusHandle> candidate = dead.back().prev;
    // Each hop follows a vanished overlay back to what it replaced; a chain can
    // be no longer than the entries, which bounds the walk.
    for (size_t hops = 0; candidate && hops < dead.size(); ++hops) {
        auto it = std::find_if(dead.begin(), dead.end(), [&](const Holder& h) { return h.handle == *candidate; });
        if (it == dead.end()) break;
        candidate = it->prev;
    }
    return candidate;
}

ui::Div FocusRing::focus_ring(ui::Div container, const ui::App& app) {
    ui::Hsla accent = theme::ActiveTheme::theme(app).palette.accent;
    container.focus([accent](ui::StyleRefinement& s) { s.border_color(accent); });
    return container;
}

}  // namespace nuvo_component::primitives::focus
