// The Terminal page: the program new sessions run, their folder, scrollback,
// the Option key, copy on select, the companion, the update check with its
// row, and the list of shortcuts.
#include "src/settings/window/terminal.h"

#include <cmath>
#include <limits>
#include <memory>
#include <variant>

#include <fmt/format.h>

#include "common/escape.h"
#include "components/buttons/button.h"
#include "components/buttons/segmented.h"
#include "components/feedback/messages.h"
#include "components/forms/number.h"
#include "components/forms/path.h"
#include "components/forms/switch.h"
#include "components/forms/text/actions.h"
#include "components/settings/section.h"
#include "src/menus/menus.h"
#include "src/services/open.h"
#include "src/settings/store.h"
#include "src/settings/window/window.h"
#include "src/term/view/input.h"
#include "src/updates/updates.h"
#include "src/workspace/actions.h"
#include "ui/app/app.h"
#include "ui/base/fatal.h"
#include "ui/base/log.h"
#include "ui/element/div.h"
#include "ui/element/window.h"

namespace nuvoterminal::settings::window {

namespace terminal {

namespace {

using nuvo_component::buttons::button::Button;
using nuvo_component::buttons::button::Tone;
using nuvo_component::settings::shortcuts::Shortcut;
using nuvo_component::settings::shortcuts::ShortcutEntry;

// Holds the action behind a shared pointer to const, so that entries for different action types
// can stand in one table.
template <class A>
ShortcutEntry entry(std::string group, std::string label, A action) {
    return {std::move(group), std::move(label), std::make_shared<const A>(std::move(action))};
}

// The scrollback field's number as a line count: the fraction dropped, below 0
// none, past the largest count the largest.
uint32_t lines(double v) {
    // The negated comparison also catches NaN, which compares false with everything and would be
    // undefined to cast.
    if (!(v > 0)) return 0;
    // Converting a double beyond the integer's range is undefined, so the limit is applied before
    // the cast. Within range the cast truncates: 1234.9 gives 1234.
    if (v >= double(std::numeric_limits<uint32_t>::max())) return std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(v);
}

}  // namespace

// Describes the release check in one sentence. Without the global the text is the same as for a
// check not yet made: the name and version alone.
std::string updates_text(const ui::App& cx) {
    const auto* updates = cx.try_global<updates::Updates>();
    if (!updates) return fmt::format("NUVOTerminal {}", updates::kVersion);
    // The branch is chosen at compile time for each alternative, so each may read fields that only
    // its own state has. The last branch takes whatever is left and needs `said` and `message`; a
    // new state without them will not compile, and one that has both would read as a failed check.
    return std::visit(
        [](const auto& state) -> std::string {
            using S = std::decay_t<decltype(state)>;
            if constexpr (std::is_same_v<S, updates::Unchecked>) {
                return fmt::format("NUVOTerminal {}", updates::kVersion);
            } else if constexpr (std::is_same_v<S, updates::Checking>) {
                return "Checking for a newer release\u2026";
            } else if constexpr (std::is_same_v<S, updates::Latest>) {
                return fmt::format("NUVOTerminal {} is the latest", updates::kVersion);
            } else if constexpr (std::is_same_v<S, updates::Newer>) {
                return fmt::format("NUVOTerminal {} is out; this is {}", state.version, updates::kVersion);
            } else {
                // `said` is preferred, and `message` fills in when it is empty.
                return fmt::format("The check failed: {}", state.said.empty() ? state.message : state.said);
            }
        },
        updates->state);
}

void open_release(const std::string& page, ui::WindowId window, ui::App& cx) {
    // The check lets only such pages become a Newer state; the button asks
    // again, as it hands the page to a program that acts on it.
    if (auto checked = updates::page_address(page); !checked) {
        ui::log::error(kTarget, "updates: Settings opens no release page: {}", checked.error().alternate());
        return;
    }
    // Only the log gets the escaped form; the opener is given the page unchanged.
    ui::log::info(kTarget, "updates: Settings opens {}", common::escaped(page));
    services::open(cx, page, window);
}

// Builds the row from the state at the time of the call: a running check puts "Check now" in its
// loading look, and a newer release puts "Download" in front of it. With no global, only an idle
// "Check now" is shown.
ui::AnyElement updates_row(const ui::App& cx) {
    const auto* updates = cx.try_global<updates::Updates>();
    const bool checking = updates && std::holds_alternative<updates::Checking>(updates->state);
    ui::Div buttons;
    buttons.flex_row().items_center().gap(ui::rems(0.5f));
    // Null both without the global and in any other state. The pointer reaches into the global,
    // whose state may have changed by the time of a click, so the handler below copies the page.
    if (const auto* newer = updates ? std::get_if<updates::Newer>(&updates->state) : nullptr) {
        Button download("open-update", "Download");
        download.tone(Tone::Primary)
            .on_click([page = newer->page](const ui::ClickEvent&, ui::Window& window, ui::App& app) {
                open_release(page, window.id(), app);
            });
        buttons.child(std::move(download));
    }
    Button check("check-updates", "Check now");
    check.tone(Tone::Secondary).loading(checking).on_click([](const ui::ClickEvent&, ui::Window&, ui::App& app) {
        updates::check(false, app);
    });
    buttons.child(std::move(check));
    nuvo_component::settings::section::SettingsRow row("Updates");
    row.description(updates_text(cx)).control(std::move(buttons));
    return ui::AnyElement(std::move(row));
}

// Assembles the table in three parts, 4 + 8 + 15 entries. The order of insertion is the display
// order, and entries of one group stand next to each other.
std::vector<ShortcutEntry> shortcut_table() {
    namespace input = nuvo_component::forms::text::actions;
    std::vector<ShortcutEntry> table{
        entry("Sessions", "New session", NewSession{}),
        entry("Sessions", "Close session", CloseSession{}),
        entry("Sessions", "Next session", NextSession{}),
        entry("Sessions", "Previous session", PreviousSession{}),
    };
    // Labels count from 1 and the action from 0: "Session 1" carries SelectSession(0) and "Session
    // 8" carries SelectSession(7).
    for (std::size_t n = 1; n <= 8; ++n) {
        table.push_back(entry("Sessions", fmt::format("Session {}", n), SelectSession(n - 1)));
    }
    // Going through a vector gives elements that can be moved from; those of a braced list are
    // const. The temporary lives until the loop ends.
    for (ShortcutEntry& e : std::vector<ShortcutEntry>{
             entry("Sessions", "Last session", LastSession{}),
             entry("Edit", "Copy", input::Copy{}),
             entry("Edit", "Paste", input::Paste{}),
             entry("Edit", "Select all", input::SelectAll{}),
             entry("Edit", "Find", Find{}),
             entry("View", "Previous prompt", PreviousPrompt{}),
             entry("View", "Next prompt", NextPrompt{}),
             entry("View", "Toggle sessions", ToggleSessions{}),
             entry("View", "Toggle right panel", TogglePanel{}),
             entry("View", "Bigger", Bigger{}),
             entry("View", "Smaller", Smaller{}),
             entry("View", "Reset size", ResetSize{}),
             entry("App", "Settings", OpenSettings{}),
             entry("App", "Minimize", Minimize{}),
             entry("App", "Quit", Quit{}),
         }) {
        table.push_back(std::move(e));
    }
    return table;
}

std::vector<Shortcut> shortcuts(const ui::App& cx) {
    // The contexts are listed from the outer to the inner one.
    const ui::KeyContext stack[] = {ui::KeyContext::parse_builtin("Workspace"),
                                    ui::KeyContext::parse_builtin("Terminal")};
    const std::vector<ShortcutEntry> table = shortcut_table();
    return nuvo_component::settings::shortcuts::from_keymap(cx.keymap(), table, stack);
}

}  // namespace terminal

// Builds the page from the current settings, the writer's and the folder panel's notes and the
// release check's state. The handlers change none of the controls made here; they send their
// change to the window's write path.
ui::AnyElement SettingsWindow::terminal(ui::Window&, ui::Context<SettingsWindow>& cx) {
    using nuvo_component::feedback::messages::InlineMessage;
    using nuvo_component::feedback::messages::Severity;
    using nuvo_component::settings::section::SettingsRow;
    using nuvo_component::settings::section::SettingsSection;
    // A copy, so all the controls below show values from one state of the settings.
    const Settings s = store::SettingsStore::get(cx).settings();
    // Write returns nothing, so it serves only the handlers that need no outcome. The update
    // check's switch has to know its own and calls the window instead.
    const Write write = writes(cx);
    // Weak, so the handlers that capture it do not keep the window's entity alive.
    const ui::WeakEntity<SettingsWindow> self = cx.weak_entity();

    // The input belongs to the window and is not made here, so building the page again does not
    // replace it.
    nuvo_component::forms::path::PathInput path("settings-shell", shell_input_);
    path.on_failed([self](const ui::desktop::OpenPanelError& error, ui::Window&, ui::App& app) {
        (void)self.update(app, [&](SettingsWindow& w, ui::Context<SettingsWindow>& c) { w.browse_failed(error, c); });
    });
    ui::Div shell;
    shell.w(ui::rems(20)).flex_col().gap(ui::rems(0.25f)).child(std::move(path));
    // The two notes are independent and may show together, the writer's first.
    if (const auto& note = writer_.shell_note()) shell.child(InlineMessage(*note, Severity::Danger));
    if (browse_note_) shell.child(InlineMessage(*browse_note_, Severity::Warning));

    // Any value but Session selects "home". The ids here, in the segments and in the handler have
    // to agree: a segment added without a branch in the handler stops the program when it is
    // picked.
    nuvo_component::buttons::segmented::SegmentedControl start_in("settings-start-in",
                                                                  s.start_in == StartIn::Session ? "session" : "home");
    start_in.segment("home", "Home").segment("session", "Session's folder");
    start_in.on_change([write](const std::string& id, ui::Window&, ui::App& app) {
        StartIn value;
        if (id == "home") {
            value = StartIn::Home;
        } else if (id == "session") {
            value = StartIn::Session;
        } else {
            ui::fatal(fmt::format("internal error: entered unreachable code: settings: no start {}", id));
        }
        write(
            fmt::format("new sessions start in {}", name(value)), [value](Settings& x) { x.start_in = value; }, app);
    });

    // Built directly because `number` takes a pointer to a float member and this setting is an
    // integer count.
    nuvo_component::forms::number::NumberInput scrollback(
        ui::ElementId(ui::ElementId("scrollback"), writer_.refusals()), double(s.scrollback));
    scrollback.decimals(0).range(0, 100000).step(1000).on_commit([write](double v, ui::Window&, ui::App& app) {
        // Converted once, so the text and the stored value agree: 2500.7 is described and saved as
        // 2500.
        const uint32_t count = terminal::lines(v);
        write(
            fmt::format("scrollback is {}", count), [count](Settings& x) { x.scrollback = count; }, app);
    });

    // Not made with `toggle`, because switching it on also starts a check, and only if the write
    // held.
    nuvo_component::forms::switches::Switch auto_check("check_updates", s.check_updates);
    auto_check.on_change([self](bool on, ui::Window&, ui::App& app) {
        // The result can be empty, so it is tested before the outcome inside is read. Switching
        // off starts no check, nor does a write that did not hold.
        auto written = self.update(app, [&](SettingsWindow& w, ui::Context<SettingsWindow>& c) {
            return w.write(
                fmt::format("check_updates is {}", on), [on](Settings& x) { x.check_updates = on; }, c);
        });
        // Switched on, the check runs now rather than at the next daily turn;
        // its finding shows in the Updates row, not as a notification.
        if (on && written && held(*written)) updates::check(false, app);
    });

    // The rows appear in the order they are added. Controls built above are moved into them and
    // must not be used afterwards.
    SettingsSection terminal_section("Terminal");
    terminal_section.row(SettingsRow("Shell").control(std::move(shell)))
        .row(SettingsRow("Start in").control(std::move(start_in)))
        .row(SettingsRow("Scrollback lines").control(sized(kCountWidth, std::move(scrollback))))
        .row(SettingsRow("Option as Alt")
                 // The setting is for macOS's Option key, which types characters.
                 .description("Alt types no characters on Linux and always acts as Alt")
                 .control(choice("option_as_alt", options_of<OptionAsAlt>(), s.option_as_alt, &Settings::option_as_alt,
                                 write)))
        .row(SettingsRow("Copy on select")
                 .control(toggle("copy_on_select", s.copy_on_select, &Settings::copy_on_select, write)))
        .row(SettingsRow("Nuvo")
                 .description("Peeks over the window, her face as your sessions are")
                 .control(toggle("nuvo", s.nuvo, &Settings::nuvo, write)))
        .row(SettingsRow("Check for updates automatically")
                 .description("At start and once a day")
                 .control(std::move(auto_check)))
        .row(terminal::updates_row(cx));

    SettingsSection shortcuts_section("Shortcuts");
    // The bindings are looked up at each build, while the search field is the window's own and
    // carries over.
    shortcuts_section.row(
        nuvo_component::settings::shortcuts::KeyboardShortcutsList(terminal::shortcuts(cx), search_input_));

    ui::Div page;
    page.flex_col().gap(ui::rems(1.5f)).child(std::move(terminal_section)).child(std::move(shortcuts_section));
    return ui::AnyElement(std::move(page));
}

}  // namespace nuvoterminal::settings::window
