/*
 * Opens the one settings window, builds its view and redraws that view from the store's current
 * record. An OpenSettings action leads to open_window, which raises the window it finds or has
 * SettingsWindow::make build a new root. Controls come back through weak handles to the view's
 * methods, which pass changes to writer_ or fallbacks_ and ask for a redraw when there is
 * something new to show. The store, the updates and the notices are observed too, so changes made
 * elsewhere also reach the screen. page_ ties the parts together: it picks the page, its title,
 * its scroll position and whether the preview blinks.
 */
#include "src/settings/window/window.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <utility>

#include "common/escape.h"
#include "components/feedback/messages.h"
#include "components/lists/item.h"
#include "components/lists/select.h"
#include "components/primitives/focus.h"
#include "components/primitives/icon.h"
#include "components/shell/chrome.h"
#include "components/shell/columns.h"
#include "components/shell/frame.h"
#include "components/theme/theme.h"
#include "src/menus/menus.h"
#include "src/services/notice_cards.h"
#include "src/services/notices.h"
#include "src/services/services.h"
#include "src/settings/store.h"
#include "src/updates/updates.h"
#include "ui/app/windows.h"
#include "ui/base/fatal.h"
#include "ui/base/log.h"
#include "ui/base/platform_window.h"
#include "ui/element/div.h"
#include "ui/element/window.h"
#include "ui/element/window_focus.h"
#include "ui/keys/keymap.h"

namespace nuvoterminal {
UI_REGISTER_ACTION(OpenSettings);
UI_REGISTER_ACTION(CloseSettings);
}  // namespace nuvoterminal

