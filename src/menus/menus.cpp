/*
 * Binds the program's keys, handles its menu actions and draws the menu button with its popup.
 * init() sets the bindings and the application-wide handlers; window_actions() adds those that
 * need a window. menus() describes the menus, and button() turns that into rows on each draw while
 * open, asking keys() what to show beside an item. Whether the menu is open and which row is
 * marked live in a Picker kept between draws; a picked row closes the menu and then dispatches its
 * action.
 */
#include "src/menus/menus.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "components/buttons/icon_button.h"
#include "components/forms/options.h"
#include "components/forms/select.h"
#include "components/primitives/focus.h"
#include "components/typography/keys.h"
#include "src/term/view/zoom.h"
#include "ui/app/app.h"
#include "ui/app/windows.h"
#include "ui/base/fatal.h"
#include "ui/base/log.h"
#include "ui/base/platform_window.h"
#include "ui/element/window.h"
#include "ui/element/window_keys.h"
#include "ui/keys/keymap.h"

namespace nuvoterminal {
// Minimize and Zoom are handled per window in window_actions(); the other four have
// application-wide handlers from init().
UI_REGISTER_ACTION(Quit);
UI_REGISTER_ACTION(Zoom);
UI_REGISTER_ACTION(Bigger);
UI_REGISTER_ACTION(Smaller);
UI_REGISTER_ACTION(Minimize);
UI_REGISTER_ACTION(ResetSize);
}  // namespace nuvoterminal