namespace nuvoterminal::settings::window {

namespace {

using nuvo_component::forms::text::InputEvent;
using nuvo_component::forms::text::TextInput;
using nuvo_component::primitives::icon::Icon;
using nuvo_component::primitives::icon::IconName;

constexpr ui::Size kSize{900, 640};
// The preview's cursor shows and hides in this rhythm: a period of 1.2 s.
constexpr auto kBlink = std::chrono::milliseconds(600);

// The application-level handler lives as long as the application.
struct Handlers {
    // Held through a shared_ptr so that Handlers can be copied even if a Subscription cannot;
    // copies share the one list.
    std::shared_ptr<std::vector<ui::Subscription>> kept = std::make_shared<std::vector<ui::Subscription>>();
};

// Holds the view weakly, so the loop does not keep a closed window's state alive: the first tick
// after the view is gone finds no entity and ends the coroutine. The wait comes before the first
// turn, so the preview's cursor stays shown for the first 600 ms.
ui::Task<void> blink_loop(ui::WeakEntity<SettingsWindow> self, ui::AsyncApp cx) {
    for (;;) {
        co_await cx.timer(kBlink);
        auto alive = self.update(cx, [](SettingsWindow& w, ui::Context<SettingsWindow>& c) { w.blink(c); });
        if (!alive) co_return;
    }
}

// The builder captures the placeholder and the window by reference and moves the placeholder out,
// so it must run once, before new_entity returns.
SettingsWindow::Input text_input(ui::Window& window, ui::App& cx, std::string placeholder) {
    return cx.new_entity<TextInput>([&](ui::Context<TextInput>& fcx) {
        TextInput field = TextInput::create(window, fcx);
        if (placeholder.empty()) return field;
        return std::move(field).placeholder(std::move(placeholder));
    });
}

// Any id but "terminal" gets the palette, so a section added to kSections needs its own case here
// to look different.
IconName section_icon(std::string_view id) { return id == "terminal" ? IconName::Terminal : IconName::Palette; }

// Returns the element of kSections itself, not a copy: render subtracts the start of the array
// from its address to get the section's index.
const Section& section(std::string_view id) {
    for (const Section& s : kSections) {
        if (s.id == id) return s;
    }
    ui::fatal("the open section is listed");
}

// The open window's root: what comes forward.
void bring_forward(ui::Window& window) {
    // Logged before the attempt, so a window without a platform window leaves this line and the
    // error after it.
    ui::log::info(kTarget, "settings: the window comes forward");
    if (ui::PlatformWindow* pw = window.platform_window()) {
        pw->activate();
        return;
    }
    ui::log::error(kTarget, "settings: the window did not come forward: {}", "the window has no platform window");
}

// A window of `size` in the middle of the main display's work area, kept on it.
std::optional<ui::Point> centred(ui::Size size, const ui::WindowPlatform& platform) {
    auto display = platform.primary_display();
    // With no display to measure, the window still opens, only without a requested position.
    if (!display) return std::nullopt;
    const ui::Bounds& area = display->work_area;
    // On a work area 1920 wide starting at 0, a 900 wide window lands at (1920 - 900) / 2 = 510.
    // On one only 800 wide the middle would be -50, and the max brings it back to 0: the top left
    // corner stays on the area and the excess runs off the right or the bottom.
    auto middle = [](float origin, float side, float wanted) {
        return std::max(origin, std::round(origin + (side - wanted) / 2));
    };
    return ui::Point{middle(area.origin.x, area.size.width, size.width),
                     middle(area.origin.y, area.size.height, size.height)};
}

}  // namespace

void bind_keys(ui::App& cx) {
    cx.bind_keys({
        ui::KeyBinding::make("cmd-,", OpenSettings{}),
        ui::KeyBinding::make("cmd-w", CloseSettings{}, kContext),
    });
    Handlers handlers;
    handlers.kept->push_back(cx.on_action<OpenSettings>([](const OpenSettings&, ui::App& app) { open_window(app); }));
    // The global takes over the subscription, which would otherwise be dropped when this function
    // returns.
    cx.set_global(std::move(handlers));
}

void open_window(ui::App& cx) {
    ui::WindowPlatform* platform = services::get(cx).windows;
    if (!platform) {
        ui::log::error(kTarget, "settings: the window did not open: {}", "no platform opens windows");
        return;
    }
    open_window(cx, *platform);
}

void open_window(ui::App& cx, ui::WindowPlatform& platform) {
    // Returns on the first id whether or not its window can be reached, so a window that is listed
    // but gone is logged and no second one opens in that call.
    for (ui::WindowId id : cx.windows_with_root<SettingsWindow>()) {
        if (auto open = cx.window(id)) {
            bring_forward(*open);
        } else {
            ui::log::error(kTarget, "settings: the window did not come forward: {}", "the window is gone");
        }
        return;
    }
    // The main window's options but for the title, the size, the minimum size
    // and the background; the desktop knows the application by the identity
    // start-up gave the platform.
    ui::WindowOptions options{.title = "Settings",
                              .size = kSize,
                              .min_size = std::nullopt,
                              .position = centred(kSize, platform),
                              .background = ui::WindowBackground::Opaque};
    auto opened = ui::open_window(cx, platform, options, [&](ui::Window& window) {
        auto root = cx.new_entity<SettingsWindow>(
            [&](ui::Context<SettingsWindow>& wcx) { return SettingsWindow::make(window, wcx); });
        // Making the view the root is what lets windows_with_root find this window on the next
        // OpenSettings.
        ui::set_root_view(window, root);
    });
    if (!opened) {
        ui::log::error(kTarget, "settings: the window did not open: {}", opened.error().alternate());
        return;
    }
    ui::log::info(kTarget, "settings: the window opens");
}

// The order matters: the shell field is filled first, the root scope takes the focus, and only
// then is the view built and its listeners attached. The family field is left empty here.
SettingsWindow SettingsWindow::make(ui::Window& window, ui::Context<SettingsWindow>& cx) {
    ui::App& app = cx.app();
    Input shell = text_input(window, app, "Login shell");
    // Filled before the window listens to the field, so filling it writes nothing.
    shell.update(app, [&](TextInput& field, ui::Context<TextInput>& fcx) {
        field.set_text(store::SettingsStore::get(app).settings().shell, fcx);
    });
    Input family = text_input(window, app, "");
    Input search = text_input(window, app, "Search shortcuts");
    ui::FocusHandle focus;
    // The same handle goes into the view as focus_ and becomes render's FocusScope, so clear_focus
    // can return to exactly this state. It is focused before the constructor moves it away.
    window.focus_order().focus(focus);

    // The three inputs share one type, so the compiler would not notice a swap: the constructor
    // takes shell, search, family, which is not the order they are created in above.
    SettingsWindow w(std::move(focus), std::move(shell), std::move(search), std::move(family));
    // The field's Changed from filling it is delivered after this update:
    // listening from then on leaves it out.
    cx.defer([](SettingsWindow& self, ui::Context<SettingsWindow>& c) {
        self.subscriptions_.push_back(c.subscribe<InputEvent>(
            self.shell_input_,
            [](SettingsWindow& me, Input field, const InputEvent& event, ui::Context<SettingsWindow>& mc) {
                // Other input events do not alter the text, so they write nothing.
                if (event != InputEvent::Changed) return;
                const std::string text = field.read(mc.app()).text();
                me.save_shell(text, mc);
            }));
    });
    // This observer and the two after it only ask for a redraw and carry no values, because
    // rendering reads the current state again. The subscriptions are kept in the view so that they
    // last as long as it does.
    w.subscriptions_.push_back(
        cx.observe_global<store::SettingsStore>([](SettingsWindow&, ui::Context<SettingsWindow>& c) { c.notify(); }));
    w.subscriptions_.push_back(
        cx.observe_global<updates::Updates>([](SettingsWindow&, ui::Context<SettingsWindow>& c) { c.notify(); }));
    w.subscriptions_.push_back(
        cx.observe_global<services::Notices>([](SettingsWindow&, ui::Context<SettingsWindow>& c) { c.notify(); }));
    w.blink_task_ = cx.spawn([](ui::WeakEntity<SettingsWindow> self, ui::AsyncApp acx) {
        return blink_loop(std::move(self), std::move(acx));
    });
    return w;
}

// The id is not checked here: one that is missing from kSections ends in ui::fatal at the next
// render.
void SettingsWindow::open_section(std::string_view id, ui::Context<SettingsWindow>& cx) {
    ui::log::info(kTarget, "settings: open {}", common::escaped(id));
    page_ = std::string(id);
    cx.notify();
}

Outcome SettingsWindow::write(const std::string& description, const Writer::Change& change,
                              ui::Context<SettingsWindow>& cx) {
    const Outcome outcome = writer_.set(description, change, cx);
    // A refusal is redrawn too, since it sets the message above the page and raises the count that
    // number fields carry in their ids.
    if (outcome != Outcome::Unchanged) cx.notify();
    return outcome;
}

Write SettingsWindow::writes(ui::Context<SettingsWindow>& cx) const {
    // Controls may keep this function longer than the window lives; with the view gone, the call
    // does nothing. The outcome is dropped because the window itself shows a refusal.
    return [self = cx.weak_entity()](std::string description, Writer::Change change, ui::App& app) {
        (void)self.update(app,
                          [&](SettingsWindow& w, ui::Context<SettingsWindow>& c) { w.write(description, change, c); });
    };
}

void SettingsWindow::save_shell(const std::string& text, ui::Context<SettingsWindow>& cx) {
    writer_.save_shell(text, cx);
    browse_note_.reset();
    // Redraws whatever the outcome, since the shell note or the Browse note may have changed even
    // when the shell did not.
    cx.notify();
}

void SettingsWindow::browse_failed(const ui::desktop::OpenPanelError& error, ui::Context<SettingsWindow>& cx) {
    // A missing chooser gets fixed advice, while any other failure quotes its error. Either note
    // stays until save_shell clears it.
    if (error.kind == ui::desktop::OpenPanelError::Kind::Unavailable) {
        browse_note_ =
            "Browse\u2026 needs a file chooser (the file chooser portal, zenity or kdialog), and this desktop has "
            "none. Type the program's path in the field.";
    } else {
        browse_note_ =
            fmt::format("Browse\u2026 failed: {}. Type the program's path in the field.", error.error.alternate());
    }
    cx.notify();
}

void SettingsWindow::pick_family(const std::string& family, ui::Window& window, ui::Context<SettingsWindow>& cx) {
    // Goes to writer_ directly rather than through write, because ByControl keeps the refusal out
    // of the message above the page; the note below the picker tells it instead.
    const Outcome outcome = writer_.set(
        fmt::format("font_family is {}", common::quoted(family)), [&family](Settings& s) { s.font_family = family; },
        cx, Told::ByControl);
    cx.notify();
    // Unchanged counts as taken, so picking the stored family again also ends an old note.
    if (outcome != Outcome::Refused) {
        family_note_.reset();
        return;
    }
    // A refused write leaves the store alone, so this is still the family from before the pick.
    const std::string stored = store::SettingsStore::get(cx).settings().font_family;
    family_note_ = fmt::format("\u201c{}\u201d cannot be loaded or drawn with. The terminal keeps \u201c{}\u201d.",
                               family, stored);
    family_input_.update(cx, [&](TextInput& field, ui::Context<TextInput>& fcx) { field.set_text(stored, fcx); });
    clear_focus(window);
}

void SettingsWindow::clear_focus(ui::Window& window) const {
    // The keyboard goes back to the root scope, as when the window opened: no
    // control holds it, and Tab starts again from the first one. With nothing
    // focused at all, keys would reach only the window's outer element, which
    // does not move the focus.
    window.focus_order().focus(focus_);
}

void SettingsWindow::add_fallback(ui::Window& window, ui::Context<SettingsWindow>& cx) {
    fallbacks_.add();
    cx.notify();
    // The button gives way to the adding row: its field takes the keyboard, so
    // the name can be typed at once.
    const std::size_t adding_row = store::SettingsStore::get(cx).settings().font_fallbacks.size();
    // With two stored fallbacks, rows 0 and 1 are theirs and the adding row is 2, which needs at
    // least three inputs. If that input is not there, the focus stays where it is.
    if (adding_row < fallbacks_.inputs().size()) {
        window.focus_order().focus_into_view(fallbacks_.inputs()[adding_row].read(cx).focus_handle());
    }
}

void SettingsWindow::cancel_fallback(ui::Window& window, ui::Context<SettingsWindow>& cx) {
    fallbacks_.cancel(cx);
    cx.notify();
    clear_focus(window);
}

void SettingsWindow::pick_fallback(std::size_t row, const std::string& family, ui::Window& window,
                                   ui::Context<SettingsWindow>& cx) {
    const Outcome outcome = fallbacks_.pick(row, family, writer_, cx);
    // A refusal redraws as well as an accepted pick, but only the refusal gives up the keyboard.
    if (outcome != Outcome::Unchanged) cx.notify();
    if (outcome == Outcome::Refused) clear_focus(window);
}

void SettingsWindow::remove_fallback(std::size_t row, ui::Window& window, ui::Context<SettingsWindow>& cx) {
    const Outcome outcome = fallbacks_.remove(row, writer_, cx);
    if (outcome != Outcome::Unchanged) cx.notify();
    // The reverse of pick_fallback: the focus is let go when the removal holds, while a refused
    // one leaves the row and its focus in place.
    if (held(outcome)) clear_focus(window);
}

void SettingsWindow::blink(ui::Context<SettingsWindow>& cx) {
    // Returns before asking for a redraw, so an idle preview costs no frames. The phase keeps the
    // value it had and is not reset to shown.
    if (page_ != "appearance" || !store::SettingsStore::get(cx).settings().cursor_blink) return;
    blink_on_ = !blink_on_;
    cx.notify();
}

ui::AnyElement SettingsWindow::sections(ui::Context<SettingsWindow>& cx) {
    using nuvo_component::lists::item::ListItem;
    const auto& kit = nuvo_component::theme::ActiveTheme::theme(cx);
    nuvo_component::lists::select::SelectableList list("settings-section-list");
    list.selected({page_});
    for (const Section& s : kSections) {
        ListItem item(fmt::format("settings-section-{}", s.id), s.label);
        item.leading(Icon(section_icon(s.id)).size(1).color(kit.palette.text_muted));
        list.row(s.id, std::move(item));
    }
    const ui::WeakEntity<SettingsWindow> self = cx.weak_entity();
    list.on_change([self](std::vector<nuvo_component::SharedString> ids, ui::Window&, ui::App& app) {
            // An emptied selection is ignored: some page must stay open, and front() on an empty
            // list is undefined.
            if (ids.empty()) return;
            (void)self.update(
                app, [&](SettingsWindow& w, ui::Context<SettingsWindow>& c) { w.open_section(ids.front(), c); });
        })
        .on_activate([self](nuvo_component::SharedString id, ui::Window&, ui::App& app) {
            (void)self.update(app, [&](SettingsWindow& w, ui::Context<SettingsWindow>& c) { w.open_section(id, c); });
        });
    ui::Div box;
    box.id("settings-list").size_full().overflow_y_scroll().p(ui::rems(0.5f)).child(std::move(list));
    return ui::AnyElement(std::move(box));
}

ui::AnyElement SettingsWindow::render(ui::Window& window, ui::Context<SettingsWindow>& cx) {
    using nuvo_component::feedback::messages::InlineMessage;
    using nuvo_component::feedback::messages::Severity;
    namespace columns = nuvo_component::shell::columns;

    ui::AnyElement page;
    // These ids must match kSections: a section listed there without a branch here is fatal once
    // opened.
    if (page_ == "appearance") {
        page = appearance(window, cx);
    } else if (page_ == "terminal") {
        page = terminal(window, cx);
    } else {
        ui::fatal(fmt::format("internal error: entered unreachable code: settings: no section {}", page_));
    }

    ui::Div stack;
    stack.flex_col().gap(ui::rems(1));
    if (const auto& refusal = writer_.refusal()) stack.child(InlineMessage(*refusal, Severity::Danger));
    stack.child(std::move(page));

    ui::Div body;
    // The distance from the start of the array is the index: "terminal" is the second entry, so it
    // gives 1 and uses page_scrolls_[1]. This works only while both arrays have the same order and
    // length.
    const auto shown_at = static_cast<std::size_t>(&section(page_) - std::begin(kSections));
    // The page takes what room the notices below it leave.
    body.id("settings-body")
        .track_scroll(page_scrolls_[shown_at])
        .w_full()
        .flex_grow()
        .min_h(ui::px(0))
        .overflow_y_scroll()
        .p(ui::rems(1.5f))
        .child(std::move(stack));

    columns::ColumnShell shell("settings");
    // Where the window manager draws no frame, the window draws its own buttons.
    if (ui::PlatformWindow* pw = window.platform_window(); pw && !pw->has_decorations()) {
        shell.controls(nuvo_component::shell::chrome::ControlsLook::Theme);
    }
    columns::ShellColumn list("settings-sections");
    list.width(ui::rems(12.5f)).title("Settings").child(sections(cx));
    columns::ShellColumn shown("settings-page");
    shown.title(std::string(section(page_).label)).child(std::move(body));
    // What was done here and failed is said here, at the foot of the page:
    // below it rather than over it, so that the page scrolls every control it
    // may tell of (its last rows too) clear of it.
    if (auto cards = services::notice_cards(window.id(), false, services::Newest::Bottom, cx.app())) {
        ui::Div foot;
        // The foot keeps its full height, so it is the page above that gives way when cards
        // appear.
        foot.w_full().flex_none().padding_x(ui::rems(1.5f)).pb(ui::rems(0.75f)).flex_col().items_center();
        foot.child(std::move(*cards));
        shown.child(std::move(foot));
    }
    shell.column(std::move(list)).column(std::move(shown));

    nuvo_component::primitives::focus::FocusScope scope(focus_);
    scope.root().size_full().child(std::move(shell));
    nuvo_component::shell::frame::ResizeBorder border;
    border.child(std::move(scope));

    ui::Div root = ui::div();
    // This context is what limits the "cmd-w" binding from bind_keys to this window.
    root.size_full().key_context(kContext);
    root = menus::window_actions(std::move(root));
    // OpenSettings is also handled here, where the window is already known and needs no search.
    // The mouse release is captured at the root, so an opacity drag that ends away from the slider
    // is still finished.
    root.on_action<CloseSettings>([](const CloseSettings&, ui::Window& w, ui::App& app) {
            ui::log::info(kTarget, "settings: the window closes");
            app.remove_window(w.id());
        })
        .on_action<OpenSettings>([](const OpenSettings&, ui::Window& w, ui::App&) { bring_forward(w); })
        .capture_any_mouse_up(cx.listener(&SettingsWindow::release_opacity))
        .child(std::move(border));
    return ui::AnyElement(std::move(root));
}

}  // namespace nuvoterminal::settings::window