namespace nuvoterminal::menus {

namespace {

// The application-level handlers live as long as the application.
struct Handlers {
    std::shared_ptr<std::vector<ui::Subscription>> kept = std::make_shared<std::vector<ui::Subscription>>();
};

// The terminal font keys share one modifier.
constexpr std::string_view kFontModifier = "cmd";

}  // namespace

void init(ui::App& cx) {
    // `=` gives `cmd-=`. Bigger is bound to both `=` and `+`, so it works with or without Shift on
    // layouts where the two share a key.
    auto font_key = [](std::string_view rest) { return fmt::format("{}-{}", kFontModifier, rest); };
    cx.bind_keys({
        ui::KeyBinding::make("cmd-q", Quit{}),
        ui::KeyBinding::make(font_key("="), Bigger{}),
        ui::KeyBinding::make(font_key("+"), Bigger{}),
        ui::KeyBinding::make(font_key("-"), Smaller{}),
        ui::KeyBinding::make(font_key("0"), ResetSize{}),
    });
    cx.bind_keys({ui::KeyBinding::make("cmd-m", Minimize{})});
    cx.set_global(term::zoom::Enlarged{});

    Handlers handlers;
    handlers.kept->push_back(cx.on_action<Quit>([](const Quit&, ui::App& app) {
        ui::log::info(kTarget, "app: quit asked");
        app.quit();
    }));
    handlers.kept->push_back(
        cx.on_action<Bigger>([](const Bigger&, ui::App& app) { term::zoom::step(term::zoom::Kind::Step, app, 1); }));
    handlers.kept->push_back(
        cx.on_action<Smaller>([](const Smaller&, ui::App& app) { term::zoom::step(term::zoom::Kind::Step, app, -1); }));
    handlers.kept->push_back(cx.on_action<ResetSize>(
        [](const ResetSize&, ui::App& app) { term::zoom::step(term::zoom::Kind::Reset, app); }));
    // Without this the list would be destroyed with the local `handlers` when init() returns.
    cx.set_global(std::move(handlers));
}

std::vector<Menu> menus() {
    // Actions of other parts of the program are named, not included: they
    // are registered by name when the program loads.
    auto named = [](std::string label, std::string_view action, std::optional<EditRole> role = std::nullopt) {
        // The name is looked up at run time, so a misspelt or renamed action still compiles and
        // ends the program here, when the menus are built.
        auto built = ui::ActionRegistry::global().build(action);
        if (!built) ui::fatal(fmt::format("menus: {} is not an action: {}", action, built.error().alternate()));
        return Item{std::move(label), std::shared_ptr<const ui::Action>(std::move(*built)), role};
    };
    auto item = [](std::string label, auto action) {
        using A = decltype(action);
        return Item{std::move(label), std::make_shared<const A>(std::move(action)), std::nullopt};
    };
    const Item separator{};
    return {
        Menu{"NUVOTerminal",
             {named("Settings…", "nuvoterminal::OpenSettings"), separator, item("Quit NUVOTerminal", Quit{})}},
        Menu{"Shell",
             {named("New Session", "nuvoterminal::NewSession"), named("Close Session", "nuvoterminal::CloseSession")}},
        Menu{"Edit",
             {named("Copy", "nuvo_input::Copy", EditRole::Copy), named("Paste", "nuvo_input::Paste", EditRole::Paste),
              named("Select All", "nuvo_input::SelectAll", EditRole::SelectAll), separator,
              named("Find", "nuvoterminal::Find")}},
        Menu{"View",
             {named("Toggle Sessions", "nuvoterminal::ToggleSessions"),
              named("Toggle Right Panel", "nuvoterminal::TogglePanel"), separator, item("Bigger", Bigger{}),
              item("Smaller", Smaller{}), item("Reset Size", ResetSize{})}},
        Menu{"Window", {item("Minimize", Minimize{}), item("Zoom", Zoom{})}},
    };
}

std::string keys(const ui::Keymap& keymap, const ui::Action& action, std::span<const ui::KeyContext> stack) {
    const ui::KeyBinding* shown = nullptr;
    size_t shown_depth = 0;
    // Kept in a local because `shown` points into it until the end.
    const std::vector<ui::KeyBinding> bound = keymap.bindings_for_action(action);
    for (const ui::KeyBinding& b : bound) {
        // A binding counts where its keys, typed there, reach this action
        // first: Ctrl+C runs Copy in a text field, in the terminal it does not.
        const ui::Keymap::InputMatch typed = keymap.bindings_for_input(b.keystrokes(), stack);
        if (typed.bindings.empty() || !typed.bindings.front().action().equals(action)) continue;
        // A binding without a predicate counts as depth 0, and the deepest context wins. On a tie
        // the first one stays: for Bigger's two keys, whichever bindings_for_action lists first.
        const size_t depth = b.predicate() ? b.predicate()->depth(stack) : 0;
        if (!shown || depth > shown_depth) {
            shown = &b;
            shown_depth = depth;
        }
    }
    if (!shown) return {};
    return nuvo_component::typography::keys::spelled(shown->keystrokes());
}

namespace {

// The next row from `row` in direction `step` that can be picked; `row` itself when none can.
size_t next_item(const std::vector<std::shared_ptr<const ui::Action>>& actions, size_t row, int step) {
    const size_t n = actions.size();
    // A null entry is a heading and is stepped over. The walk wraps and comes back to `row` itself
    // after n steps; an empty list never reaches the modulo.
    size_t at = row;
    for (size_t i = 0; i < n; ++i) {
        // Adding n first keeps the unsigned index from going below zero: up from row 0 of 20 gives
        // (0 + 20 - 1) % 20 = 19.
        at = step > 0 ? (at + 1) % n : (at + n - 1) % n;
        if (actions[at]) return at;
    }
    return row;
}

}  // namespace

ui::AnyElement button(ui::Window& window, ui::App& cx) {
    namespace options = nuvo_component::forms::options;
    namespace focus = nuvo_component::primitives::focus;
    using nuvo_component::forms::select::Picker;
    const ui::ElementId id("menu");
    auto picker = ui::use_keyed_state<Picker>(window, ui::ElementId(id, "picker"), cx,
                                              [](ui::Context<Picker>&) { return Picker{}; });
    auto set_open = [picker](bool open, ui::Window& w, ui::App& app) {
        picker.update(app, [open](Picker& p, ui::Context<Picker>& pcx) {
            p.open = open;
            // Row 0 is a heading, so the first draw after opening moves the mark on to the first
            // item.
            p.marked = 0;
            pcx.notify();
        });
        w.refresh();
    };

    nuvo_component::buttons::icon_button::IconButton press(id, nuvo_component::primitives::icon::IconName::Menu);
    const bool open = picker.read(cx).open;
    press.tooltip("Menu").on_click(
        [set_open, open](const ui::ClickEvent&, ui::Window& w, ui::App& app) { set_open(!open, w, app); });
    ui::Div root = ui::div();
    root.relative().flex_none().child(std::move(press)).child(nuvo_component::forms::select::measure_anchor(picker));
    // Closed, the button stops here: no focus is taken and no rows are built.
    if (!open) return ui::AnyElement(std::move(root));

    // While open the menu has the keys: arrows mark an item, Enter picks it,
    // Escape closes; closing gives the keys back to what had them. Each item
    // shows the keys that run it there, where the keys go back to.
    const ui::Entity<focus::Takeover> takeover = focus::take_focus(ui::ElementId(id, "takeover"), window, cx);
    const std::optional<ui::FocusHandle> before = takeover.read(cx).prev;
    const std::vector<ui::KeyContext> stack =
        window.keys().context_stack(before ? std::optional<ui::FocusId>(before->id()) : std::nullopt);

    // A menu's name heads its items; separators need no row of their own.
    std::vector<options::Choice> rows;
    // Runs beside `rows`, one entry for each, null for a heading, so a row number from the popup
    // or the mark fits both. Row 0 is the heading NUVOTerminal, 1 Settings, 2 Quit and 3 the
    // heading Shell; the separator has no entry. Shared because the handlers below outlive this
    // call.
    auto actions = std::make_shared<std::vector<std::shared_ptr<const ui::Action>>>();
    for (const Menu& menu : menus()) {
        options::Choice head(menu.name, menu.name);
        head.disabled = true;
        rows.push_back(std::move(head));
        actions->push_back(nullptr);
        for (const Item& item : menu.items) {
            if (item.separator()) continue;
            options::Choice row(std::string(item.action->name()), item.label);
            row.indent = 1;
            if (std::string bound = keys(cx.keymap(), *item.action, stack); !bound.empty()) {
                row.detail = std::move(bound);
            }
            rows.push_back(std::move(row));
            actions->push_back(item.action);
        }
    }

    auto close = [set_open, takeover](ui::Window& w, ui::App& app) {
        focus::give_back(takeover, w, app);
        set_open(false, w, app);
    };
    auto pick = [close, actions](size_t row, ui::Window& w, ui::App& app) {
        // Close first: it gives the focus back, so the action is dispatched with the focus where
        // it was before the menu opened. A heading's row then closes the menu and runs nothing.
        close(w, app);
        if (row >= actions->size() || !(*actions)[row]) return;
        ui::log::debug(kTarget, "menu: {} picked", (*actions)[row]->name());
        w.keys().dispatch_action(*(*actions)[row]);
    };
    size_t marked = picker.read(cx).marked;
    if (marked >= actions->size() || !(*actions)[marked]) marked = next_item(*actions, marked, 1);

    // The popup hangs from the button's right edge, as wide as its rows need.
    ui::Bounds anchor = picker.read(cx).anchor;
    // The width is fixed at 16 rem. With a rem of 16 that is 256, so a button at x 900 and 32 wide
    // puts the popup's left edge at 900 + 32 - 256 = 676. Too near the window's left edge the
    // result would be negative, and 0 is used instead.
    const float width = 16 * window.rem_size();
    anchor.origin.x = std::max(0.0f, anchor.origin.x + anchor.size.width - width);
    anchor.size.width = width;
    ui::Div keyed = ui::div();
    keyed.track_focus(takeover.read(cx).handle)
        .on_key_down([picker, close, pick, actions, marked](const ui::KeyDownEvent& e, ui::Window& w, ui::App& app) {
            const std::string& key = e.keystroke.key;
            if (key == "escape") {
                close(w, app);
            } else if (key == "enter") {
                pick(marked, w, app);
            } else if (key == "up" || key == "down") {
                // Down from Quit (row 2) skips the heading Shell and lands on New Session (row 4);
                // up from Settings (row 1) wraps to the last row.
                const size_t to = next_item(*actions, marked, key == "up" ? -1 : 1);
                picker.update(app, [to](Picker& p, ui::Context<Picker>& pcx) {
                    p.marked = to;
                    pcx.notify();
                });
                // This handler holds the mark of the draw that made it; the redraw installs one
                // with the new mark.
                w.refresh();
            } else {
                // Other keys leave before the stop below, so they go on to whatever else listens.
                return;
            }
            w.stop_propagation();
        })
        .child(options::Popup(ui::ElementId(id, "list"), std::move(rows), anchor, pick)
                   .marked(marked)
                   .tall()
                   .on_dismiss([close](const ui::MouseDownEvent&, ui::Window& w, ui::App& app) { close(w, app); }));
    root.child(std::move(keyed));
    return ui::AnyElement(std::move(root));
}

// Takes the element by value and returns it with the handlers added, so the caller must use the
// result. Where there is no platform window, the request is logged and nothing else happens.
ui::Div window_actions(ui::Div root) {
    root.on_action<Minimize>([](const Minimize&, ui::Window& window, ui::App&) {
        ui::log::info(kTarget, "window: minimized");
        if (auto* pw = window.platform_window()) pw->minimize();
    });
    root.on_action<Zoom>([](const Zoom&, ui::Window& window, ui::App&) {
        ui::log::info(kTarget, "window: zoomed");
        if (auto* pw = window.platform_window()) pw->zoom();
    });
    return root;
}

}  // namespace nuvoterminal::menus
